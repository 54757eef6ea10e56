// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace solvane {

// Finds the key presses in the bytes that a MIDI source sends: a note-on
// with a velocity above 0, on any channel. Everything else is ignored: a
// note-on with velocity 0 (a note-off), note-offs, controllers and pedals,
// pitch bend, program changes, pressure, system exclusive and system
// common messages, and the real-time bytes (clock, active sensing...) even
// inside another message. A message may leave out its status byte when it
// repeats the previous one (running status), within one event or across
// events. Never allocates, so that it can run on a real-time thread.
class MidiMessageFilter {
public:
    // Reads one byte; returns the note when the byte completes a press.
    [[nodiscard]] std::optional<std::uint8_t> take(std::uint8_t byte);

    // Reads the bytes of one event and calls onPress(note) for every press
    // they complete, in order.
    template <typename OnPress>
    void read(std::span<const std::uint8_t> bytes, OnPress&& onPress)
    {
        for (const std::uint8_t byte : bytes) {
            if (const std::optional<std::uint8_t> note = take(byte))
                onPress(*note);
        }
    }

private:
    std::uint8_t runningStatus_ = 0; // 0: data bytes belong to no channel message
    std::uint8_t firstData_ = 0;
    bool haveFirstData_ = false;
};

} // namespace solvane
