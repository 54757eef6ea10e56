#include "FormsFixture.h"

#include <QDir>
#include <QMenu>

namespace solvane::testing {
namespace {

class SeriesEnd : public ProgramFixture {
protected:
    QString resultsPath() const { return home.filePath(QStringLiteral("Ardenza/Résultats.txt")); }

    QList<QByteArray> resultsLines() const
    {
        QFile file(resultsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        return lines;
    }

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
        ASSERT_TRUE(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        settle();
    }

    // Puts a folder where the results file should be, so that it cannot be written.
    void blockResultsFile() const { ASSERT_TRUE(QDir().mkpath(resultsPath())); }
    void unblockResultsFile() const { ASSERT_TRUE(QDir(resultsPath()).removeRecursively()); }
};

TEST_F(SeriesEnd, QuitAfterAQuestionWritesTheSeriesLineAndCloses)
{
    answerOneQuestion();
    click(quitButton());
    EXPECT_FALSE(window().isVisible());
    const QList<QByteArray> lines = resultsLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("R\xE9sultat des tests\r"));
    EXPECT_TRUE(lines[1].contains(" Construction de gammes sur le clavier Gamme Majeure  Facile , Questions: 1, "
                                  "Justes: 14, Fausses: 0, Note: 20\r"))
        << lines[1].toStdString();
}

TEST_F(SeriesEnd, UnwritableResultsFileKeepsTheWindowOpenAndTheNextTryWorks)
{
    answerOneQuestion();
    blockResultsFile();
    click(quitButton());
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors.front().contains(resultsPath())) << errors.front().toStdString();
    EXPECT_TRUE(window().isVisible());

    unblockResultsFile();
    click(quitButton());
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(resultsLines().size(), 2);
}

TEST_F(SeriesEnd, MenuOpensAHundredPixelsAboveItsButton)
{
    window().move(37, 51);
    click(settingsButton());
    EXPECT_TRUE(settingsMenu()->isVisible());
    EXPECT_EQ(settingsMenu()->pos(), QPoint(37 + 21, 51 + 404 - 100));
    settingsMenu()->close();
}

TEST_F(SeriesEnd, ScaleKindItemMidQuestionLogsTheSeriesAndClearsTheQuestion)
{
    click(questionButton());
    pressKey(expectedKey(state().tonicNote, 1, 2));
    const int orderPosBefore = state().orderPos;
    ASSERT_EQ(orderPosBefore, 2);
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
    chooseFromMenu(menuItem("easyItem"));
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(state().questionCount, 1);
    EXPECT_TRUE(inPhase(Phase::Keys));
    EXPECT_TRUE(keyboard()->isVisible());
    EXPECT_EQ(label("questionsLine")->text(), QStringLiteral("Questions: 1"));

    unblockResultsFile();
    chooseFromMenu(menuItem("easyItem"));
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_EQ(state().questionCount, 0);
}

TEST_F(SeriesEnd, ResetItemWritesNothingAndDashedAndDisabledItemsChangeNothing)
{
    click(questionButton());
    const ExerciseState before = state();
    for (QAction* inert : {menuItem("firstSeparatorItem"), menuItem("secondSeparatorItem"), menuItem("harmonicMinorItem"), menuItem("melodicAscendingItem"),
                           menuItem("melodicDescendingItem"), menuItem("hardItem")}) {
        SCOPED_TRACE(inert->text().toStdString());
        chooseFromMenu(inert);
        settingsMenu()->close();
        EXPECT_EQ(state().questionCount, before.questionCount);
        EXPECT_EQ(state().scaleKind, 1);
        EXPECT_FALSE(state().hardLevel);
        EXPECT_TRUE(inPhase(Phase::Keys));
    }
    EXPECT_FALSE(menuItem("harmonicMinorItem")->isEnabled());
    EXPECT_FALSE(menuItem("hardItem")->isEnabled());

    chooseFromMenu(menuItem("resetMarksItem"));
    EXPECT_EQ(state().questionCount, 0);
    EXPECT_FALSE(QFile::exists(resultsPath()));
}

} // namespace
} // namespace solvane::testing
