// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <future>
#include <memory>

namespace solvane {

// One MIDI output: takes the short messages as the player packs them (status
// in bits 0-7, first data byte in bits 8-15, second in bits 16-23). The
// output closes when its port goes.
class OutputPort {
public:
    virtual ~OutputPort() = default;
    // False when the output refused the message.
    virtual bool send(std::uint32_t packedMessage) = 0;
};

// A port not ready yet: made on another thread (a system output opening, the
// built-in synthesizer reading its SoundFont); nullptr when it could not be made.
using ComingPort = std::future<std::unique_ptr<OutputPort>>;

[[nodiscard]] inline ComingPort readyPort(std::unique_ptr<OutputPort> port)
{
    std::promise<std::unique_ptr<OutputPort>> made;
    made.set_value(std::move(port));
    return made.get_future();
}

// The machine's outputs, as the player opens them at start-up.
class MidiOutputs {
public:
    virtual ~MidiOutputs() = default;
    // The number of outputs that can make sound.
    virtual int deviceCount() = 0;
    struct Opened {
        ComingPort port; // none when nothing opens
        std::int32_t result = 0; // 0, or the error code of the opening
    };
    // The first output that sounds.
    virtual Opened openFirst() = 0;
};

} // namespace solvane
