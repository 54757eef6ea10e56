// SPDX-License-Identifier: GPL-3.0-or-later
// How the progress window reads: on a thread of its own behind a progress
// bar, and what it says of a damaged history set aside.
#include "ProgressWindowFixture.h"

#include "history/HistoryCsv.h"
#include "history/HistoryTime.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace solvane::test {
namespace {

using ProgressReadingTest = ProgressWindowTest;

// Follows a damaged history from the recorder that moves it away to the window that offers it. The
// file opened in the end is still the damaged one, so the test ends with a reading problem and not
// with charts.
TEST_F(ProgressReadingTest, OffersToOpenADamagedHistorySetAside)
{
    recordSmall(database);
    std::string text;
    // The text must not be empty, since a file of zero bytes reads as an empty history and not as
    // a damaged one.
    for (int line = 0; line < 200; ++line)
        text += "ceci n'est pas une base de donnees\n";
    writeBytes(database, text);
    {
        // The next series sets the damaged file aside and starts a fresh history.
        const auto recorder = makeRecorder();
        // Starting a series is enough to make the recorder write. No press follows, so the new
        // history has no answers, which the message and the single choice further down depend on.
        recorder->seriesStarted(ScaleKind::Major, false);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // The name carries a date and a time, 2024-03-14 at 10:15:42. It can be written out here only
    // because the recorder of these tests does not follow the real clock.
    const std::filesystem::path aside = folder / "historique.corrompu-20240314-101542.sqlite";
    ASSERT_TRUE(std::filesystem::is_regular_file(aside));
    // A link planted under such a name is not offered.
    std::filesystem::create_symlink(database, folder / "historique.corrompu-20240101-000000.sqlite");

    showUserHistory();
    render(QStringLiteral("progress-window-set-aside.png"));
    QLabel* message = child<QLabel>("emptyMessage");
    ASSERT_TRUE(message->isVisible());
    EXPECT_FALSE(message->text().contains(QStringLiteral("Aucune réponse enregistrée pour l'instant")))
        << "an older history was answered";
    EXPECT_TRUE(message->text().contains(QStringLiteral("mis de côté")));
    EXPECT_TRUE(child<QWidget>("setAsideNotice")->isVisible());
    EXPECT_EQ(child<QLabel>("setAsideText")->text(),
              QStringLiteral("Un historique plus ancien était endommagé ; il a été mis de côté sous « ")
                  + QString::fromStdString(aside.string()) + QStringLiteral(" »."));

    auto* open = child<QPushButton>("openSetAsideButton");
    ASSERT_TRUE(open->isVisible());
    EXPECT_EQ(open->text(), QStringLiteral("Ouvrir l'historique mis de côté"));
    // The click only starts the reading, so the choice and the problem line may be looked at only
    // after the wait.
    open->click();
    waitUntilRead();
    auto* choice = child<QComboBox>("studentChoice");
    ASSERT_EQ(choice->count(), 1) << "the empty new history gives way";
    EXPECT_EQ(choice->itemText(0), QStringLiteral("historique.corrompu-20240314-101542.sqlite"));
    EXPECT_FALSE(child<QWidget>("setAsideNotice")->isVisible()) << "offered until opened";
    QLabel* problem = child<QLabel>("problemLine");
    EXPECT_TRUE(problem->isVisible()) << "what is wrong with it is said";
    EXPECT_TRUE(problem->text().startsWith(QStringLiteral("Impossible de lire « ") + QString::fromStdString(aside.string())))
        << problem->text().toStdString();
}

// Here the file set aside is a sound copy of the history, so opening it succeeds. The user's own
// history has answers and stays: two files plus the entry for both together make three choices,
// and 7 + 7 answers make 14.
TEST_F(ProgressReadingTest, ANewHistoryWithAnswersStillTellsOfTheOldOne)
{
    recordSmall(database);
    const std::filesystem::path aside = folder / "historique.corrompu-20240314-101542.sqlite";
    std::filesystem::copy_file(database, aside);
    showUserHistory();
    render(QStringLiteral("progress-window-set-aside-and-new-answers.png"));
    EXPECT_FALSE(child<QLabel>("emptyMessage")->isVisible());
    EXPECT_TRUE(child<QWidget>("setAsideNotice")->isVisible());

    child<QPushButton>("openSetAsideButton")->click();
    waitUntilRead();
    auto* choice = child<QComboBox>("studentChoice");
    ASSERT_EQ(choice->count(), 3) << "both histories, and both together";
    EXPECT_EQ(child<QLabel>("summaryLine")->text(), QStringLiteral("14 réponses, 4 séries"));
}

// Holds a reading until the test lets it go.
class Gate {
public:
    // The condition is checked before sleeping and after each wake-up, so a gate opened before
    // anyone waits lets the reading straight through, and a spurious wake-up does not.
    void wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open()
    {
        {
            // The flag changes under the mutex. Otherwise a waiting thread could find it false,
            // miss the notification sent just then and sleep for good.
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    // Guarded by mutex_. It never goes back to false, so opening twice is harmless, as happens
    // when the test opens the gate and OpenOnExit does it again.
    bool open_ = false;
};

TEST_F(ProgressReadingTest, TheWindowShowsAndAnswersWhileAFileIsRead)
{
    recordSmall(database);
    // Declared before the window, whose reading function refers to it, so that it is destroyed
    // after it.
    Gate gate;
    ProgressWindow slow(nullptr, [&gate](const FileToRead& file, const ReadingProgress& progress) {
        // The report comes before the wait. The bar can then reach a quarter and stay there while
        // the reading is held, which gives the checks below a steady state to look at.
        EXPECT_TRUE(progress(0.25));
        gate.wait();
        return readStudentFile(file, progress);
    });
    // The gate opens whatever happens, so that the window's thread can end.
    struct OpenOnExit {
        Gate& gate;
        // A failed ASSERT returns early with the reading still held. This object is declared after
        // the window and so destroyed before it, which opens the gate in time.
        ~OpenOnExit() { gate.open(); }
    } openOnExit{gate};

    slow.resize(windowSize);
    slow.showUserHistory(database, "Anne Martin");
    slow.show();
    auto* bar = slow.findChild<QProgressBar*>(QStringLiteral("readingBar"));
    ASSERT_NE(bar, nullptr);
    // One deadline for both waiting loops. Running out of time does not fail by itself; the checks
    // after each loop do.
    const auto limit = std::chrono::steady_clock::now() + writeLimit;
    // Reports reach the bar only while this thread handles events. The bar counts in thousandths,
    // so 0.25 shows as 250.
    while (bar->value() < 250 && std::chrono::steady_clock::now() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_TRUE(slow.reading());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 250) << "a quarter of the file read";
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Lecture de « historique.sqlite »")));
    auto* pages = slow.findChild<QStackedWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("readingMessage"));
    bool timerRan = false;
    // A timer of zero delay fires the next time events are handled. That it does so with the gate
    // still closed shows that the reading does not block this thread.
    QTimer::singleShot(0, &slow, [&timerRan] { timerRan = true; });
    QApplication::processEvents();
    EXPECT_TRUE(timerRan) << "the window's thread is free while the file is read";
    const QImage picture = slow.grab().toImage();
    QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
    picture.save(QStringLiteral(SOLVANE_PICTURES_DIR "/progress-window-reading.png"));

    // Connected before the gate opens, so the signal cannot be missed.
    bool finished = false;
    QObject::connect(&slow, &ProgressWindow::readingFinished, [&finished] { finished = true; });
    gate.open();
    while (!finished && std::chrono::steady_clock::now() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(bar->isVisible());
    // The charts' page is recognised by having no object name, unlike the page shown during the
    // reading.
    EXPECT_EQ(pages->currentWidget()->objectName(), QString()) << "the charts' page";
    EXPECT_TRUE(slow.findChild<QWidget*>(QStringLiteral("markChart"))->isVisible());
}

TEST_F(ProgressReadingTest, ALongCsvFileReportsItsProgressThenShowsItsCharts)
{
    // Enough lines for several reports of progress.
    constexpr int rows = 10000;
    // 10000 rows make 500 series of 20 presses.
    constexpr int pressesPerSeries = 20;
    std::string csv(csvHeader);
    csv += csvLineEnd;
        for (int row = 0; row < rows; ++row) {
        // Days run from 1 to 20, a new one each 500 rows. Within a series the minute is fixed and
        // the seconds rise without wrapping, as 20 divides 60: rows 40 to 59 all fall in minute 2,
        // at seconds 40 to 59.
        const std::string at = isoLocalTime({2024, 3, 1 + row / 500, 17, (row / 20) % 60, row % 60, 0});
        // The degree goes through 2 to 8, and expected and given keys are equal, in keeping with
        // the verdict.
        PressRow press{at, row / pressesPerSeries, ScaleKind::Major, false, 16, AnswerPhase::Keys, 2 + row % 7, 60, 60, true, 1000};
        appendCsvLine(csv, press);
    }
    const std::filesystem::path file = root.path() / "classe.csv";
    writeBytes(file, csv);

    std::vector<int> values;
    auto* bar = child<QProgressBar>("readingBar");
    // Connected before the file is added, so that the first values are caught. The signal comes
    // only when the value really changes, so repeated reports do not fill the list.
    QObject::connect(bar, &QProgressBar::valueChanged, [&values](int value) { values.push_back(value); });
    addFiles({file});
    render(QStringLiteral("progress-window-long-csv.png"));

    ASSERT_GE(values.size(), 2u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "the bar only goes forward";
    // The ends do not count: a bar jumping from 0 to 1000 would pass the order check above but
    // fail here.
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int value) { return value > 0 && value < 1000; }))
        << "the bar moves while the lines are read";
    EXPECT_FALSE(bar->isVisible()) << "and goes once the file is read";
    EXPECT_TRUE(child<QWidget>("markChart")->isVisible());
    EXPECT_EQ(child<QComboBox>("studentChoice")->itemText(0), QStringLiteral("classe.csv"));
}

} // namespace
} // namespace solvane::test
