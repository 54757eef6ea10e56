#pragma once

#include "midi/FluidSynthPort.h"
#include "midi/OutputProbes.h"

#include <string>

namespace solvane {

// The system's MIDI outputs through RtMidi and the built-in synthesizer on the
// system's audio output.
class MachineProbes final : public OutputProbes {
public:
    explicit MachineProbes(std::string soundFontPath = builtInSoundFontPath());

    Listing soundingSystemOutputs() override;
    Made openSystemOutput(const std::string& name) override;
    Made makeBuiltInSynthesizer() override;

private:
    std::string soundFontPath_;
};

} // namespace solvane
