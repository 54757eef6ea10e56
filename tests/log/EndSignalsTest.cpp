// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end the program, turned into bytes for the event loop; a
// signal that the program was started with ignored stays ignored.
#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace solvane {
namespace {

bool readable(int descriptor)
{
    pollfd watched{descriptor, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

// Sets a signal's disposition for the test's length, and puts the former one back.
class SignalDisposition {
public:
    SignalDisposition(int signalNumber, void (*handler)(int))
        : signalNumber_(signalNumber)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber_, &action, &former_);
    }
    ~SignalDisposition() { ::sigaction(signalNumber_, &former_, nullptr); }
    SignalDisposition(const SignalDisposition&) = delete;
    SignalDisposition& operator=(const SignalDisposition&) = delete;

    [[nodiscard]] void (*current() const)(int)
    {
        struct sigaction now {};
        ::sigaction(signalNumber_, nullptr, &now);
        return now.sa_handler;
    }

private:
    int signalNumber_;
    struct sigaction former_ {};
};

// As under nohup: the terminal that goes away must not end the program.
TEST(EndSignals, AHangUpIgnoredFromTheStartStaysIgnored)
{
    const SignalDisposition hangUp(SIGHUP, SIG_IGN);
    const SignalDisposition terminate(SIGTERM, SIG_DFL);
    {
        EndSignals signals;
        ASSERT_GE(signals.readableDescriptor(), 0);
        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_FALSE(readable(signals.readableDescriptor()));
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(readable(signals.readableDescriptor())) << "the signals that are not ignored still come";
        signals.drain();
        EXPECT_FALSE(readable(signals.readableDescriptor()));
    }
    EXPECT_EQ(hangUp.current(), SIG_IGN);
    EXPECT_EQ(terminate.current(), SIG_DFL);
}

} // namespace
} // namespace solvane
