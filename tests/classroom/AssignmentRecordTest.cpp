// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/AssignmentRecord.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

Assignment tenQuestionsFor14()
{
    Assignment assignment;
    assignment.id = "20261217-143005";
    assignment.title = "Mineur harmonique";
    assignment.items.kinds[positionOf(ScaleKind::HarmonicMinor)] = true;
    assignment.items.levels[1] = true;
    assignment.questions = 10;
    assignment.mark = 14;
    assignment.givenDay = "2026-12-17";
    assignment.dueDay = "2026-12-24";
    return assignment;
}

// A series of whole questions: each question's 14 presses, `wrong` more wrong
// ones spread over the series.
void series(AssignmentRecord& record, std::string_view id, std::int64_t key, int questions, int wrong,
            std::string_view day)
{
    for (int miss = 0; miss < wrong; ++miss)
        record.press(id, key, false, false, day);
    for (int question = 0; question < questions; ++question)
        for (int press = 1; press <= 14; ++press)
            record.press(id, key, true, press == 14, day);
}

TEST(AssignmentRecord, PressesMakeSeriesPerAssignmentAndNoneIsNotKept)
{
    AssignmentRecord record;
    series(record, "a", 1, 2, 3, "2026-12-17");
    series(record, "", 2, 1, 0, "2026-12-17");
    series(record, "a", 3, 1, 0, "2026-12-18");
    record.press("b", 3, true, false, "2026-12-18");
    EXPECT_EQ(record.seriesOf("a"), (std::vector<AssignmentSeries>{{1, "2026-12-17", 2, 28, 31}, {3, "2026-12-18", 1, 14, 14}}));
    EXPECT_EQ(record.seriesOf("b").size(), 1U);
    EXPECT_TRUE(record.seriesOf("").empty());
    EXPECT_EQ(record.all().size(), 2U);
}

TEST(AssignmentRecord, ReachedOnceQuestionsAndBestMarkAreThereByTheDueDay)
{
    struct Case {
        const char* name;
        void (*make)(AssignmentRecord&);
        AssignmentStanding expected;
    };
    const Case cases[] = {
        {"nothing yet", [](AssignmentRecord&) {}, {0, std::nullopt, ""}},
        {"only wrong presses", [](AssignmentRecord& r) { series(r, "a", 1, 0, 4, "2026-12-17"); }, {0, std::nullopt, ""}},
        {"questions but mark too low",
         [](AssignmentRecord& r) { series(r, "a", 1, 10, 70, "2026-12-17"); }, {10, 20.0 * 140 / 210, ""}},
        {"mark but too few questions", [](AssignmentRecord& r) { series(r, "a", 1, 9, 0, "2026-12-17"); }, {9, 20.0, ""}},
        {"over two series, reached with the second",
         [](AssignmentRecord& r) {
             series(r, "a", 1, 6, 20, "2026-12-18");
             series(r, "a", 2, 4, 1, "2026-12-20");
         },
         {10, 20.0 * 56 / 57, "2026-12-20"}},
        {"reached, then more",
         [](AssignmentRecord& r) {
             series(r, "a", 1, 10, 0, "2026-12-18");
             series(r, "a", 2, 2, 0, "2026-12-19");
         },
         {12, 20.0, "2026-12-18"}},
        {"after the due day nothing counts",
         [](AssignmentRecord& r) {
             series(r, "a", 1, 5, 0, "2026-12-24");
             series(r, "a", 2, 5, 0, "2026-12-25");
         },
         {5, 20.0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssignmentRecord record;
        c.make(record);
        const AssignmentStanding standing = standingOf(record.seriesOf("a"), tenQuestionsFor14());
        EXPECT_EQ(standing.questionsDone, c.expected.questionsDone);
        ASSERT_EQ(standing.bestMark.has_value(), c.expected.bestMark.has_value());
        if (standing.bestMark) {
            EXPECT_DOUBLE_EQ(*standing.bestMark, *c.expected.bestMark);
        }
        EXPECT_EQ(standing.reachedDay, c.expected.reachedDay);
    }
}

TEST(AssignmentRecord, TheStudentsLineSaysWhereTheyStand)
{
    const Assignment assignment = tenQuestionsFor14();
    EXPECT_EQ(assignmentLine(assignment, {}, ','),
              "Devoir « Mineur harmonique » : 0/10 questions, pas encore de note (il faut 14), jusqu'au 24/12/2026");
    EXPECT_EQ(assignmentLine(assignment, {3, 12.56, ""}, ','),
              "Devoir « Mineur harmonique » : 3/10 questions, meilleure note 12,5/20 (il faut 14), jusqu'au 24/12/2026");
    EXPECT_EQ(assignmentLine(assignment, {10, 20.0, "2026-12-18"}, '.'),
              "Devoir « Mineur harmonique » atteint le 18/12/2026 : 10/10 questions, meilleure note 20/20 (il faut 14)");
    EXPECT_EQ(assignmentBox(assignment, {3, 12.56, ""}, ','),
              "Devoir : Mineur harmonique\n3/10 questions, note 12,5/14\njusqu'au 24/12/2026");
    EXPECT_EQ(assignmentBox(assignment, {}, ','), "Devoir : Mineur harmonique\n0/10 questions, note –/14\njusqu'au 24/12/2026");
    EXPECT_EQ(assignmentBox(assignment, {11, 15.0, "2026-12-18"}, ','),
              "Devoir : Mineur harmonique\n11/10 questions, note 15/14\natteint le 18/12/2026");
}

} // namespace
} // namespace solvane
