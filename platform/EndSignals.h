// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// POSIX signals; Windows ends a session with window messages, which the
// window toolkit turns into its session manager's requests.
#if !defined(_WIN32)

#include <array>
#include <csignal>

namespace solvane {

// Turns the signals that ask the program to end (SIGTERM at the end of a
// desktop session, SIGHUP when its terminal goes, SIGINT from Ctrl+C) into
// bytes on a pipe that the event loop watches, so that the ending runs there
// like any other event. The handler only writes the signal's number to the
// pipe, which is all a signal handler may safely do. One at a time in a
// process; the signals' own handling comes back when it goes.
class EndSignals {
public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Becomes readable when a signal has come; -1 when the pipe could not be made.
    [[nodiscard]] int readableDescriptor() const { return readEnd_; }
    // Reads what the signals wrote, so that the pipe is readable again only
    // when another one comes.
    void drain();

    static constexpr std::size_t endSignalCount = 3;

private:
    std::array<struct sigaction, endSignalCount> formerActions_{};
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

} // namespace solvane

#endif
