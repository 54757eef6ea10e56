// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ExerciseState.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace solvane {
namespace {

// A series in the middle of a question's name phase, every variable away from
// its start value.
class MidSeries : public ::testing::Test {
protected:
    // The values differ from those a reset gives, so that a field which resetSeries clears, or
    // wrongly touches, shows in the comparison.
    MidSeries()
    {
        state.scaleKind = ScaleKind::MelodicMinorAscending;
        state.hardLevel = true;
        // Slots count from 1; slots 1 to 8 get the values 8 down to 1, and the later ones 100.
        for (std::size_t slot = 1; slot < state.tonicOrder.size(); ++slot)
            state.tonicOrder[slot] = slot <= 8 ? static_cast<int>(9 - slot) : 100;
        state.orderPos = 5;
        state.tonicIndex = 23;
        state.tonicNote = 61;
        state.degree = 4;
        state.questionCount = 6;
        state.rightCount = 40;
        state.wrongCount = 7;
        // Set by hand and not computed: 40 right of 47 would give about 17.02. A panel showing 17
        // therefore proves that panelTexts reads the stored grade and does not work it out from
        // the counters.
        state.grade = 17.0L;
        state.clockNow = 3000;
        state.questionStart = 2000;
        state.answerEnd = 2900;
        state.thinkingTotal = 4321;
    }

    ExerciseState state;
};

TEST_F(MidSeries, ResetSeriesZeroesTheFiguresAndKeepsTheRest)
{
    // A full copy taken before the reset, against which the untouched fields are compared.
    const ExerciseState before = state;
    resetSeries(state);

    EXPECT_EQ(state.questionCount, 0);
    EXPECT_EQ(state.rightCount, 0);
    EXPECT_EQ(state.wrongCount, 0);
    EXPECT_EQ(state.abandonCount, 0);
    EXPECT_EQ(state.grade.value(), noMark);
    EXPECT_EQ(state.thinkingTotal.value(), 0.0L);
    // The position goes back to the first slot while the order of the tonics itself is kept.
    EXPECT_EQ(state.orderPos, 1);

    EXPECT_EQ(state.scaleKind, before.scaleKind);
    EXPECT_EQ(state.hardLevel, before.hardLevel);
    EXPECT_EQ(state.tonicOrder, before.tonicOrder);
    EXPECT_EQ(state.tonicIndex, before.tonicIndex);
    EXPECT_EQ(state.tonicNote, before.tonicNote);
    EXPECT_EQ(state.degree, before.degree);
    EXPECT_EQ(state.clockNow.value(), before.clockNow.value());
    EXPECT_EQ(state.questionStart.value(), before.questionStart.value());
    EXPECT_EQ(state.answerEnd.value(), before.answerEnd.value());
}

TEST_F(MidSeries, PanelAfterAResetShowsZerosAndNoMark)
{
    resetSeries(state);
    const PanelTexts texts = panelTexts(state, ".");
    EXPECT_EQ(texts.questions, "Questions: 0");
    EXPECT_EQ(texts.right, "Justes : 0");
    EXPECT_EQ(texts.wrong, "Fausses : 0");
    EXPECT_EQ(texts.abandons, "Abandons : 0");
    // The literal is split because a hex escape takes every hex digit that follows, and the f of
    // the next word would be read as part of it.
    EXPECT_EQ(texts.thinking, "R\xC3\xA9" "flexion moy.: ");
    EXPECT_EQ(texts.mark, "Note  :");
}

TEST_F(MidSeries, PanelShowsTheCountersAndTheMarkWithoutABlank)
{
    // The comma has no effect here, as a whole mark is written without a separator. The thinking
    // line stays empty after its label: only updateMark returns a text with the time.
    const PanelTexts texts = panelTexts(state, ",");
    EXPECT_EQ(texts.questions, "Questions: 6");
    EXPECT_EQ(texts.right, "Justes : 40");
    EXPECT_EQ(texts.wrong, "Fausses : 7");
    EXPECT_EQ(texts.abandons, "Abandons : 0");
    EXPECT_EQ(texts.thinking, "R\xC3\xA9" "flexion moy.: ");
    EXPECT_EQ(texts.mark, "Note  :17");
}

// The mark is 20 * right / (right + wrong), cut and not rounded: 5 of 6 is 16.666..., shown as
// 16.66. The cut also shows how the value is stored: 19 of 25 is held slightly below 15.2 and
// reads 15.19, while 16 of 25 is held slightly above 12.8 and reads 12.80.
TEST(Mark, CutToFiveCharactersOfTheStoredValue)
{
    struct Case {
        const char* name;
        int right;
        int wrong;
        const char* withPoint;
        const char* withComma;
    };
    const std::vector<Case> cases{
        {"TwoOfThree", 2, 1, "13.33", "13,33"},
        {"OneOfThree", 1, 2, "6.666", "6,666"},
        {"FiveOfSix", 5, 1, "16.66", "16,66"},
        {"NineteenRightSixWrong", 19, 6, "15.19", "15,19"},
        {"SixteenOfTwentyFive", 16, 9, "12.80", "12,80"},
        {"FirstAnswerRight", 1, 0, "20", "20"},
        {"NineOfTen", 9, 1, "18", "18"},
        {"OneOfTwo", 1, 1, "10", "10"},
        {"NoneRight", 0, 3, "0", "0"},
    };
    for (const auto& row : cases) {
        for (const std::string separator : {".", ","}) {
            SCOPED_TRACE(std::string(row.name) + " with \"" + separator + "\"");
            const std::string expected = separator == "." ? row.withPoint : row.withComma;
            ExerciseState state;
            bool keyboardPhaseOpen = false;
            resetSeries(state);
            state.questionCount = 1;
            // An open keyboard phase keeps the thinking time out of this test. At least one
            // question and one answer are needed too, or updateMark would throw.
            keyboardPhaseOpen = true;
            state.rightCount = row.right;
            state.wrongCount = row.wrong;

            const MarkTexts noted = updateMark(state, keyboardPhaseOpen, separator);
            EXPECT_EQ(noted.mark, "Moyenne  : " + expected);
            // panelTexts runs after updateMark because it shows the grade which that call stored.
            // The two lines carry the same figure under different labels.
            EXPECT_EQ(panelTexts(state, separator).mark, "Note  :" + expected);
        }
    }
}

// The order of the calls decides the mark line: the mark then the panel after
// a right answer, the panel then the mark after a wrong one.
TEST(Mark, LineAfterARightAndAfterAWrongAnswer)
{
    ExerciseState state;
    bool keyboardPhaseOpen = false;
    resetSeries(state);
    state.questionCount = 1;
    keyboardPhaseOpen = true;

    ++state.rightCount;
    static_cast<void>(updateMark(state, keyboardPhaseOpen, "."));
    PanelTexts panel = panelTexts(state, ".");
    EXPECT_EQ(panel.mark, "Note  :20");
    EXPECT_EQ(panel.thinking, "R\xC3\xA9" "flexion moy.: ");

    ++state.wrongCount;
    // The wrong answer is already counted, but the grade is only renewed by updateMark, so the
    // panel still shows the mark from before it.
    panel = panelTexts(state, ".");
    EXPECT_EQ(panel.mark, "Note  :20");
    const MarkTexts noted = updateMark(state, keyboardPhaseOpen, ".");
    EXPECT_EQ(noted.mark, "Moyenne  : 10");
    // The time is 0 because the keyboard phase is open: nothing has been added to the total, and 0
    // is divided by one question.
    EXPECT_EQ(noted.thinking, "R\xC3\xA9" "flexion moy.: 0 sec.");
    EXPECT_EQ(state.grade.value(), 10.0L);
}

// Both divisors are checked: the number of answers for the mark and the number of questions for
// the mean time. The grade must still be noMark after each refusal, so nothing is stored before
// the checks.
TEST(Mark, RefusedWithoutAnAnswerOrAQuestion)
{
    ExerciseState state;
    bool keyboardPhaseOpen = false;
    resetSeries(state);
    state.questionCount = 1;
    EXPECT_THROW(static_cast<void>(updateMark(state, keyboardPhaseOpen, ".")), std::domain_error);
    EXPECT_EQ(state.grade.value(), noMark);

    state.questionCount = 0;
    state.rightCount = 1;
    EXPECT_THROW(static_cast<void>(updateMark(state, keyboardPhaseOpen, ".")), std::domain_error);
    EXPECT_EQ(state.grade.value(), noMark);
}

// Once the keyboard phase is over, answerEnd - questionStart is added to the total, and the text
// is the total divided by the questions. In AddsToEarlierQuestions, 20 + 10 = 30 over 3 questions
// gives 10.
TEST(ThinkingTime, GrowsOutsideTheKeyboardPhaseOnly)
{
    struct Case {
        const char* name;
        bool keyboardPhase;
        int questionCount;
        long double questionStart;
        long double answerEnd;
        long double earlierTotal;
        const char* separator;
        long double total;
        const char* text;
    };
    // The mean is cut to four characters, whatever they are: 10 / 3 becomes 3.33, and 12345 loses
    // its last digit. A negative difference means that midnight has passed, and a day is added: 10
    // - 86390 + 86400 = 20.
    const std::vector<Case> cases{
        {"InKeyboardPhase", true, 1, 100, 160, 0, ".", 0, "0"},
        {"KeyboardPhaseEnded", false, 1, 100, 160, 0, ".", 60, "60"},
        {"LongMeanCut", false, 1, 1000, 13345, 0, ".", 12345, "1234"},
        {"HalfSecondMean", false, 2, 50, 57, 0, ".", 7, "3.5"},
        {"HalfSecondMeanComma", false, 2, 50, 57, 0, ",", 7, "3,5"},
        {"AddsToEarlierQuestions", false, 3, 200, 210, 20, ".", 30, "10"},
        {"RepeatingMeanCut", false, 3, 0, 10, 0, ".", 10, "3.33"},
        {"AcrossMidnight", false, 1, 86390, 10, 0, ".", 20, "20"},
        {"AcrossMidnightInKeyboardPhase", true, 1, 86390, 10, 5, ".", 5, "5"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ExerciseState state;
        bool keyboardPhaseOpen = false;
        resetSeries(state);
        // One answer is enough to let updateMark compute a mark, which it has to do before the
        // time can be checked.
        state.rightCount = 1;
        keyboardPhaseOpen = row.keyboardPhase;
        state.questionCount = row.questionCount;
        state.questionStart = row.questionStart;
        state.answerEnd = row.answerEnd;
        state.thinkingTotal = row.earlierTotal;

        const MarkTexts noted = updateMark(state, keyboardPhaseOpen, row.separator);
        EXPECT_EQ(state.thinkingTotal.value(), row.total);
        EXPECT_EQ(noted.thinking, std::string("R\xC3\xA9" "flexion moy.: ") + row.text + " sec.");
    }
}

// The duration is added on each call, not once a question: two answers with the same 30 seconds
// between start and end make 60, while the question count stays 1.
TEST(ThinkingTime, EveryNoteOutsideTheKeyboardPhaseAddsTheQuestionsDuration)
{
    ExerciseState state;
    bool keyboardPhaseOpen = false;
    resetSeries(state);
    state.questionCount = 1;
    state.questionStart = 100;
    state.answerEnd = 130;

    ++state.rightCount;
    static_cast<void>(updateMark(state, keyboardPhaseOpen, "."));
    ++state.wrongCount;
    static_cast<void>(updateMark(state, keyboardPhaseOpen, "."));
    EXPECT_EQ(state.thinkingTotal.value(), 60.0L);
}

// 12:34:56 is 43200 + 2040 + 56 = 45296. The date plays no part and milliseconds are dropped, not
// rounded, so the result stays within 0 to 86399 even at 23:59:59.999.
TEST(SecondsOfDay, WholeSecondsSinceMidnight)
{
    struct Case {
        const char* name;
        LocalDateTime time;
        long double seconds;
    };
    const std::vector<Case> cases{
        {"Midnight", {2024, 3, 1, 0, 0, 0, 0}, 0},
        {"MillisecondsDropped", {2024, 3, 1, 0, 0, 0, 999}, 0},
        {"Afternoon", {2024, 3, 1, 12, 34, 56, 789}, 45296},
        {"LastSecond", {2024, 12, 31, 23, 59, 59, 999}, 86399},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(secondsOfDay(row.time), row.seconds);
    }
}

} // namespace
} // namespace solvane
