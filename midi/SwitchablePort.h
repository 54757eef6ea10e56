// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace solvane {

// The port the player plays on: it owns the port in use and the ones coming
// to take over, at the next note (the built-in synthesizer replacing an
// output that went away) or at the next question (an output that appeared).
// The port opened at start-up: messages that start no sound (the silencing
// that comes with opening) wait for it, in order, without holding up the
// caller; a note waits until the port is ready. A port coming at the next
// note is never waited for: notes go to no port until it is ready, and the
// first note after that goes to it. A port that could not be made refuses
// every message. A coming port replaced before it is ready is closed once it
// is, without holding up the caller. Used by the player's thread only.
class SwitchablePort {
public:
    SwitchablePort() = default;
    ~SwitchablePort();
    SwitchablePort(const SwitchablePort&) = delete;
    SwitchablePort& operator=(const SwitchablePort&) = delete;

    // The port to play on from now; the one in use is closed.
    void use(ComingPort port);
    bool send(std::uint32_t packedMessage);

    // A later switch for the same moment replaces the earlier one, whose
    // port is closed. After close() switches are dropped.
    void switchAtNextNote(ComingPort port);
    void switchAtNextQuestion(ComingPort port);
    void cancelSwitchAtNextQuestion();
    [[nodiscard]] bool switchWaitsForNextQuestion() const { return nextQuestion_.valid(); }
    [[nodiscard]] bool switchWaitsForNextNote() const { return nextNote_.valid(); }
    // Takes the switches waiting for this moment.
    void questionStarts();

    // Closes the port in use, then the coming ones once they are made;
    // later messages are refused.
    void close();

private:
    // Waits for the port in use to be ready and hands it what waited.
    void settle();
    void replaceSwitch(ComingPort& waiting, ComingPort port);
    // Closes a coming port once it is ready, without waiting for it.
    void discard(ComingPort& port);
    void closeDiscardedThatAreReady();

    std::unique_ptr<OutputPort> port_;
    ComingPort coming_; // the port in use while it is not ready
    std::vector<std::uint32_t> waiting_;
    ComingPort nextNote_;
    ComingPort nextQuestion_;
    std::vector<ComingPort> discarded_; // replaced before they were ready
    bool closed_ = false;
};

} // namespace solvane
