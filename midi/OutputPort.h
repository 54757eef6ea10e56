// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/ShortMessage.h"

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace solvane {

// One MIDI output. The output closes when its port goes.
class OutputPort {
public:
    virtual ~OutputPort() = default;
    // False when the output refused the message.
    virtual bool send(ShortMessage message) = 0;
};

// A port as it is opened, handed as it is from the output that opens it to
// the player's port.
struct OpenedPort {
    std::unique_ptr<OutputPort> port{}; // none when it could not be opened
    std::string systemOutput{};         // the system output's name; empty for the built-in synthesizer
    std::string error{};                // why there is no port
};

// A port not ready yet: made on another thread (a system output opening, the
// built-in synthesizer reading its SoundFont).
using ComingPort = std::future<OpenedPort>;

[[nodiscard]] inline ComingPort readyPort(OpenedPort port)
{
    std::promise<OpenedPort> made;
    made.set_value(std::move(port));
    return made.get_future();
}

// The system's MIDI outputs that sound, the configured one first, or why the
// MIDI system could not be asked.
struct OutputListing {
    std::vector<std::string> names;
    std::string error;
};

// The machine's outputs, as the player opens them at start-up.
class MidiOutputs {
public:
    virtual ~MidiOutputs() = default;
    // The number of outputs that can make sound.
    virtual int deviceCount() = 0;
    struct FirstPort {
        ComingPort port; // none when nothing opens
        std::int32_t result = 0; // 0, or the error code of the opening
    };
    // The first output that sounds.
    virtual FirstPort openFirst() = 0;
};

} // namespace solvane
