// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RtMidiOut;

namespace solvane {

// One of the system's MIDI outputs, through RtMidi (the ALSA sequencer on
// Linux). RtMidi's exceptions and messages stop here.
class RtMidiPort final : public OutputPort {
public:
    struct Listing {
        std::vector<std::string> names; // the outputs to play on, the configured one first
        std::string error;              // why the MIDI system could not be asked
    };
    [[nodiscard]] static Listing soundingOutputs();

    struct Opened {
        std::unique_ptr<RtMidiPort> port;
        std::string error;
    };
    [[nodiscard]] static Opened open(const std::string& portName);

    ~RtMidiPort() override;
    RtMidiPort(const RtMidiPort&) = delete;
    RtMidiPort& operator=(const RtMidiPort&) = delete;

    bool send(std::uint32_t packedMessage) override;

    // Filled by RtMidi's error callback while a call runs.
    struct Failure {
        bool happened = false;
        std::string text;
    };

private:
    RtMidiPort();

    std::unique_ptr<Failure> failure_; // its address is the callback's user data
    std::unique_ptr<RtMidiOut> out_;
};

} // namespace solvane
