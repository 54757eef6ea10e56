// SPDX-License-Identifier: GPL-3.0-or-later
#include "MidiTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace solvane {
namespace {

using NotePrimitivesTest = MidiFixture;

using Kind = RecordedEvent::Kind;
using std::chrono::milliseconds;

// A file that cannot be opened gives an empty list, just as an empty file does, so an empty result
// does not prove that the file exists.
std::vector<std::string> readLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The trace lines of the sixteen silencing messages at one time, from "750 7bb0" to "750 7bbf" for
// 750 ms. The low byte is the controller status 0xB0 plus the channel, the next is controller 123
// (0x7B), and the value above it is 0.
std::vector<std::string> allNotesOffTrace(std::int64_t timeMs)
{
    std::vector<std::string> lines;
    for (int channel = 0; channel < 16; ++channel) {
        // A new stream for each line, because std::hex stays set on a stream and would turn the
        // next line's time into hexadecimal.
        std::ostringstream line;
        line << timeMs << ' ' << std::hex << (0x7BB0 + channel);
        lines.push_back(line.str());
    }
    return lines;
}

// Takes the first list by value, so the caller's own list stays as it was and calls can be nested.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A fresh trace file path for each test.
class MidiTraceTest : public MidiFixture {
protected:
    void SetUp() override
    {
        // The running test's name goes into the path, so tests of this fixture do not read each
        // other's traces.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        tracePath = std::filesystem::path(::testing::TempDir()) / (std::string("midi_trace_") + test->name() + ".txt");
        // Clears what an interrupted run may have left; removing a file that is not there is no
        // error.
        std::filesystem::remove(tracePath);
    }
    void TearDown() override { std::filesystem::remove(tracePath); }

    std::filesystem::path tracePath;
};

TEST_F(NotePrimitivesTest, OpeningSilencesTheSixteenChannelsRightAfterTheOpen)
{
    // Opening at 200 ms instead of 0 shows that the events carry the clock's time and that opening
    // itself waits for nothing.
    clock.advance(milliseconds(200));
    open();

    std::vector<RecordedEvent> expected{{Kind::Open, 200}};
    for (std::uint32_t message = 0x7BB0; message <= 0x7BBF; ++message)
        expected.push_back({Kind::Send, 200, message});
    // Compares the whole record, so an extra message, a second open or another channel order fails
    // too.
    EXPECT_EQ(outputs.events(), expected);
    EXPECT_EQ(midi->openResult(), 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(MidiTraceTest, WithoutDeviceTheNoticeComesOnceAndSoundsGoNowhere)
{
    // Must come before open(), since the player looks for a device while it is being constructed.
    outputs.setDeviceCount(0);
    open(tracePath.string());

    EXPECT_EQ(notices, std::vector<std::string>{"Aucun instrument MIDI n'a été trouvé"});
    EXPECT_EQ(midi->openResult(), -1);
    EXPECT_EQ(outputs.openCalls(), 0);
    EXPECT_TRUE(readLines(tracePath).empty()) << "no channel is silenced without a device";

    midi->playNote(60, 500);
    midi->playSuccess();
    // 500 ms for the note, then five notes of 50 ms each for playSuccess().
    EXPECT_EQ(now(), 750) << "the waits still take their time";

    // Three chances to shut down: two calls and the destructor. The trace below may hold only one
    // group of sixteen silencing lines.
    midi->shutdown();
    midi->shutdown();
    midi.reset();

    EXPECT_TRUE(outputs.events().empty());
    EXPECT_EQ(notices.size(), 1U);
    // Time in decimal, message in hexadecimal without leading zeros: "500 3c80" is the note off of
    // note 60 (0x3C) with velocity 0. The five notes of playSuccess() are 86 to 90 (0x56 to 0x5A),
    // and each note off shares its time with the next note on.
    const std::vector<std::string> sounds{"0 5f3c90", "500 3c80", "500 5f5690", "550 5680", "550 5f5790",
                                          "600 5780", "600 5f5890", "650 5880", "650 5f5990", "700 5980",
                                          "700 5f5a90", "750 5a80"};
    EXPECT_EQ(readLines(tracePath), joined(sounds, allNotesOffTrace(750)))
        << "Shutdown silences the 16 channels once, even with nothing open";
}

TEST_F(MidiTraceTest, WhenTheOpenFailsTheChannelsAreStillSilencedSilently)
{
    outputs.setOpenError(6);
    open(tracePath.string());

    // The port's own error code comes through unchanged, and unlike a missing device it gives no
    // notice. One open call means that the player does not try again.
    EXPECT_EQ(midi->openResult(), 6);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(outputs.openCalls(), 1);
    // The player is still alive and not shut down here, so the lines must reach the file as they
    // are written, not when the trace is closed.
    EXPECT_EQ(readLines(tracePath), allNotesOffTrace(0));
}

TEST_F(MidiTraceTest, TraceHasOneLinePerMessageWithTimeAndHexValue)
{
    open(tracePath.string());
    clock.advance(milliseconds(1000));
    midi->playNote(60, 500);
    midi->shutdown();

    const std::vector<std::string> note{"1000 5f3c90", "1500 3c80"};
    // The sixteen lines at 0 come from opening, and those at 1500 from shutdown, which starts
    // where the note ended.
    EXPECT_EQ(readLines(tracePath), joined(joined(allNotesOffTrace(0), note), allNotesOffTrace(1500)));
}

TEST_F(NotePrimitivesTest, UnwritableTraceIsReportedOnceAndSoundGoesOn)
{
    const auto missingFolder = std::filesystem::path(::testing::TempDir()) / "no_such_folder" / "trace.txt";
    ::testing::internal::CaptureStderr();
    // The capture spans the opening and the note, so a report repeated for a later message would
    // be caught as well.
    open(missingFolder.string());
    midi->playNote(60, 100);
    const std::string errors = ::testing::internal::GetCapturedStderr();

    // Sixteen silencing messages from opening, then the note on and the note off: the lost trace
    // costs no sound.
    EXPECT_EQ(outputs.messages().size(), 18U);
    const auto first = errors.find(missingFolder.string());
    ASSERT_NE(first, std::string::npos) << errors;
    // Searching again from just past the first match proves that the path is named only once.
    EXPECT_EQ(errors.find(missingFolder.string(), first + 1), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

TEST_F(NotePrimitivesTest, ShutdownSilencesThenClosesOnlyOnce)
{
    openAndSettle();
    midi->shutdown();

    std::vector<RecordedEvent> expected;
    for (std::uint32_t message = 0x7BB0; message <= 0x7BBF; ++message)
        expected.push_back({Kind::Send, 1000, message});
    // The close has to come last, or the silencing messages would have no port to go to. There is
    // no Open here because openAndSettle() cleared the record.
    expected.push_back({Kind::Close, 1000});
    EXPECT_EQ(outputs.events(), expected);

    midi->shutdown();
    midi.reset();
    EXPECT_EQ(outputs.events(), expected) << "later calls and the destructor add nothing";
}

TEST_F(NotePrimitivesTest, DestructorShutsDownWhenNobodyDid)
{
    openAndSettle();
    midi.reset();

    // Sixteen silencing messages and the close, the same work as an explicit shutdown.
    ASSERT_EQ(outputs.events().size(), 17U);
    EXPECT_EQ(outputs.events().front(), (RecordedEvent{Kind::Send, 1000, 0x7BB0}));
    EXPECT_EQ(outputs.events().back().kind, Kind::Close);
}

// The messages are packed with the status in the low byte, then the note, then the velocity:
// 0x5F3C90 is a note on (0x90) for note 60 (0x3C) at velocity 95 (0x5F), and 0x3C80 is its note
// off.
struct NoteCase {
    std::string_view name;
    std::uint8_t note;
    std::int32_t milliseconds;
    std::vector<RecordedMessage> expected; // on the clock that starts at 1000 ms

    friend void PrintTo(const NoteCase& row, std::ostream* out) { *out << row.name; }
};

// MidiFixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PlayNoteTest : public MidiFixture, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(PlayNoteTest, SendsNoteOnWaitsAndSendsNoteOff)
{
    openAndSettle();
    midi->playNote(GetParam().note, GetParam().milliseconds);

    EXPECT_EQ(outputs.messages(), GetParam().expected);
    EXPECT_EQ(now(), GetParam().expected.back().timeMs) << "no pause after the note off";
}

// A negative length counts as zero: with -300 the note off is at 1000, not at 700, and it is still
// sent, so the note cannot hang.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PlayNoteTest,
    ::testing::Values(
        NoteCase{"MiddleCHalfASecond", 60, 500, {{1000, 0x5F3C90}, {1500, 0x3C80}}},
        NoteCase{"ZeroLengthNoteOffAtOnce", 60, 0, {{1000, 0x5F3C90}, {1000, 0x3C80}}},
        NoteCase{"NegativeLengthWaitsNothing", 64, -300, {{1000, 0x5F4090}, {1000, 0x4080}}},
        NoteCase{"LowestNote", 0, 50, {{1000, 0x5F0090}, {1050, 0x0080}}},
        NoteCase{"HighestNote", 127, 300, {{1000, 0x5F7F90}, {1300, 0x7F80}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChannelCase {
    std::string_view name;
    std::uint8_t channel;
    // Empty when the channel is out of range and nothing may be sent.
    std::optional<std::uint32_t> expected;

    friend void PrintTo(const ChannelCase& row, std::ostream* out) { *out << row.name; }
};

class AllNotesOffTest : public MidiFixture, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(AllNotesOffTest, SendsControllerOneTwoThreeOnTheChannel)
{
    openAndSettle();
    midi->allNotesOff(GetParam().channel);

    std::vector<RecordedMessage> expected;
    // Channels count from 1, so channel 10 gives 0x7BB9. Without a range check, 17 would give
    // 0x7BC0, whose status is no longer a controller message but a program change.
    if (GetParam().expected)
        expected.push_back({1000, *GetParam().expected});
    EXPECT_EQ(outputs.messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, AllNotesOffTest,
    ::testing::Values(ChannelCase{"Channel1", 1, 0x7BB0}, ChannelCase{"Channel10", 10, 0x7BB9},
                      ChannelCase{"Channel16", 16, 0x7BBF}, ChannelCase{"Channel0HasNone", 0, std::nullopt},
                      ChannelCase{"Channel17HasNone", 17, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct MelodyCase {
    std::string_view name;
    std::vector<std::uint8_t> notes;
    // The length of each note, not of the whole melody.
    std::int32_t milliseconds;
    std::vector<RecordedMessage> expected; // on the clock that starts at 1000 ms
    // Kept apart from the messages because an empty melody has no last message to take the time
    // from.
    std::int64_t endMs;

    friend void PrintTo(const MelodyCase& row, std::ostream* out) { *out << row.name; }
};

class PlayMelodyTest : public MidiFixture, public ::testing::WithParamInterface<MelodyCase> {};

TEST_P(PlayMelodyTest, PlaysEachNoteInTurn)
{
    openAndSettle();
    midi->playMelody(GetParam().notes, GetParam().milliseconds);

    EXPECT_EQ(outputs.messages(), GetParam().expected);
    EXPECT_EQ(now(), GetParam().endMs);
}

// A note off comes before the next note on at the same time, as off(1200, 60) and on(1200, 63)
// show, so two notes do not overlap.
INSTANTIATE_TEST_SUITE_P(
    Melodies, PlayMelodyTest,
    ::testing::Values(
        MelodyCase{"EmptyPlaysNothing", {}, 300, {}, 1000},
        MelodyCase{"OneNote", {60}, 300, {on(1000, 60), off(1300, 60)}, 1300},
        MelodyCase{"ThreeNotes",
                   {60, 63, 66},
                   200,
                   {on(1000, 60), off(1200, 60), on(1200, 63), off(1400, 63), on(1400, 66), off(1600, 66)},
                   1600},
        MelodyCase{"ZeroMillisecondsNoteOffFollowsAtOnce",
                   {60, 62},
                   0,
                   {on(1000, 60), off(1000, 60), on(1000, 62), off(1000, 62)},
                   1000},
        MelodyCase{"NegativeMillisecondsWaitNothing", {60, 62}, -100,
                   {on(1000, 60), off(1000, 60), on(1000, 62), off(1000, 62)}, 1000},
        MelodyCase{"ALowNote", {9, 60}, 100, {on(1000, 9), off(1100, 9), on(1100, 60), off(1200, 60)}, 1200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotePrimitivesTest, LatenessOfOneWaitDoesNotAddUpOverAMelody)
{
    openAndSettle();
    // Every wait wakes 30 ms late, as a busy machine might.
    clock.setWaitHook([this](std::int64_t) { clock.advance(milliseconds(30)); });
    // The waits aim at 1100, 1200 and 1300, counted from the melody's start, and wake at 1130,
    // 1230 and 1330. Counting each wait from the late wake before it would end the melody at 1390.
    midi->playMelody(std::vector<std::uint8_t>{60, 62, 64}, 100);

    const std::vector<RecordedMessage> expected{on(1000, 60), off(1130, 60), on(1130, 62),
                                                off(1230, 62), on(1230, 64), off(1330, 64)};
    EXPECT_EQ(outputs.messages(), expected);
}

// The waits of the notes cut into slices, between which the window answers a
// screen reader: each note keeps its time, no stretch of a note longer than a
// slice goes unanswered, and nothing runs in a note's last slice, which is
// waited whole so that the note ends on time.
TEST_F(NotePrimitivesTest, SlicedWaitsKeepTheNotesTimesAndAnswerEverySlice)
{
    constexpr std::int64_t sliceMs = 10;
    std::vector<std::int64_t> answeredAt;
    SlicedWaitClock waits(clock, milliseconds(sliceMs), [&] { answeredAt.push_back(clock.elapsedMs()); });
    // Built by hand because open() passes the plain clock; the two lines after it do what
    // openAndSettle() does after opening.
    midi = std::make_unique<MidiPlayer>(waits, outputs, [](std::string_view) {});
    outputs.clearEvents();
    clock.advance(startOffset);
    midi->playMelody(std::vector<std::uint8_t>{60, 62, 64}, 100);
    // 25 ms is not a whole number of slices, and the 10 ms note after it is exactly one slice, so
    // it has no room for an answer.
    midi->playNote(67, 25);
    midi->playNote(69, 10);

    const std::vector<RecordedMessage> expected{on(1000, 60), off(1100, 60), on(1100, 62), off(1200, 62),
                                                on(1200, 64), off(1300, 64), on(1300, 67), off(1325, 67),
                                                on(1325, 69), off(1335, 69)};
    ASSERT_EQ(outputs.messages(), expected);
    // The messages alternate between note on and note off, so a step of two visits one note at a
    // time.
    for (std::size_t note = 0; note < expected.size(); note += 2) {
        const std::int64_t startMs = expected[note].timeMs;
        const std::int64_t endMs = expected[note + 1].timeMs;
        std::int64_t lastMs = startMs;
        for (const std::int64_t atMs : answeredAt) {
            // Answers on a note's edges, or in another note, say nothing about the inside of this
            // one.
            if (atMs <= startMs || atMs >= endMs)
                continue;
            EXPECT_LE(atMs - lastMs, sliceMs) << "a stretch unanswered before " << atMs;
            // In the note from 1300 to 1325 an answer at 1310 passes, but one at 1320 would leave
            // only 5 ms and could make the note off late.
            EXPECT_GE(endMs - atMs, sliceMs) << "answered at " << atMs << " in the last slice of the note ending at "
                                             << endMs;
            lastMs = atMs;
        }
        // The last slice is waited whole and may follow a stretch shorter than a slice, so the
        // final gap can exceed one slice but not two. For the 25 ms note answered at 1310 it is 15
        // ms.
        EXPECT_LE(endMs - lastMs, 2 * sliceMs) << "the note ending at " << endMs << " was answered last at " << lastMs;
    }
}

TEST_F(NotePrimitivesTest, RefusingPortKeepsTheTiming)
{
    openAndSettle();
    // Set after opening, so the player holds an open port whose sends fail, not a failed open.
    outputs.setRefuseAll(true);
    midi->playMelody(std::vector<std::uint8_t>{60, 64}, 250);
    midi->playNote(67, 100);

    const std::vector<RecordedMessage> expected{on(1000, 60), off(1250, 60), on(1250, 64),
                                                off(1500, 64), on(1500, 67), off(1600, 67)};
    EXPECT_EQ(outputs.messages(), expected);
    // The record keeps refused messages too, so the comparison above checks the timing and this
    // loop checks that none was accepted.
    for (const RecordedEvent& event : outputs.events())
        EXPECT_FALSE(event.accepted);
}

TEST_F(NotePrimitivesTest, PortThatVanishesMidMelodyKeepsTheTiming)
{
    openAndSettle();
    clock.setWaitHook([this](std::int64_t nowMs) {
        // The first wait ends at 1200, so the port is gone before the first note off is sent and
        // only the first note on gets through.
        if (nowMs >= 1200)
            outputs.vanish();
    });
    midi->playMelody(std::vector<std::uint8_t>{60, 62, 64}, 200);
    midi->shutdown();

    const std::vector<RecordedMessage> played{on(1000, 60), off(1200, 60), on(1200, 62),
                                              off(1400, 62), on(1400, 64), off(1600, 64)};
    const std::vector<RecordedMessage> sent = outputs.messages();
    // Six melody messages and sixteen from shutdown. This must stop the test on a mismatch,
    // because std::equal below reads as many elements from sent as played has.
    ASSERT_EQ(sent.size(), played.size() + 16);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), sent.begin()));
    const std::vector<RecordedEvent>& events = outputs.events();
    EXPECT_TRUE(events.front().accepted);
    const auto acceptedSends = std::count_if(events.begin(), events.end(), [](const RecordedEvent& e) {
        return e.kind == Kind::Send && e.accepted;
    });
    EXPECT_EQ(acceptedSends, 1) << "only the first note on reached the port";
    // The port is closed even though it has vanished.
    EXPECT_EQ(events.back().kind, Kind::Close);
}

// An output that takes 4 ms to take each note on, as the built-in synthesizer
// does when it must open its audio output again.
class SlowNoteOnOutputs final : public MidiOutputs {
public:
    explicit SlowNoteOnOutputs(VirtualClock& clock)
        : clock_(clock)
    {
    }
    int deviceCount() override { return 1; }
    // Hands out a new port on each call, with 0 as the result for a successful open.
    FirstPort openFirst() override { return {readyPort({std::make_unique<Port>(*this)}), 0}; }

    // When each message reached the output, and when the output was done with it.
    std::vector<std::pair<std::int64_t, std::uint32_t>> received;

private:
    class Port final : public OutputPort {
    public:
        explicit Port(SlowNoteOnOutputs& outputs)
            : outputs_(outputs)
        {
        }
        bool send(std::uint32_t message) override
        {
            // The time is noted before the delay, so it tells when the message arrived and not
            // when the output was done with it.
            outputs_.received.emplace_back(outputs_.clock_.elapsedMs(), message);
            // The mask drops the channel, so a note on of any channel is slow, while note offs and
            // the silencing controller messages take no time.
            if ((message & 0xF0u) == 0x90u)
                outputs_.clock_.advance(std::chrono::milliseconds(4));
            return true;
        }

    private:
        SlowNoteOnOutputs& outputs_;
    };

    // The same clock as the player's, so a slow send moves the player's time on as well.
    VirtualClock& clock_;
};

TEST(SlowOutput, NotesKeepTheirLengthFromTheMomentTheyStart)
{
    VirtualClock clock;
    SlowNoteOnOutputs outputs(clock);
    MidiPlayer midi(clock, outputs, [](std::string_view) {});
    // Drops the silencing messages of opening. They took no time, so the clock still stands at 0
    // for the first note.
    outputs.received.clear();

    midi.playNote(60, 500);
    midi.playMelody(std::vector<std::uint8_t>{62, 64}, 100);

    // Each note on reaches the output 4 ms before it sounds. A melody counts
    // from its first note on and then keeps to its grid, so that it keeps its
    // whole length.
    const std::vector<std::pair<std::int64_t, std::uint32_t>> expected{
        {0, 0x5F3C90u}, {504, 0x3C80u}, {504, 0x5F3E90u}, {608, 0x3E80u}, {608, 0x5F4090u}, {708, 0x4080u}};
    // The single note is on at 0, done at 4 and off at 504. The melody's first note on is done at
    // 508, so its notes end at 608 and 708; the 4 ms of the second note on are absorbed instead of
    // moving the end to 712.
    EXPECT_EQ(outputs.received, expected);
}

} // namespace
} // namespace solvane
