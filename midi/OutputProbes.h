#pragma once

#include "midi/MidiPort.h"

#include <memory>
#include <string>
#include <vector>

namespace solvane {

// How the outputs of the machine are asked for and opened.
class OutputProbes {
public:
    virtual ~OutputProbes() = default;

    struct Listing {
        std::vector<std::string> names; // the system's MIDI outputs that can make sound
        std::string error;              // why the MIDI system could not be asked
    };
    struct Made {
        std::unique_ptr<MidiPort> port;
        std::string error; // why there is no port
    };

    virtual Listing soundingSystemOutputs() = 0;
    virtual Made openSystemOutput(const std::string& name) = 0;
    virtual Made makeBuiltInSynthesizer() = 0;
};

} // namespace solvane
