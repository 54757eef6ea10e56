// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/RecordingPort.h"
#include "midi/MidiPlayer.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

inline void PrintTo(const RecordedMessage& message, std::ostream* out)
{
    *out << message.timeMs << " ms: 0x" << std::hex << message.message << std::dec;
}

inline RecordedMessage on(std::int64_t timeMs, std::uint8_t note)
{
    return {timeMs, 0x5F0090u + note * 256u};
}

inline RecordedMessage off(std::int64_t timeMs, std::uint8_t note)
{
    return {timeMs, 0x80u + note * 256u};
}

// A MidiPlayer on the virtual clock over recording outputs, with the messages of
// start-up cleared away so each test sees only its own.
class MidiFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds startOffset{1000};

    void open(std::string tracePath = {})
    {
        midi = std::make_unique<MidiPlayer>(clock, outputs, [this](std::string_view message) {
            notices.emplace_back(message);
        }, std::move(tracePath));
    }

    // Opens, then moves the clock to startOffset with an empty record.
    void openAndSettle()
    {
        open();
        outputs.clearEvents();
        clock.advance(startOffset);
    }

    [[nodiscard]] std::int64_t now() const { return clock.elapsedMs(); }

    // The note numbers of the note-on messages, in order.
    [[nodiscard]] std::vector<int> notesPlayed() const
    {
        std::vector<int> notes;
        for (const RecordedMessage& message : outputs.messages()) {
            if ((message.message & 0xFFu) == 0x90u)
                notes.push_back(static_cast<int>((message.message >> 8) & 0xFFu));
        }
        return notes;
    }

    VirtualClock clock;
    RecordingOutputs outputs{clock};
    std::vector<std::string> notices;
    std::unique_ptr<MidiPlayer> midi;
};

} // namespace solvane
