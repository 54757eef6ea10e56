// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/AssignmentRecord.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

// Follows an assignment from single key presses to the lines the student reads. The helpers below
// feed presses into an AssignmentRecord, which groups them into series by assignment id and key.
// standingOf weighs those series against an assignment and gives the questions done, the best mark
// out of 20 and the day it was reached. ReachedNews decides whether that is still news, and
// assignmentLine and assignmentBox put it into words. Most tests share this assignment, which asks
// for 10 questions and a mark of 14 by 24 December.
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

// One question's right presses: the seven keys, then `names` of its seven names.
void question(AssignmentRecord& record, std::string_view id, std::int64_t key, std::string_view day, int names = 7)
{
    // Degrees 2 to 8 are the seven keys; the tonic is not pressed.
    for (int degree = 2; degree <= 8; ++degree)
        record.press(id, key, true, AnswerPhase::Keys, degree, day);
    // With names at 7 the last one is degree 8, the octave, which ends the question. With 6 the
    // loop stops at degree 7 and the question stays open.
    for (int degree = 2; degree < 2 + names; ++degree)
        record.press(id, key, true, AnswerPhase::Names, degree, day);
}

// A series of whole questions: each question's 14 presses, `wrong` more wrong
// ones spread over the series.
void series(AssignmentRecord& record, std::string_view id, std::int64_t key, int questions, int wrong,
            std::string_view day)
{
    // The wrong presses go in before the questions, alternating between keys and names. They share
    // the key of the right ones, so they count in the same series and lower its mark.
    for (int miss = 0; miss < wrong; ++miss)
        record.press(id, key, false, miss % 2 == 0 ? AnswerPhase::Keys : AnswerPhase::Names, 8, day);
    for (int done = 0; done < questions; ++done)
        question(record, id, key, day);
}

TEST(AssignmentRecord, PressesMakeSeriesPerAssignmentAndNoneIsNotKept)
{
    AssignmentRecord record;
    series(record, "a", 1, 2, 3, "2026-12-17");
    // An empty id stands for practice without an assignment; the record must drop these presses.
    series(record, "", 2, 1, 0, "2026-12-17");
    series(record, "a", 3, 1, 0, "2026-12-18");
    // Uses the key 3 that "a" has already used, so a series has to be told apart by id and key
    // together.
    record.press("b", 3, true, AnswerPhase::Keys, 2, "2026-12-18");
    // The fields are key, day, questions done, right presses and presses. Two questions make 2 *
    // 14 = 28 right presses, and 3 wrong ones bring the total to 31.
    EXPECT_EQ(record.seriesOf("a"), (std::vector<AssignmentSeries>{{1, "2026-12-17", 2, 28, 31}, {3, "2026-12-18", 1, 14, 14}}));
    EXPECT_EQ(record.seriesOf("b").size(), 1U);
    EXPECT_TRUE(record.seriesOf("").empty());
    // Counts assignments and not series, of which there are three.
    EXPECT_EQ(record.all().size(), 2U);
}

TEST(AssignmentRecord, ReachedOnceQuestionsAndBestMarkAreThereByTheDueDay)
{
    // make is a plain function pointer, so the lambdas in the table must not capture anything.
    struct Case {
        const char* name;
        void (*make)(AssignmentRecord&);
        AssignmentStanding expected;
    };
    // A mark is 20 * right / presses of one series. Ten questions are 140 right presses: 60 wrong
    // ones give exactly 14, which is enough, while 61 give about 13.93.
    const Case cases[] = {
        {"nothing yet", [](AssignmentRecord&) {}, {0, std::nullopt, ""}},
        {"only wrong presses", [](AssignmentRecord& r) { series(r, "a", 1, 0, 4, "2026-12-17"); }, {0, std::nullopt, ""}},
        {"questions but mark too low",
         [](AssignmentRecord& r) { series(r, "a", 1, 10, 70, "2026-12-17"); }, {10, 20.0 * 140 / 210, ""}},
        {"mark but too few questions", [](AssignmentRecord& r) { series(r, "a", 1, 9, 0, "2026-12-17"); }, {9, 20.0, ""}},
        {"over two series, reached with the second",
         [](AssignmentRecord& r) {
             // 84 right presses of 104 make about 16.2, above the mark asked, but six questions
             // are too few. The count adds up over the series, so the day is that of the second
             // one, which also has the better mark.
             series(r, "a", 1, 6, 20, "2026-12-18");
             series(r, "a", 2, 4, 1, "2026-12-20");
         },
         {10, 20.0 * 56 / 57, "2026-12-20"}},
        {"reached, then more",
         [](AssignmentRecord& r) {
             // The first series already meets both conditions, so its day stays although the count
             // goes on to 12.
             series(r, "a", 1, 10, 0, "2026-12-18");
             series(r, "a", 2, 2, 0, "2026-12-19");
         },
         {12, 20.0, "2026-12-18"}},
        {"best mark exactly the mark asked: 140 right presses of 200",
         [](AssignmentRecord& r) { series(r, "a", 1, 10, 60, "2026-12-17"); }, {10, 14.0, "2026-12-17"}},
        {"one wrong press more: under the mark asked",
         [](AssignmentRecord& r) { series(r, "a", 1, 10, 61, "2026-12-17"); }, {10, 20.0 * 140 / 201, ""}},
        {"a question left after its seventh name is not done",
         [](AssignmentRecord& r) {
             // The seven keys and six names of the tenth question lack the octave's name. The mark
             // is still 20, as the presses made were right.
             series(r, "a", 1, 9, 0, "2026-12-17");
             question(r, "a", 1, "2026-12-17", 6);
         },
         {9, 20.0, ""}},
        {"a series of questions each left after its seventh name has none done",
         [](AssignmentRecord& r) {
             // 130 right presses and not one finished question: the series gives no mark at all.
             for (int left = 0; left < 10; ++left)
                 question(r, "a", 1, "2026-12-17", 6);
         },
         {0, std::nullopt, ""}},
        {"the octave's name, found after a wrong one, ends the question",
         [](AssignmentRecord& r) {
             // 126 presses, then 13, then one wrong and one right make 141, of which 140 are
             // right.
             series(r, "a", 1, 9, 0, "2026-12-17");
             question(r, "a", 1, "2026-12-17", 6);
             r.press("a", 1, false, AnswerPhase::Names, 8, "2026-12-17");
             r.press("a", 1, true, AnswerPhase::Names, 8, "2026-12-17");
         },
         {10, 20.0 * 140 / 141, "2026-12-17"}},
        {"after the due day nothing counts",
         [](AssignmentRecord& r) {
             // The due day itself still counts; the five questions of the day after are left out.
             series(r, "a", 1, 5, 0, "2026-12-24");
             series(r, "a", 2, 5, 0, "2026-12-25");
         },
         {5, 20.0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so presses do not carry over.
        AssignmentRecord record;
        c.make(record);
        const AssignmentStanding standing = standingOf(record.seriesOf("a"), tenQuestionsFor14());
        EXPECT_EQ(standing.questionsDone, c.expected.questionsDone);
        // Stops here when just one side has a mark, so the dereference of both below is valid.
        ASSERT_EQ(standing.bestMark.has_value(), c.expected.bestMark.has_value());
        if (standing.bestMark) {
            EXPECT_DOUBLE_EQ(*standing.bestMark, *c.expected.bestMark);
        }
        EXPECT_EQ(standing.reachedDay, c.expected.reachedDay);
    }
}

TEST(AssignmentRecord, ReachingIsNewsOnceAndAgainForAnotherAssignment)
{
    const AssignmentStanding under{1, 20.0, ""};
    const AssignmentStanding reached{10, 20.0, "2026-12-17"};
    const AssignmentStanding reachedMore{11, 20.0, "2026-12-17"};
    // Shared by the steps, which therefore depend on their order: each expected answer follows
    // from what was told before.
    ReachedNews news;
    // forgetFirst plays the change to another assignment: forget() is called before the standing
    // is told, and the next reached one is news again.
    struct Step {
        const char* name;
        const AssignmentStanding* standing;
        bool forgetFirst;
        bool told;
    };
    // A standing below the goal is not news and does not use up the telling, so the step after it
    // still answers true.
    const Step steps[] = {
        {"not reached yet", &under, false, false},
        {"reached", &reached, false, true},
        {"the same shown again", &reached, false, false},
        {"a press after", &reachedMore, false, false},
        {"another assignment, not reached", &under, true, false},
        {"that one reached", &reached, false, true},
        {"and a press after it", &reachedMore, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.forgetFirst)
            news.forget();
        EXPECT_EQ(news.tell(*step.standing), step.told);
    }
}

TEST(AssignmentRecord, TheStudentsLineSaysWhereTheyStand)
{
    const Assignment assignment = tenQuestionsFor14();
    // A default standing has no mark, which the line puts in words and the box below shows as a
    // dash.
    EXPECT_EQ(assignmentLine(assignment, {}, ','),
              "Devoir « Mineur harmonique » : 0/10 questions, pas encore de note, il en faut 14, jusqu'au 24/12/2026");
    // 12.56 becomes 12,5: the mark is cut after one decimal and not rounded. The last argument is
    // the decimal separator.
    EXPECT_EQ(assignmentLine(assignment, {3, 12.56, ""}, ','),
              "Devoir « Mineur harmonique » : 3/10 questions, meilleure note 12,5/20, il en faut 14, jusqu'au 24/12/2026");
    // Once reached, the line gives that day in place of the due day. A whole mark has no decimals.
    EXPECT_EQ(assignmentLine(assignment, {10, 20.0, "2026-12-18"}, '.'),
              "Devoir « Mineur harmonique » atteint le 18/12/2026 : 10/10 questions, meilleure note 20/20, il en faut 14");
    // The box sets the mark against the one asked, 14, where the line sets it against 20.
    EXPECT_EQ(assignmentBox(assignment, {3, 12.56, ""}, ','),
              "Devoir : Mineur harmonique\n3/10 questions, note 12,5/14\njusqu'au 24/12/2026");
    EXPECT_EQ(assignmentBox(assignment, {}, ','), "Devoir : Mineur harmonique\n0/10 questions, note –/14\njusqu'au 24/12/2026");
    // Neither figure is capped at what was asked: 11 questions of 10 and 15 of 14 are shown as
    // they are.
    EXPECT_EQ(assignmentBox(assignment, {11, 15.0, "2026-12-18"}, ','),
              "Devoir : Mineur harmonique\n11/10 questions, note 15/14\natteint le 18/12/2026");
}

TEST(AssignmentRecord, ASeriesThatDoesNotCountIsSaidUntilTheAssignmentIsReached)
{
    const Assignment assignment = tenQuestionsFor14();
    const AssignmentStanding underWay{3, 12.56, ""};
    // The last argument says whether the series under way counts. The box gives up its due day for
    // the notice, while the longer line keeps the date and adds the notice after it.
    EXPECT_EQ(assignmentBox(assignment, underWay, ',', false),
              "Devoir : Mineur harmonique\n3/10 questions, note 12,5/14\nsérie hors devoir");
    EXPECT_EQ(assignmentLine(assignment, underWay, ',', false),
              "Devoir « Mineur harmonique » : 3/10 questions, meilleure note 12,5/20, il en faut 14, jusqu'au 24/12/2026 ; "
              "la série en cours ne compte pas pour ce devoir");
    // Once reached, what the series under way counts for no longer matters.
    const AssignmentStanding reached{11, 15.0, "2026-12-18"};
    EXPECT_EQ(assignmentBox(assignment, reached, ',', false), assignmentBox(assignment, reached, ','));
    EXPECT_EQ(assignmentLine(assignment, reached, ',', false), assignmentLine(assignment, reached, ','));
}

TEST(AssignmentRecord, MarksOutsideThePanelAreCutAsThePanelCutsThem)
{
    // The mark is made from presses and not typed in, so the test sees the same floating-point
    // value as the program does.
    struct Case {
        const char* name;
        std::int64_t right;
        std::int64_t presses;
        const char* shown; // the panel's figures, cut after one decimal
    };
    // 5 of 6 is 16.666…, where rounding would show 16,7. 41 of 50 is 16.4 on paper, and a bare cut
    // of a value stored slightly lower would show 16,3.
    const Case cases[] = {
        {"19,857… on the panel", 139, 140, "19,8"},
        {"16,666…", 5, 6, "16,6"},
        {"19,99", 1999, 2000, "19,9"},
        {"16,4 exactly, stored a hair under", 41, 50, "16,4"},
        {"a whole mark", 7, 10, "14"},
        {"twenty", 10, 10, "20"},
        {"a third", 1, 3, "6,6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssignmentRecord record;
        // The right presses come first, each on the octave's name. That ends a question by itself,
        // so the series has a mark without the other presses.
        for (std::int64_t press = 0; press < c.presses; ++press)
            record.press("a", 1, press < c.right, AnswerPhase::Names, press < c.right ? 8 : 2, "2026-12-17");
        const AssignmentStanding standing = standingOf(record.seriesOf("a"), tenQuestionsFor14());
        ASSERT_TRUE(standing.bestMark.has_value());
        EXPECT_EQ(markFigures(*standing.bestMark, ','), c.shown);
        // The text on both sides of the figures is part of the search, so a longer number such as
        // 14,5 in place of 14 would not match.
        EXPECT_NE(assignmentLine(tenQuestionsFor14(), standing, ',').find(std::string("meilleure note ") + c.shown + "/20, il en faut 14"),
                  std::string::npos);
    }
}

} // namespace
} // namespace solvane
