// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include <QDir>
#include <QMenu>

#include <csignal>
#include <ostream>

namespace solvane::testing {
namespace {

// Checks the ways a series ends, by the quit button, a session-end signal or an item of the
// settings menu, and what is then written in the results file and left on the screen. The shared
// fixture answers a question, works the menu with the mouse, reads the file back as raw bytes, and
// can put a folder at the file's path to make writing fail. A failed write keeps the series and
// the window, except at the session's end, which closes the window regardless. Derived fixtures
// add the signals, other opened kinds and levels, or the French locale with a pinned time.
class SeriesEnd : public ProgramFixture {
protected:
    // Lies inside the test's own home folder. The file and the folder that blocks it share this
    // path.
    QString resultsPath() const { return home.filePath(QStringLiteral("Ardenza/Résultats.txt")); }

    // Gives the file's lines as bytes, without decoding them, and an empty list when the file is
    // missing or cannot be opened. Lines end in CR LF and only the LF is removed, so expected
    // lines carry a final CR.
    QList<QByteArray> resultsLines() const
    {
        QFile file(resultsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        // The last line end leaves an empty piece after it: "A\r\nB\r\n" splits into three, and
        // two remain once it is dropped.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        return lines;
    }

    // Takes one question from start to finish without a mistake, which scores 14 right answers:
    // seven keys and seven names.
    void answerOneQuestion()
    {
        click(questionButton());
        findAllKeys();
        nameAllDegrees();
    }

    // Opens the settings menu with its button and chooses an item with the mouse.
    void chooseFromMenu(QAction* item)
    {
        click(settingsButton());
        QMenu* menu = settingsMenu();
        // A failed ASSERT leaves only this helper; the calling test goes on to its next line.
        ASSERT_TRUE(menu->isVisible());
        // The item's rectangle is in the menu's coordinates. Clicking there, instead of triggering
        // the action, lets the menu itself turn down disabled items as it would for a user.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        settle();
    }

    // Puts a folder where the results file should be, so that it cannot be written.
    void blockResultsFile() const { ASSERT_TRUE(QDir().mkpath(resultsPath())); }
    // Removes the blocking folder with whatever is in it, so that the next write can create the
    // file.
    void unblockResultsFile() const { ASSERT_TRUE(QDir(resultsPath()).removeRecursively()); }
};

TEST_F(SeriesEnd, QuitAfterAQuestionWritesTheSeriesLineAndCloses)
{
    answerOneQuestion();
    click(quitButton());
    EXPECT_FALSE(window().isVisible());
    const QList<QByteArray> lines = resultsLines();
    // One heading and one line for the series; the ASSERT guards the indexing below.
    ASSERT_EQ(lines.size(), 2);
    // The file is in Latin-1, where 0xE9 is é. The hex escape ends before the "s", which is not a
    // hex digit.
    EXPECT_EQ(lines[0], QByteArray("R\xE9sultat des tests\r"));
    // The date and time in front of this text are not fixed here, so only the rest of the line is
    // looked for.
    EXPECT_TRUE(lines[1].contains(" Construction de gammes sur le clavier Gamme Majeure  Facile , Questions: 1, "
                                  "Justes: 14, Fausses: 0, Note: 20\r"))
        << lines[1].toStdString();
}

TEST_F(SeriesEnd, UnwritableResultsFileKeepsTheWindowOpenAndTheNextTryWorks)
{
    answerOneQuestion();
    // Blocked only after the question is answered, so the quit that follows has a series to write
    // and fails on it.
    blockResultsFile();
    click(quitButton());
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors.front().contains(resultsPath())) << errors.front().toStdString();
    EXPECT_TRUE(window().isVisible());

    unblockResultsFile();
    click(quitButton());
    // Still the one error of the first try. The series was kept after the failure, and the second
    // quit writes it once, under the heading.
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(resultsLines().size(), 2);
}

// One signal to raise, with the name that appears in the test's name and in failure messages.
struct EndSignalCase {
    const char* name;
    int signalNumber;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside the struct; otherwise
// failures would show the struct's raw bytes.
void PrintTo(const EndSignalCase& endSignal, std::ostream* out)
{
    *out << endSignal.name;
}

// SeriesEnd has no parameter of its own, so the parameter interface is added beside it for TEST_P.
class SessionEndSignal : public SeriesEnd, public ::testing::WithParamInterface<EndSignalCase> {};

TEST_P(SessionEndSignal, EndsTheSeriesAsTheQuitButtonDoesOnceTheJudgementUnderWayIsOver)
{
    click(questionButton());
    const int tonic = state().tonicNote;
    // Finds degrees 2 to 7, six keys, and leaves the octave for the press that the signal
    // interrupts.
    for (int degree = 2; degree < 8; ++degree)
        pressKey(expectedKey(tonic, ScaleKind::Major, degree));
    // The signal comes as the octave sounds, before the scale is played.
    clock.setWaitHook([signalNumber = GetParam().signalNumber, sent = false](std::int64_t) mutable {
        // The hook runs on every wait, but the signal must come once. The lambda is mutable
        // because it changes its own captured flag.
        if (!sent) {
            sent = true;
            ::raise(signalNumber);
        }
    });
    pressKey(expectedKey(tonic, ScaleKind::Major, 8));
    clock.setWaitHook({});
    // The signal has arrived but is not yet acted on. The judgement runs to its end, as the change
    // to the naming phase shows, and the window closes only once settle runs.
    EXPECT_TRUE(window().isVisible()) << "the end came inside the judgement";
    EXPECT_TRUE(inPhase(Phase::Names));
    settle();
    EXPECT_FALSE(window().isVisible());
    const QList<QByteArray> lines = resultsLines();
    ASSERT_EQ(lines.size(), 2);
    // Seven right answers are the seven keys; no degree had been named when the signal came.
    EXPECT_TRUE(lines[1].contains("Questions: 1, Justes: 7, Fausses: 0, Note: 20\r")) << lines[1].toStdString();
}

// With no question asked there is no series to record, so the file is not even created.
TEST_P(SessionEndSignal, WithoutAQuestionClosesAndWritesNothing)
{
    ::raise(GetParam().signalNumber);
    settle();
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(QFile::exists(resultsPath()));
}

// The lambda ends each test's name with the case name, such as "Terminate", in place of a bare
// index. These names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Signals, SessionEndSignal,
                         ::testing::Values(EndSignalCase{"Terminate", SIGTERM}, EndSignalCase{"HangUp", SIGHUP},
                                           EndSignalCase{"Interrupt", SIGINT}),
                         [](const ::testing::TestParamInfo<EndSignalCase>& info) { return std::string(info.param.name); });

TEST_F(SeriesEnd, TheSessionsEndClosesTheWindowEvenWhenTheLineCannotBeWritten)
{
    click(questionButton());
    blockResultsFile();
    ::raise(SIGTERM);
    settle();
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(errors.empty()) << "no box stands in the way of the session's end";
    // Unblocked before the check, so that the file's absence shows that nothing tried to write it,
    // not that writing was impossible.
    unblockResultsFile();
    click(questionButton());
    EXPECT_FALSE(QFile::exists(resultsPath())) << "the closed window takes no more questions";
}

TEST_F(SeriesEnd, MenuOpensAHundredPixelsAboveItsButton)
{
    // Moved to an uneven place so that the menu must follow the window: it opens at 37 + 21 = 58
    // across and 51 + 404 - 100 = 355 down.
    window().move(37, 51);
    click(settingsButton());
    EXPECT_TRUE(settingsMenu()->isVisible());
    EXPECT_EQ(settingsMenu()->pos(), QPoint(37 + 21, 51 + 404 - 100));
    settingsMenu()->close();
}

TEST_F(SeriesEnd, ScaleKindItemMidQuestionLogsTheSeriesAndClearsTheQuestion)
{
    click(questionButton());
    pressKey(expectedKey(state().tonicNote, ScaleKind::Major, 2));
    const int orderPosBefore = state().orderPos;
    // The first question took slot 1, so 2 is next. Without this starting value, the return to 1
    // at the end would prove nothing.
    ASSERT_EQ(orderPosBefore, 2);
    // Major is already the kind in use. Choosing it again still ends the series, writes its line
    // and clears the open question.
    chooseFromMenu(menuItem("majorItem"));
    ASSERT_EQ(resultsLines().size(), 2);
    EXPECT_TRUE(resultsLines()[1].contains("Questions: 1, Justes: 1, Fausses: 0, Note: 20"));
    EXPECT_EQ(label("questionsLine")->text(), QStringLiteral("Questions: 0"));
    EXPECT_EQ(label("markLine")->text(), QStringLiteral("Note  :"));
    EXPECT_FALSE(keyboard()->isVisible());
    EXPECT_FALSE(arrow(1)->isVisible());
    EXPECT_FALSE(arrow(2)->isVisible());
    EXPECT_FALSE(instructionLine(1)->isVisible());
    EXPECT_TRUE(questionButton()->isVisible());
    EXPECT_EQ(state().orderPos, 1);
}

TEST_F(SeriesEnd, LevelItemLogsAndReshufflesEvenWhenTheLevelIsTheSame)
{
    click(questionButton());
    const auto clockBefore = clock.elapsedMs();
    chooseFromMenu(menuItem("easyItem"));
    EXPECT_EQ(resultsLines().size(), 2);
    EXPECT_GT(clock.elapsedMs(), clockBefore) << "a new order was shuffled, waiting on the clock";
    EXPECT_EQ(label("levelLabel")->text(), QStringLiteral("Facile"));
    EXPECT_EQ(state().questionCount, 0);
}

TEST_F(SeriesEnd, FailedLogLeavesTheSeriesAndSettingUntouched)
{
    click(questionButton());
    blockResultsFile();
    // The line is written before the setting changes, so a failed write stops the choice: the
    // count, the open question and the panel stay as they were.
    chooseFromMenu(menuItem("easyItem"));
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(state().questionCount, 1);
    EXPECT_TRUE(inPhase(Phase::Keys));
    EXPECT_TRUE(keyboard()->isVisible());
    EXPECT_EQ(label("questionsLine")->text(), QStringLiteral("Questions: 1"));

    unblockResultsFile();
    chooseFromMenu(menuItem("easyItem"));
    EXPECT_EQ(errors.size(), 1U);
    // The kept series is now logged and the count starts again, with no second error.
    EXPECT_EQ(state().questionCount, 0);
}

TEST_F(SeriesEnd, ResetItemWritesNothingAndDashedAndDisabledItemsChangeNothing)
{
    click(questionButton());
    // A copy taken before the clicks, to compare with the live state after each one.
    const ExerciseState before = state();
    // The two dashed items are enabled, as the menu's list below shows, so they must do nothing
    // when chosen. The other four are disabled.
    for (QAction* inert : {menuItem("firstSeparatorItem"), menuItem("secondSeparatorItem"), menuItem("harmonicMinorItem"), menuItem("melodicAscendingItem"),
                           menuItem("melodicDescendingItem"), menuItem("hardItem")}) {
        SCOPED_TRACE(inert->text().toStdString());
        chooseFromMenu(inert);
        // Closes the menu if the click left it open, so that each round opens it afresh.
        settingsMenu()->close();
        EXPECT_EQ(state().questionCount, before.questionCount);
        EXPECT_EQ(state().scaleKind, ScaleKind::Major);
        EXPECT_FALSE(state().hardLevel);
        EXPECT_TRUE(inPhase(Phase::Keys));
    }
    EXPECT_FALSE(menuItem("harmonicMinorItem")->isEnabled());
    EXPECT_FALSE(menuItem("hardItem")->isEnabled());

    chooseFromMenu(menuItem("resetMarksItem"));
    EXPECT_EQ(state().questionCount, 0);
    // Setting the marks to zero drops the series without a line, although a question had been
    // asked.
    EXPECT_FALSE(QFile::exists(resultsPath()));
}

TEST_F(SeriesEnd, SettingsMenuHasItsNineItemsInOrderWithFourDisabled)
{
    // The dividers are ordinary items whose text is 41 hyphens, not Qt separators, so they appear
    // in the list with a text and an enabled state.
    const QString dashes(41, QLatin1Char('-'));
    const std::vector<std::pair<QString, bool>> expected{
        {QStringLiteral("Gamme Majeure"), true},
        {QStringLiteral("Gamme mineure harmonique"), false},
        {QStringLiteral("Gamme mineure (mélodique ascendant)"), false},
        {QStringLiteral("Gamme mineure (mélodique descendant)"), false},
        {dashes, true},
        {QStringLiteral("Facile"), true},
        {QStringLiteral("Plus difficile"), false},
        {dashes, true},
        {QStringLiteral("Barème à zéro"), true},
    };
    std::vector<std::pair<QString, bool>> items;
    for (const QAction* item : settingsMenu()->actions())
        items.emplace_back(item->text(), item->isEnabled());
    // Comparing the pairs at once checks number, order, texts and states together.
    EXPECT_EQ(items, expected);
}

// A student whose own choice opens the minor kinds at both levels, starting on
// the hard melodic ascending minor as "--gamme" and "--niveau" ask.
class ChosenItems : public SeriesEnd {
protected:
    void SetUp() override
    {
        // These must be set before the base SetUp runs, since the program starts with them. The
        // kinds are major, harmonic, melodic ascending and melodic descending, and the levels easy
        // then hard.
        opened.kinds = {false, true, true, true};
        opened.levels = {true, true};
        firstSeries = {ScaleKind::MelodicMinorAscending, true};
        SeriesEnd::SetUp();
    }
};

TEST_F(ChosenItems, MenuEnablesExactlyWhatIsOpenedAndTheRunStartsOnTheChosenSeries)
{
    EXPECT_EQ(label("scaleLabel")->text(), QStringLiteral("Gamme mineure (mélodique ascendant)"));
    EXPECT_EQ(label("levelLabel")->text(), QStringLiteral("Difficile"));
    EXPECT_EQ(state().scaleKind, ScaleKind::MelodicMinorAscending);
    EXPECT_TRUE(state().hardLevel);
    const std::vector<std::pair<const char*, bool>> expected{
        {"majorItem", false},         {"harmonicMinorItem", true}, {"melodicAscendingItem", true},
        {"melodicDescendingItem", true}, {"easyItem", true},        {"hardItem", true}};
    for (const auto& [name, enabled] : expected)
        EXPECT_EQ(menuItem(name)->isEnabled(), enabled) << name;

    // A finished question gives the next choice of kind a series to log, so the line can be
    // checked for the level it was played at.
    answerOneQuestion();
    chooseFromMenu(menuItem("harmonicMinorItem"));
    ASSERT_EQ(resultsLines().size(), 2);
    EXPECT_TRUE(resultsLines()[1].contains("Difficile"));
    EXPECT_EQ(state().scaleKind, ScaleKind::HarmonicMinor);

    chooseFromMenu(menuItem("majorItem"));
    settingsMenu()->close();
    EXPECT_EQ(state().scaleKind, ScaleKind::HarmonicMinor) << "a closed kind cannot be chosen";
    chooseFromMenu(menuItem("easyItem"));
    EXPECT_FALSE(state().hardLevel);
    EXPECT_EQ(label("levelLabel")->text(), QStringLiteral("Facile"));
}

// How a series ends, and the whole line the window then writes, in the French
// locale at a pinned date and time.
struct SeriesLineCase {
    const char* name;
    const char* settingItem;  // chosen before the question; nullptr for none
    int rightKeys;            // right keys, from the second degree up
    int wrongKeys;            // wrong keys after them
    const char* endingItem;   // the menu item that ends the series; nullptr to quit
    const char* expectedLine; // UTF-8, without the line end
};

void PrintTo(const SeriesLineCase& row, std::ostream* out)
{
    *out << row.name;
}

// InFrench wraps the series fixture so the whole run uses French number writing, and each row is
// one test.
class FrenchSeriesLine : public InFrench<SeriesEnd>, public ::testing::WithParamInterface<SeriesLineCase> {
protected:
    // Chooses an item as the menu would, disabled ones included.
    void trigger(const char* name)
    {
        QAction* item = menuItem(name);
        // QAction's trigger does nothing on a disabled action. Enabling it first lets a row reach
        // the minor kinds and the hard level without opening them at the start.
        item->setEnabled(true);
        item->trigger();
        settle();
    }

    // Moves the virtual clock on to 17/12/2026 10:20:00.000.
    void pinTimeOfDay()
    {
        // 10 hours 20 is 620 minutes, or 37,200,000 ms since midnight, the unit localNow reports.
        const std::int64_t target = ((10 * 60LL + 20) * 60) * 1000;
        const std::int64_t now = clock.localNow().millisecondsOfDay();
        // The clock is only moved forward, so it must already be on the 17th and before 10:20;
        // otherwise the test stops here.
        ASSERT_EQ(clock.localNow().day, 17);
        ASSERT_LT(now, target);
        clock.advance(std::chrono::milliseconds(target - now));
    }
};

TEST_P(FrenchSeriesLine, IsWrittenWhole)
{
    const SeriesLineCase& row = GetParam();
    // Chosen before any question, so this ends no series and writes nothing, which the count of
    // two lines below relies on.
    if (row.settingItem != nullptr)
        trigger(row.settingItem);
    click(questionButton());
    const int tonic = state().tonicNote;
    // With two right keys this presses degrees 2 and 3; with none the loop does not run and the
    // question stays unanswered.
    for (int degree = 2; degree < 2 + row.rightKeys; ++degree)
        pressKey(expectedKey(tonic, state().scaleKind, degree));
    // A semitone above the tonic is never a degree of these scales.
    for (int wrong = 0; wrong < row.wrongKeys; ++wrong)
        pressKey(tonic + 1);
    // Pinned after the presses, because the waits while notes sound move the clock and would
    // change the time written.
    pinTimeOfDay();
    if (row.endingItem != nullptr)
        trigger(row.endingItem);
    else
        click(quitButton());

    const QList<QByteArray> lines = resultsLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("R\xE9sultat des tests\r"));
    // The file's Latin-1 bytes and the row's UTF-8 text are both turned into QString, so accented
    // kinds compare equal.
    EXPECT_EQ(QString::fromLatin1(lines[1]), QString::fromUtf8(row.expectedLine) + QLatin1Char('\r'));
}

// The mark is 20 times the right answers over all answers: 0 of 1 gives 0, 1 of 2 gives 10, and 2
// of 3 gives 13.333, cut to 13,33. With no answer there is nothing to divide by and the line says
// "Pas de notation".
INSTANTIATE_TEST_SUITE_P(
    EachEnding, FrenchSeriesLine,
    ::testing::Values(
        SeriesLineCase{"MajorEasyByQuit", nullptr, 7, 0, nullptr,
                       "17/12/2026 10:20:00 Construction de gammes sur le clavier Gamme Majeure  Facile , "
                       "Questions: 1, Justes: 7, Fausses: 0, Note: 20"},
        SeriesLineCase{"HarmonicMinorWithoutAnswer", "harmonicMinorItem", 0, 0, "easyItem",
                       "17/12/2026 10:20:00 Construction de gammes sur le clavier Gamme mineure harmonique  Facile , "
                       "Questions: 1, Justes: 0, Fausses: 0, Pas de notation"},
        SeriesLineCase{"MelodicAscendingWrongOnly", "melodicAscendingItem", 0, 1, "majorItem",
                       "17/12/2026 10:20:00 Construction de gammes sur le clavier Gamme mineure (mélodique ascendant)  "
                       "Facile , Questions: 1, Justes: 0, Fausses: 1, Note: 0"},
        SeriesLineCase{"MelodicDescendingHalfRight", "melodicDescendingItem", 1, 1, "easyItem",
                       "17/12/2026 10:20:00 Construction de gammes sur le clavier Gamme mineure (mélodique descendant)  "
                       "Facile , Questions: 1, Justes: 1, Fausses: 1, Note: 10"},
        SeriesLineCase{"HardLevelMarkCut", "hardItem", 2, 1, "majorItem",
                       "17/12/2026 10:20:00 Construction de gammes sur le clavier Gamme Majeure  Difficile , "
                       "Questions: 1, Justes: 2, Fausses: 1, Note: 13,33"}),
    [](const ::testing::TestParamInfo<SeriesLineCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane::testing
