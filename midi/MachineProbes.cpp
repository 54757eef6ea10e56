/*
 * Answers OutputProbes' requests with the machine's real outputs, RtMidiPort for the system's and
 * FluidSynthPort for the built-in synthesizer, moving each result's port or names and its error
 * over unchanged.
 */
#include "midi/MachineProbes.h"

#include "midi/RtMidiPort.h"

namespace solvane {

MachineProbes::MachineProbes(std::string soundFontPath)
    : soundFontPath_(std::move(soundFontPath))
{
}

OutputProbes::Listing MachineProbes::soundingSystemOutputs()
{
    RtMidiPort::Listing listing = RtMidiPort::soundingOutputs();
    return {std::move(listing.names), std::move(listing.error)};
}

OutputProbes::Made MachineProbes::openSystemOutput(const std::string& name)
{
    RtMidiPort::Opened opened = RtMidiPort::open(name);
    return {std::move(opened.port), std::move(opened.error)};
}

// Each call creates a new synthesizer; nothing is kept here.
OutputProbes::Made MachineProbes::makeBuiltInSynthesizer()
{
    FluidSynthPort::Created synth = FluidSynthPort::create(soundFontPath_, FluidSynthPort::Output::AudioDevice);
    return {std::move(synth.port), std::move(synth.error)};
}

} // namespace solvane
