// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressWindowFixture.h"

#include "history/HistoryExport.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace solvane::test {
namespace {

// Checks the texts exactly and the charts by counting pixels of known colours, over the small
// history of seven presses in two series.
TEST_F(ProgressWindowTest, DrawsASmallHistory)
{
    recordSmall(database);
    showUserHistory();
    // Rendering comes before the checks of isVisible, which is false for a child as long as its
    // window has not been shown.
    const QImage picture = render(QStringLiteral("progress-window.png"));
    EXPECT_EQ(picture.size(), windowSize);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Progrès en gammes"));

    EXPECT_FALSE(child<QLabel>("emptyMessage")->isVisible());
    EXPECT_EQ(child<QLabel>("summaryLine")->text(), QStringLiteral("7 réponses, 2 séries"));
    EXPECT_EQ(child<QLabel>("mistakeList")->text(),
              QStringLiteral("• DO joué un demi-ton trop haut : 1 fois\n• DO nommé DO# : 1 fois"));
    // The accessible name differs from the text on screen: the sign in DO# is spelled out as
    // "dièse" for a screen reader, while the label keeps the sign.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QLabel>("mistakeList"))->text(QAccessible::Name),
              QStringLiteral("• DO joué un demi-ton trop haut : 1 fois\n• DO nommé DO dièse : 1 fois"))
        << "a screen reader says the names";
    EXPECT_EQ(child<QLabel>("ruleList")->text(), QStringLiteral("• Intervalle trop grand d'une note à la suivante : 2 fois"));
    EXPECT_FALSE(child<QLabel>("problemLine")->isVisible());

    QWidget* marks = child<QWidget>("markChart");
    ASSERT_NE(marks, nullptr);
    EXPECT_TRUE(marks->isVisible());
    EXPECT_GT(marks->width(), 300) << "the plots share the window";
    // pixelsOf counts exact matches only, so these must equal the chart's own colours to the last
    // bit. Pixels blended at smoothed edges do not count, which is why the thresholds are low.
    const QRgb harmonicMinor = qRgb(0xE6, 0x6A, 0x00);
    const QRgb melodicAscending = qRgb(0x2C, 0xA0, 0x2C);
    const QRgb major = qRgb(0x1F, 0x77, 0xB4);
    EXPECT_GT(pixelsOf(marks, harmonicMinor), 20) << "the harmonic minor series' point and legend";
    EXPECT_GT(pixelsOf(marks, melodicAscending), 20) << "the melodic minor series' point and legend";
    // Zero means that a scale without series has neither a point nor an entry in the legend.
    EXPECT_EQ(pixelsOf(marks, major), 0) << "no major series was played";

    const QRgb keysBar = qRgb(0x44, 0x44, 0x44);
    const QRgb namesBar = qRgb(0xAA, 0xAA, 0xAA);
    QWidget* degrees = child<QWidget>("degreeErrorChart");
    ASSERT_NE(degrees, nullptr);
    // On the third degree one press of two is wrong in each phase, so both bars stand at 50 % and
    // fill far more than 200 pixels would need.
    EXPECT_GT(pixelsOf(degrees, keysBar), 200) << "the bar of the third degree's keys, at 50 %";
    EXPECT_GT(pixelsOf(degrees, namesBar), 200) << "the bar of the third degree's names, at 50 %";

    QWidget* thinking = child<QWidget>("thinkingChart");
    ASSERT_NE(thinking, nullptr);
    // With no colour given, any pixel that is not white counts, so this only tells that something
    // was drawn.
    EXPECT_GT(pixelsOf(thinking, std::nullopt), 1000);
}

// The smallest history with an answer: one series and one press. The window is never shown, as
// only the text of the summary is read.
TEST_F(ProgressWindowTest, SaysOneAnswerAndOneSeriesInTheSingular)
{
    {
        const auto recorder = makeRecorder(database);
        recorder->seriesStarted(ScaleKind::Major, false);
        recorder->pressJudged(pressOf(ScaleKind::Major, false, 2, true));
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    showUserHistory();
    EXPECT_EQ(child<QLabel>("summaryLine")->text(), QStringLiteral("1 réponse, 1 série"));
}

// Nothing is recorded first, so the database does not exist when the window is asked to show it.
// That is not a problem to report: the empty message takes the place of the charts and the summary
// stays blank.
TEST_F(ProgressWindowTest, SaysSoWhenNothingWasAnsweredYet)
{
    showUserHistory();
    render(QStringLiteral("progress-window-empty.png"));

    QLabel* message = child<QLabel>("emptyMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(QStringLiteral("Aucune réponse enregistrée pour l'instant.")));
    EXPECT_GT(pixelsOf(message, std::nullopt), 500) << "the message is drawn, not an empty frame";
    ASSERT_NE(child<QWidget>("markChart"), nullptr);
    EXPECT_FALSE(child<QWidget>("markChart")->isVisible());
    EXPECT_EQ(child<QLabel>("summaryLine")->text(), QString());
    // Opening a missing file as an SQLite database can create it; showing the window must leave
    // the folder as it was.
    EXPECT_FALSE(std::filesystem::exists(database)) << "looking makes no history";
}

// One student comes as a database and the other as an exported CSV, and the two are added up
// alike. The entry for all students comes first, then the files in the order given, under their
// bare names without the folder.
TEST_F(ProgressWindowTest, ShowsStudentsTogetherOrOneByOne)
{
    const std::filesystem::path first = root.path() / "anne" / "historique.sqlite";
    const std::filesystem::path history = root.path() / "bruno" / "historique.sqlite";
    recordSmall(first);
    recordSmall(history);
    const std::filesystem::path second = root.path() / "bruno.csv";
    ASSERT_EQ(exportHistoryCsv(history, second), std::nullopt);

    addFiles({first, second});
    render(QStringLiteral("progress-window-two-students.png"));
    auto* choice = child<QComboBox>("studentChoice");
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("Tous les élèves ensemble"));
    EXPECT_EQ(choice->itemText(1), QStringLiteral("historique.sqlite"));
    EXPECT_EQ(choice->itemText(2), QStringLiteral("bruno.csv"));
    EXPECT_EQ(child<QLabel>("summaryLine")->text(), QStringLiteral("14 réponses, 4 séries"));
    EXPECT_TRUE(child<QLabel>("mistakeList")->text().startsWith(QStringLiteral("• DO joué un demi-ton trop haut : 2 fois")));

    // No wait is needed: choosing a student updates the summary at once, from 14 answers back to
    // the 7 of that file.
    choice->setCurrentIndex(2);
    EXPECT_EQ(child<QLabel>("summaryLine")->text(), QStringLiteral("7 réponses, 2 séries"));
}

// The header is not the expected one, so no answers come in. The window then shows both the empty
// message and the line saying which file failed and why.
TEST_F(ProgressWindowTest, NamesAFileItCannotRead)
{
    const std::filesystem::path bad = root.path() / "notes.csv";
    writeBytes(bad, "date;note\n");
    addFiles({bad});
    render(QStringLiteral("progress-window-unreadable.png"));
    EXPECT_TRUE(child<QLabel>("emptyMessage")->isVisible());
    QLabel* problem = child<QLabel>("problemLine");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(QStringLiteral("Impossible de lire « ") + QString::fromStdString(bad.string())))
        << problem->text().toStdString();
}

// The user's history is missing and so has no answers. Adding a file drops it from the choice: one
// entry remains, with no entry for all together, which appears when there are several files.
TEST_F(ProgressWindowTest, FilesOpenedReplaceAnEmptyHistoryOfTheUser)
{
    const std::filesystem::path student = root.path() / "claire.sqlite";
    recordSmall(student);
    showUserHistory();
    addFiles({student});
    auto* choice = child<QComboBox>("studentChoice");
    ASSERT_EQ(choice->count(), 1);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("claire.sqlite"));
    EXPECT_EQ(child<QLabel>("summaryLine")->text(), QStringLiteral("7 réponses, 2 séries"));
}

// The button needs two things at once: a starter, and the user's own history as the current
// choice. The window is rendered first, so a hidden button here is hidden for its own reasons.
TEST_F(ProgressWindowTest, OffersARevisionOverTheUsersOwnHistoryOnly)
{
    recordSmall(database);
    showUserHistory();
    render(QStringLiteral("progress-window-revision.png"));
    auto* button = child<QPushButton>("revisionButton");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible()) << "nothing to start it with";

    int started = 0;
    // The starter answers with the text of a problem, and an empty text means it started. The
    // first click succeeds and leaves the problem line hidden; the second fails and its text is
    // shown word for word.
    window.setRevisionStarter([&started] {
        ++started;
        return std::string(started == 1 ? "" : "Impossible de lancer « solvane --revision ».");
    });
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Réviser"));
    button->click();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(child<QLabel>("problemLine")->isVisible());
    button->click();
    EXPECT_TRUE(child<QLabel>("problemLine")->isVisible());
    EXPECT_EQ(child<QLabel>("problemLine")->text(), QStringLiteral("Impossible de lancer « solvane --revision »."));

    // A student's file is not the user's history: no revision of it.
    const std::filesystem::path other = root.path() / "eleve" / "historique.sqlite";
    // This file has the same name as the user's history but lies in another folder, so the name
    // alone cannot decide whether the button shows.
    recordSmall(other);
    addFiles({other});
    auto* choice = child<QComboBox>("studentChoice");
    ASSERT_EQ(choice->count(), 3);
    // Adding the file leaves the window on entry 0, all together, which includes the user's
    // answers but still offers no revision. Entry 1 is the user's history and entry 2 the
    // student's.
    EXPECT_FALSE(button->isVisible()) << "all students together";
    choice->setCurrentIndex(1);
    EXPECT_TRUE(button->isVisible()) << "the user's history";
    choice->setCurrentIndex(2);
    EXPECT_FALSE(button->isVisible()) << "the student's file";
}

} // namespace
} // namespace solvane::test
