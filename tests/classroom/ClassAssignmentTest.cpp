// SPDX-License-Identifier: GPL-3.0-or-later
// The class assignment in the teacher's table: each student's questions, best
// mark and day reached, summed from their file's last column; files written
// before the column existed still read.
#include "HistoryTestSupport.h"

#include "classroom/AssignmentFolder.h"
#include "classroom/ClassReport.h"
#include "classroom/ClassTable.h"
#include "history/HistoryCsv.h"

#include <gtest/gtest.h>

namespace solvane::test {
namespace {

// Builds students' history files line by line, reads them through StudentTally or a whole class
// folder, and checks what the teacher's table, its CSV export and the student's line say about the
// assignment. The helpers fix the numbers the cases rest on: a whole question is 14 right presses
// plus any misses, and the assignment asks for 10 questions and a mark of 14 out of 20. The id
// ties the two together, since question() writes it in each line's last column. In the folder
// cases, the files and the assignment must be in place before the folder is read.
const std::string id = "20261217-143005";

// A question of the hard harmonic minor on LA: 7 keys and `names` names (all
// 7 for a whole question), the first key wrong `misses` times, each press a
// second apart from `second`.
std::string question(const std::string& day, int series, int misses, const std::string& assignment, int& second,
                     int names = 7)
{
    std::string text;
    const auto add = [&](const std::string& phase, int degree, const std::string& expected, const std::string& given) {
        char at[32];
        // The hour stays at 10 and the minutes wrap after an hour, so times keep rising for up to
        // 3600 presses from one counter.
        std::snprintf(at, sizeof at, "%sT10:%02d:%02d.000", day.c_str(), second / 60 % 60, second % 60);
        ++second;
        // The right-or-wrong column follows from comparing expected with given. With no assignment
        // the last column is empty and the line ends in ";\r\n".
        text += std::string(at) + ";" + std::to_string(series) + ";Gamme mineure harmonique;Difficile;LA;" + phase
              + ";" + std::to_string(degree) + ";" + expected + ";" + given + ";" + (expected == given ? "1" : "0")
              + ";900;" + assignment + "\r\n";
    };
    // The misses come before any right key, and all fall on degree 2. They add to the presses
    // without replacing a right one, so a whole question with one miss has 15 presses, 14 of them
    // right.
    for (int miss = 0; miss < misses; ++miss)
        add("clavier", 2, "59", "60");
    for (int degree = 2; degree <= 8; ++degree)
        add("clavier", degree, "60", "60");
    // With 7 names the degrees run from 2 to 8; with 6 they stop at 7 and the octave is left
    // unnamed.
    for (int degree = 2; degree < 2 + names; ++degree)
        add("noms", degree, "SI", "SI");
    return text;
}

Assignment tenQuestionsFor14(const std::string& due)
{
    Assignment assignment;
    assignment.id = id;
    assignment.title = "Mineur harmonique";
    assignment.items.kinds[positionOf(ScaleKind::HarmonicMinor)] = true;
    assignment.items.levels[1] = true;
    assignment.questions = 10;
    assignment.mark = 14;
    assignment.givenDay = "2026-12-14";
    assignment.dueDay = due;
    return assignment;
}

TEST(ClassAssignment, AStudentsStandingComesFromTheirFileAndSurvivesTheCache)
{
    // One counter for the whole file, passed by reference, so no two presses share a time of day.
    int second = 0;
    // An older file: its header and first lines without the column.
    std::string text = std::string(csvHeaderWithoutAssignment) + "\r\n";
    std::string older = question("2026-12-10", 1, 0, "", second);
    // Turns the lines into the older format by dropping the last separator. Within a line, only
    // that one stands before "\r\n", so the other columns are untouched.
    for (std::size_t end = older.find(";\r\n"); end != std::string::npos; end = older.find(";\r\n", end))
        older.erase(end, 1);
    text += older;
    // Six questions with a miss each give 20 × 84 / 90, about 18.7: the mark is already above 14
    // on the 15th, but the count is not yet 10.
    for (int q = 0; q < 6; ++q)
        text += question("2026-12-15", 2, 1, id, second);
    for (int q = 0; q < 4; ++q)
        text += question("2026-12-16", 3, 0, id, second);
    // Played outside the assignment: it counts as the fourth series but not among the ten
    // questions.
    text += question("2026-12-16", 4, 0, "", second);

    StudentTally tally;
    // read() returns how many bytes it took, so equality means that nothing was left over at the
    // end.
    ASSERT_EQ(tally.read(text), text.size());
    ASSERT_EQ(tally.error, "");
    const Assignment assignment = tenQuestionsFor14("2026-12-24");
    const StudentSummary summary = summarise(tally, {2026, 12, 17}, &assignment);
    ASSERT_TRUE(summary.assignment.has_value());
    // Questions add up over series, 6 + 4, while the mark is the best of them: the clean series 3
    // gives 20. The tenth question falls on the 16th, which is the day reached.
    EXPECT_EQ(summary.assignment->questionsDone, 10);
    EXPECT_DOUBLE_EQ(*summary.assignment->bestMark, 20.0);
    EXPECT_EQ(summary.assignment->reachedDay, "2026-12-16");
    EXPECT_FALSE(summary.behindOnAssignment);
    EXPECT_EQ(summary.series, 4);

    // The tally is written as text and read back, and must lead to the same standing without the
    // student's file.
    const std::optional<StudentTally> kept = StudentTally::fromText(tally.toText());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(summarise(*kept, {2026, 12, 17}, &assignment).assignment, summary.assignment);
}

TEST(ClassAssignment, ReachedAtExactlyTheMarkAskedAndOnlyWithQuestionsWhoseOctaveWasNamed)
{
    // Questions in a row, alike: in series `series`, the first key wrong
    // `misses` times, `names` of the seven names found.
    struct Questions {
        int count;
        int series;
        int misses;
        int names;
    };
    struct Case {
        const char* name;
        std::vector<Questions> played;
        int questionsDone;
        // Empty when the assignment is not reached. The reading is done on the 17th, a week before
        // the due day, so "en retard" cannot appear instead.
        std::string reachedCell;
    };
    // Ten whole questions of 14 right presses, 60 wrong ones among them:
    // 20 × 140 / 200 = 14, the mark asked.
    const Case cases[] = {
        {"best mark exactly the mark asked", {{10, 1, 6, 7}}, 10, "15/12/2026"},
        {"one wrong press more", {{1, 1, 7, 7}, {9, 1, 6, 7}}, 10, ""},
        {"the tenth question left after its seventh name", {{9, 1, 0, 7}, {1, 1, 0, 6}}, 9, ""},
        {"questions left after their seventh name, then one whole", {{9, 1, 0, 6}, {1, 2, 0, 7}}, 1, ""},
    };
    // The second case has 61 wrong presses, and 20 × 140 / 201 is about 13.93, just short of 14.
    // In the last two, questions with six names are not counted, which leaves 9 and 1.
    const Assignment assignment = tenQuestionsFor14("2026-12-24");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        int second = 0;
        std::string text = std::string(csvHeader) + "\r\n";
        for (const Questions& questions : c.played)
            for (int count = 0; count < questions.count; ++count)
                text += question("2026-12-15", questions.series, questions.misses, id, second, questions.names);
        writeBytes(folder.path() / "anne.csv", text);
        ASSERT_EQ(giveAssignment(folder.path(), assignment), "");
        const ClassReport report = readClassFolder(folder.path(), {2026, 12, 17}, {});
        const std::vector<ClassRow> rows = classRows(report);
        ASSERT_EQ(rows.size(), 1U);
        // The assignment's columns come after the usual ones: questions at first, best mark at
        // first + 1, day reached at first + 2.
        const std::size_t first = classColumns().size();
        ASSERT_EQ(rows[0].cells.size(), first + assignmentColumns().size());
        EXPECT_EQ(rows[0].cells[first].text, std::to_string(c.questionsDone) + "/10");
        EXPECT_EQ(rows[0].cells[first + 2].text, c.reachedCell);
    }
}

TEST(ClassAssignment, TheTableItsExportAndTheStudentsLineShowOneMark)
{
    // 140 right presses of 141: the student's panel shows 19,85.
    TemporaryFolder folder;
    int second = 0;
    // One question with a miss and nine clean ones make 15 + 126 = 141 presses.
    std::string anne = std::string(csvHeader) + "\r\n" + question("2026-12-15", 1, 1, id, second);
    for (int q = 1; q < 10; ++q)
        anne += question("2026-12-15", 1, 0, id, second);
    writeBytes(folder.path() / "anne.csv", anne);
    const Assignment assignment = tenQuestionsFor14("2026-12-24");
    ASSERT_EQ(giveAssignment(folder.path(), assignment), "");
    const ClassReport report = readClassFolder(folder.path(), {2026, 12, 17}, {});
    const std::vector<ClassRow> rows = classRows(report);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].cells[3].text, "") << "no major scale";
    // 20 × 140 / 141 is about 19.858, so the mark is cut to one decimal; rounding would give 19,9
    // and disagree with the student's panel.
    EXPECT_EQ(rows[0].cells[4].text, "19,8") << "the harmonic minor's last mark";
    EXPECT_EQ(rows[0].cells[classColumns().size() + 1].text, "19,8/20, il en faut 14");
    EXPECT_NE(classTableCsv(report).find(";15/12/2026;;;19,8;;"), std::string::npos) << classTableCsv(report);
    // The assignment's end of the row: title, questions done and asked, best mark and mark asked,
    // then whether it was reached, on which day, and whether the student is late.
    EXPECT_NE(classTableCsv(report).find(";Mineur harmonique;10;10;19,8;14;oui;15/12/2026;non\r\n"), std::string::npos);
    ASSERT_TRUE(report.students.front().summary.assignment.has_value());
    EXPECT_NE(assignmentLine(assignment, *report.students.front().summary.assignment, ',').find("meilleure note 19,8/20, il en faut 14"),
              std::string::npos);
}

TEST(ClassAssignment, AStudentNotThereNearTheDueDayStandsOut)
{
    int second = 0;
    // One whole question out of ten, so the assignment is not reached and only the date decides
    // whether the student is behind.
    const std::string text = std::string(csvHeader) + "\r\n" + question("2026-12-15", 1, 0, id, second);
    StudentTally tally;
    ASSERT_EQ(tally.read(text), text.size());
    struct Case {
        const char* name;
        CalendarDay today;
        std::string due;
        bool behind;
    };
    // The change falls between three days and two days before the due day, and the student stays
    // behind once that day is past.
    const Case cases[] = {
        {"a week ahead", {2026, 12, 17}, "2026-12-24", false},
        {"three days ahead", {2026, 12, 21}, "2026-12-24", false},
        {"two days ahead", {2026, 12, 22}, "2026-12-24", true},
        {"on the day", {2026, 12, 24}, "2026-12-24", true},
        {"past it", {2026, 12, 28}, "2026-12-24", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Assignment assignment = tenQuestionsFor14(c.due);
        EXPECT_EQ(summarise(tally, c.today, &assignment).behindOnAssignment, c.behind);
    }
    Assignment ended = tenQuestionsFor14("2026-12-24");
    // On the 23rd, one day before the due day, this student would be behind if the assignment had
    // not ended on the 20th.
    ended.endedDay = "2026-12-20";
    EXPECT_FALSE(summarise(tally, {2026, 12, 23}, &ended).behindOnAssignment) << "an ended assignment asks nothing";
}

TEST(ClassAssignment, TheTableAndItsExportGainTheAssignmentsColumns)
{
    TemporaryFolder folder;
    int second = 0;
    std::string anne = std::string(csvHeader) + "\r\n";
    for (int q = 0; q < 10; ++q)
        anne += question("2026-12-15", 1, 0, id, second);
    writeBytes(folder.path() / "anne.csv", anne);
    // Two misses in one question: 20 × 14 / 16 = 17.5. The mark is above 14, but one question of
    // ten is not enough.
    writeBytes(folder.path() / "bruno.csv",
               std::string(csvHeader) + "\r\n" + question("2026-12-16", 1, 2, id, second));
    // The second line is not a line of history, which makes the file unreadable while its row
    // stays in the table.
    writeBytes(folder.path() / "zoe.csv", std::string(csvHeader) + "\r\nn'importe quoi\r\n");
    const CalendarDay today{2026, 12, 23};
    EXPECT_FALSE(readClassFolder(folder.path(), today, {}).assignment.has_value());
    // Taken before the assignment is given: the header then stops at "illisible", with none of the
    // assignment's columns.
    const std::string withoutAssignment = classTableCsv(readClassFolder(folder.path(), today, {}));
    EXPECT_EQ(withoutAssignment.substr(0, withoutAssignment.find('\r')).ends_with(";illisible"), true);

    ASSERT_EQ(giveAssignment(folder.path(), tenQuestionsFor14("2026-12-24")), "");
    const ClassReport report = readClassFolder(folder.path(), today, {});
    ASSERT_TRUE(report.assignment.has_value());
    const std::vector<ClassRow> rows = classRows(report);
    ASSERT_EQ(rows.size(), 3U);
    const std::size_t first = classColumns().size();
    ASSERT_EQ(rows[0].cells.size(), first + assignmentColumns().size());
    EXPECT_EQ(rows[0].cells[first].text, "10/10");
    EXPECT_EQ(rows[0].cells[first + 1].text, "20/20, il en faut 14");
    EXPECT_EQ(rows[0].cells[first + 2].text, "15/12/2026");
    EXPECT_FALSE(rows[0].behind);
    EXPECT_EQ(rows[1].cells[first].text, "1/10");
    EXPECT_EQ(rows[1].cells[first + 1].text, "17,5/20, il en faut 14");
    // The same column holds the day reached or, for a student who is behind, "en retard"; today is
    // one day before the due day.
    EXPECT_EQ(rows[1].cells[first + 2].text, "en retard");
    EXPECT_TRUE(rows[1].behind);
    // The row keeps its full width with empty cells, so columns still line up with the other
    // students'.
    ASSERT_EQ(rows[2].cells.size(), first + assignmentColumns().size());
    for (std::size_t column = first; column < rows[2].cells.size(); ++column)
        EXPECT_EQ(rows[2].cells[column].text, "") << "an unreadable file tells nothing of the assignment";

    const std::string csv = classTableCsv(report);
    EXPECT_NE(csv.find(";illisible;devoir;devoir_questions;devoir_questions_demandees;devoir_meilleure_note;"
                       "devoir_note_demandee;devoir_atteint;devoir_atteint_le;devoir_en_retard\r\n"),
              std::string::npos)
        << csv;
    // The export writes the mark with its decimal, "20,0", where the table shows "20/20".
    EXPECT_NE(csv.find(";Mineur harmonique;10;10;20,0;14;oui;15/12/2026;non\r\n"), std::string::npos) << csv;
    // Not reached leaves the day empty, and being late has a column of its own here.
    EXPECT_NE(csv.find(";Mineur harmonique;1;10;17,5;14;non;;oui\r\n"), std::string::npos) << csv;
}

} // namespace
} // namespace solvane::test
