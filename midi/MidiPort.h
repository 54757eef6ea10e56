#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace solvane {

// One MIDI output: takes packed short messages (status in bits 0-7, first data
// byte in bits 8-15, second in bits 16-23).
class MidiPort {
public:
    virtual ~MidiPort() = default;
    // False when the output refused the message.
    virtual bool send(std::uint32_t packedMessage) = 0;
    virtual void close() = 0;
};

// The outputs that the machine offers, as the MIDI mapper sees them.
class MidiOutputs {
public:
    virtual ~MidiOutputs() = default;
    // Number of outputs that can make sound.
    virtual int deviceCount() = 0;
    // Opens the preferred output. Returns nullptr with a non-zero error code
    // when it cannot be opened.
    struct Opened {
        std::unique_ptr<MidiPort> port;
        std::int32_t result = 0;
    };
    virtual Opened openMapper() = 0;
};

} // namespace solvane
