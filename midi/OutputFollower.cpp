// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/OutputFollower.h"

#include "midi/MidiPortRules.h"
#include "midi/SwitchablePort.h"
#include "midi/module/SoundSystem.h"

#include <future>

namespace solvane {

OutputFollower::OutputFollower(SwitchablePort& port, SoundSystem& sound, StartUpOutput startUpOutput,
                               ProblemReport report, std::optional<std::string> configuredOutput, Preparation prepare)
    : port_(port)
    , sound_(sound)
    , report_(std::move(report))
    , startUpOutput_(std::move(startUpOutput))
    , prepare_(std::move(prepare))
    , configuredOutput_(std::move(configuredOutput))
{
}

ComingPort OutputFollower::prepareOnAThreadOfItsOwn(std::function<std::unique_ptr<OutputPort>()> make)
{
    return std::async(std::launch::async, std::move(make));
}

bool OutputFollower::configured(const std::optional<std::string>& output) const
{
    return output && namesConfiguredOutput(*output, configuredOutput_);
}

void OutputFollower::outputChanged(const MidiOutputChange& change)
{
    learnStartUpOutput();
    noteSwitchesMade();
    if (change.kind == MidiOutputChange::Kind::Gone)
        outputGone(change.name);
    else
        outputAppeared(change.name);
}

void OutputFollower::learnStartUpOutput()
{
    if (!startUpOutput_)
        return;
    std::string name = startUpOutput_();
    startUpOutput_ = nullptr;
    if (!name.empty())
        systemOutputInUse_ = std::move(name);
}

// The port takes a waiting output when a question starts, without a word:
// what it waits for is asked of it.
void OutputFollower::noteSwitchesMade()
{
    if (comingAtNextQuestion_ && !port_.switchWaitsForNextQuestion()) {
        systemOutputInUse_ = std::move(comingAtNextQuestion_);
        comingAtNextQuestion_.reset();
    }
}

void OutputFollower::outputGone(const std::string& name)
{
    if (comingAtNextQuestion_ == name) {
        port_.cancelSwitchAtNextQuestion();
        comingAtNextQuestion_.reset();
    }
    if (systemOutputInUse_ != name)
        return;
    systemOutputInUse_.reset();
    port_.switchAtNextNote(prepare_([&sound = sound_, report = report_, name] {
        SoundSystem::Opened synth = sound.makeSynthesizer();
        if (!synth.port && report)
            report("la sortie MIDI « " + name + " » a disparu et le synthétiseur intégré ne peut prendre le relais : "
                   + synth.error);
        return std::move(synth.port);
    }));
}

void OutputFollower::outputAppeared(const std::string& name)
{
    // The output in use went and the synthesizer waits for the next note:
    // an output plugged in meanwhile plays that note instead.
    const bool replacesSynthesizer = !systemOutputInUse_ && port_.switchWaitsForNextNote();
    const bool takesOver = configured(name) && !configured(systemOutputInUse_) && !configured(comingAtNextQuestion_);
    if (!replacesSynthesizer && !takesOver && (systemOutputInUse_ || comingAtNextQuestion_))
        return;
    SoundSystem::Opened opened = sound_.openSystemOutput(name);
    if (!opened.port) {
        if (report_)
            report_("la sortie MIDI « " + name + " » est apparue mais ne s'ouvre pas : " + opened.error);
        return;
    }
    if (replacesSynthesizer) {
        port_.switchAtNextNote(readyPort(std::move(opened.port)));
        systemOutputInUse_ = name;
        return;
    }
    port_.switchAtNextQuestion(readyPort(std::move(opened.port)));
    comingAtNextQuestion_ = name;
}

} // namespace solvane
