// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/MusicTables.h"

#include "TonicSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace solvane {
namespace {

using testing::tonicSets;


// Checks the tables behind the scale questions: note names, the pitch of each name, the steps and
// name offsets of the four scale kinds, and the tonics drawn at each level. A tonic index leads to
// a note through pitchOfIndex, and expectedKey and expectedName then give the key and the name of
// a degree. Several tests hold these two paths against each other, comparing pitches modulo 12
// with this helper because names carry no octave. The tonic sets come from tonicSets and are
// shared by the sweep over all scales and the tonicIndexFor test.
int positiveModulo(int value, int modulus)
{
    // In C++ the remainder takes the sign of the dividend, so it is shifted up and reduced again:
    // for -5 and 12, -5 + 12 = 7, and for 7, 7 + 12 = 19, which reduces to 7.
    return (value % modulus + modulus) % modulus;
}

// The index layout: five groups of seven, double flats first, letters along
// the line of fifths within each group.
TEST(NoteNames, FollowTheLineOfFifthsInFiveAccidentalGroups)
{
    const std::vector<std::string> letters{"FA", "DO", "SOL", "RE", "LA", "MI", "SI"};
    const std::vector<std::string> accidentals{"bb", "b", "", "#", "x"};
    EXPECT_EQ(noteNames[0], "");
    for (int index = 1; index <= 35; ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        const auto position = static_cast<std::size_t>(index - 1);
        // Worked for index 24: position 23 gives 23 % 7 = 2, SOL, and 23 / 7 = 3, the sharp, so
        // SOL#.
        EXPECT_EQ(noteNames[static_cast<std::size_t>(index)], letters[position % 7] + accidentals[position / 7]);
    }
}

TEST(PitchOfIndex, GivesTheLowerOctaveNoteOfEachName)
{
    struct Case {
        const char* name;
        int index;
        int note;
    };
    // Pitches are folded into the octave from 53 to 64. FAbb would be 53 - 2 = 51 and moves up to
    // 63; MI# would be 64 + 1 = 65 and moves down to 53. DOb and SI# cross the letter's usual
    // place without folding: 59 and 60.
    const std::vector<Case> cases{
        {"FA", 15, 53},    {"DO", 16, 60},   {"FA#", 22, 54}, {"DOb", 9, 59},
        {"LA#", 26, 58},   {"MI#", 27, 53},  {"SI#", 28, 60}, {"SI", 21, 59},
        {"FAbb", 1, 63},   {"SIx", 35, 61},  {"MI", 20, 64},  {"DObb", 2, 58},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(noteNames[static_cast<std::size_t>(row.index)], row.name);
        EXPECT_EQ(pitchOfIndex(row.index), row.note);
    }
}

TEST(PitchOfIndex, NeighbouringIndicesAreAFifthApartWithinTheLowerOctave)
{
    for (int index = 1; index <= 35; ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        EXPECT_GE(pitchOfIndex(index), 53);
        EXPECT_LE(pitchOfIndex(index), 64);
        // Index 1 has no neighbour below, since pitchOfIndex throws on 0.
        if (index > 1) {
            // A fifth is 7 semitones, but folding can turn it into a fourth down: FA 53 to DO 60
            // is 7, DO 60 to SOL 55 is -5, and both are 7 modulo 12. It also holds between groups,
            // as from SI 59 to FA# 54.
            EXPECT_EQ(positiveModulo(pitchOfIndex(index) - pitchOfIndex(index - 1), 12), 7);
        }
    }
}

// Semitones above the tonic and places along the name table, degrees 2 to 8.
TEST(Patterns, StepsAndNameOffsetsOfEachKind)
{
    struct Case {
        ScaleKind kind;
        std::array<int, 7> steps;
        // Offsets count places in noteNames, that is fifths. From DO 16, +4 reaches MI 20 and -3
        // reaches MIb 13.
        std::array<int, 7> nameOffsets;
    };
    const std::vector<Case> cases{
        {ScaleKind::Major, {2, 4, 5, 7, 9, 11, 12}, {2, 4, -1, 1, 3, 5, 0}},
        {ScaleKind::HarmonicMinor, {2, 3, 5, 7, 8, 11, 12}, {2, -3, -1, 1, -4, 5, 0}},
        {ScaleKind::MelodicMinorAscending, {2, 3, 5, 7, 9, 11, 12}, {2, -3, -1, 1, 3, 5, 0}},
        {ScaleKind::MelodicMinorDescending, {2, 3, 5, 7, 8, 10, 12}, {2, -3, -1, 1, -4, -2, 0}},
    };
    for (const auto& row : cases) {
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            SCOPED_TRACE("kind " + std::to_string(storedNumber(row.kind)) + " degree " + std::to_string(degree));
            // The arrays start at the first answered degree, so degree 2 is slot 0 and degree 8 is
            // slot 6.
            const auto slot = static_cast<std::size_t>(degree - firstAnsweredDegree);
            EXPECT_EQ(stepOf(row.kind, degree), row.steps[slot]);
            EXPECT_EQ(nameOffsetOf(row.kind, degree), row.nameOffsets[slot]);
        }
    }
}

TEST(Patterns, RejectDegreesOutsideTheTables)
{
    // Degree 1 is the tonic, which the question gives, so the tables have no entry for it. The
    // cast to void drops the result on purpose; only the exception matters.
    EXPECT_THROW(static_cast<void>(stepOf(ScaleKind::Major, 1)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(stepOf(ScaleKind::Major, 9)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(nameOffsetOf(ScaleKind::MelodicMinorDescending, 1)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(pitchOfIndex(0)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(pitchOfIndex(36)), std::out_of_range);
}

TEST(Patterns, OctaveIsTwelveSemitonesAndTheTonicsName)
{
    for (const ScaleKind kind : allScaleKinds) {
        SCOPED_TRACE(std::string(scaleKey(kind)));
        // The octave changes the key but not the name: 60 + 12 = 72, while index 16 stays 16.
        EXPECT_EQ(expectedKey(60, kind, lastDegree), 72);
        EXPECT_EQ(expectedName(16, kind, lastDegree), 16);
    }
}

TEST(Patterns, SevenTimesTheNameOffsetIsTheStep)
{
    for (const ScaleKind kind : allScaleKinds) {
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            SCOPED_TRACE(std::string(scaleKey(kind)) + " degree " + std::to_string(degree));
            // Ties the two tables together: a place in noteNames is a fifth, 7 semitones. For the
            // minor third, 7 x -3 = -21, which is 3 modulo 12, the step itself. The octave's 12
            // reduces to 0 and matches offset 0. Whoever changes one table has to change the
            // other.
            EXPECT_EQ(positiveModulo(7 * nameOffsetOf(kind, degree), 12), positiveModulo(stepOf(kind, degree), 12));
        }
    }
}

// Every degree of the 60 scales the exercise asks: the name exists, sounds the
// key, and the key lies on the keyboard picture.
TEST(Patterns, GuaranteesHoldForEveryScaleAsked)
{
    int scales = 0;
    // Each extreme starts at the opposite end of its range, so the first degree visited replaces
    // it.
    int lowestName = 35;
    int highestName = 1;
    int lowestKey = 127;
    int highestKey = 0;
    for (const ScaleKind kind : allScaleKinds) {
        for (const auto& set : tonicSets()) {
            // Tonic sets are split only into major and minor, so the minor ones serve all three
            // minor kinds. That makes 15 major and 3 x 15 minor scales.
            if (isMinor(set.scaleKind) != isMinor(kind))
                continue;
            for (const auto& tonic : set.tonics) {
                ++scales;
                const int tonicNote = pitchOfIndex(tonic.index);
                for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
                    SCOPED_TRACE(std::string(tonic.name) + " " + std::string(scaleKey(kind)) + " degree "
                                 + std::to_string(degree));
                    const int name = expectedName(tonic.index, kind, degree);
                    const int key = expectedKey(tonicNote, kind, degree);
                    // Index 8 is the first single flat, so no asked scale needs a double flat.
                    // Double sharps do occur, up to SOLx at 31.
                    EXPECT_GE(name, 8);
                    EXPECT_LE(name, 31);
                    // Compared modulo 12 because pitchOfIndex folds into one octave while the key
                    // rises from the tonic: the upper DO is key 72, but its name gives 60.
                    EXPECT_EQ(positiveModulo(pitchOfIndex(name) - key, 12), 0);
                    EXPECT_GE(key, 53);
                    EXPECT_LE(key, 76);
                    // The checks above only set limits. These running extremes are compared
                    // exactly after the loops, so a change that narrows the range is noticed too.
                    lowestName = std::min(lowestName, name);
                    highestName = std::max(highestName, name);
                    lowestKey = std::min(lowestKey, key);
                    highestKey = std::max(highestKey, key);
                }
            }
        }
    }
    EXPECT_EQ(scales, 60);
    EXPECT_EQ(lowestName, 8);
    EXPECT_EQ(highestName, 31);
    EXPECT_EQ(lowestKey, 55);
    EXPECT_EQ(highestKey, 76);
}

TEST(Patterns, WorkedExamples)
{
    struct Case {
        const char* name;
        int tonicIndex;
        ScaleKind scaleKind;
        int tonicNote;
        std::vector<std::string_view> names;
        std::vector<int> keys;
    };
    // In the second row the seventh is index 26 + 5 = 31, SOLx, and key 58 + 11 = 69.
    const std::vector<Case> cases{
        {"DO major", 16, ScaleKind::Major, 60, {"RE", "MI", "FA", "SOL", "LA", "SI", "DO"}, {62, 64, 65, 67, 69, 71, 72}},
        {"LA# harmonic minor", 26, ScaleKind::HarmonicMinor, 58, {"SI#", "DO#", "RE#", "MI#", "FA#", "SOLx", "LA#"},
         {60, 61, 63, 65, 66, 69, 70}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(pitchOfIndex(row.tonicIndex), row.tonicNote) << row.name;
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            SCOPED_TRACE(std::string(row.name) + " degree " + std::to_string(degree));
            const auto position = static_cast<std::size_t>(degree - firstAnsweredDegree);
            const int name = expectedName(row.tonicIndex, row.scaleKind, degree);
            // The name is used as an array index below, so a value outside the table has to end
            // the test first.
            ASSERT_GE(name, 1);
            ASSERT_LE(name, 35);
            EXPECT_EQ(noteNames[static_cast<std::size_t>(name)], row.names[position]);
            EXPECT_EQ(expectedKey(row.tonicNote, row.scaleKind, degree), row.keys[position]);
        }
    }
}

TEST(Patterns, MinorKindsDifferFromMajorOnDoAsTheTablesSay)
{
    // Degrees 3, 6 and 7 by kind, read on DO: MI or MIb, LA or LAb, SI or SIb.
    struct Case {
        const char* name;
        ScaleKind scaleKind;
        std::string_view third;
        std::string_view sixth;
        std::string_view seventh;
    };
    // Read from DO 16: the minor third is 16 - 3 = 13, MIb, the lowered sixth 16 - 4 = 12, LAb,
    // and the lowered seventh 16 - 2 = 14, SIb.
    const std::vector<Case> cases{
        {"major", ScaleKind::Major, "MI", "LA", "SI"},
        {"harmonic minor", ScaleKind::HarmonicMinor, "MIb", "LAb", "SI"},
        {"melodic ascending", ScaleKind::MelodicMinorAscending, "MIb", "LA", "SI"},
        {"melodic descending", ScaleKind::MelodicMinorDescending, "MIb", "LAb", "SIb"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(noteNames[static_cast<std::size_t>(expectedName(16, row.scaleKind, 3))], row.third);
        EXPECT_EQ(noteNames[static_cast<std::size_t>(expectedName(16, row.scaleKind, 6))], row.sixth);
        EXPECT_EQ(noteNames[static_cast<std::size_t>(expectedName(16, row.scaleKind, 7))], row.seventh);
    }
}

TEST(ScaleKinds, CaptionsAndPlayerKeys)
{
    EXPECT_EQ(scaleCaption(ScaleKind::Major), "Gamme Majeure");
    EXPECT_EQ(scaleCaption(ScaleKind::HarmonicMinor), "Gamme mineure harmonique");
    // The accented letter is spelled as its two UTF-8 bytes. The hex escape ends by itself here
    // because the following l is not a hex digit.
    EXPECT_EQ(scaleCaption(ScaleKind::MelodicMinorAscending), "Gamme mineure (m\xC3\xA9lodique ascendant)");
    EXPECT_EQ(scaleCaption(ScaleKind::MelodicMinorDescending), "Gamme mineure (m\xC3\xA9lodique descendant)");
    EXPECT_EQ(scaleKey(ScaleKind::Major), "maj");
    EXPECT_EQ(scaleKey(ScaleKind::HarmonicMinor), "harm");
    EXPECT_EQ(scaleKey(ScaleKind::MelodicMinorAscending), "asc");
    EXPECT_EQ(scaleKey(ScaleKind::MelodicMinorDescending), "desc");
}

TEST(TonicIndexFor, GivesTheFourTonicSets)
{
    for (const auto& set : tonicSets()) {
        for (const ScaleKind kind : allScaleKinds) {
            if (isMinor(kind) != isMinor(set.scaleKind))
                continue;
            for (std::size_t position = 0; position < set.tonics.size(); ++position) {
                // Positions in a set count from 0, drawn numbers from 1.
                const int drawn = static_cast<int>(position) + 1;
                const auto& tonic = set.tonics[position];
                SCOPED_TRACE(std::string(set.name) + " kind " + std::to_string(storedNumber(kind)) + " drawn "
                             + std::to_string(drawn));
                const int index = tonicIndexFor(kind, set.hardLevel, drawn);
                EXPECT_EQ(index, tonic.index);
                EXPECT_EQ(noteNames[static_cast<std::size_t>(index)], tonic.name);
                EXPECT_EQ(pitchOfIndex(index), tonic.note);
            }
        }
    }
}

TEST(TonicIndexFor, HardMajorJumpsFromTheFlatKeysToTheSharpKeys)
{
    // Draws 4 and 5 are neighbours in the cycle but not in noteNames: both jumps below skip seven
    // indices, 13 to 19 for major and 16 to 22 for minor.
    EXPECT_EQ(tonicIndexFor(ScaleKind::Major, true, 4), 12); // LAb
    EXPECT_EQ(tonicIndexFor(ScaleKind::Major, true, 5), 20); // MI, not 13
    EXPECT_EQ(tonicIndexFor(ScaleKind::HarmonicMinor, true, 4), 15); // FA
    EXPECT_EQ(tonicIndexFor(ScaleKind::HarmonicMinor, true, 5), 23); // DO#, not 16
}

TEST(TonicIndexFor, RejectsNumbersOutsideTheCycle)
{
    EXPECT_THROW(static_cast<void>(tonicIndexFor(ScaleKind::Major, false, 0)), std::out_of_range);
    // The limit depends on the level: 8 is one past the easy cycle, and the hard cycle, one
    // longer, ends before 9.
    EXPECT_THROW(static_cast<void>(tonicIndexFor(ScaleKind::Major, false, 8)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(tonicIndexFor(ScaleKind::HarmonicMinor, true, 9)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(tonicIndexFor(ScaleKind::Major, false, 100)), std::out_of_range);
}

} // namespace
} // namespace solvane
