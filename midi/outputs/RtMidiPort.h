// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"

#include <cstdint>
#include <memory>
#include <string>

class RtMidiOut;

namespace solvane {

// One of the system's MIDI outputs, through RtMidi (the ALSA sequencer on
// Linux). RtMidi's exceptions and messages stop here.
class RtMidiPort final : public OutputPort {
public:
#if !defined(__linux__)
    // Linux's are the sequencer's, whose ports tell their type (see MachineSound).
    [[nodiscard]] static OutputListing soundingOutputs();
#endif
    [[nodiscard]] static OpenedPort open(const std::string& portName);

    ~RtMidiPort() override;
    RtMidiPort(const RtMidiPort&) = delete;
    RtMidiPort& operator=(const RtMidiPort&) = delete;

    bool send(ShortMessage message) override;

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
