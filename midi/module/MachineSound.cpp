#include "midi/module/MachineSound.h"

#include "midi/outputs/RtMidiPort.h"

namespace solvane {

#if !defined(_WIN32)
MachineSound::MachineSound(std::string soundFontPath)
    : soundFontPath_(std::move(soundFontPath))
{
}
#endif

SoundSystem::Listing MachineSound::systemOutputs()
{
    RtMidiPort::Listing listing = RtMidiPort::soundingOutputs();
    return {std::move(listing.names), std::move(listing.error)};
}

SoundSystem::Opened MachineSound::openSystemOutput(const std::string& name)
{
    RtMidiPort::Opened opened = RtMidiPort::open(name);
    return {std::move(opened.port), std::move(opened.error)};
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

SoundSystem::Opened MachineSound::makeSynthesizer()
{
    return {nullptr, noBuiltInSynthesizer};
}

#else

std::string MachineSound::synthesizerProblem()
{
    if (FluidSynthPort::couldPlay(soundFontPath_))
        return {};
    return "la SoundFont « " + soundFontPath_ + " » manque ou aucune sortie audio ne s'ouvre";
}

SoundSystem::Opened MachineSound::makeSynthesizer()
{
    FluidSynthPort::Created synth = FluidSynthPort::create(soundFontPath_, FluidSynthPort::Output::AudioDevice);
    return {std::move(synth.port), std::move(synth.error)};
}

#endif

std::unique_ptr<MidiKeyboardInput> MachineSound::listen(MidiInputHandlers handlers)
{
    return MidiKeyboardInput::start(std::move(handlers));
}

} // namespace solvane
