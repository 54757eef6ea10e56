// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/PracticeChoice.h"

#include "LogTestSupport.h"
#include "RecordingView.h"
#include "TonicSets.h"

#include "exercise/ExerciseEngine.h"
#include "exercise/RevisionScheduler.h"
#include "midi/MidiPlayer.h"
#include "platform/Clock.h"
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace solvane {
namespace {

// Checks how the kinds of scale and levels a person may practise are read, combined and then
// obeyed. The first tests turn French words and lists into flags and back, and the settings tests
// layer a machine file, an account file and environment variables. The later tests start an
// ExerciseEngine or a RevisionScheduler on a given choice, press wrong keys on purpose and compare
// what the view or the listener recorded. Expected choices are mostly built here from short lists,
// so a row in a table reads as what it opens.
OpenedItems opening(std::initializer_list<ScaleKind> kinds, std::initializer_list<bool> hardLevels)
{
    OpenedItems opened;
    for (const ScaleKind kind : kinds)
        opened.kinds[positionOf(kind)] = true;
    // Levels are kept by position, 0 for easy and 1 for hard, so {false, true} opens both and an
    // empty list opens neither.
    for (const bool hard : hardLevels)
        opened.levels[hard ? 1 : 0] = true;
    return opened;
}

TEST(PracticeChoice, ListsOfKindsAndLevelsAsAPersonWritesThem)
{
    struct Case {
        const char* name;
        const char* kinds;
        const char* levels;
        OpenedItems expected;
        // Total over both lists: one unknown word in each makes 2.
        std::size_t problems;
    };
    // Separators may be commas, blanks or tabs in any mix, and a repeated word opens its item once
    // without a problem. "majeur" is not "majeure", so it is reported while the known word beside
    // it still counts. "toutes" belongs to the kinds and "tous" to the levels, so swapping them
    // opens nothing and gives two problems. A list holding only separators is empty, not wrong.
    const Case cases[] = {
        {"all of both", "toutes", "tous", OpenedItems::everything(), 0},
        {"commas and blanks", " majeure,mineure-harmonique ,\tmineure-melodique-descendante ", "facile difficile",
         opening({ScaleKind::Major, ScaleKind::HarmonicMinor, ScaleKind::MelodicMinorDescending}, {false, true}), 0},
        {"one each", "mineure-melodique-ascendante", "difficile", opening({ScaleKind::MelodicMinorAscending}, {true}), 0},
        {"repeated word", "majeure, majeure", "facile,facile", opening({ScaleKind::Major}, {false}), 0},
        {"unknown words beside known", "majeur, mineure-harmonique", "facile, moyen", opening({ScaleKind::HarmonicMinor}, {false}), 2},
        {"accents and capitals", "Mineure-Mélodique-Ascendante", "Facile", opening({ScaleKind::MelodicMinorAscending}, {false}), 0},
        {"all of the other list's word", "tous", "toutes", opening({}, {}), 2},
        {"empty", "", " , ", opening({}, {}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemListReading kinds = readScaleKindList(c.kinds);
        const ItemListReading levels = readLevelList(c.levels);
        // Each reading holds one flag per item in the same order as OpenedItems, so copying both
        // into one value lets a single comparison cover kinds and levels. The copy is bounded by
        // the reading's length, which must therefore not exceed the array it fills.
        OpenedItems read;
        std::copy(kinds.opened.begin(), kinds.opened.end(), read.kinds.begin());
        std::copy(levels.opened.begin(), levels.opened.end(), read.levels.begin());
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(kinds.problems.size() + levels.problems.size(), c.problems);
    }
}

TEST(PracticeChoice, WordsAndListsGoBothWays)
{
    // Going through every kind catches a word that is written one way and read another, which
    // would lose a saved choice.
    for (const ScaleKind kind : allScaleKinds)
        EXPECT_EQ(scaleKindOfWord(scaleKindWord(kind)), kind);
    for (const bool hard : {false, true})
        EXPECT_EQ(levelOfWord(levelWord(hard)), hard);
    const OpenedItems opened = opening({ScaleKind::HarmonicMinor, ScaleKind::MelodicMinorAscending}, {true});
    EXPECT_EQ(scaleKindList(opened), "mineure-harmonique, mineure-melodique-ascendante");
    EXPECT_EQ(levelList(opened), "difficile");
    // The written list is read back as flags by position: the harmonic and ascending minors take
    // the two middle slots of four, and the other two stay closed.
    EXPECT_EQ(readScaleKindList(scaleKindList(opened)).opened, std::vector<bool>({false, true, true, false}));
}

TEST(PracticeChoice, ARunStartsOnTheMajorEasySeriesUnlessClosed)
{
    struct Case {
        const char* name;
        OpenedItems opened;
        SeriesChoice expected;
    };
    // The kind is the first opened one in the program's own order, not in the order given: the
    // descending minor is listed before major in one row, yet major is expected. The level is easy
    // whenever easy is open, and hard only when it is the one left.
    const Case cases[] = {
        {"nothing chosen", OpenedItems::majorEasy(), {ScaleKind::Major, false}},
        {"everything", OpenedItems::everything(), {ScaleKind::Major, false}},
        {"major among others, hard only", opening({ScaleKind::MelodicMinorDescending, ScaleKind::Major}, {true}), {ScaleKind::Major, true}},
        {"minor kinds only", opening({ScaleKind::MelodicMinorAscending, ScaleKind::HarmonicMinor}, {false, true}), {ScaleKind::HarmonicMinor, false}},
        {"last kind only", opening({ScaleKind::MelodicMinorDescending}, {true}), {ScaleKind::MelodicMinorDescending, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstOpenedSeries(c.opened), c.expected);
    }
}

TEST(PracticeChoice, UnionOpensWhatEitherOpens)
{
    // Kinds and levels are joined separately, not as pairs. Major easy joined with harmonic minor
    // hard therefore also opens major hard and harmonic minor easy, which neither side opened
    // alone.
    OpenedItems own = opening({ScaleKind::Major}, {false});
    own.add(opening({ScaleKind::HarmonicMinor}, {true}));
    EXPECT_EQ(own, opening({ScaleKind::Major, ScaleKind::HarmonicMinor}, {false, true}));
}

// The settings file's [exercice] section, in the same places as every setting.
class PersonalChoiceFiles : public ::testing::Test {
protected:
    // Replaces the whole file, so a second call for the same folder keeps nothing of the first.
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the next read.
    void write(const std::filesystem::path& folder, const std::string& text)
    {
        std::filesystem::create_directories(folder / "solvane");
        std::ofstream(folder / "solvane" / "solvane.conf") << text;
    }
    PersonalChoice read()
    {
        // Emptied first so that the list holds only what the latest reading reported, even when a
        // test reads several times.
        problems.clear();
        return readPersonalChoice([this](const std::string& problem) { problems.push_back(problem); });
    }

    // The order of these members matters: the two paths are made from the root, and the
    // environment variables take their text from the paths, so each must be built after what it
    // uses.
    test::TemporaryFolder root;
    std::filesystem::path user = root.path() / "user";
    std::filesystem::path machine = root.path() / "machine";
    test::ScopedEnvironment configHome{"XDG_CONFIG_HOME", user.c_str()};
    test::ScopedEnvironment configDirs{"XDG_CONFIG_DIRS", machine.c_str()};
    // Both choice variables are overridden for the length of a test, so that a value set on the
    // machine running it cannot replace what the files say.
    test::ScopedEnvironment kindsVariable{"SOLVANE_GAMMES", nullptr};
    test::ScopedEnvironment levelsVariable{"SOLVANE_NIVEAUX", nullptr};
    std::vector<std::string> problems;
};

TEST_F(PersonalChoiceFiles, WithoutTheSectionOnlyTheMajorEasySeriesIsOpened)
{
    // The file exists but holds another section only, which must count as no choice at all: the
    // default is opened and levelsChosen stays false.
    write(machine, "[classe]\ndossier=/srv/classe\n");
    const PersonalChoice choice = read();
    EXPECT_EQ(choice.opened, OpenedItems::majorEasy());
    EXPECT_FALSE(choice.levelsChosen);
    EXPECT_TRUE(problems.empty());
}

TEST_F(PersonalChoiceFiles, MachineThenAccountThenEnvironmentEachKeyOnItsOwn)
{
    write(machine, "[exercice]\ngammes=toutes\nniveaux=tous\n");
    EXPECT_EQ(read().opened, OpenedItems::everything());

    // Only one key is written for the account. The levels must still come from the machine's file,
    // which shows that a nearer file replaces single keys and not the whole section.
    write(user, "[exercice]\ngammes=mineure-harmonique\n");
    EXPECT_EQ(read().opened, opening({ScaleKind::HarmonicMinor}, {false, true})) << "the account's kinds, the machine's levels";

    {
        // The inner block limits this variable's life. Once it ends, the levels are the machine's
        // again, which the last check below relies on when it expects both.
        test::ScopedEnvironment variable{"SOLVANE_NIVEAUX", "difficile"};
        const PersonalChoice choice = read();
        EXPECT_EQ(choice.opened, opening({ScaleKind::HarmonicMinor}, {true}));
        EXPECT_TRUE(choice.levelsChosen);
    }
    test::ScopedEnvironment variable{"SOLVANE_GAMMES", "majeure mineure-melodique-descendante"};
    EXPECT_EQ(read().opened, opening({ScaleKind::Major, ScaleKind::MelodicMinorDescending}, {false, true}));
}

TEST_F(PersonalChoiceFiles, WordsNotUnderstoodAreToldAndAListOfNoneLeavesTheUsualChoice)
{
    // No kind is recognised, so the kinds fall back to major, while the levels keep "facile" and
    // drop "expert". Each unknown word gives one message, the kinds' before the levels'.
    write(user, "[exercice]\ngammes=mineures\nniveaux=facile, expert\n");
    const PersonalChoice choice = read();
    EXPECT_EQ(choice.opened, OpenedItems::majorEasy());
    ASSERT_EQ(problems.size(), 2U);
    EXPECT_EQ(problems[0], "réglage [exercice] : type de gamme inconnu : « mineures »");
    EXPECT_EQ(problems[1], "réglage [exercice] : niveau inconnu : « expert »");
}

// A series started on a chosen kind and level, with no window.
class ChosenStart : public ::testing::Test {
protected:
    // Declared first because the outputs and the player are built with it, and the player also
    // needs the outputs. The fixed start time keeps anything drawn from the clock the same on
    // every run.
    VirtualClock clock{LocalDateTime{2026, 12, 17, 10, 15, 42, 0}};
    RecordingOutputs outputs{clock};
    MidiPlayer midi{clock, outputs, [](std::string_view) {}};
    testing::RecordingView view;
    test::TemporaryFolder folder;

    // What the tests' assignment opens: the harmonic minor at the hard level.
    static OpenedItems harmonicMinorHard()
    {
        OpenedItems items;
        items.kinds[positionOf(ScaleKind::HarmonicMinor)] = true;
        items.levels[1] = true;
        return items;
    }
};

TEST_F(ChosenStart, TheFirstSeriesHasTheChosenKindLevelAndTonics)
{
    for (const auto& set : testing::tonicSets()) {
        SCOPED_TRACE(set.name);
        // A new engine for each set, so no order or figures carry over. The view is shared, but
        // start must write both captions afresh for the checks below to hold.
        ExerciseEngine engine(clock, midi, view, LocaleFormats::named("C"),
                              {folder.path(), folder.path() / "results.txt"});
        engine.start({set.scaleKind, set.hardLevel});
        EXPECT_EQ(view.scaleCaption, scaleCaption(set.scaleKind));
        EXPECT_EQ(view.levelCaption, set.hardLevel ? "Difficile" : "Facile");
        std::set<int> asked;
        std::set<int> expected;
        for (const auto& tonic : set.tonics)
            expected.insert(tonic.index);
        // There are exactly as many questions as tonics in the set. With 7 distinct tonics and 7
        // questions, any repeat would leave one out and make the two sets differ.
        for (std::size_t question = 0; question < set.tonics.size(); ++question) {
            engine.askQuestion();
            asked.insert(engine.state().tonicIndex);
        }
        EXPECT_EQ(asked, expected) << "one cycle asks each tonic of the set once";
    }
}

TEST_F(ChosenStart, ARevisionDrawsFromTheLevelsGivenOnly)
{
    struct Case {
        const char* name;
        std::array<bool, 2> levels;
        std::size_t candidates;
    };
    // The easy level gives 7 tonics and the hard one 8. Both together give 15, so no tonic is
    // shared between the levels or merged when they are joined.
    const Case cases[] = {{"easy", {true, false}, 7}, {"hard", {false, true}, 8}, {"both", {true, true}, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RevisionScheduler scheduler(ScaleKind::HarmonicMinor, {}, 17, c.levels);
        EXPECT_EQ(scheduler.candidates().size(), c.candidates);
        for (const auto& set : testing::tonicSets()) {
            // Skips the sets of other kinds and of closed levels. With the count checked above,
            // finding each remaining tonic shows that the candidates hold nothing else.
            if (set.scaleKind != ScaleKind::HarmonicMinor || !c.levels[set.hardLevel ? 1 : 0])
                continue;
            for (const auto& tonic : set.tonics)
                EXPECT_NE(std::find(scheduler.candidates().begin(), scheduler.candidates().end(), tonic.index),
                          scheduler.candidates().end())
                    << tonic.name;
        }
        // Thirty draws are twice the largest list of 15, so drawing goes on well after each
        // candidate could have come up once.
        for (int question = 0; question < 30; ++question) {
            const int tonic = scheduler.nextTonic();
            EXPECT_NE(std::find(scheduler.candidates().begin(), scheduler.candidates().end(), tonic),
                      scheduler.candidates().end());
        }
    }
}

// Remembers the assignment each press and each series' end carried.
class AssignmentListener final : public AnswerListener {
public:
    void seriesStarted(ScaleKind, bool) override {}
    // Kept in the order of the presses, with an empty string for one that counts for no
    // assignment. A press that is not judged adds nothing, so the length of the list matters too.
    void pressJudged(const JudgedPress& press) override { presses.push_back(press.assignment); }
    void seriesFinished(const FinishedSeries& series) override { finished.push_back(series.assignment); }
    std::vector<std::string> presses;
    std::vector<std::string> finished;
};

// A series of the harmonic minor at the hard level, told an assignment.
class AssignmentCounting : public ChosenStart {
protected:
    // Runs once all the members are built, so the engine declared further down is ready to start.
    void SetUp() override { engine.start({ScaleKind::HarmonicMinor, true}); }

    // Declared before the engine, which holds its address, so that it is built earlier and
    // destroyed later.
    AssignmentListener listener;
    ExerciseEngine engine{clock, midi, view, LocaleFormats::named("C"), {folder.path(), folder.path() / "results.txt"},
                          &listener};
    const OpenedItems items = harmonicMinorHard();
};

TEST_F(AssignmentCounting, QuestionsOfTheAssignmentsKindsAndLevelsCarryItsIdFromTheNextQuestion)
{
    // The hook reads this variable at each question, so changing it takes effect only from the
    // next askQuestion.
    std::optional<AssignmentInForce> next = AssignmentInForce{"20261217-143005", items};
    // The program brings the assignment up to date when a question is asked.
    engine.setQuestionHook([&] { engine.setAssignment(next); });
    // One semitone above the second degree, hence wrong. Major and harmonic minor both have their
    // second degree a whole tone above the tonic, so the same key also serves for the major
    // question below. A wrong press leaves the question open, so several can follow.
    const auto wrongKey = [&] { engine.pressKey(expectedKey(engine.state().tonicNote, ScaleKind::HarmonicMinor, 2) + 1); };

    engine.askQuestion();
    wrongKey();
    next.reset(); // the teacher ends it during the question: that press still counts
    wrongKey();
    engine.askQuestion();
    wrongKey();
    next = AssignmentInForce{"20261217-143005", items};
    engine.askQuestion();
    wrongKey();
    engine.chooseScaleKind(ScaleKind::Major); // a kind the assignment does not open: that series' end carries it
    engine.askQuestion();
    wrongKey();
    // Ends the major series, which never counted, so its end is recorded with an empty id.
    engine.chooseScaleKind(ScaleKind::HarmonicMinor);
    engine.askQuestion();
    wrongKey();
    // The assignment opens the hard level only. The hard series ends with the id, and the easy
    // question after it carries none.
    engine.chooseLevel(false);
    engine.askQuestion();
    wrongKey();
    // Seven presses over six questions: the first question has two, both with the id, because the
    // hook does not run between them.
    EXPECT_EQ(listener.presses, (std::vector<std::string>{"20261217-143005", "20261217-143005", "", "20261217-143005",
                                                          "", "20261217-143005", ""}));
    EXPECT_EQ(listener.finished, (std::vector<std::string>{"20261217-143005", "", "20261217-143005"}));
}

TEST_F(AssignmentCounting, TheQuestionDuringWhichAnAssignmentAppearsCountsForIt)
{
    // Takes the kind from the engine's state because the test moves from harmonic minor to major.
    const auto wrongKey = [&] { engine.pressKey(expectedKey(engine.state().tonicNote, engine.state().scaleKind, 2) + 1); };

    wrongKey(); // before any question: only a note played
    engine.setAssignment(AssignmentInForce{"before", items});
    engine.setAssignment(std::nullopt); // given and ended between two questions: nothing counts for it
    engine.askQuestion();
    wrongKey();
    engine.setAssignment(AssignmentInForce{"20261217-143005", items}); // seen while the question is answered
    wrongKey();
    engine.setAssignment(AssignmentInForce{"20261218-090000", items}); // a newer one: the question keeps the first
    wrongKey();
    engine.chooseScaleKind(ScaleKind::Major); // a major question under way when it appears does not count
    // Cleared first so that the major question begins with nothing in force, and the assignment
    // then arrives while it is open.
    engine.setAssignment(std::nullopt);
    engine.askQuestion();
    wrongKey();
    engine.setAssignment(AssignmentInForce{"20261217-143005", items});
    wrongKey();
    // Six presses were made but five are listed, as the one before any question is not judged. The
    // harmonic series ends with the first id it counted for, although a newer assignment was in
    // force by then.
    EXPECT_EQ(listener.presses, (std::vector<std::string>{"", "20261217-143005", "20261217-143005", "", ""}));
    EXPECT_EQ(listener.finished, (std::vector<std::string>{"20261217-143005"}));
}

TEST(PracticeChoice, AnAssignmentLeadsANewSeriesToItsKindAndLevel)
{
    constexpr ScaleKind major = ScaleKind::Major;
    constexpr ScaleKind harmonic = ScaleKind::HarmonicMinor;
    constexpr ScaleKind ascending = ScaleKind::MelodicMinorAscending;
    constexpr ScaleKind descending = ScaleKind::MelodicMinorDescending;
    struct Case {
        const char* name;
        std::vector<ScaleKind> kinds;
        std::vector<bool> levels;
        SeriesChoice series;
        // Empty when the series already counts and nothing has to change.
        std::optional<SeriesChoice> led;
    };
    // Whatever the assignment already opens is kept and only the rest moves. From harmonic minor
    // easy, an assignment for every kind at the hard level changes the level alone. From major,
    // one for both melodic minors takes the first of them and stays easy, since easy is open.
    const Case cases[] = {
        {"harmonic minor, hard, from major easy", {harmonic}, {true}, {major, false}, SeriesChoice{harmonic, true}},
        {"the series counts already", {major, harmonic}, {false, true}, {harmonic, true}, std::nullopt},
        {"its kind, another level", {ascending}, {true}, {ascending, false}, SeriesChoice{ascending, true}},
        {"another kind at its level", {descending}, {false}, {major, false}, SeriesChoice{descending, false}},
        {"both melodic minors from major: the first", {ascending, descending}, {false, true}, {major, false},
         SeriesChoice{ascending, false}},
        {"every kind, hard: the kind stays", {major, harmonic, ascending, descending}, {true}, {harmonic, false},
         SeriesChoice{harmonic, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled by loops because the rows hold vectors, which the helper at the top does not
        // take.
        OpenedItems items;
        for (const ScaleKind kind : c.kinds)
            items.kinds[positionOf(kind)] = true;
        for (const bool hard : c.levels)
            items.levels[hard ? 1 : 0] = true;
        EXPECT_EQ(assignmentLead(items, c.series), c.led);
        // The lead must land on a series that counts, otherwise following it would not serve the
        // assignment.
        if (c.led) {
            EXPECT_TRUE(countsFor(items, *c.led, false));
        }
        // Uses the series that would count if it were not a revision, so the refusal can only come
        // from the last argument.
        EXPECT_FALSE(countsFor(items, c.led.value_or(c.series), true)) << "a revision never counts";
    }
}

TEST_F(ChosenStart, ARevisionSeriesNeverCountsForTheAssignment)
{
    AssignmentListener listener;
    // The revision settings are what set this engine apart from the others here. Their history is
    // empty, so no past answers are needed.
    ExerciseEngine engine(clock, midi, view, LocaleFormats::named("C"), {folder.path(), folder.path() / "results.txt"},
                          &listener, RevisionSettings{[] { return RevisionHistory{}; }, 7});
    engine.start();
    // Opens every kind and level, so neither can be the reason why the press does not count.
    engine.setAssignment(AssignmentInForce{"a", OpenedItems::everything()});
    engine.askQuestion();
    engine.pressKey(expectedKey(engine.state().tonicNote, ScaleKind::Major, 2) + 1);
    // One entry holding an empty id, not an empty list: the press was judged and reported, but for
    // no assignment.
    EXPECT_EQ(listener.presses, std::vector<std::string>{""});
}

} // namespace
} // namespace solvane
