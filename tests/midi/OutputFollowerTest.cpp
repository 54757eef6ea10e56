// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiPlayer.h"
#include "midi/OutputFollower.h"
#include "midi/ShortMessage.h"
#include "midi/module/SoundSystem.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace solvane {
namespace {

// What happened to the outputs, in order: "open USB piano", "make synthesizer",
// "USB piano: on 60", "USB piano: off 60", "USB piano: closed".
using Journal = std::vector<std::string>;

// A port that makes no sound and writes what reaches it into the journal shared with the test. Its
// destructor writes the closing line, so the moment at which the player lets go of a port shows up
// in the journal among the notes.
class JournalPort final : public OutputPort {
public:
    // The journal is held by reference and written to as late as the destructor, so it must
    // outlive the port.
    JournalPort(std::string name, Journal& journal)
        : name_(std::move(name))
        , journal_(journal)
    {
    }
    ~JournalPort() override { journal_.push_back(name_ + ": closed"); }
    // A copy would write a second closing line for the same port.
    JournalPort(const JournalPort&) = delete;
    JournalPort& operator=(const JournalPort&) = delete;
    bool send(ShortMessage message) override
    {
        // The mask strips the channel from the status byte, so a note on is recognised whatever
        // channel carries it. Messages of other kinds leave no line, and the velocity is not read:
        // a note on with velocity 0 would be written as "on".
        const auto kind = static_cast<std::uint8_t>(statusOf(message) & statusTypeMask);
        if (kind == noteOnStatus)
            journal_.push_back(name_ + ": on " + std::to_string(firstDataOf(message)));
        else if (kind == noteOffStatus)
            journal_.push_back(name_ + ": off " + std::to_string(firstDataOf(message)));
        // Reports success even for a message that left no line, so the player has no failed send
        // to react to.
        return true;
    }

private:
    std::string name_;
    Journal& journal_;
};

// What the pretended computer can do. Names are compared whole; one that is not listed can still
// be announced as plugged in, and then fails to open.
struct Machine {
    std::vector<std::string> outputsThatOpen;
    bool synthesizerWorks = true;
};

// Answers the follower from a Machine and writes each request to open a system output or make the
// synthesizer into the journal. The listing and the survey come back empty, so the outputs that
// turn up after start-up come from a row's steps.
class JournalSound final : public SoundSystem {
public:
    JournalSound(Machine machine, Journal& journal)
        : machine_(std::move(machine))
        , journal_(journal)
    {
    }
    OutputListing systemOutputs() override { return {}; }
    OpenedPort openSystemOutput(const std::string& name) override
    {
        // Written before the name is looked up, so a refused opening leaves its line too: with
        // Machine{{}, true}, "USB piano" gives "open USB piano" and then a null port with a
        // reason.
        journal_.push_back("open " + name);
        if (std::find(machine_.outputsThatOpen.begin(), machine_.outputsThatOpen.end(), name)
            == machine_.outputsThatOpen.end())
            return {nullptr, {}, "the port is busy"};
        // The port comes back with its name; makeSynthesizer leaves that field empty, as
        // StartOutputs does when its port is not a system output.
        return {std::make_unique<JournalPort>(name, journal_), name, {}};
    }
    std::string synthesizerProblem() override { return {}; }
    // Runs on the follower's own thread; the test reads the journal only
    // after the player has waited for the synthesizer.
    OpenedPort makeSynthesizer() override
    {
        // Written before the check, so a row whose synthesizer fails still expects this line, with
        // no "built-in" line after it.
        journal_.push_back("make synthesizer");
        if (!machine_.synthesizerWorks)
            return {nullptr, {}, "no audio output opens"};
        return {std::make_unique<JournalPort>("built-in", journal_), {}, {}};
    }
    std::unique_ptr<MidiKeyboardInput> listen(MidiInputHandlers) override { return nullptr; }
    SoundSurvey survey() override { return {}; }

private:
    Machine machine_;
    Journal& journal_;
};

// The port the player opens at start-up: a system output, the built-in
// synthesizer, or nothing at all; opened once the test says so.
class StartOutputs final : public MidiOutputs {
public:
    StartOutputs(std::string startOutput, bool systemOutput, Journal& journal)
        : startOutput_(std::move(startOutput))
        , systemOutput_(systemOutput)
        , journal_(journal)
    {
    }
    int deviceCount() override { return startOutput_.empty() ? 0 : 1; }
    // Can be called once per object: a promise hands out its future a single time, and a second
    // get_future throws. The future stays unfulfilled until opened(), which keeps the output in
    // the state of still opening.
    FirstPort openFirst() override { return {opening_.get_future(), 0}; }
    void opened()
    {
        // Also once per object, since set_value on a fulfilled promise throws. The first journal
        // line of this port comes from a note or from its closing, not from being opened here.
        opening_.set_value(
            {std::make_unique<JournalPort>(startOutput_, journal_), systemOutput_ ? startOutput_ : std::string(), {}});
    }

private:
    std::string startOutput_;
    bool systemOutput_;
    Journal& journal_;
    std::promise<OpenedPort> opening_;
};

// One thing that happens during a row. Gone and Appeared use the name, Note uses the number, and
// QuestionStarts uses neither.
struct Step {
    enum class Kind { Gone, Appeared, Note, QuestionStarts };
    Kind kind;
    std::string output; // Gone and Appeared
    std::uint8_t note = 0;
};

Step gone(std::string output)
{
    return {Step::Kind::Gone, std::move(output)};
}
Step appeared(std::string output)
{
    return {Step::Kind::Appeared, std::move(output)};
}
Step note(std::uint8_t number)
{
    return {Step::Kind::Note, {}, number};
}
Step question()
{
    return {Step::Kind::QuestionStarts, {}};
}

// One row: the state at start-up, the steps played in order, and the exact journal and number of
// problems they must leave.
struct FollowCase {
    const char* name;
    std::string startOutput; // empty: no device at start-up
    // False for the rows that start on the built-in synthesizer or on nothing; the port then comes
    // without a system output's name.
    bool startsOnSystemOutput;
    Machine machine;
    std::vector<Step> steps;
    // Covers the steps alone, up to the last one and before shutdown closes the port in use.
    Journal journal;
    std::size_t problems;
    // Part of a name is enough: "piano" stands for "USB piano" in the rows below.
    std::optional<std::string> configured = std::nullopt; // the output that the user chose

    // GoogleTest finds this by argument lookup and prints the row's name in a failure instead of
    // its bytes.
    friend void PrintTo(const FollowCase& row, std::ostream* out) { *out << row.name; }
};

class FollowedOutputs : public ::testing::TestWithParam<FollowCase> {};

// The built-in synthesizer made at once, on the test's thread.
ComingPort madeAtOnce(std::function<OpenedPort()> make)
{
    // make() runs before the follower gets its ComingPort back, so "make synthesizer" falls at a
    // fixed place in the journal. Made on another thread, the line could land before or after its
    // neighbours, and the exact comparison would depend on timing.
    return readyPort(make());
}

TEST_P(FollowedOutputs, SoundGoesWhereTheOutputsAllowWithoutANotice)
{
    const FollowCase& row = GetParam();
    // Declared ahead of what holds ports, so that it is destroyed last: their destructors still
    // write to it.
    Journal journal;
    VirtualClock clock;
    StartOutputs startOutputs(row.startOutput, row.startsOnSystemOutput, journal);
    JournalSound sound(row.machine, journal);
    std::vector<std::string> notices;
    std::vector<std::string> problems;
    {
        MidiPlayer player(clock, startOutputs, [&notices](std::string_view notice) { notices.emplace_back(notice); });
        // Leaves out notices from the player's construction; the check below is about those that
        // come later.
        const std::size_t noticesAtStart = notices.size();
        // At start-up the output may still be opening: the follower, made
        // meanwhile, does not wait for it (else this would never return).
        OutputFollower follower(
            player.port(), sound, [&problems](std::string_view problem) { problems.emplace_back(problem); },
            row.configured, madeAtOnce);
        if (!row.startOutput.empty())
            startOutputs.opened();
        // Drops what start-up may have written, so that a row lists what its steps cause.
        journal.clear();

        for (const Step& step : row.steps) {
            switch (step.kind) {
            case Step::Kind::Gone:
                follower.outputChanged({MidiOutputChange::Kind::Gone, step.output});
                break;
            case Step::Kind::Appeared:
                follower.outputChanged({MidiOutputChange::Kind::Appeared, step.output});
                break;
            case Step::Kind::Note:
                // The note has ended when this returns: its on and its off both stand in the
                // journal before anything the next step writes, as in "on 60", "off 60", "make
                // synthesizer".
                player.playNote(step.note, 300);
                break;
            case Step::Kind::QuestionStarts:
                player.questionStarts();
                break;
            }
        }
        // Compared before shutdown, which closes the port in use and would add a "closed" line
        // that the rows do not list.
        EXPECT_EQ(journal, row.journal);
        EXPECT_EQ(notices.size(), noticesAtStart);
        player.shutdown();
    }
    // Read after the block, when the follower is destroyed and can say nothing more.
    EXPECT_EQ(problems.size(), row.problems);
    // Said on the terminal, in French, naming the output.
    for (const std::string& problem : problems)
        EXPECT_TRUE(problem.starts_with("la sortie MIDI « USB piano » ")) << problem;
}

const Machine pianoAndSynthesizer{{"USB piano", "TiMidity"}, true};

// An output that appears waits for the next question, or for the next note if the port in use has
// gone and is not yet replaced. UnpluggedAndPluggedInAgainMidQuestion shows the usual course: gone
// makes the synthesizer, note 60 closes the piano and sounds on "built-in", appeared opens the
// piano at once, note 62 still sounds on "built-in", and the question closes that before note 64
// sounds on the piano. A configured "piano" is opened even beside a working TiMidity, whereas
// without a configured name a second output is not opened.
INSTANTIATE_TEST_SUITE_P(
    Machines, FollowedOutputs,
    ::testing::Values(
        FollowCase{"OutputInUseGoesAwayTheSynthesizerPlaysFromTheNextNote",
                   "USB piano",
                   true,
                   pianoAndSynthesizer,
                   {note(60), gone("USB piano"), note(62)},
                   {"USB piano: on 60", "USB piano: off 60", "make synthesizer", "USB piano: closed",
                    "built-in: on 62", "built-in: off 62"},
                   0},
        FollowCase{"AnOutputPluggedBeforeTheNextNoteTakesItFromTheWaitingSynthesizer",
                   "USB piano",
                   true,
                   pianoAndSynthesizer,
                   {gone("USB piano"), appeared("TiMidity"), note(60)},
                   {"make synthesizer", "open TiMidity", "built-in: closed", "USB piano: closed", "TiMidity: on 60",
                    "TiMidity: off 60"},
                   0},
        FollowCase{"AnotherOutputGoingAwayChangesNothing",
                   "USB piano",
                   true,
                   pianoAndSynthesizer,
                   {gone("TiMidity"), question(), note(60)},
                   {"USB piano: on 60", "USB piano: off 60"},
                   0},
        FollowCase{"AnOutputThatAppearsIsUsedFromTheNextQuestion",
                   "built-in",
                   false,
                   pianoAndSynthesizer,
                   {appeared("USB piano"), note(60), question(), note(62)},
                   {"open USB piano", "built-in: on 60", "built-in: off 60", "built-in: closed", "USB piano: on 62",
                    "USB piano: off 62"},
                   0},
        FollowCase{"AnOutputTakenAtAQuestionHandsOverToTheSynthesizerWhenItGoes",
                   "built-in",
                   false,
                   pianoAndSynthesizer,
                   {appeared("USB piano"), question(), note(60), gone("USB piano"), note(62)},
                   {"open USB piano", "built-in: closed", "USB piano: on 60", "USB piano: off 60", "make synthesizer",
                    "USB piano: closed", "built-in: on 62", "built-in: off 62"},
                   0},
        FollowCase{"AnOutputGoneBeforeTheNextQuestionIsNeverUsed",
                   "built-in",
                   false,
                   pianoAndSynthesizer,
                   {appeared("USB piano"), gone("USB piano"), question(), note(60)},
                   {"open USB piano", "USB piano: closed", "built-in: on 60", "built-in: off 60"},
                   0},
        FollowCase{"UnpluggedAndPluggedInAgainMidQuestion",
                   "USB piano",
                   true,
                   pianoAndSynthesizer,
                   {gone("USB piano"), note(60), appeared("USB piano"), note(62), question(), note(64)},
                   {"make synthesizer", "USB piano: closed", "built-in: on 60", "built-in: off 60", "open USB piano",
                    "built-in: on 62", "built-in: off 62", "built-in: closed", "USB piano: on 64", "USB piano: off 64"},
                   0},
        FollowCase{"NoDeviceAtStartThenAnOutputAppears",
                   "",
                   false,
                   pianoAndSynthesizer,
                   {appeared("USB piano"), note(60), question(), note(62)},
                   {"open USB piano", "USB piano: on 62", "USB piano: off 62"},
                   0},
        FollowCase{"ASecondOutputIsNotOpenedWhileOneIsInUse",
                   "USB piano",
                   true,
                   pianoAndSynthesizer,
                   {appeared("TiMidity"), question(), note(60)},
                   {"USB piano: on 60", "USB piano: off 60"},
                   0},
        FollowCase{"ASynthesizerThatCannotBeMadeLeavesSilenceUntilAnOutputReturns",
                   "USB piano",
                   true,
                   Machine{{"USB piano"}, false},
                   {gone("USB piano"), note(60), appeared("USB piano"), question(), note(62)},
                   {"make synthesizer", "USB piano: closed", "open USB piano", "USB piano: on 62", "USB piano: off 62"},
                   1},
        FollowCase{"AnOutputThatDoesNotOpenIsReportedAndTheSynthesizerStays",
                   "built-in",
                   false,
                   Machine{{}, true},
                   {appeared("USB piano"), question(), note(60)},
                   {"open USB piano", "built-in: on 60", "built-in: off 60"},
                   1},
        FollowCase{"TheConfiguredOutputTakesOverFromTheNextQuestion",
                   "TiMidity",
                   true,
                   pianoAndSynthesizer,
                   {appeared("USB piano"), note(60), question(), note(62)},
                   {"open USB piano", "TiMidity: on 60", "TiMidity: off 60", "TiMidity: closed", "USB piano: on 62",
                    "USB piano: off 62"},
                   0,
                   "piano"},
        FollowCase{"TheConfiguredOutputInUseIsKept",
                   "USB piano",
                   true,
                   pianoAndSynthesizer,
                   {appeared("TiMidity"), question(), note(60)},
                   {"USB piano: on 60", "USB piano: off 60"},
                   0,
                   "piano"},
        FollowCase{"TheConfiguredOutputReplacesAnotherWaitingForTheQuestion",
                   "built-in",
                   false,
                   pianoAndSynthesizer,
                   {appeared("TiMidity"), appeared("USB piano"), question(), note(60)},
                   {"open TiMidity", "open USB piano", "TiMidity: closed", "built-in: closed", "USB piano: on 60",
                    "USB piano: off 60"},
                   0,
                   "piano"}),
    [](const auto& info) { return std::string(info.param.name); });

// Drives player.port() directly, without a follower. The synthesizer is promised for the next
// note, but shutdown comes first; its port must be closed although it was never in use.
TEST(OutputSwitchAtShutdown, ASynthesizerStillBeingMadeIsClosedAndLaterSwitchesAreDropped)
{
    Journal journal;
    VirtualClock clock;
    StartOutputs startOutputs("USB piano", true, journal);
    MidiPlayer player(clock, startOutputs, {});
    startOutputs.opened();
    journal.clear();

    std::promise<OpenedPort> synthesizer;
    player.port().switchAtNextNote(synthesizer.get_future());
    // Fulfilled after the player took the future and with no note in between, so at shutdown the
    // port is finished but still waiting for its turn.
    synthesizer.set_value({std::make_unique<JournalPort>("built-in", journal)});
    player.shutdown();
    // Offered after shutdown, this port has to be closed by the time the journal is compared, and
    // not kept until the player is destroyed.
    player.port().switchAtNextQuestion(readyPort({std::make_unique<JournalPort>("TiMidity", journal)}));
    // On a running player the question would bring TiMidity in and the note would sound on it;
    // here neither may show in the journal.
    player.questionStarts();
    player.playNote(60, 300);

    // The port in use closes first, then the one that was waiting. The absence of "on 60" shows
    // that the late note was dropped.
    EXPECT_EQ(journal, (Journal{"USB piano: closed", "built-in: closed", "TiMidity: closed"}));
}

} // namespace
} // namespace solvane
