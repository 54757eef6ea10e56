// SPDX-License-Identifier: GPL-3.0-or-later
// Revision series: a simulated student drives the engine (no window) over a
// history, and the tonics it is asked show how the revision chooses them.
#include "HistoryTestSupport.h"

#include "../exercise/RecordingView.h"

#include "exercise/ExerciseEngine.h"
#include "exercise/MusicTables.h"
#include "history/RevisionReader.h"
#include "midi/MidiPlayer.h"
#include "tests/support/RecordingPort.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace solvane::test {
namespace {

constexpr ScaleKind major = ScaleKind::Major;
constexpr ScaleKind harmonicMinor = ScaleKind::HarmonicMinor;
constexpr std::int64_t usualThinkingMs = 800;
constexpr std::int64_t slowThinkingMs = 6000;

int noteIndex(std::string_view name)
{
    const auto found = std::find(noteNames.begin(), noteNames.end(), name);
    if (found == noteNames.end())
        throw std::invalid_argument(std::string(name));
    return static_cast<int>(found - noteNames.begin());
}

std::vector<int> candidatesOf(ScaleKind scaleKind)
{
    std::vector<int> tonics;
    for (int drawn = 1; drawn <= easyCycleLength; ++drawn)
        tonics.push_back(tonicIndexFor(scaleKind, false, drawn));
    for (int drawn = 1; drawn <= hardCycleLength; ++drawn)
        tonics.push_back(tonicIndexFor(scaleKind, true, drawn));
    return tonics;
}

// How the student answers one question: right at every degree unless told.
struct Answer {
    int wrongDegree = 0;   // a wrong key before the right one at this degree
    int wrongOffset = 0;   // semitones from the right key
    int slowPresses = 0;   // the first presses of the keyboard phase come slowly
};

// The student forgets the tonic is given: presses it again as degree 2,
// breaking a rule that is the same in every question.
constexpr Answer pressesTheTonicAgain{2, -2, 0};
// Plays the seventh unraised.
constexpr Answer forgetsTheLeadingNote{7, -1, 0};

// The presses of one question as the history holds them.
std::vector<PastPress> questionPresses(ScaleKind scaleKind, int tonic, std::int64_t series, const Answer& answer)
{
    std::vector<PastPress> presses;
    const int tonicNote = pitchOfIndex(tonic);
    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
        const int key = expectedKey(tonicNote, scaleKind, degree);
        if (degree == answer.wrongDegree)
            presses.push_back({series, tonic, AnswerPhase::Keys, degree, key, key + answer.wrongOffset, false,
                               usualThinkingMs});
        const bool slow = degree - firstAnsweredDegree < answer.slowPresses;
        presses.push_back({series, tonic, AnswerPhase::Keys, degree, key, key, true,
                           slow ? slowThinkingMs : usualThinkingMs});
    }
    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
        const int name = expectedName(tonic, scaleKind, degree);
        presses.push_back({series, tonic, AnswerPhase::Names, degree, name, name, true, usualThinkingMs});
    }
    return presses;
}

// One run of the program: a virtual clock, a recording output, a view that
// remembers, and the engine in a revision series over the given history.
class Program {
public:
    Program(const std::filesystem::path& results, std::function<RevisionHistory()> readHistory,
            std::optional<std::uint64_t> seed, AnswerListener* listener = nullptr,
            LocalDateTime startTime = {2026, 12, 17, 10, 15, 42, 0})
        : clock(startTime)
        , engine(clock, midi, view, LocaleFormats::named("C"), {results, results / "results.txt"}, listener,
                 RevisionSettings{std::move(readHistory), seed})
    {
        engine.start();
    }

    // A normal series of the kind, as a student practises it.
    Program(const std::filesystem::path& results, SeriesChoice practised, AnswerListener* listener,
            LocalDateTime startTime = {2026, 12, 17, 10, 15, 42, 0})
        : clock(startTime)
        , engine(clock, midi, view, LocaleFormats::named("C"), {results, results / "results.txt"}, listener)
    {
        engine.start(practised);
    }

    // Asks a question and answers it as told; returns its tonic.
    int ask(const std::function<Answer(int tonic)>& student = {})
    {
        engine.askQuestion();
        const int tonic = engine.state().tonicIndex;
        const Answer answer = student ? student(tonic) : Answer{};
        const ExerciseState& state = engine.state();
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            const int key = expectedKey(state.tonicNote, state.scaleKind, degree);
            clock.advance(std::chrono::milliseconds(usualThinkingMs));
            if (degree == answer.wrongDegree) {
                engine.pressKey(key + answer.wrongOffset);
                clock.advance(std::chrono::milliseconds(usualThinkingMs));
            }
            if (degree - firstAnsweredDegree < answer.slowPresses)
                clock.advance(std::chrono::milliseconds(slowThinkingMs));
            engine.pressKey(key);
        }
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            clock.advance(std::chrono::milliseconds(usualThinkingMs));
            engine.pressName(expectedName(state.tonicIndex, state.scaleKind, degree));
        }
        return tonic;
    }

    std::vector<int> askMany(int count, const std::function<Answer(int tonic)>& student = {})
    {
        std::vector<int> tonics;
        for (int question = 0; question < count; ++question)
            tonics.push_back(ask(student));
        return tonics;
    }

    VirtualClock clock;
    RecordingOutputs outputs{clock};
    MidiPlayer midi{clock, outputs, [](std::string_view) {}};
    testing::RecordingView view;
    ExerciseEngine engine;
};

class Revision : public ::testing::Test {
protected:
    static std::function<RevisionHistory()> historyOf(ScaleKind scaleKind, std::vector<PastPress> presses)
    {
        RevisionHistory history;
        history.byKind[positionOf(scaleKind)].recent = std::move(presses);
        return [history] { return history; };
    }

    static std::function<RevisionHistory()> noHistory() { return [] { return RevisionHistory{}; }; }

    [[nodiscard]] std::string resultsFile() const
    {
        std::ifstream file(root.path() / "results.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    TemporaryFolder root;
};

// Positions of a tonic in a list of questions.
std::vector<std::size_t> positionsOf(const std::vector<int>& tonics, int tonic)
{
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at < tonics.size(); ++at)
        if (tonics[at] == tonic)
            positions.push_back(at);
    return positions;
}

TEST_F(Revision, WithoutHistoryEveryTonicComesOnceShuffledBeforeAnyRepeats)
{
    std::set<std::vector<int>> firstRounds;
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        Program program(root.path(), noHistory(), seed);
        const std::vector<int> asked = program.askMany(15);
        std::vector<int> sorted = asked;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> candidates = candidatesOf(major);
        std::sort(candidates.begin(), candidates.end());
        EXPECT_EQ(sorted, candidates) << "seed " << seed;
        firstRounds.insert(asked);
    }
    // Shuffled: the seeds give different rounds, none in the table's order.
    EXPECT_EQ(firstRounds.size(), 3u);
    EXPECT_FALSE(firstRounds.contains(candidatesOf(major)));
}

TEST_F(Revision, AMissedQuestionComesBackWithinThreeUntilAnsweredTwiceInARowThenNoMoreOftenThanOthers)
{
    Program program(root.path(), noHistory(), 7);
    const int missed = program.ask([](int) { return pressesTheTonicAgain; });
    // Missed at its first three askings, then right.
    int askings = 1;
    const auto student = [&](int tonic) {
        if (tonic != missed)
            return Answer{};
        return ++askings <= 3 ? pressesTheTonicAgain : Answer{};
    };
    std::vector<int> asked{missed};
    const std::vector<int> more = program.askMany(200, student);
    asked.insert(asked.end(), more.begin(), more.end());

    const std::vector<std::size_t> returns = positionsOf(asked, missed);
    ASSERT_GE(returns.size(), 5u);
    // Three misses and the first right answer each bring it back.
    for (std::size_t turn = 1; turn < 5; ++turn)
        EXPECT_LE(returns[turn] - returns[turn - 1], 3u) << "return " << turn;

    // From its second right answer in a row on, it is one question among others.
    const std::vector<int> after(asked.begin() + static_cast<std::ptrdiff_t>(returns[4]) + 1, asked.end());
    std::map<int, int> counts;
    for (const int tonic : after)
        ++counts[tonic];
    double othersMean = 0;
    for (const int tonic : candidatesOf(major))
        if (tonic != missed)
            othersMean += counts[tonic];
    othersMean /= 14;
    EXPECT_LE(counts[missed], othersMean + 1) << "asked " << counts[missed] << " times, others " << othersMean;
    // It still comes.
    EXPECT_GE(counts[missed], 3);
}

TEST_F(Revision, AtLeastOneQuestionInFiveIsOneNeverMissed)
{
    Program program(root.path(), noHistory(), 11);
    // The student misses every tonic but two.
    const std::set<int> known{noteIndex("DO"), noteIndex("SOL")};
    std::set<int> everMissed;
    std::vector<bool> neverMissedWhenAsked;
    for (int question = 0; question < 120; ++question) {
        const int tonic = program.ask([&](int tonic) { return known.contains(tonic) ? Answer{} : pressesTheTonicAgain; });
        neverMissedWhenAsked.push_back(!everMissed.contains(tonic));
        if (!known.contains(tonic))
            everMissed.insert(tonic);
    }
    for (std::size_t start = 0; start + 5 <= neverMissedWhenAsked.size(); ++start) {
        const auto window = neverMissedWhenAsked.begin() + static_cast<std::ptrdiff_t>(start);
        EXPECT_TRUE(std::any_of(window, window + 5, [](bool never) { return never; })) << "questions " << start << "..";
    }
    // The known tonics keep coming once every other tonic has been missed.
    const std::vector<bool> late(neverMissedWhenAsked.begin() + 60, neverMissedWhenAsked.end());
    EXPECT_GE(std::count(late.begin(), late.end(), true), 12);
}

TEST_F(Revision, ASlowAnswerWeighsAsHalfAMistake)
{
    // Three clean rounds set the student's usual thinking time; then the
    // last questions of the history: one with two slow presses, one with a
    // wrong press, one with a single slow press, one quick.
    const std::vector<int> tonics = candidatesOf(major);
    std::vector<PastPress> history;
    std::int64_t series = 1;
    for (int round = 0; round < 3; ++round)
        for (const int tonic : tonics)
            for (const PastPress& press : questionPresses(major, tonic, series, {}))
                history.push_back(press);
    const int quick = tonics[3];
    const int halfSlow = tonics[4];
    const int wrong = tonics[5];
    const int twiceSlow = tonics[6];
    for (const auto& [tonic, answer] : std::vector<std::pair<int, Answer>>{
             {quick, {}}, {halfSlow, {0, 0, 1}}, {wrong, pressesTheTonicAgain}, {twiceSlow, {0, 0, 2}}}) {
        for (const PastPress& press : questionPresses(major, tonic, series, answer))
            history.push_back(press);
    }

    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        Program program(root.path(), historyOf(major, history), seed);
        const std::vector<int> firstThree = program.askMany(3);
        const auto within = [&](int tonic) {
            return std::find(firstThree.begin(), firstThree.end(), tonic) != firstThree.end();
        };
        EXPECT_TRUE(within(twiceSlow)) << "seed " << seed;
        EXPECT_TRUE(within(wrong)) << "seed " << seed;
        EXPECT_FALSE(within(halfSlow)) << "seed " << seed;
        EXPECT_FALSE(within(quick)) << "seed " << seed;
    }
}

TEST_F(Revision, AMistakeCountsForTheOtherQuestionsWhereItsRuleWeighsTheSame)
{
    // Harmonic minor: LA missed its leading note three rounds running, then
    // answered right twice; every other tonic always right.
    const std::vector<int> tonics = candidatesOf(harmonicMinor);
    const int la = noteIndex("LA");
    std::vector<PastPress> history;
    for (int round = 0; round < 5; ++round)
        for (const int tonic : tonics) {
            const Answer answer = tonic == la && round < 3 ? forgetsTheLeadingNote : Answer{};
            for (const PastPress& press : questionPresses(harmonicMinor, tonic, round, answer))
                history.push_back(press);
        }
    // The tonics whose leading note is raised by a sharp, as LA's SOL#, and
    // those whose leading note is a natural or a double sharp.
    const std::set<int> sharing{noteIndex("SOL"), noteIndex("RE"), noteIndex("MI"),
                                noteIndex("SI"), noteIndex("FA#"), noteIndex("DO#")};
    int sharingCount = 0;
    int otherCount = 0;
    for (const std::uint64_t seed : {5u, 6u, 7u}) {
        Program program(root.path(), historyOf(harmonicMinor, history), seed);
        program.engine.chooseScaleKind(harmonicMinor);
        for (const int tonic : program.askMany(40)) {
            if (sharing.contains(tonic))
                ++sharingCount;
            else if (tonic != la)
                ++otherCount;
        }
    }
    const double perSharing = sharingCount / 6.0;
    const double perOther = otherCount / 8.0;
    EXPECT_GT(perSharing, 1.3 * perOther) << sharingCount << " for 6 tonics, " << otherCount << " for 8";
}

// The presses the engine judges, as the history keeps them.
class PressCollector : public AnswerListener {
public:
    void seriesStarted(ScaleKind, bool) override { ++series_; }
    void pressJudged(const JudgedPress& press) override
    {
        presses.push_back({series_, press.tonicIndex, press.phase, press.degree, press.expected, press.given,
                           press.right, press.thinkingMs});
    }
    void seriesFinished(const FinishedSeries&) override {}

    std::vector<PastPress> presses;

private:
    std::int64_t series_ = 0;
};

// A student who never errs unless told, and whose thinking times spread as a
// person's do: log-normally around a pace of their own (seeded, so that every
// run is the same).
class SteadyStudent {
public:
    SteadyStudent(std::uint64_t seed, double paceMs, double spread)
        : random_(seed)
        , thinking_(std::log(paceMs), spread)
    {
    }

    // Answers the question asked, with wrong keys (a semitone below) before
    // the right one at degree 2 when told; returns its tonic.
    int answer(Program& program, int wrongPresses = 0)
    {
        const ExerciseState& state = program.engine.state();
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            const int key = expectedKey(state.tonicNote, state.scaleKind, degree);
            for (int wrong = 0; degree == firstAnsweredDegree && wrong < wrongPresses; ++wrong) {
                think(program);
                program.engine.pressKey(key - 1);
            }
            think(program);
            program.engine.pressKey(key);
        }
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            think(program);
            program.engine.pressName(expectedName(state.tonicIndex, state.scaleKind, degree));
        }
        return state.tonicIndex;
    }

    std::vector<int> answerMany(Program& program, int count)
    {
        std::vector<int> tonics;
        for (int question = 0; question < count; ++question) {
            program.engine.askQuestion();
            tonics.push_back(answer(program));
        }
        return tonics;
    }

private:
    void think(Program& program)
    {
        program.clock.advance(std::chrono::milliseconds(static_cast<std::int64_t>(thinking_(random_))));
    }

    std::mt19937_64 random_;
    std::lognormal_distribution<double> thinking_;
};

struct StudentCase {
    const char* name;
    double paceMs;
    double spread; // standard deviation of the log times
};

// From a quick and even hand to a slow and uneven one.
const StudentCase students[] = {
    {"quick and even", 700, 0.25},
    {"usual", 1500, 0.4},
    {"slow and uneven", 2500, 0.55},
};

constexpr int practisedQuestions = 60;
constexpr int revisionQuestions = 45;

// Where a question comes back within three questions of its last asking.
std::vector<std::size_t> quickReturns(const std::vector<int>& tonics)
{
    std::vector<std::size_t> returns;
    for (std::size_t at = 1; at < tonics.size(); ++at)
        for (std::size_t back = 1; back <= 3 && back <= at; ++back)
            if (tonics[at - back] == tonics[at]) {
                returns.push_back(at);
                break;
            }
    return returns;
}

TEST_F(Revision, AStudentWhoNeverErrsWithAPersonsSpreadOfTimesHasNoQuestionMissed)
{
    for (const StudentCase& student : students) {
        SteadyStudent hand(17, student.paceMs, student.spread);
        PressCollector history;
        {
            Program practice(root.path(), noHistory(), 3, &history);
            hand.answerMany(practice, practisedQuestions);
        }
        EXPECT_EQ(RevisionScheduler(major, {history.presses, {}}, 1).firstBox(), std::vector<int>{}) << student.name;

        Program revision(root.path(), historyOf(major, history.presses), 4, &history);
        const std::vector<int> asked = hand.answerMany(revision, revisionQuestions);
        EXPECT_EQ(quickReturns(asked), std::vector<std::size_t>{}) << student.name << ": nothing comes back soon";
        EXPECT_EQ(RevisionScheduler(major, {history.presses, {}}, 1).firstBox(), std::vector<int>{}) << student.name;
    }
}

TEST_F(Revision, ForAStudentWithAPersonsSpreadOfTimesTwoWrongPressesBringTheirQuestionBackWithinThree)
{
    for (const StudentCase& student : students) {
        for (const int missedAt : {2, 9, 20}) {
            SteadyStudent hand(29, student.paceMs, student.spread);
            PressCollector history;
            {
                Program practice(root.path(), noHistory(), 5, &history);
                hand.answerMany(practice, practisedQuestions);
            }
            Program revision(root.path(), historyOf(major, history.presses), 6);
            std::vector<int> asked = hand.answerMany(revision, missedAt);
            revision.engine.askQuestion();
            const int missed = hand.answer(revision, 2);
            asked.push_back(missed);
            const std::vector<int> after = hand.answerMany(revision, 3);
            EXPECT_NE(std::find(after.begin(), after.end(), missed), after.end())
                << student.name << ", missed at question " << missedAt;
            asked.insert(asked.end(), after.begin(), after.end());
            // Nothing else comes back soon.
            for (const std::size_t at : quickReturns(asked))
                EXPECT_EQ(asked[at], missed) << student.name << ", question " << at;
        }
    }
}

class RevisionHistoryFile : public HistoryTest {
protected:
    std::function<RevisionHistory()> fromFile() const
    {
        return [file = database] { return readRevisionHistory(file); };
    }
};

TEST_F(RevisionHistoryFile, TuesdayGoesOnFromMondayAndTwoProgramsKeepTheirRows)
{
    const int known = noteIndex("DO");
    int missed = 0;
    {
        auto recorder = makeRecorder();
        Program monday(root.path(), fromFile(), 21, recorder.get());
        monday.askMany(14);
        // The last question of Monday is missed.
        missed = monday.ask([&](int tonic) { return tonic == known ? Answer{} : pressesTheTonicAgain; });
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    if (missed == known)
        GTEST_SKIP() << "the seed made the last question the known one";

    // Tuesday's program reads Monday's presses: the missed question is due.
    auto recorder = makeRecorder();
    Program tuesday(root.path(), fromFile(), 22, recorder.get(), {2026, 12, 18, 9, 0, 0, 0});
    const std::vector<int> firstThree = tuesday.askMany(3);
    EXPECT_NE(std::find(firstThree.begin(), firstThree.end(), missed), firstThree.end());

    // A second program revising at the same time: both keep their rows.
    auto secondRecorder = makeRecorder();
    Program second(root.path(), fromFile(), 23, secondRecorder.get());
    std::thread other([&second] { second.askMany(3); });
    tuesday.askMany(3);
    other.join();
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    ASSERT_TRUE(secondRecorder->waitUntilWritten(writeLimit));
    // 15 Monday questions, 6 Tuesday ones and 3 of the second program, 14
    // presses each, and Monday's wrong press; every row of a revision series.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM press"), std::vector<std::string>{std::to_string(24 * 14 + 1)});
    EXPECT_EQ(rows("SELECT DISTINCT hard_level FROM press"), std::vector<std::string>{"2"});
}

TEST_F(RevisionHistoryFile, TheStateComesFromTheHistoryAlone)
{
    // A program that goes on, and one started anew on its history with the
    // same seed, ask the same questions.
    std::vector<int> wentOn;
    {
        auto recorder = makeRecorder();
        Program monday(root.path(), fromFile(), 31, recorder.get());
        monday.askMany(20);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
        wentOn = monday.askMany(20);
    }
    const std::filesystem::path copy = root.path() / "copy.sqlite";
    {
        // The first twenty questions only: the history as it stood.
        auto recorder = makeRecorder(copy);
        Program monday(root.path(), [file = copy] { return readRevisionHistory(file); }, 31, recorder.get());
        monday.askMany(20);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    Program tuesday(root.path(), [file = copy] { return readRevisionHistory(file); }, 31);
    EXPECT_EQ(tuesday.askMany(20), wentOn);
}

TEST_F(RevisionHistoryFile, ALongHistoryIsReadFromItsLatestSeriesOfTheKindAndItsMistakes)
{
    // Major: five questions, the first missed; harmonic minor: two; major again: three.
    int missedLongAgo = 0;
    {
        auto recorder = makeRecorder();
        Program program(root.path(), fromFile(), 41, recorder.get());
        missedLongAgo = program.ask([](int) { return pressesTheTonicAgain; });
        program.askMany(4);
        program.engine.chooseScaleKind(harmonicMinor);
        program.askMany(2);
        program.engine.chooseScaleKind(major);
        program.askMany(3);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    constexpr std::size_t pressesPerQuestion = 14;
    struct ReadCase {
        const char* name;
        std::size_t recentPresses;
        std::size_t majorPresses;
    };
    const ReadCase cases[] = {
        {"the last series holds enough", 3 * pressesPerQuestion, 3 * pressesPerQuestion},
        {"one more press takes the series before, whole", 3 * pressesPerQuestion + 1, 8 * pressesPerQuestion + 1},
        {"as the program reads it", revisionRecentPresses, 8 * pressesPerQuestion + 1},
    };
    for (const ReadCase& read : cases) {
        const RevisionHistory history = readRevisionHistory(database, read.recentPresses);
        ASSERT_EQ(history.error, "") << read.name;
        const KindHistory& majors = history.byKind[positionOf(major)];
        EXPECT_EQ(majors.recent.size(), read.majorPresses) << read.name;
        EXPECT_EQ(majors.everMissed, std::vector<int>{missedLongAgo}) << read.name;
        EXPECT_TRUE(std::is_sorted(majors.recent.begin(), majors.recent.end(),
                                   [](const PastPress& one, const PastPress& other) { return one.series < other.series; }))
            << read.name << ": oldest first";
        EXPECT_EQ(history.byKind[positionOf(harmonicMinor)].recent.size(), 2 * pressesPerQuestion) << read.name;
        EXPECT_EQ(history.byKind[positionOf(harmonicMinor)].everMissed, std::vector<int>{}) << read.name;
    }
    const RevisionHistory whole = readRevisionHistory(database);
    ASSERT_FALSE(whole.byKind[positionOf(major)].recent.empty());
    EXPECT_EQ(whole.byKind[positionOf(major)].recent.front().tonicIndex, missedLongAgo);
    EXPECT_FALSE(whole.byKind[positionOf(major)].recent.front().right) << "the first press, the wrong one";
}

TEST_F(Revision, ATonicMissedBeforeTheLatestPressesStillCountsAsMissedForTheQuota)
{
    // The latest presses hold two clean rounds; every tonic but DO and SOL was
    // missed before them. The quota then asks DO or SOL within every five questions.
    const std::set<int> known{noteIndex("DO"), noteIndex("SOL")};
    KindHistory history;
    for (int round = 0; round < 2; ++round)
        for (const int tonic : candidatesOf(major))
            for (const PastPress& press : questionPresses(major, tonic, 1, {}))
                history.recent.push_back(press);
    for (const int tonic : candidatesOf(major))
        if (!known.contains(tonic))
            history.everMissed.push_back(tonic);
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        RevisionScheduler scheduler(major, history, seed);
        int sinceKnown = 0;
        for (int question = 0; question < 40; ++question) {
            sinceKnown = known.contains(scheduler.nextTonic()) ? 0 : sinceKnown + 1;
            EXPECT_LT(sinceKnown, 5) << "seed " << seed << ", question " << question;
        }
    }
}

TEST_F(Revision, TheSameHistoryAndSeedGiveTheSameQuestionsAndTheClockSeedsTheProgram)
{
    std::vector<PastPress> history;
    for (const int tonic : candidatesOf(major))
        for (const PastPress& press : questionPresses(major, tonic, 1, tonic == noteIndex("RE") ? pressesTheTonicAgain : Answer{}))
            history.push_back(press);
    const auto run = [&](std::optional<std::uint64_t> seed, LocalDateTime start) {
        Program program(root.path(), historyOf(major, history), seed, nullptr, start);
        return program.askMany(30);
    };
    const LocalDateTime monday{2026, 12, 14, 10, 0, 0, 0};
    const LocalDateTime mondayLater{2026, 12, 14, 10, 0, 0, 1};
    EXPECT_EQ(run(42, monday), run(42, mondayLater));
    EXPECT_EQ(run(std::nullopt, monday), run(std::nullopt, monday));
    EXPECT_NE(run(std::nullopt, monday), run(std::nullopt, mondayLater));
}

TEST_F(Revision, ShowsRevisionAsTheLevelAndInTheResultsLineUntilALevelIsChosen)
{
    Program program(root.path(), noHistory(), 1);
    EXPECT_EQ(program.view.levelCaption, "Révision");
    program.askMany(2);
    program.engine.chooseLevel(false);
    EXPECT_FALSE(program.engine.revising());
    EXPECT_EQ(program.view.levelCaption, "Facile");
    program.ask();
    program.engine.quit();
    const std::string results = resultsFile();
    // Windows-1252: "R\xE9vision".
    EXPECT_NE(results.find("Gamme Majeure  R\xE9vision , Questions: 2, Justes: 28, Fausses: 0, Note: 20"),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("Gamme Majeure  Facile , Questions: 1,"), std::string::npos) << results;
}

TEST_F(Revision, AWrongPressIsExplainedUntilTheNextPress)
{
    Program program(root.path(), noHistory(), 1);
    program.engine.askQuestion();
    const ExerciseState& state = program.engine.state();
    const int second = expectedKey(state.tonicNote, major, 2);
    program.engine.pressKey(state.tonicNote);
    const std::string tonicName(noteNames[static_cast<std::size_t>(state.tonicIndex)]);
    const std::string secondName(noteNames[static_cast<std::size_t>(expectedName(state.tonicIndex, major, 2))]);
    EXPECT_EQ(program.view.explanation,
              "La gamme monte : la touche suivante est au-dessus de " + tonicName + ", c'est " + secondName + ".");
    program.engine.pressKey(second);
    EXPECT_EQ(program.view.explanation, "");
}

TEST_F(Revision, AHistoryThatCannotBeReadIsSaidInOneLineAndTheNormalOrderFollows)
{
    TemporaryFolder folder;
    const std::filesystem::path damaged = folder.path() / "historique.sqlite";
    {
        std::ofstream file(damaged, std::ios::binary);
        file << std::string("SQLite format 3\0", 16) << std::string(4096, 'x');
    }
    Program program(root.path(), [damaged] { return readRevisionHistory(damaged); }, 1);
    program.engine.askQuestion();
    EXPECT_EQ(program.view.explanation,
              "Révision : l'historique ne peut pas être lu (le fichier est endommagé ou n'est pas une base de "
              "données) ; les questions viennent dans l'ordre habituel.");
    // The normal order: a shuffled round of the easy level's seven tonics.
    std::set<int> asked{program.engine.state().tonicIndex};
    for (int question = 1; question < easyCycleLength; ++question) {
        program.engine.askQuestion();
        asked.insert(program.engine.state().tonicIndex);
    }
    std::set<int> easy;
    for (int drawn = 1; drawn <= easyCycleLength; ++drawn)
        easy.insert(tonicIndexFor(major, false, drawn));
    EXPECT_EQ(asked, easy);
    // The file is left as it was.
    EXPECT_EQ(std::filesystem::file_size(damaged), 16u + 4096u);
}

} // namespace
} // namespace solvane::test

namespace solvane::test {
namespace {

// Questions of one kind, practised in a normal series: the questions whose
// order numbers are listed are missed by the student's answer.
struct Practice {
    ScaleKind scaleKind;
    int questions;
    std::vector<int> missed;
    Answer missedAs = pressesTheTonicAgain;
};

struct WeakestKindCase {
    const char* name;
    std::vector<Practice> practice; // in the order practised
    std::vector<ScaleKind> opened;
    ScaleKind usual;
    ScaleKind expected;
};

constexpr ScaleKind melodicAscending = ScaleKind::MelodicMinorAscending;
constexpr ScaleKind melodicDescending = ScaleKind::MelodicMinorDescending;

class WeakestKind : public RevisionHistoryFile, public ::testing::WithParamInterface<WeakestKindCase> {};

// The kind a revision works on without one asked for, from histories the
// engine made: the kind of the weakest questions, never a kind the student
// never practised while another holds mistakes.
TEST_P(WeakestKind, IsTheKindOfTheWeakestQuestions)
{
    const WeakestKindCase& given = GetParam();
    {
        auto recorder = makeRecorder();
        for (const Practice& practice : given.practice) {
            Program program(root.path(), SeriesChoice{practice.scaleKind, false}, recorder.get());
            for (int question = 1; question <= practice.questions; ++question) {
                const bool missed = std::find(practice.missed.begin(), practice.missed.end(), question)
                                    != practice.missed.end();
                program.ask([&](int) { return missed ? practice.missedAs : Answer{}; });
            }
            program.engine.quit();
        }
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    std::array<bool, scaleKindCount> opened{};
    for (const ScaleKind kind : given.opened)
        opened[positionOf(kind)] = true;
    const RevisionHistory history = readRevisionHistory(database);
    ASSERT_EQ(history.error, "");
    EXPECT_EQ(weakestKind(history, opened, given.usual), given.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Revision, WeakestKind,
    ::testing::Values(
        WeakestKindCase{"nothingPractised", {}, {major, harmonicMinor}, major, major},
        WeakestKindCase{"everyMistakeInHarmonicMinor",
                        {{major, 12, {}}, {harmonicMinor, 4, {2}, forgetsTheLeadingNote}, {major, 3, {}}},
                        {major, harmonicMinor},
                        major,
                        harmonicMinor},
        WeakestKindCase{"everyAnswerRightKeepsTheUsualKind",
                        {{major, 6, {}}, {harmonicMinor, 6, {}}},
                        {major, harmonicMinor},
                        harmonicMinor,
                        harmonicMinor},
        WeakestKindCase{"aKindNotOpenedIsNotRevised",
                        {{harmonicMinor, 4, {1, 2, 3}}, {melodicAscending, 4, {3}}, {major, 4, {}}},
                        {major, melodicAscending},
                        major,
                        melodicAscending},
        WeakestKindCase{"aMistakeWorkedAwayWeighsLessThanALateOne",
                        {{major, 40, {1}}, {melodicDescending, 8, {8}}},
                        {major, melodicDescending},
                        major,
                        melodicDescending},
        WeakestKindCase{"aLateMistakeOutweighsOneWorkedAwayWhateverTheKind",
                        {{melodicDescending, 40, {1}}, {major, 8, {8}}},
                        {major, melodicDescending},
                        melodicDescending,
                        major}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane::test
