// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EndSignals.h"

#if !defined(_WIN32)

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace solvane {

namespace {

constexpr std::array<int, EndSignals::endSignalCount> endSignals{SIGTERM, SIGHUP, SIGINT};

// A signal handler reaches nothing but what is static; this is the pipe's
// writing end while an EndSignals exists, -1 otherwise.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");

extern "C" void writeSignalToPipe(int signalNumber)
{
    const int savedErrno = errno;
    const int pipe = signalPipe.load(std::memory_order_relaxed);
    if (pipe >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds signals the loop has yet to read: enough.
        [[maybe_unused]] const ssize_t written = ::write(pipe, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals()
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    signalPipe.store(writeEnd_);
    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < endSignals.size(); ++index) {
        struct sigaction& former = formerActions_[index];
        ::sigaction(endSignals[index], nullptr, &former);
        // A signal ignored from the start (SIGHUP under nohup) stays ignored.
        if (former.sa_handler != SIG_IGN)
            ::sigaction(endSignals[index], &action, nullptr);
    }
}

EndSignals::~EndSignals()
{
    if (readEnd_ < 0)
        return;
    for (std::size_t index = 0; index < endSignals.size(); ++index)
        ::sigaction(endSignals[index], &formerActions_[index], nullptr);
    signalPipe.store(-1);
    ::close(readEnd_);
    ::close(writeEnd_);
}

void EndSignals::drain()
{
    std::array<unsigned char, 16> bytes{};
    for (;;) {
        const ssize_t got = ::read(readEnd_, bytes.data(), bytes.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
    }
}

} // namespace solvane

#endif
