// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's table drawn from a class folder: one row per student with the
// figures in words, the students idle for a week standing out, an unreadable
// file marked with its reason, sorting by any column.
#include "HistoryTestSupport.h"

#include "history/HistoryCsv.h"
#include "classroom/AssignmentFolder.h"
#include "classroom/ClassTable.h"
#include "progress/AssignmentDialog.h"
#include "progress/ClassWindow.h"
#include "progress/ProgressWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <utility>

namespace solvane::test {
namespace {

// Checks the class table window against a small folder of student files. The fixture writes three
// CSV files, reads them into a report and hands it to the window; the tests then look at the model
// behind the view, sort it, change files and give a new report. Some tests let the window read the
// folder itself through a counting callback, and run events until the change shows. Readings take
// one fixed day as today, so idle days and the week's figures do not depend on when the tests run.
// Time texts, the CSV export and the assignment dialog are checked too.
const CalendarDay today{2026, 12, 17};

// Builds one answer on the same scale, level, tonic and phase; 68 is expected, so a wrong answer
// gives 67. It writes eleven fields, without the last column of the twelve that the reader's
// messages speak of, and the tests count on such lines being read. The 90000 ms of thinking time
// make each press worth a minute and a half.
std::string pressLine(const std::string& at, int series, int degree, bool right)
{
    return at + ";" + std::to_string(series) + ";Gamme mineure harmonique;Facile;LA;clavier;" + std::to_string(degree)
           + ";68;" + (right ? "68" : "67") + ";" + (right ? "1" : "0") + ";90000\r\n";
}

// Holds a fresh folder with three students and a window already showing it. The members are built
// in the order they stand and destroyed in reverse, so the window goes before the counter and the
// folder that its reading callback uses.
class ClassWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(folder);
        const std::string header = std::string(csvHeader) + "\r\n";
        // Anne: two series this week, the second better; SOL# often missed.
        std::string anne = header;
        // Three wrong, then three right: half the answers of the first series.
        for (int index = 0; index < 6; ++index)
            anne += pressLine("2026-12-15T10:00:0" + std::to_string(index) + ".000", 1, 7, index >= 3);
        // One wrong, then five right. On a scale of 20 that is 16.67 against 10 the day before,
        // which fits the "16,6 ↑" expected below: cut to a tenth, not rounded up.
        for (int index = 0; index < 6; ++index)
            anne += pressLine("2026-12-16T10:00:0" + std::to_string(index) + ".000", 2, 7, index >= 1);
        writeBytes(folder / "anne.csv", anne);
        // Bruno: nothing for three weeks.
        writeBytes(folder / "bruno.csv", header + pressLine("2026-11-25T10:00:00.000", 1, 2, true));
        // Zoé's file was spoilt.
        writeBytes(folder / "zoe.csv", header + "n'importe quoi\r\n");
        // Read directly and not through the callback of follow(), so the counter still stands at 0
        // when a test begins.
        window.setReport(readClassFolder(folder, today, {}));
        window.resize(1100, 420);
        window.show();
        QApplication::processEvents();
    }

    // The window follows its folder, each reading counted.
    void follow(std::chrono::milliseconds lookEvery)
    {
        window.followFolder(
            [this](const std::filesystem::path& read) {
                ++readings;
                return readClassFolder(read, today, {});
            },
            lookEvery);
    }

    // Goes through the view's model, so row numbers follow the order on screen: the same student
    // moves to another row after a sort.
    [[nodiscard]] QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    [[nodiscard]] QAbstractItemModel* model() const { return table()->model(); }
    // Found by object name; cell() and model() use the result unchecked, so renaming the widget
    // breaks the tests built on them.
    [[nodiscard]] QTableView* table() const { return window.findChild<QTableView*>(QStringLiteral("classTable")); }

    TemporaryFolder root;
    // Needs root to be built already, so it must stay declared after it.
    std::filesystem::path folder = root.path() / "classe";
    // Atomic, so that the callback may count from a thread other than the test's.
    std::atomic<int> readings = 0;
    ClassWindow window;
};

TEST_F(ClassWindowTest, OneRowPerStudentWithTheFiguresInWords)
{
    // The picture is for people to look at: whether it was saved is not checked. The folder is
    // made first because saving does not create it.
    const QImage picture = window.grab().toImage();
    QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
    picture.save(QStringLiteral(SOLVANE_PICTURES_DIR "/class-window.png"));

    // Stops here when the count is wrong, since the cells below would be read from rows that do
    // not exist.
    ASSERT_EQ(model()->rowCount(), 3);
    // Twelve presses of 90 s give the 18 minutes. The fourth cell is empty for a student who is
    // not idle.
    const QStringList anne = {QStringLiteral("anne"), QStringLiteral("2"), QStringLiteral("16/12/2026"), QString(),
                              QStringLiteral("16,6 ↑"), QString(), QString(), QStringLiteral("18 min"),
                              QStringLiteral("7e degré du mineur harmonique")};
    for (int column = 0; column < anne.size(); ++column)
        EXPECT_EQ(cell(0, column), anne[column]) << "column " << column;
    EXPECT_EQ(cell(1, 0), QStringLiteral("bruno"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("25/11/2026"));
    EXPECT_EQ(cell(2, 8), QStringLiteral("fichier illisible"));
    EXPECT_EQ(model()->index(2, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Fichier illisible : ligne 2 : la ligne a 1 colonnes au lieu de 12"));

    // From 25 November to 17 December is 22 days, well over the week; Anne's last answer is one
    // day old and her cell must carry no background at all.
    const QColor idle = model()->index(1, 3).data(Qt::BackgroundRole).value<QBrush>().color();
    EXPECT_EQ(idle, QColor(0xFF, 0xE4, 0xC4)) << "a student idle for a week stands out";
    EXPECT_FALSE(model()->index(0, 3).data(Qt::BackgroundRole).isValid());
}

TEST_F(ClassWindowTest, SortsByAnyColumnByItsValue)
{
    // Dates show why the value must be sorted and not the text: as text "25/11/2026" comes after
    // "16/12/2026" and would put Bruno first when descending.
    table()->sortByColumn(1, Qt::DescendingOrder); // series: 2, 1, none
    EXPECT_EQ(cell(0, 0), QStringLiteral("anne"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("bruno"));
    table()->sortByColumn(2, Qt::DescendingOrder); // last day, most recent first
    EXPECT_EQ(cell(0, 0), QStringLiteral("anne"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("zoe"));
    // Anne alone has answered this week, so the greatest time, hers, comes last.
    table()->sortByColumn(7, Qt::AscendingOrder); // this week
    EXPECT_EQ(cell(2, 0), QStringLiteral("anne"));
}

// Lets the window's thread run until `done` holds, for at most 20 seconds.
bool runUntil(const std::function<bool()>& done)
{
    // The limit turns a change that never comes into a failed test instead of an endless wait.
    // Waiting with qWait keeps events running, without which the window could not take in a new
    // reading.
    QDeadlineTimer limit(std::chrono::seconds(20));
    while (!done() && !limit.hasExpired())
        QTest::qWait(10);
    // Asked once more, so that a condition met during the last wait still counts.
    return done();
}

TEST_F(ClassWindowTest, FollowsItsFolderKeepingTheTeachersOrderAndChoice)
{
    follow(std::chrono::milliseconds(20));
    // Descending names give zoe, bruno, anne. A new report that fell back to ascending order, or
    // kept the selection by row number, would show in the checks below.
    table()->sortByColumn(0, Qt::DescendingOrder);
    table()->selectRow(1); // bruno
    ASSERT_EQ(cell(1, 0), QStringLiteral("bruno"));

    // A student who answers for the first time, another who goes on.
    writeBytes(folder / "camille.csv", std::string(csvHeader) + "\r\n" + pressLine("2026-12-17T09:00:00.000", 1, 2, true));
    // Camille comes in between zoe and bruno, which pushes bruno from row 1 to row 2: the
    // selection must move along with the student.
    ASSERT_TRUE(runUntil([this] { return model()->rowCount() == 4; })) << "a new student's file is seen";
    EXPECT_EQ(cell(0, 0), QStringLiteral("zoe")) << "the teacher's order stays";
    EXPECT_EQ(cell(3, 0), QStringLiteral("anne"));
    // Must hold before front() is called, which needs a list that is not empty.
    ASSERT_EQ(table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table()->selectionModel()->selectedRows().front().data().toString(), QStringLiteral("bruno"));

    // The stream is a temporary, closed at the end of the statement, so the line is in the file
    // before the wait begins. Its series number 2 takes Bruno's count from 1 to 2.
    std::ofstream(folder / "bruno.csv", std::ios::app | std::ios::binary)
        << pressLine("2026-12-17T09:10:00.000", 2, 2, true);
    ASSERT_TRUE(runUntil([this] { return cell(2, 1) == QStringLiteral("2"); })) << "a file that grew is read again";
    EXPECT_EQ(cell(2, 0), QStringLiteral("bruno"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("17/12/2026"));

    // Nothing changed: looked at, not read again.
    const int before = readings;
    // Long enough for about ten looks at one every 20 ms.
    QTest::qWait(200);
    EXPECT_EQ(readings, before);
}

TEST_F(ClassWindowTest, F5ReadsTheFolderAgainAtOnce)
{
    // With an hour between looks, a reading within the test's 20 seconds comes from the key and
    // not from the timer.
    follow(std::chrono::hours(1));
    QTest::keyClick(&window, Qt::Key_F5);
    ASSERT_TRUE(runUntil([this] { return readings == 1; })) << "read though nothing changed";
    writeBytes(folder / "camille.csv", std::string(csvHeader) + "\r\n" + pressLine("2026-12-17T09:00:00.000", 1, 2, true));
    // Sent to the table this time: the key must work when the table has the focus as well as the
    // window.
    QTest::keyClick(table(), Qt::Key_F5);
    ASSERT_TRUE(runUntil([this] { return model()->rowCount() == 4; }));
    // One reading for each press of the key, and none besides.
    EXPECT_EQ(readings, 2);
}

TEST_F(ClassWindowTest, TheTeacherHidesColumnsThatStayHiddenWhenTheTableIsReadAgain)
{
    auto* menu = window.findChild<QMenu*>(QStringLiteral("classColumnsMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* item : menu->actions())
        items << item->text();
    EXPECT_EQ(items.front(), QStringLiteral("Séries")) << "the student's name always shows";
    // One entry per column except the name, which therefore cannot be hidden.
    EXPECT_EQ(items.size(), model()->columnCount() - 1);
    // Looks the entry up by its text at each call, so no pointer is kept across a new report. The
    // cast gives both returns the same type, which the lambda needs to deduce its own.
    const auto item = [menu](const QString& text) {
        for (QAction* found : menu->actions())
            if (found->text() == text)
                return found;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(item(QStringLiteral("Point faible")), nullptr);
    item(QStringLiteral("Point faible"))->trigger();
    // Columns count from 0, so the weak point, ninth in the table, is 8.
    EXPECT_TRUE(table()->isColumnHidden(8));

    writeBytes(folder / "camille.csv", std::string(csvHeader) + "\r\n" + pressLine("2026-12-17T09:00:00.000", 1, 2, true));
    window.setReport(readClassFolder(folder, today, {}));
    ASSERT_EQ(model()->rowCount(), 4);
    EXPECT_TRUE(table()->isColumnHidden(8));
    // The tick and the column must agree: unticked means hidden, and triggering the entry again
    // brings the column back.
    EXPECT_FALSE(item(QStringLiteral("Point faible"))->isChecked());
    item(QStringLiteral("Point faible"))->trigger();
    EXPECT_FALSE(table()->isColumnHidden(8));
}

// The time answered this week, as the table shows it: a short practice never
// reads as none.
TEST(ClassTableText, TimesUnderAMinuteInSecondsAndLongerOnesToTheNearestMinute)
{
    // The values sit on the edges: 400 ms still gives 1 s, 59 600 ms rounds to 60 s and so becomes
    // a minute, 90 000 ms is half way and goes up to 2, and one millisecond under an hour reads as
    // the full hour.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 min"},         {400, "1 s"},         {38'000, "38 s"},       {59'400, "59 s"},
        {59'600, "1 min"},    {89'000, "1 min"},    {90'000, "2 min"},      {25 * 60'000 + 20'000, "25 min"},
        {3'599'999, "1 h 00"}, {65 * 60'000, "1 h 05"},
    };
    for (const auto& [milliseconds, text] : cases)
        EXPECT_EQ(durationText(milliseconds), text) << milliseconds << " ms";
}

TEST_F(ClassWindowTest, TheExportGivesTheMinutesToATenth)
{
    const std::string csv = classTableCsv(readClassFolder(folder, today, {}));
    // The line break before the name ties the match to the start of a line; the 2 added below
    // skips that break.
    const std::size_t anne = csv.find("\r\nanne;");
    ASSERT_NE(anne, std::string::npos) << csv;
    const std::string line = csv.substr(anne + 2, csv.find("\r\n", anne + 2) - anne - 2);
    // 18 minutes with a decimal comma, directly followed by the weak point: the export gives a
    // figure where the table gives "18 min".
    EXPECT_NE(line.find(";18,0;7e degré"), std::string::npos) << line;
}

TEST_F(ClassWindowTest, TheFilesThatAreNoStudentsAreListedApartWithTheirOwners)
{
    const auto* stray = window.findChild<QTableWidget*>(QStringLiteral("strayFilesTable"));
    ASSERT_NE(stray, nullptr);
    EXPECT_FALSE(stray->isVisible()) << "nothing to list";

    // The link leads to a perfectly readable student file. Were it followed, a fourth row would
    // appear; the count must stay at 3.
    std::filesystem::create_symlink(folder / "anne.csv", folder / "zz-lien.csv");
    window.setReport(readClassFolder(folder, today, {}));
    QApplication::processEvents();
    EXPECT_EQ(model()->rowCount(), 3);
    ASSERT_TRUE(stray->isVisible());
    ASSERT_EQ(stray->rowCount(), 1);
    EXPECT_EQ(stray->item(0, 0)->text(), QStringLiteral("zz-lien.csv"));
    EXPECT_EQ(stray->item(0, 1)->text(), QStringLiteral("root"));
    EXPECT_EQ(stray->item(0, 2)->text(), QStringLiteral("c'est un lien symbolique, qui n'est pas suivi"));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("strayFilesTitle"))->isVisible());
}

TEST_F(ClassWindowTest, ARowWithLinesLeftOutIsReadAndMarked)
{
    // The cut line stands third, between two good ones of series 1 and 2. Both series must be
    // counted, which shows that reading goes on after the bad line.
    writeBytes(folder / "bruno.csv", std::string(csvHeader) + "\r\n" + pressLine("2026-11-25T10:00:00.000", 1, 2, true)
                                         + "2026-11-25T10:00:01.000;1;Gam\r\n"
                                         + pressLine("2026-11-25T10:00:02.000", 2, 2, true));
    window.setReport(readClassFolder(folder, today, {}));
    ASSERT_EQ(cell(1, 0), QStringLiteral("bruno"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("2"));
    EXPECT_EQ(model()->index(1, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Lu, sauf 1 ligne illisible ignorée (ligne 3 : la ligne a 3 colonnes au lieu de 12)"));
    EXPECT_FALSE(model()->index(1, 0).data(Qt::DecorationRole).isNull()) << "a warning beside the name";
    EXPECT_TRUE(model()->index(0, 0).data(Qt::DecorationRole).isNull());
}

TEST_F(ClassWindowTest, AFolderThatCannotBeReadCountsNoStudents)
{
    // This folder is never created. The report is still given to the window, which must say that
    // the folder cannot be read instead of showing a count of zero.
    window.setReport(readClassFolder(root.path() / "absent", today, {}));
    const auto* folderLine = window.findChild<QLabel*>(QStringLiteral("classFolderLine"));
    const auto* problem = window.findChild<QLabel*>(QStringLiteral("classProblemLine"));
    EXPECT_TRUE(folderLine->text().endsWith(QStringLiteral("— illisible"))) << folderLine->text().toStdString();
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(QStringLiteral("Impossible de lire le dossier de classe")));
}

TEST(ClassButton, StandsBesideTheOpenButton)
{
    ProgressWindow progress;
    // The layout places the buttons once the window is shown and its events have run; before that
    // their positions mean nothing.
    progress.show();
    QApplication::processEvents();
    const auto* open = progress.findChild<QPushButton*>(QStringLiteral("openButton"));
    const auto* classButton = progress.findChild<QPushButton*>(QStringLiteral("classButton"));
    ASSERT_NE(classButton, nullptr);
    EXPECT_EQ(classButton->text(), QStringLiteral("Classe…"));
    EXPECT_EQ(classButton->geometry().top(), open->geometry().top());
    EXPECT_GT(classButton->geometry().left(), open->geometry().right());
}

TEST_F(ClassWindowTest, TheAssignmentDialogGivesTheClassAnAssignmentThatTheTableThenShows)
{
    // No running assignment is passed, hence the disabled end button checked below.
    AssignmentDialog dialog(folder, std::nullopt, &window);
    // The spaces at both ends are there to be trimmed: the request must hold the bare title.
    dialog.findChild<QLineEdit*>(QStringLiteral("assignmentTitle"))->setText(QStringLiteral(" Mineur harmonique "));
    dialog.findChild<QCheckBox*>(QStringLiteral("assignmentKind2"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("assignmentHard"))->setChecked(true);
    const AssignmentRequest request = dialog.request();
    EXPECT_EQ(request.title, "Mineur harmonique");
    EXPECT_EQ(request.kinds, "mineure-harmonique");
    EXPECT_EQ(request.levels, "difficile");
    // Neither the number of questions nor the mark was touched, so these are the values the dialog
    // opens with.
    EXPECT_EQ(request.questions, "10");
    EXPECT_EQ(request.mark, "14");
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("endAssignmentButton"))->isEnabled())
        << "no assignment runs";
    dialog.show();
    QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
    dialog.grab().save(QStringLiteral(SOLVANE_PICTURES_DIR "/assignment-dialog.png"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("giveAssignmentButton")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Read back from the folder, which proves that the click wrote the assignment and did not just
    // close the dialog.
    const AssignmentLook look = lookAtAssignments(folder);
    ASSERT_TRUE(look.newest.has_value());
    EXPECT_EQ(look.newest->title, "Mineur harmonique");

    window.setReport(readClassFolder(folder, today, {}));
    // The assignment's columns are added after the usual ones, so the first of them has the index
    // equal to the number of class columns.
    EXPECT_EQ(model()->columnCount(), static_cast<int>(classColumns().size() + assignmentColumns().size()));
    EXPECT_EQ(model()->headerData(static_cast<int>(classColumns().size()), Qt::Horizontal).toString(),
              QStringLiteral("Devoir : questions"));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("classAssignmentLine"))->isVisible());
    window.grab().save(QStringLiteral(SOLVANE_PICTURES_DIR "/class-window-assignment.png"));

    // The same dialog, opened with the assignment just found, must now let the teacher end it.
    AssignmentDialog again(folder, look.newest, &window);
    EXPECT_TRUE(again.findChild<QPushButton*>(QStringLiteral("endAssignmentButton"))->isEnabled());
}

} // namespace
} // namespace solvane::test
