#include "FormsFixture.h"

#include "exercise/ClickMapping.h"

#include <clocale>
#include <set>

namespace solvane::testing {
namespace {

class QuestionStart : public ProgramFixture {};

TEST_F(QuestionStart, PanelAtStartShowsZeroCountersAndTheBareMarkLine)
{
    EXPECT_EQ(form().Label3->text(), QStringLiteral("Questions: 0"));
    EXPECT_EQ(form().Label4->text(), QStringLiteral("Justes : 0"));
    EXPECT_EQ(form().Label5->text(), QStringLiteral("Fausses : 0"));
    EXPECT_EQ(form().Label8->text(), QStringLiteral("Note  :"));
    EXPECT_EQ(form().Label6->text(), QStringLiteral("Abandons : 0"));
    EXPECT_FALSE(form().Label6->isVisible());
    EXPECT_FALSE(form().Label7->isVisible());
    EXPECT_EQ(form().Label1->text(), QStringLiteral("Gamme Majeure"));
    EXPECT_EQ(form().Label2->text(), QStringLiteral("Facile"));
    for (QWidget* hidden : {static_cast<QWidget*>(form().Image1), static_cast<QWidget*>(form().Image2),
                            static_cast<QWidget*>(form().Label12), static_cast<QWidget*>(form().Label13),
                            static_cast<QWidget*>(form().Label14), static_cast<QWidget*>(form().Label15),
                            static_cast<QWidget*>(form().BitBtn4), static_cast<QWidget*>(form().Button1)})
        EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
    EXPECT_TRUE(form().BitBtn1->isVisible());
}

TEST_F(QuestionStart, TonicSoundsOneSecondAfterTheClickForHalfASecondAndNothingElse)
{
    const std::size_t before = outputs.messages().size();
    const std::int64_t clickedAt = clock.elapsedMs();
    click(form().BitBtn1);
    const int tonic = state().tonicNote;
    const std::vector<RecordedMessage> expected{{clickedAt + 1000, noteOn(tonic)}, {clickedAt + 1500, noteOff(tonic)}};
    EXPECT_EQ(messagesSince(before), expected);
}

TEST_F(QuestionStart, QuestionShowsInstructionsKeyboardAndTheArrowOverTheTonic)
{
    click(form().BitBtn1);
    EXPECT_EQ(form().Label13->text(), QStringLiteral("Cliquez sur les touches qui correspondent"));
    EXPECT_EQ(form().Label14->text(), QStringLiteral("à la Gamme Majeure qui commence à la flèche."));
    EXPECT_EQ(form().Label15->text(), QStringLiteral("Commencez par le bas mais ne cliquez pas la première note ."));
    EXPECT_TRUE(form().Label15->isVisible());
    EXPECT_TRUE(form().Image2->isVisible());
    EXPECT_FALSE(form().BitBtn1->isVisible());
    EXPECT_FALSE(form().BitBtn4->isVisible());
    EXPECT_EQ(form().Label3->text(), QStringLiteral("Questions: 1"));
    EXPECT_TRUE(state().keyboardPhase);
    EXPECT_EQ(state().degree, 2);
    EXPECT_EQ(state().tonicNote, pitchOfIndex(state().tonicIndex));

    EXPECT_TRUE(form().SpeedButton1->isVisible());
    EXPECT_EQ(form().SpeedButton1->x(), arrowLeft(66, state().tonicNote));
    const std::array<FlatGlyphButton*, 7> arrows{form().SpeedButton2, form().SpeedButton3, form().SpeedButton4,
                                                 form().SpeedButton5, form().SpeedButton6, form().SpeedButton7,
                                                 form().SpeedButton8};
    for (int degree = 2; degree <= 8; ++degree) {
        FlatGlyphButton* arrow = arrows[static_cast<std::size_t>(degree - 2)];
        EXPECT_FALSE(arrow->isVisible()) << "degree " << degree;
        EXPECT_EQ(arrow->x(), arrowLeft(66, expectedKey(state().tonicNote, 1, degree))) << "degree " << degree;
        EXPECT_EQ(arrow->y(), 83);
    }
}

TEST_F(QuestionStart, SevenQuestionsFromStartUpAskEachEasyMajorTonicOnce)
{
    std::set<int> tonics;
    click(form().BitBtn1);
    tonics.insert(state().tonicIndex);
    for (int question = 2; question <= 7; ++question) {
        form().BitBtn1Click();
        tonics.insert(state().tonicIndex);
    }
    EXPECT_EQ(tonics, (std::set<int>{13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(state().orderPos, 1) << "the seventh question starts a new cycle";
}

TEST_F(QuestionStart, ResetSendsTheNextQuestionBackToTheFirstSlotOfTheSameOrder)
{
    const auto order = state().tonicOrder;
    click(form().BitBtn1);
    const int first = state().tonicIndex;
    form().BitBtn1Click();
    form().BitBtn1Click();
    form().Barmezro1Click();
    EXPECT_EQ(state().tonicOrder, order);
    EXPECT_EQ(form().Label3->text(), QStringLiteral("Questions: 0"));
    EXPECT_TRUE(form().BitBtn1->isVisible());
    EXPECT_FALSE(form().Image2->isVisible());
    click(form().BitBtn1);
    EXPECT_EQ(state().tonicIndex, first);
}

TEST_F(QuestionStart, HarderMajorLevelTakesItsTonicsFromTheEightNumberOrder)
{
    form().Plusdifficile1Click();
    EXPECT_EQ(form().Label2->text(), QStringLiteral("Difficile"));
    std::set<int> tonics;
    for (int question = 1; question <= 8; ++question) {
        form().BitBtn1Click();
        tonics.insert(state().tonicIndex);
    }
    EXPECT_EQ(tonics, (std::set<int>{9, 10, 11, 12, 20, 21, 22, 23}));
}

class FrenchPanel : public ProgramFixture {
protected:
    void SetUp() override
    {
        if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
            GTEST_SKIP() << "the fr_FR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
        setenv("LC_ALL", "fr_FR.UTF-8", 1);
        ProgramFixture::SetUp();
    }

    void TearDown() override
    {
        unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(FrenchPanel, MarkUsesTheDecimalCommaAndTheOrderOfUpdatesDecidesTheCaption)
{
    click(form().BitBtn1);
    const int tonic = state().tonicNote;
    pressKey(expectedKey(tonic, 1, 2));
    EXPECT_EQ(form().Label8->text(), QStringLiteral("Note  :20"));
    pressKey(tonic);
    EXPECT_EQ(form().Label8->text(), QStringLiteral("Moyenne  : 10"));
    pressKey(expectedKey(tonic, 1, 3));
    EXPECT_EQ(form().Label8->text(), QStringLiteral("Note  :13,33"));
}

} // namespace
} // namespace solvane::testing
