// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace solvane {

class Clock;

// One thing the recording outputs saw happen, at the clock's time.
struct RecordedEvent {
    enum class Kind { Open, Send, Close };
    Kind kind = Kind::Send;
    std::int64_t timeMs = 0;
    ShortMessage message = 0; // Send only
    bool accepted = true;      // Send only: false when the port refused it

    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

// A message handed to the port and when.
struct RecordedMessage {
    std::int64_t timeMs = 0;
    ShortMessage message = 0;

    friend bool operator==(const RecordedMessage&, const RecordedMessage&) = default;
};

// What the recording outputs and the ports they opened share; it outlives both.
struct RecordingLog {
    explicit RecordingLog(const Clock& clock)
        : clock(clock)
    {
    }

    const Clock& clock;
    std::vector<RecordedEvent> events;
    bool refuseAll = false;
    bool vanished = false;
};

// A port that writes down every message instead of sounding it, and its close.
class RecordingPort final : public OutputPort {
public:
    explicit RecordingPort(std::shared_ptr<RecordingLog> log);
    ~RecordingPort() override;
    RecordingPort(const RecordingPort&) = delete;
    RecordingPort& operator=(const RecordingPort&) = delete;
    bool send(ShortMessage message) override;

private:
    std::shared_ptr<RecordingLog> log_;
};

// Stand-in for the machine's MIDI outputs, for tests: a chosen number of
// devices, a port that records, and ways to make the port fail.
class RecordingOutputs final : public MidiOutputs {
public:
    explicit RecordingOutputs(const Clock& clock, int deviceCount = 1);

    int deviceCount() override;
    FirstPort openFirst() override;

    void setDeviceCount(int count);
    // Opening then fails with this code; 0 opens normally.
    void setOpenError(std::int32_t code);
    // The port refuses every message (refused ones are still recorded).
    void setRefuseAll(bool refuse);
    // The output disappears: the port refuses everything from now on.
    void vanish();

    [[nodiscard]] const std::vector<RecordedEvent>& events() const;
    // The messages handed to the port, refused ones included, in order.
    [[nodiscard]] std::vector<RecordedMessage> messages() const;
    [[nodiscard]] int openCalls() const;
    void clearEvents();

private:
    std::shared_ptr<RecordingLog> log_;
    int deviceCount_;
    std::int32_t openError_ = 0;
    int openCalls_ = 0;
};

} // namespace solvane
