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
        click(form().BitBtn1);
        findAllKeys();
        nameAllDegrees();
    }

    // Opens the settings menu with its button and chooses an item with the mouse.
    void chooseFromMenu(QAction* item)
    {
        click(form().Button11);
        QMenu* menu = form().PopupMenu1;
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
    click(form().BitBtn5);
    EXPECT_FALSE(form().isVisible());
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
    click(form().BitBtn5);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors.front().contains(resultsPath())) << errors.front().toStdString();
    EXPECT_TRUE(form().isVisible());

    unblockResultsFile();
    click(form().BitBtn5);
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(resultsLines().size(), 2);
}

TEST_F(SeriesEnd, MenuOpensAHundredPixelsAboveItsButton)
{
    form().move(37, 51);
    click(form().Button11);
    EXPECT_TRUE(form().PopupMenu1->isVisible());
    EXPECT_EQ(form().PopupMenu1->pos(), QPoint(37 + 21, 51 + 404 - 100));
    form().PopupMenu1->close();
}

TEST_F(SeriesEnd, ScaleKindItemMidQuestionLogsTheSeriesAndClearsTheQuestion)
{
    click(form().BitBtn1);
    pressKey(expectedKey(state().tonicNote, 1, 2));
    const int orderPosBefore = state().orderPos;
    ASSERT_EQ(orderPosBefore, 2);
    chooseFromMenu(form().GammeMajeure1);
    ASSERT_EQ(resultsLines().size(), 2);
    EXPECT_TRUE(resultsLines()[1].contains("Questions: 1, Justes: 1, Fausses: 0, Note: 20"));
    EXPECT_EQ(form().Label3->text(), QStringLiteral("Questions: 0"));
    EXPECT_EQ(form().Label8->text(), QStringLiteral("Note  :"));
    EXPECT_FALSE(form().Image2->isVisible());
    EXPECT_FALSE(form().SpeedButton1->isVisible());
    EXPECT_FALSE(form().SpeedButton2->isVisible());
    EXPECT_FALSE(form().Label13->isVisible());
    EXPECT_TRUE(form().BitBtn1->isVisible());
    EXPECT_EQ(state().orderPos, 1);
}

TEST_F(SeriesEnd, LevelItemLogsAndReshufflesEvenWhenTheLevelIsTheSame)
{
    click(form().BitBtn1);
    const auto clockBefore = clock.elapsedMs();
    chooseFromMenu(form().Facile1);
    EXPECT_EQ(resultsLines().size(), 2);
    EXPECT_GT(clock.elapsedMs(), clockBefore) << "a new order was shuffled, waiting on the clock";
    EXPECT_EQ(form().Label2->text(), QStringLiteral("Facile"));
    EXPECT_EQ(state().questionCount, 0);
}

TEST_F(SeriesEnd, FailedLogLeavesTheSeriesAndSettingUntouched)
{
    click(form().BitBtn1);
    blockResultsFile();
    chooseFromMenu(form().Facile1);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(state().questionCount, 1);
    EXPECT_TRUE(state().keyboardPhase);
    EXPECT_TRUE(form().Image2->isVisible());
    EXPECT_EQ(form().Label3->text(), QStringLiteral("Questions: 1"));

    unblockResultsFile();
    chooseFromMenu(form().Facile1);
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_EQ(state().questionCount, 0);
}

TEST_F(SeriesEnd, ResetItemWritesNothingAndDashedAndDisabledItemsChangeNothing)
{
    click(form().BitBtn1);
    const ExerciseState before = state();
    for (QAction* inert : {form().N1, form().N2, form().Gammemineureharmonique1, form().Gammemineuremlodiqueascendan1,
                           form().Gammemineuremlodiquedescendant1, form().Plusdifficile1}) {
        SCOPED_TRACE(inert->text().toStdString());
        chooseFromMenu(inert);
        form().PopupMenu1->close();
        EXPECT_EQ(state().questionCount, before.questionCount);
        EXPECT_EQ(state().scaleKind, 1);
        EXPECT_FALSE(state().hardLevel);
        EXPECT_TRUE(state().keyboardPhase);
    }
    EXPECT_FALSE(form().Gammemineureharmonique1->isEnabled());
    EXPECT_FALSE(form().Plusdifficile1->isEnabled());

    chooseFromMenu(form().Barmezro1);
    EXPECT_EQ(state().questionCount, 0);
    EXPECT_FALSE(QFile::exists(resultsPath()));
}

} // namespace
} // namespace solvane::testing
