// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RecordingPort.h"
#include "midi/MidiPlayer.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace solvane {
namespace {

// The tests sort these into two kinds. The all-notes-off messages and the note-on with velocity 0
// are silencing, accepted without waiting for a coming port; noteOn60, with velocity 95, is a note
// that needs a port to play on.
constexpr std::uint32_t allNotesOffChannel1 = 0x7BB0;
constexpr std::uint32_t allNotesOffChannel2 = 0x7BB1;
constexpr std::uint32_t noteOn60 = 0x5F3C90;
constexpr std::uint32_t silentNoteOn60 = 0x003C90;

// A port that a test makes "later", on its own.
class SwitchablePortTest : public ::testing::Test {
protected:
    std::unique_ptr<OutputPort> recordingPort() { return std::make_unique<RecordingPort>(log_); }

    [[nodiscard]] std::vector<std::uint32_t> sent() const
    {
        std::vector<std::uint32_t> messages;
        for (const RecordedEvent& event : log_->events) {
            if (event.kind == RecordedEvent::Kind::Send)
                messages.push_back(event.message);
        }
        return messages;
    }

    // Counts over the ports made by recordingPort() together, since they share log_; a test that
    // has to tell ports apart gives them logs of their own.
    [[nodiscard]] int closes() const
    {
        int closes = 0;
        for (const RecordedEvent& event : log_->events)
            closes += event.kind == RecordedEvent::Kind::Close ? 1 : 0;
        return closes;
    }

    VirtualClock clock_;
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>(clock_);
    // Stands for a port still being made. get_future() may be called once on a promise, so a test
    // hands it to port_ one time, through use() or switchAtNextNote().
    std::promise<OpenedPort> coming_;
    // Declared last and so destroyed first, while the clock and the log that its ports use are
    // still alive.
    SwitchablePort port_;
};

TEST_F(SwitchablePortTest, SilencingSentBeforeThePortIsReadyReachesItFirstInItsOrder)
{
    port_.use(coming_.get_future());
    EXPECT_TRUE(port_.send(allNotesOffChannel1));
    EXPECT_TRUE(port_.send(silentNoteOn60));
    EXPECT_TRUE(port_.send(allNotesOffChannel2));
    EXPECT_TRUE(sent().empty());

    coming_.set_value({recordingPort()});
    EXPECT_TRUE(port_.send(noteOn60));

    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{allNotesOffChannel1, silentNoteOn60, allNotesOffChannel2, noteOn60}));
}

TEST_F(SwitchablePortTest, ANoteWaitsForThePortToBeReady)
{
    port_.use(coming_.get_future());
    EXPECT_TRUE(port_.send(allNotesOffChannel1));
    std::thread maker([this] {
        // The note below is sent at once and must wait for this.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        coming_.set_value({recordingPort()});
    });
    const bool accepted = port_.send(noteOn60);
    maker.join();

    EXPECT_TRUE(accepted);
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{allNotesOffChannel1, noteOn60}));
}

TEST_F(SwitchablePortTest, APortThatCouldNotBeMadeRefusesNotesAndClosesQuietly)
{
    port_.use(coming_.get_future());
    EXPECT_TRUE(port_.send(allNotesOffChannel1));
    // The future becomes ready with no port in it. That differs from not being ready: silencing is
    // now refused instead of held, and a note fails without waiting.
    coming_.set_value({});

    EXPECT_FALSE(port_.send(noteOn60));
    EXPECT_FALSE(port_.send(allNotesOffChannel2));
    port_.close();
    EXPECT_TRUE(log_->events.empty());
}

TEST_F(SwitchablePortTest, ClosingWaitsForAComingPortClosesItAndRefusesWhatFollows)
{
    port_.use(coming_.get_future());
    EXPECT_TRUE(port_.send(allNotesOffChannel1));
    std::thread maker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        coming_.set_value({recordingPort()});
    });
    // Waits for the maker's port instead of giving up on it: the held silencing is still
    // delivered, then the port is closed, so one made late is not left open.
    port_.close();
    maker.join();

    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{allNotesOffChannel1}));
    EXPECT_EQ(closes(), 1);
    EXPECT_FALSE(port_.send(noteOn60));
    // The port handed over here also writes to log_, so its close raises the count from 1 to 2.
    port_.switchAtNextQuestion(readyPort({recordingPort(), "Piano"}), "Piano");
    EXPECT_EQ(port_.systemOutputAtNextQuestion(), "");
    EXPECT_EQ(closes(), 2) << "a switch after the close is closed at once";
}

TEST_F(SwitchablePortTest, ASwitchAtTheNextNoteWaitsForTheNoteNotForTheSilencing)
{
    auto oldLog = std::make_shared<RecordingLog>(clock_);
    port_.use(readyPort({std::make_unique<RecordingPort>(oldLog)}));
    port_.switchAtNextNote(coming_.get_future());

    // Goes to the old port, as silencing does not trigger the switch; notes that still sound would
    // have been played there.
    EXPECT_TRUE(port_.send(allNotesOffChannel1));
    coming_.set_value({recordingPort()});
    // The note triggers the switch now that the new port is ready: the old one is closed, and the
    // note reaches the new one alone.
    EXPECT_TRUE(port_.send(noteOn60));

    ASSERT_EQ(oldLog->events.size(), 2u);
    EXPECT_EQ(oldLog->events[0].message, allNotesOffChannel1);
    EXPECT_EQ(oldLog->events[1].kind, RecordedEvent::Kind::Close);
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{noteOn60}));
}

// The built-in synthesizer taking over from an output that went away reads
// its SoundFont meanwhile: the player's thread (the window's) never waits for it.
TEST_F(SwitchablePortTest, ANoteDoesNotWaitForAPortComingAtTheNextNote)
{
    auto oldLog = std::make_shared<RecordingLog>(clock_);
    port_.use(readyPort({std::make_unique<RecordingPort>(oldLog)}));
    port_.switchAtNextNote(coming_.get_future());

    // Sent on a thread of its own, so that a wait shows as a failure rather than a hang.
    std::future<bool> sending = std::async(std::launch::async, [this] { return port_.send(noteOn60); });
    const bool returned = sending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Has to come before the assertion: a future from std::async blocks in its destructor until
    // its thread ends, so leaving the test with the send still waiting would hang.
    if (!returned)
        coming_.set_value({recordingPort()}); // lets the waiting send end
    ASSERT_TRUE(returned) << "the note waited for the coming port";
    EXPECT_FALSE(sending.get()) << "the note goes to no port";
    EXPECT_TRUE(oldLog->events.empty()) << "nor to the port that went away";
    // The refused note has not used up the switch, which stays pending until a note finds the port
    // ready.
    EXPECT_TRUE(port_.switchWaitsForNextNote());

    coming_.set_value({recordingPort()});
    EXPECT_TRUE(port_.send(noteOn60));
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{noteOn60}));
    EXPECT_FALSE(port_.switchWaitsForNextNote());
}

TEST_F(SwitchablePortTest, AComingPortReplacedBeforeItIsReadyIsClosedWithoutWaiting)
{
    port_.use(readyPort({recordingPort()}));
    port_.switchAtNextNote(coming_.get_future());
    auto replacingLog = std::make_shared<RecordingLog>(clock_);
    std::future<void> replacing = std::async(std::launch::async, [this, replacingLog] {
        port_.switchAtNextNote(readyPort({std::make_unique<RecordingPort>(replacingLog)}));
    });
    const bool returned = replacing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    auto lateLog = std::make_shared<RecordingLog>(clock_);
    // Set before the assertion, so that a replacing call that does wait can end and the test fails
    // rather than hangs.
    coming_.set_value({std::make_unique<RecordingPort>(lateLog)});
    ASSERT_TRUE(returned) << "the replacing waited for the replaced port";

    EXPECT_TRUE(port_.send(noteOn60));
    ASSERT_EQ(lateLog->events.size(), 1u) << "closed once ready, never played on";
    EXPECT_EQ(lateLog->events.front().kind, RecordedEvent::Kind::Close);
    ASSERT_EQ(replacingLog->events.size(), 1u);
    EXPECT_EQ(replacingLog->events.front().message, noteOn60);
}

TEST_F(SwitchablePortTest, ALaterSwitchForTheNextQuestionReplacesTheEarlierAndClosesIt)
{
    auto earlierLog = std::make_shared<RecordingLog>(clock_);
    port_.switchAtNextQuestion(readyPort({std::make_unique<RecordingPort>(earlierLog), "Earlier"}), "Earlier");
    port_.switchAtNextQuestion(readyPort({recordingPort(), "Later"}), "Later");
    // Replacing is enough to close the earlier port; no question has to start first.
    ASSERT_EQ(earlierLog->events.size(), 1u);
    EXPECT_EQ(earlierLog->events.front().kind, RecordedEvent::Kind::Close);

    EXPECT_EQ(port_.systemOutputAtNextQuestion(), "Later");
    EXPECT_EQ(port_.systemOutputInUse(), "");
    // use() was not called in this test, so until questionStarts() moves the pending port into use
    // there is none to play on.
    EXPECT_FALSE(port_.send(noteOn60)) << "no port before the question";
    port_.questionStarts();
    EXPECT_EQ(port_.systemOutputAtNextQuestion(), "");
    EXPECT_EQ(port_.systemOutputInUse(), "Later");
    EXPECT_TRUE(port_.send(noteOn60));
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{noteOn60}));
}

} // namespace
} // namespace solvane
