// SPDX-License-Identifier: GPL-3.0-or-later
// The class assignment each press and series counted for: kept in the
// history, exported in the last column, read from files with or without it.
#include "HistoryTestSupport.h"

#include "classroom/AssignmentHistory.h"
#include "history/HistoryCsv.h"
#include "history/HistoryExport.h"
#include "history/Sqlite.h"
#include "history/WaitingAnswers.h"

#include <gtest/gtest.h>

namespace solvane::test {
namespace {

constexpr std::string_view assignmentId = "20261217-143005";

class AssignmentColumn : public HistoryTest {
protected:
    // A series of `questions` whole questions under the assignment, after one wrong key.
    static void recordSeries(AnswerListener& listener, int questions, std::string_view assignment)
    {
        // Calls the listener in the order of a real series: start, presses, finish. One question
        // makes 15 presses, the wrong key and 7 degrees in each of the two phases.
        listener.seriesStarted(ScaleKind::HarmonicMinor, true);
        JudgedPress wrong = pressOf(ScaleKind::HarmonicMinor, true, 2, false);
        wrong.assignment = assignment;
        listener.pressJudged(wrong);
        for (int question = 0; question < questions; ++question) {
            for (const AnswerPhase phase : {AnswerPhase::Keys, AnswerPhase::Names}) {
                for (int degree = 2; degree <= 8; ++degree) {
                    JudgedPress press = pressOf(ScaleKind::HarmonicMinor, true, degree, true);
                    press.phase = phase;
                    // A name is answered with a name's index, not a key. Both fields get the same
                    // number, to agree with a press marked right.
                    if (phase == AnswerPhase::Names)
                        press.expected = press.given = 16;
                    press.assignment = assignment;
                    listener.pressJudged(press);
                }
            }
        }
        // The totals must match the presses sent above: 14 right answers for each question, so 14
        // for one and 28 for two, and the single wrong key.
        FinishedSeries end{pressOf(ScaleKind::HarmonicMinor, true, 8, true).when, ScaleKind::HarmonicMinor, true, questions, questions * 14, 1, 18, false,
                           std::string(assignment)};
        listener.seriesFinished(end);
    }
};

TEST_F(AssignmentColumn, PressesAndSeriesKeepTheirAssignmentAndTheExportEndsWithIt)
{
    {
        // The recorder lives only in this block, so it is gone before the database is read below.
        const auto recorder = makeRecorder();
        recordSeries(*recorder, 1, assignmentId);
        recordSeries(*recorder, 1, "");
        // Pressing and writing are separate steps: without this wait the queries could run before
        // the last rows are stored.
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // An empty assignment is stored as NULL, not as an empty text. SQLite puts NULL first in
    // ascending order, so its 15 presses lead.
    EXPECT_EQ(rows("SELECT assignment, COUNT(*) FROM press GROUP BY assignment ORDER BY assignment"),
              (std::vector<std::string>{"NULL|15", std::string(assignmentId) + "|15"}));
    EXPECT_EQ(rows("SELECT assignment FROM series ORDER BY id"),
              (std::vector<std::string>{std::string(assignmentId), "NULL"}));
    const std::filesystem::path csv = root.path() / "export.csv";
    ASSERT_EQ(exportHistoryCsv(database, csv), std::nullopt);
    const std::string text = readBytes(csv);
    // The line ends with the right flag, the thinking time, the assignment and CRLF. Without an
    // assignment the last separator stays and the field after it is empty, so both kinds of line
    // have the same number of columns.
    EXPECT_NE(text.find(";1;1000;" + std::string(assignmentId) + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(";1;1000;\r\n"), std::string::npos) << text;

    // The last argument is a limit in time that is itself left out: "9999" lies after the recorded
    // presses and "2000" before them, so the second reading below finds nothing.
    const AssignmentHistory past = readAssignmentHistory(database, std::string(assignmentId), "9999");
    EXPECT_EQ(past.error, "");
    // The size must be certain before element 0 is used.
    ASSERT_EQ(past.record.seriesOf(assignmentId).size(), 1U);
    EXPECT_EQ(past.record.seriesOf(assignmentId)[0].questionsDone, 1);
    EXPECT_EQ(past.record.seriesOf(assignmentId)[0].presses, 15);
    EXPECT_TRUE(readAssignmentHistory(database, std::string(assignmentId), "2000").record.all().empty())
        << "presses from the moment given on are not read";
}

TEST_F(AssignmentColumn, AHistoryOfTheFirstLayoutIsMovedForwardAndKeepsItsRows)
{
    // No recorder has made the folder yet, and SQLite creates a database file but not the folder
    // it lies in.
    std::filesystem::create_directories(folder);
    {
        // The first layout, as the first programs made it.
        SqliteConnection first(database, SqliteConnection::Access::readWriteCreate);
        // The press table has no assignment column and user_version says 1. The one row has a
        // thinking time of 900, by which it is recognised in the export.
        first.execute("CREATE TABLE series (id INTEGER PRIMARY KEY AUTOINCREMENT, started_at TEXT NOT NULL, "
                      "finished_at TEXT, scale_kind INTEGER NOT NULL, hard_level INTEGER NOT NULL, questions INTEGER, "
                      "right_count INTEGER, wrong_count INTEGER, grade REAL);"
                      "CREATE TABLE press (id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL, series_id INTEGER "
                      "NOT NULL REFERENCES series(id), scale_kind INTEGER NOT NULL, hard_level INTEGER NOT NULL, "
                      "tonic INTEGER NOT NULL, phase INTEGER NOT NULL, degree INTEGER NOT NULL, expected INTEGER NOT "
                      "NULL, given INTEGER NOT NULL, is_right INTEGER NOT NULL, thinking_ms INTEGER NOT NULL);"
                      "INSERT INTO series (started_at, scale_kind, hard_level) VALUES ('2024-03-14T10:15:42.000', 1, 0);"
                      "INSERT INTO press (at, series_id, scale_kind, hard_level, tonic, phase, degree, expected, "
                      "given, is_right, thinking_ms) VALUES ('2024-03-14T10:15:42.000', 1, 1, 0, 16, 0, 2, 62, 62, 1, "
                      "900);"
                      "PRAGMA user_version = 1;");
    }
    const std::filesystem::path before = root.path() / "before.csv";
    // Exported before any recorder opens the file, so the export itself has to cope with the
    // missing column; it writes the field empty.
    ASSERT_EQ(exportHistoryCsv(database, before), std::nullopt) << "a file of the first layout is exported too";
    EXPECT_NE(readBytes(before).find(";1;900;\r\n"), std::string::npos);
    {
        const auto recorder = makeRecorder();
        recordSeries(*recorder, 1, assignmentId);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // Recording into the old file has brought it to layout 2.
    EXPECT_EQ(rows("PRAGMA user_version"), std::vector<std::string>{"2"});
    // COUNT(assignment) passes over NULL: 1 old press and 15 new ones make 16 rows, of which 15
    // have an assignment.
    EXPECT_EQ(rows("SELECT COUNT(*), COUNT(assignment) FROM press"), std::vector<std::string>{"16|15"});
    // Moving the file forward is no incident, so the log stays empty.
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST(AssignmentCsv, LinesWithAndWithoutTheColumnAreRead)
{
    struct Case {
        const char* name;
        std::string line;
        std::string assignment; // "!" when the line is refused
    };
    // Eleven fields, as in a line without the column. One more separator adds the twelfth, even
    // when it is empty, and the last case reaches thirteen.
    const std::string press = "2024-05-02T08:00:00.000;7;Gamme Majeure;Facile;DO;clavier;2;62;62;1;900";
    const Case cases[] = {
        {"older line", press, ""},
        {"no assignment", press + ";", ""},
        {"an assignment", press + ";20261217-143005", "20261217-143005"},
        {"not an id", press + ";../x", "!"},
        {"one column too many", press + ";a;b", "!"},
    };
    // Both headers have to be accepted, since a file of either kind may be read.
    EXPECT_TRUE(isCsvHeader(csvHeader));
    EXPECT_TRUE(isCsvHeader(csvHeaderWithoutAssignment));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result holds either a row or the text of a refusal, so the type it holds tells the
        // outcome.
        const CsvLineResult read = parseCsvLine(c.line);
        if (c.assignment == "!") {
            EXPECT_TRUE(std::holds_alternative<std::string>(read));
            continue;
        }
        // The text after << is evaluated only when the check fails, that is when the result does
        // hold a string; otherwise std::get would throw.
        ASSERT_TRUE(std::holds_alternative<PressRow>(read)) << std::get<std::string>(read);
        EXPECT_EQ(std::get<PressRow>(read).assignment, c.assignment);
    }
}

TEST(AssignmentWaiting, AnswersWaitingBesideTheHistoryKeepTheirAssignment)
{
    JudgedPress press = pressOf(ScaleKind::HarmonicMinor, true, 3, false);
    press.assignment = assignmentId;
    const WaitingAnswer answer{"run1", 4, press.when, press};
    const std::string line = waitingAnswerLine(answer);
    // The written line ends with a line break, which the parser does not expect; the last
    // character is cut off for it.
    const auto read = parseWaitingAnswerLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::get<JudgedPress>(read->event).assignment, assignmentId);

    // The end of a series travels in the same kind of line as a press, so its assignment needs its
    // own trip there and back.
    FinishedSeries end{press.when, ScaleKind::HarmonicMinor, true, 3, 40, 2, 19, false, std::string(assignmentId)};
    const std::string endLine = waitingAnswerLine({"run1", 4, press.when, end});
    const auto readEnd = parseWaitingAnswerLine(endLine.substr(0, endLine.size() - 1));
    ASSERT_TRUE(readEnd.has_value());
    EXPECT_EQ(std::get<FinishedSeries>(readEnd->event).assignment, assignmentId);

    // A line of an older program, without the field.
    const std::string older = line.substr(0, line.rfind('\t'));
    const auto readOlder = parseWaitingAnswerLine(older);
    ASSERT_TRUE(readOlder.has_value());
    EXPECT_EQ(std::get<JudgedPress>(readOlder->event).assignment, "");
}

} // namespace
} // namespace solvane::test
