// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include <set>

namespace solvane::testing {
namespace {

// Drives the exercise window from its first display through the asking of questions, and checks
// the panel's texts, the controls on show, the notes sent to the MIDI output and the choice of
// tonics. The tests act by clicking the question button or by calling the engine directly, then
// read back labels, exercise state and recorded messages. Several expectations rest on counters
// and on a place in the tonic order as they stand at start-up, so a question added before them
// would shift the results. A second fixture runs the same program with French number writing to
// check the mark.
class QuestionStart : public ProgramFixture {};

TEST_F(QuestionStart, PanelAtStartShowsZeroCountersAndTheBareMarkLine)
{
    EXPECT_EQ(label("questionsLine")->text(), QStringLiteral("Questions: 0"));
    EXPECT_EQ(label("rightLine")->text(), QStringLiteral("Justes : 0"));
    EXPECT_EQ(label("wrongLine")->text(), QStringLiteral("Fausses : 0"));
    EXPECT_EQ(label("markLine")->text(), QStringLiteral("Note  :"));
    EXPECT_EQ(label("abandonsLine")->text(), QStringLiteral("Abandons : 0"));
    EXPECT_FALSE(label("abandonsLine")->isVisible());
    EXPECT_FALSE(label("thinkingLine")->isVisible());
    EXPECT_EQ(label("scaleLabel")->text(), QStringLiteral("Gamme Majeure"));
    EXPECT_EQ(label("levelLabel")->text(), QStringLiteral("Facile"));
    // The casts give the braced list a single element type, without which the loop could not
    // deduce one from the different widget classes.
    for (QWidget* hidden : {static_cast<QWidget*>(grid()), static_cast<QWidget*>(keyboard()),
                            static_cast<QWidget*>(label("namePrompt")), static_cast<QWidget*>(instructionLine(1)),
                            static_cast<QWidget*>(instructionLine(2)), static_cast<QWidget*>(instructionLine(3)),
                            static_cast<QWidget*>(replayButton()), static_cast<QWidget*>(answerButton(1))})
        EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
    EXPECT_TRUE(questionButton()->isVisible());
}

TEST_F(QuestionStart, TonicSoundsOneSecondAfterTheClickForHalfASecondAndNothingElse)
{
    // Counted before the click so that messages sent earlier, when the output was opened, stay out
    // of the comparison.
    const std::size_t before = outputs.messages().size();
    const std::int64_t clickedAt = clock.elapsedMs();
    click(questionButton());
    const int tonic = state().tonicNote;
    // One second of waiting, then the note held for 500 ms. The whole list is compared, so one
    // extra message would fail the test.
    const std::vector<RecordedMessage> expected{{clickedAt + 1000, noteOn(tonic)}, {clickedAt + 1500, noteOff(tonic)}};
    EXPECT_EQ(messagesSince(before), expected);
}

TEST_F(QuestionStart, QuestionShowsInstructionsKeyboardAndTheArrowOverTheTonic)
{
    startQuestionOn(16); // DO
    EXPECT_EQ(instructionLine(1)->text(), QStringLiteral("Cliquez sur les touches qui correspondent"));
    EXPECT_EQ(instructionLine(2)->text(), QStringLiteral("à la Gamme Majeure qui commence à la flèche."));
    EXPECT_EQ(instructionLine(3)->text(), QStringLiteral("Commencez par le bas mais ne cliquez pas la première note ."));
    EXPECT_TRUE(instructionLine(3)->isVisible());
    EXPECT_TRUE(keyboard()->isVisible());
    EXPECT_FALSE(questionButton()->isVisible());
    EXPECT_FALSE(replayButton()->isVisible());
    EXPECT_TRUE(inPhase(Phase::Keys));
    EXPECT_EQ(state().degree, 2);
    EXPECT_EQ(state().tonicNote, 60);

    EXPECT_TRUE(arrow(1)->isVisible());
    EXPECT_EQ(arrow(1)->pos(), QPoint(211, 83)) << "over DO";
    // RE MI FA SOL LA SI DO, 21 pixels a semitone to the right.
    const std::array<int, 7> arrowLefts{253, 295, 316, 358, 400, 442, 463};
    // Degree 2 is at index 0, hence the shift by two. Its 253 is 211 plus two semitones of 21
    // pixels, and the octave's 463 is 211 plus twelve. The arrows already have their places while
    // hidden.
    for (int degree = 2; degree <= 8; ++degree) {
        FlatGlyphButton* hidden = arrow(degree);
        EXPECT_FALSE(hidden->isVisible()) << "degree " << degree;
        EXPECT_EQ(hidden->pos(), QPoint(arrowLefts[static_cast<std::size_t>(degree - 2)], 83)) << "degree " << degree;
    }
}

TEST_F(QuestionStart, EachQuestionCountsOnThePanel)
{
    click(questionButton());
    EXPECT_EQ(label("questionsLine")->text(), QStringLiteral("Questions: 1"));
    // Asked through the engine because the question button is hidden while a question is open.
    engine().askQuestion();
    EXPECT_EQ(label("questionsLine")->text(), QStringLiteral("Questions: 2"));
}

TEST_F(QuestionStart, SevenQuestionsFromStartUpAskEachEasyMajorTonicOnce)
{
    std::set<int> tonics;
    click(questionButton());
    tonics.insert(state().tonicIndex);
    for (int question = 2; question <= 7; ++question) {
        engine().askQuestion();
        tonics.insert(state().tonicIndex);
    }
    // Seven draws that fill a set of seven values leave no room for a repeat, so this proves both
    // the range and that each came once.
    EXPECT_EQ(tonics, (std::set<int>{13, 14, 15, 16, 17, 18, 19}));
    // The position names the next slot: 2 after one question, and 1 again, not 8, after the
    // seventh.
    EXPECT_EQ(state().orderPos, 1) << "the seventh question starts a new cycle";
}

TEST_F(QuestionStart, ResetSendsTheNextQuestionBackToTheFirstSlotOfTheSameOrder)
{
    const auto order = state().tonicOrder;
    click(questionButton());
    const int first = state().tonicIndex;
    // Two more questions move away from the first slot, so that coming back to it below means
    // something.
    engine().askQuestion();
    engine().askQuestion();
    engine().resetMarks();
    EXPECT_EQ(state().tonicOrder, order);
    EXPECT_EQ(label("questionsLine")->text(), QStringLiteral("Questions: 0"));
    EXPECT_TRUE(questionButton()->isVisible());
    EXPECT_FALSE(keyboard()->isVisible());
    click(questionButton());
    EXPECT_EQ(state().tonicIndex, first);
}

TEST_F(QuestionStart, HarderMajorLevelTakesItsTonicsFromTheEightNumberOrder)
{
    // Set through the engine, since the menu's item for this level is disabled in this fixture.
    engine().chooseLevel(true);
    EXPECT_EQ(label("levelLabel")->text(), QStringLiteral("Difficile"));
    std::set<int> tonics;
    for (int question = 1; question <= 8; ++question) {
        engine().askQuestion();
        tonics.insert(state().tonicIndex);
    }
    EXPECT_EQ(tonics, (std::set<int>{9, 10, 11, 12, 20, 21, 22, 23}));
}

class FrenchPanel : public InFrench<ProgramFixture> {};

TEST_F(FrenchPanel, MarkUsesTheDecimalCommaAndTheOrderOfUpdatesDecidesTheCaption)
{
    click(questionButton());
    const int tonic = state().tonicNote;
    pressKey(expectedKey(tonic, ScaleKind::Major, 2));
    // The mark is the share of right answers out of 20: 1 of 1 gives 20, then 1 of 2 gives 10,
    // then 2 of 3 gives 13,33. The caption reads "Note" after the right keys and "Moyenne" after
    // the wrong one.
    EXPECT_EQ(label("markLine")->text(), QStringLiteral("Note  :20"));
    // The tonic is never asked for, so it counts as a wrong key and the third degree is not
    // reached by it.
    pressKey(tonic);
    EXPECT_EQ(label("markLine")->text(), QStringLiteral("Moyenne  : 10"));
    pressKey(expectedKey(tonic, ScaleKind::Major, 3));
    EXPECT_EQ(label("markLine")->text(), QStringLiteral("Note  :13,33"));
}

} // namespace
} // namespace solvane::testing
