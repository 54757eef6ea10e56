// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/OctaveShift.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

// One played note: where it lands, and whether the caller then judges it
// right (and so calls acceptRight). newQuestion: reset() comes first.
struct Step {
    int played;
    int expectedNext;
    int landsOn;
    bool right;
    bool newQuestion = false;
};

struct ShiftCase {
    std::string_view name;
    std::vector<Step> steps;

    friend void PrintTo(const ShiftCase& row, std::ostream* out) { *out << row.name; }
};

class OctaveShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(OctaveShiftTest, PlayedNotesLandOnThePicture)
{
    OctaveShift shift;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++) + ": played " + std::to_string(step.played) + ", expected "
                     + std::to_string(step.expectedNext));
        if (step.newQuestion)
            shift.reset();
        EXPECT_EQ(shift.toPicture(step.played, step.expectedNext), step.landsOn);
        if (step.right)
            shift.acceptRight(step.played, step.landsOn);
    }
}

// DO major on DO 60 expects 62 64 65 67 69 71 72 after the tonic.
INSTANTIATE_TEST_SUITE_P(
    Questions, OctaveShiftTest,
    ::testing::Values(
        ShiftCase{"WholeScaleAnOctaveAbove",
                  {{74, 62, 62, true}, {76, 64, 64, true}, {77, 65, 65, true}, {79, 67, 67, true},
                   {81, 69, 69, true}, {83, 71, 71, true}, {84, 72, 72, true}}},
        ShiftCase{"TwoOctavesBelow", {{38, 62, 62, true}, {40, 64, 64, true}, {41, 65, 65, true}}},
        ShiftCase{"InThePicturesOwnOctave", {{62, 62, 62, true}, {64, 64, 64, true}}},
        ShiftCase{"WrongFirstNoteFixesNoShift",
                  // DO# goes to the DO# nearest RE, and is wrong; the next note still finds its octave.
                  {{73, 62, 61, false}, {50, 62, 62, true}, {52, 64, 64, true}}},
        ShiftCase{"AfterTheFirstRightKeyTheShiftHolds",
                  // Once an octave above, the picture's own octave lands below the picture's RE.
                  {{74, 62, 62, true}, {64, 64, 52, false}, {76, 64, 64, true}}},
        ShiftCase{"AWrongNoteAfterTheShiftKeepsTheShift",
                  // An octave too high, after an octave-above start: MI 76, a wrong key on the picture.
                  {{74, 62, 62, true}, {88, 64, 76, false}, {76, 64, 64, true}}},
        ShiftCase{"NoteOffThePictureAfterTheShift",
                  // Shifted down an octave, SOL 91 lands on 79, above the picture's MI 76.
                  {{74, 62, 62, true}, {91, 64, 79, false}}},
        ShiftCase{"NoteBelowThePictureAfterTheShift",
                  // Shifted up an octave, DO 36 lands on 48, below the picture's FA 53.
                  {{50, 62, 62, true}, {36, 64, 48, false}}},
        ShiftCase{"NewQuestionStartsWithoutShift",
                  {{74, 62, 62, true}, {76, 64, 64, true},
                   // SOL major on SOL 55 expects LA 57 first.
                   {57, 57, 57, true, true}, {59, 59, 59, true}}},
        ShiftCase{"NewQuestionAfterAWrongStart", {{73, 62, 61, false}, {45, 57, 57, true, true}}},
        ShiftCase{"HalfOctaveAwayGoesToTheLowerOctave", {{68, 62, 56, false}, {56, 62, 56, false}}},
        ShiftCase{"HalfOctaveAwayGoesUpWhenTheLowerIsOffThePicture",
                  // Around SOL 55: 49 is below the picture, 61 is on it.
                  {{61, 55, 61, false}, {49, 55, 61, false}}},
        ShiftCase{"HalfOctaveAwayBelowTheTopOfThePicture",
                  // Around DO 72: 66 is on the picture, 78 is not.
                  {{78, 72, 66, false}}},
        ShiftCase{"ExtremeNotesOfTheMidiRange", {{0, 62, 60, false}, {127, 62, 67, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OctaveShiftRules, AcceptingAPairThatNoShiftJoinsThrows)
{
    OctaveShift shift;
    EXPECT_THROW(shift.acceptRight(60, 61), std::invalid_argument) << "not whole octaves apart";
    EXPECT_FALSE(shift.fixed());
    shift.acceptRight(74, 62);
    EXPECT_TRUE(shift.fixed());
    EXPECT_THROW(shift.acceptRight(62, 62), std::invalid_argument) << "another shift than the fixed one";
    EXPECT_NO_THROW(shift.acceptRight(76, 64));
    shift.reset();
    EXPECT_FALSE(shift.fixed());
}

struct PictureEdge {
    int note;
    bool shown;
};

TEST(OctaveShiftRules, ThePictureHoldsFa53ToMi76)
{
    for (const PictureEdge edge : {PictureEdge{52, false}, PictureEdge{53, true}, PictureEdge{76, true},
                                   PictureEdge{77, false}})
        EXPECT_EQ(onPicture(edge.note), edge.shown) << edge.note;
}

} // namespace
} // namespace solvane
