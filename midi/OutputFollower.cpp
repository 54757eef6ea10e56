// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/OutputFollower.h"

#include "midi/MidiPlayer.h"
#include "midi/MidiPortRules.h"
#include "midi/module/SoundSystem.h"

#include <future>

namespace solvane {

OutputFollower::OutputFollower(SwitchablePort& port, SoundSystem& sound, ProblemReport report,
                               std::optional<std::string> configuredOutput, Preparation prepare)
    : port_(port)
    , sound_(sound)
    , report_(std::move(report))
    , prepare_(std::move(prepare))
    , configuredOutput_(std::move(configuredOutput))
{
}

ComingPort OutputFollower::prepareOnAThreadOfItsOwn(std::function<OpenedPort()> make)
{
    // The future of std::async blocks in its destructor until make has returned, so dropping it
    // unfinished holds up the thread that drops it.
    return std::async(std::launch::async, std::move(make));
}

bool OutputFollower::configured(const std::string& output) const
{
    // An empty name stands for no system output, so it never counts as the configured one.
    return !output.empty() && namesConfiguredOutput(output, configuredOutput_);
}

void OutputFollower::outputChanged(const MidiOutputChange& change)
{
    if (change.kind == MidiOutputChange::Kind::Gone)
        outputGone(change.name);
    else
        outputAppeared(change.name);
}

void OutputFollower::outputGone(const std::string& name)
{
    // Comes before the test of the output in use, whose early return would leave a switch to the
    // vanished output waiting.
    if (port_.systemOutputAtNextQuestion() == name)
        port_.cancelSwitchAtNextQuestion();
    if (port_.systemOutputInUse() != name)
        return;
    // Captures copies of the report and the name, and the sound system itself rather than this,
    // since the making may outlast the follower.
    port_.switchAtNextNote(prepare_([&sound = sound_, report = report_, name] {
        OpenedPort synth = sound.makeSynthesizer();
        if (!synth.port && report)
            report("la sortie MIDI « " + name + " » a disparu et le synthétiseur intégré ne peut prendre le relais : "
                   + synth.error);
        return synth;
    }));
}

void OutputFollower::outputAppeared(const std::string& name)
{
    const std::string& inUse = port_.systemOutputInUse();
    const std::string& atNextQuestion = port_.systemOutputAtNextQuestion();
    // The output in use went and the synthesizer waits for the next note:
    // an output plugged in meanwhile plays that note instead.
    const bool replacesSynthesizer = inUse.empty() && port_.switchWaitsForNextNote();
    // With "Piano" configured and "Synth A" in use, "Piano 1" takes over, while "Synth B" fails
    // both tests and is ignored below. A configured output already playing or waiting is not
    // displaced by another.
    const bool takesOver = configured(name) && !configured(inUse) && !configured(atNextQuestion);
    if (!replacesSynthesizer && !takesOver && (!inUse.empty() || !atNextQuestion.empty()))
        return;
    // Opened before the port is told anything, so a failure leaves what plays and what waits
    // unchanged.
    OpenedPort opened = sound_.openSystemOutput(name);
    if (!opened.port) {
        if (report_)
            report_("la sortie MIDI « " + name + " » est apparue mais ne s'ouvre pas : " + opened.error);
        return;
    }
    if (replacesSynthesizer)
        port_.switchAtNextNote(readyPort(std::move(opened)), name);
    else
        port_.switchAtNextQuestion(readyPort(std::move(opened)), name);
}

} // namespace solvane
