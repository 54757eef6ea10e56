// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/module/MachineSound.h"

#include "midi/outputs/RtMidiPort.h"
#if defined(__linux__)
#include "midi/keyboard/JackMidiInput.h"

#include <algorithm>
#endif

namespace solvane {

#if !defined(_WIN32)
// Gathers what the machine can play on and listen to, and opens it. Named outputs go through
// RtMidiPort, the built-in synthesizer through FluidSynthPort with the one SoundFont path kept
// here, and key presses through MidiKeyboardInput. Listing depends on the platform: Linux asks
// ALSA, other systems ask RtMidi, and Windows has no synthesizer at all. The survey runs the same
// listing and checks, plus a short-lived input.
MachineSound::MachineSound(std::string soundFontPath)
    : soundFontPath_(std::move(soundFontPath))
{
}
#endif

OutputListing MachineSound::systemOutputs()
{
#if defined(__linux__)
    // RtMidi tells no port's type, which says whether it sounds: ALSA does.
    AlsaPortListing listing = lookout_.ports();
    return {alsaSystemOutputNames(listing.ports, configuredValue(configuredOutputSetting)), std::move(listing.error)};
#else
    return RtMidiPort::soundingOutputs();
#endif
}

OpenedPort MachineSound::openSystemOutput(const std::string& name)
{
    return RtMidiPort::open(name);
}

#if defined(_WIN32)

namespace {
constexpr const char* noBuiltInSynthesizer =
    "pas de synthétiseur intégré sous Windows : son synthétiseur General MIDI est l'une des sorties MIDI";
}

std::string MachineSound::synthesizerProblem()
{
    return noBuiltInSynthesizer;
}

OpenedPort MachineSound::makeSynthesizer()
{
    return {nullptr, {}, noBuiltInSynthesizer};
}

#else

std::string MachineSound::synthesizerProblem()
{
    // An empty answer means that the synthesizer can play. The file is looked at only after this
    // fails, to tell a bad SoundFont from an audio output that does not open.
    if (FluidSynthPort::couldPlay(soundFontPath_))
        return {};
    if (!FluidSynthPort::isSoundFont(soundFontPath_))
        return "la SoundFont « " + soundFontPath_ + " » manque ou n'en est pas une";
    return "aucune sortie audio ne s'ouvre (ni serveur PulseAudio ou PipeWire, ni carte son) pour la SoundFont « "
        + soundFontPath_ + " »";
}

OpenedPort MachineSound::makeSynthesizer()
{
    return FluidSynthPort::create(soundFontPath_, FluidSynthPort::Output::AudioDevice);
}

#endif

// The sources already there are in listenedSources() when this returns; later ones are told to the
// handlers.
std::unique_ptr<MidiKeyboardInput> MachineSound::listen(MidiInputHandlers handlers)
{
    return MidiKeyboardInput::start(std::move(handlers));
}

SoundSurvey MachineSound::survey()
{
    SoundSurvey survey;
#if defined(__linux__)
    // Taken from the lookout rather than systemOutputs(), which would keep only the names.
    AlsaPortListing listing = lookout_.ports();
    survey.alsaPorts = std::move(listing.ports);
    survey.midiSystemProblem = std::move(listing.error);
#else
    OutputListing listing = systemOutputs();
    survey.namedOutputs = std::move(listing.names);
    survey.midiSystemProblem = std::move(listing.error);
#endif
#if !defined(_WIN32)
    survey.soundFont = soundFontPath_;
#endif
    survey.synthesizerProblem = synthesizerProblem();
    // What the input hears as soon as it starts: the sources there now. Its
    // problems are read once it has gone, and its thread with it.
    {
        // The handler writes into the local survey from the input's thread, so the input must end
        // before the problems are read. The three empty handlers are not called.
        const std::unique_ptr<MidiKeyboardInput> input =
            listen({{}, {}, {}, [&survey](std::string_view problem) { survey.inputProblems.emplace_back(problem); }});
        survey.keyboards = input->listenedSources();
    }
#if defined(__linux__)
    // False only when the noServer text is among the problems: any other JACK problem leaves it
    // true.
    survey.jackServerHeard = std::find(survey.inputProblems.begin(), survey.inputProblems.end(),
                                       JackMidiInput::noServer)
        == survey.inputProblems.end();
#endif
    return survey;
}

} // namespace solvane
