/*
 * Tests device counting, port opening and keyboard listening when they depend on a child program
 * or a loadable module that may be slow, missing or wrong. ChildProcess turns the first line a
 * program prints into a number; ModuleOutputs takes its device count from such a program and
 * leaves its module unloaded when the count is zero. PendingOpening stands in for a port still
 * being opened: it holds silencing messages, makes notes wait and passes both on in order.
 * Failures show as empty results and problem texts. Shell scripts play the counter, and
 * RecordingLog shows what reached a port.
 */
#include "midi/ModuleKeyboardInput.h"
#include "midi/ModuleOutputs.h"
#include "midi/RecordingPort.h"
#include "midi/SystemOutputs.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace solvane {
namespace {

// Short MIDI messages with the status in the lowest byte and the data bytes above it: 0x7BB0 is
// status B0, a control change on channel 1, with controller 7B, which is 123, all notes off.
constexpr std::uint32_t allNotesOffChannel1 = 0x7BB0;
constexpr std::uint32_t allNotesOffChannel2 = 0x7BB1;
constexpr std::uint32_t noteOn60 = 0x5F3C90;
// A note-on with velocity 0, which MIDI treats as a note-off. PendingOpening can therefore hold it
// as silencing, while 0x5F3C90, with velocity 95, has to wait for the port.
constexpr std::uint32_t silentNoteOn60 = 0x003C90;

struct AnswerCase {
    std::string_view name;
    std::string_view script; // run by /bin/sh
    std::optional<int> answer;
    std::string_view problemMentions;

    friend void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }
};

class ChildAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ChildAnswerTest, TheNumberPrintedIsTheAnswer)
{
    ChildProcess child = ChildProcess::start("/bin/sh", {"-c", std::string(GetParam().script)});
    EXPECT_EQ(child.result(), GetParam().answer);
    EXPECT_NE(child.problem().find(GetParam().problemMentions), std::string::npos) << child.problem();
}

// The whole first line has to be a number: "4 sorties" is refused and quoted, not read as 4. An
// exit status is no answer either, so exit 3 gives the same problem as printing nothing with exit
// 0.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ChildAnswerTest,
    ::testing::Values(AnswerCase{"Line", "echo 3", 3, ""},
                      AnswerCase{"WithoutLineEnd", "printf 12", 12, ""},
                      AnswerCase{"Negative", "echo -1", -1, ""},
                      AnswerCase{"FirstLineOnly", "echo 2; echo 5", 2, ""},
                      AnswerCase{"NotANumber", "echo deux", std::nullopt, "deux"},
                      AnswerCase{"NumberAndMore", "echo '4 sorties'", std::nullopt, "4 sorties"},
                      AnswerCase{"Nothing", "exit 0", std::nullopt, "instead of a number"},
                      AnswerCase{"Failed", "exit 3", std::nullopt, "instead of a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChildProcessTest, AProgramThatDoesNotStartAnswersNothing)
{
    const std::string missing = (std::filesystem::path(::testing::TempDir()) / "no-such-program").string();
    ChildProcess child = ChildProcess::start(missing);

    EXPECT_EQ(child.result(), std::nullopt);
    EXPECT_NE(child.problem().find(missing), std::string::npos) << child.problem();
    // Asked again, it has still nothing to say.
    EXPECT_EQ(child.result(), std::nullopt);
}

// A port that a test opens "later", on its own.
class PendingOpeningTest : public ::testing::Test {
protected:
    std::unique_ptr<MidiPort> recordingPort() { return std::make_unique<RecordingPort>(log_); }

    [[nodiscard]] std::vector<std::uint32_t> sent() const
    {
        std::vector<std::uint32_t> messages;
        for (const RecordedEvent& event : log_->events) {
            if (event.kind == RecordedEvent::Kind::Send)
                messages.push_back(event.message);
        }
        return messages;
    }

    VirtualClock clock_;
    // Built from clock_, so it has to be declared after it. The ports share this log, which
    // therefore stays readable once a test has closed or lost its port.
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>(clock_);
    PendingOpening opening_;
};

TEST_F(PendingOpeningTest, SilencingSentBeforeTheOpeningReachesThePortFirstInItsOrder)
{
    EXPECT_TRUE(opening_.send(allNotesOffChannel1));
    EXPECT_TRUE(opening_.send(silentNoteOn60));
    EXPECT_TRUE(opening_.send(allNotesOffChannel2));
    EXPECT_TRUE(sent().empty());

    opening_.opened(recordingPort());
    EXPECT_TRUE(opening_.send(noteOn60));

    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{allNotesOffChannel1, silentNoteOn60, allNotesOffChannel2, noteOn60}));
}

TEST_F(PendingOpeningTest, ANoteWaitsForTheOpening)
{
    EXPECT_TRUE(opening_.send(allNotesOffChannel1));
    std::thread opener([this] {
        // The note below is sent at once and must wait for this.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        opening_.opened(recordingPort());
    });
    const bool accepted = opening_.send(noteOn60);
    opener.join();

    EXPECT_TRUE(accepted);
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{allNotesOffChannel1, noteOn60}));
}

TEST_F(PendingOpeningTest, NothingOpenedRefusesNotesAndClosesQuietly)
{
    EXPECT_TRUE(opening_.send(allNotesOffChannel1));
    // A null port ends the waiting: the held message is dropped, and from here even silencing,
    // accepted a moment ago, is refused.
    opening_.opened(nullptr);

    EXPECT_FALSE(opening_.send(noteOn60));
    EXPECT_FALSE(opening_.send(allNotesOffChannel2));
    opening_.close();
    EXPECT_TRUE(log_->events.empty());
}

TEST_F(PendingOpeningTest, ClosingClosesTheOpenedPort)
{
    opening_.opened(recordingPort());
    opening_.close();

    ASSERT_EQ(log_->events.size(), 1u);
    EXPECT_EQ(log_->events.front().kind, RecordedEvent::Kind::Close);
}

// Writes an executable script that prints the answer. The unnamed stream is closed at the end of
// its statement, so the text is written out before the script gets its rights and is run. A second
// call for the same folder overwrites the first script.
std::string shellCounter(const std::string& folder, std::string_view answer)
{
    const std::filesystem::path script = std::filesystem::path(folder) / "counter.sh";
    std::ofstream(script) << "#!/bin/sh\necho " << answer << '\n';
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
}

TEST(ModuleOutputsTest, AMissingCounterMeansNoDevice)
{
    const std::string missing = (std::filesystem::path(::testing::TempDir()) / "no-such-counter").string();
    ModuleOutputs outputs(missing, SOLVANE_TEST_OUTPUT_MODULE);

    EXPECT_EQ(outputs.deviceCount(), 0);
    const MidiOutputs::Opened opened = outputs.openMapper();
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_EQ(opened.result, ModuleOutputs::openFailed);
    EXPECT_FALSE(outputs.moduleLoaded());
    ASSERT_FALSE(outputs.problems().empty());
    EXPECT_NE(outputs.problems().front().find(missing), std::string::npos) << outputs.problems().front();
}

TEST(ModuleOutputsTest, NoDeviceCountedLeavesTheModuleUnloaded)
{
    ModuleOutputs outputs(shellCounter(::testing::TempDir(), "0"), SOLVANE_TEST_OUTPUT_MODULE);

    EXPECT_EQ(outputs.deviceCount(), 0);
    EXPECT_EQ(outputs.openMapper().result, ModuleOutputs::openFailed);
    EXPECT_FALSE(outputs.moduleLoaded());
}

TEST(ModuleOutputsTest, AMissingModuleBehindACountIsAPortThatRefusesNotes)
{
    const std::string missing = (std::filesystem::path(::testing::TempDir()) / "libno-such-module.so").string();
    ModuleOutputs outputs(shellCounter(::testing::TempDir(), "1"), missing);

    // The count comes from the counter alone, so a missing module does not lower it. openMapper()
    // then succeeds with a port, and the failed load shows as a refused note and a problem.
    EXPECT_EQ(outputs.deviceCount(), 1);
    MidiOutputs::Opened opened = outputs.openMapper();
    ASSERT_NE(opened.port, nullptr);
    EXPECT_EQ(opened.result, 0);
    EXPECT_FALSE(opened.port->send(noteOn60));
    opened.port->close();
    EXPECT_FALSE(outputs.moduleLoaded());
    ASSERT_FALSE(outputs.problems().empty());
    EXPECT_NE(outputs.problems().front().find("libno-such-module.so"), std::string::npos) << outputs.problems().front();
}

TEST(ModuleOutputsTest, TheHelperCountsAsTheOutputsDo)
{
    ModuleOutputs outputs(SOLVANE_TEST_OUTPUT_COUNTER, SOLVANE_TEST_OUTPUT_MODULE);
    SystemOutputs direct;

    EXPECT_EQ(outputs.deviceCount(), direct.deviceCount());
    // openMapper() is not called here: a count above zero is enough to have the module loaded.
    EXPECT_EQ(outputs.moduleLoaded(), direct.deviceCount() > 0);
}

TEST(ModuleKeyboardInputTest, AMissingModuleMeansNoInputAndSaysWhy)
{
    const std::string missing = (std::filesystem::path(::testing::TempDir()) / "libno-such-input.so").string();
    ModuleKeyboardInput input(missing, {[](int) { ADD_FAILURE() << "no input, no key"; }, {}, {}});

    EXPECT_TRUE(input.listenedSources().empty());
    const std::vector<std::string> problems = input.problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find("libno-such-input.so"), std::string::npos) << problems.front();
}

TEST(ModuleKeyboardInputTest, AModuleWithoutTheEntryIsAnotherVersion)
{
    // The output module has no input entry.
    ModuleKeyboardInput input(SOLVANE_TEST_OUTPUT_MODULE, {});

    const std::vector<std::string> problems = input.problems();
    ASSERT_FALSE(problems.empty());
    // The library file is there, so the problem has to blame the version rather than a missing
    // library.
    EXPECT_NE(problems.front().find("another version"), std::string::npos) << problems.front();
}

} // namespace
} // namespace solvane
