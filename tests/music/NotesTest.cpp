// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/Notes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace solvane {
namespace {

using enum Letter;
using enum Alteration;

// The numbers the history, the class files and the results line give a name,
// written out from the order of the name grid's rows (double flats, flats,
// naturals, sharps, double sharps, each along the fifths F C G D A E B).
TEST(NoteName, StoredIndicesAreTheLineOfFifthsFromFDoubleFlat)
{
    struct Row {
        int index;
        NoteName name;
        const char* french;
    };
    const Row rows[] = {
        {1, {F, DoubleFlat}, "FAbb"}, {2, {C, DoubleFlat}, "DObb"}, {7, {B, DoubleFlat}, "SIbb"},
        {8, {F, Flat}, "FAb"},        {9, {C, Flat}, "DOb"},        {13, {E, Flat}, "MIb"},
        {14, {B, Flat}, "SIb"},       {15, {F, Natural}, "FA"},     {16, {C, Natural}, "DO"},
        {17, {G, Natural}, "SOL"},    {18, {D, Natural}, "RE"},     {19, {A, Natural}, "LA"},
        {21, {B, Natural}, "SI"},     {22, {F, Sharp}, "FA#"},      {24, {G, Sharp}, "SOL#"},
        {28, {B, Sharp}, "SI#"},      {29, {F, DoubleSharp}, "FAx"}, {33, {A, DoubleSharp}, "LAx"},
        {35, {B, DoubleSharp}, "SIx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.french);
        EXPECT_EQ(row.name.storedIndex(), row.index);
        ASSERT_TRUE(NoteName::fromStoredIndex(row.index).has_value());
        EXPECT_EQ(*NoteName::fromStoredIndex(row.index), row.name);
        EXPECT_EQ(frenchWrittenName(row.name), row.french);
    }
}

TEST(NoteName, EveryStoredIndexNamesOneNameAndNothingOutsideThemDoes)
{
    std::set<std::string> written;
    for (int index = 1; index <= noteNameCount; ++index) {
        const auto name = NoteName::fromStoredIndex(index);
        ASSERT_TRUE(name.has_value()) << index;
        EXPECT_EQ(name->storedIndex(), index);
        written.insert(frenchWrittenName(*name));
    }
    EXPECT_EQ(written.size(), static_cast<std::size_t>(noteNameCount));
    EXPECT_FALSE(NoteName::fromStoredIndex(0).has_value());
    EXPECT_FALSE(NoteName::fromStoredIndex(36).has_value());
}

TEST(NoteName, AFifthUpIsOnePlaceOnTheLineOfFifths)
{
    struct Row {
        NoteName from;
        int fifths;
        std::optional<NoteName> to;
    };
    const Row rows[] = {
        {{C, Natural}, 1, NoteName{G, Natural}},
        {{B, Natural}, 1, NoteName{F, Sharp}},
        {{F, Natural}, -1, NoteName{B, Flat}},
        {{E, Flat}, 4, NoteName{G, Natural}},        // a major third up
        {{A, Natural}, -3, NoteName{C, Natural}},    // a minor third up
        {{G, Sharp}, 5, NoteName{F, DoubleSharp}},   // the major seventh of G sharp
        {{F, Flat}, -1, NoteName{B, DoubleFlat}},
        {{B, DoubleSharp}, 1, std::nullopt},         // F triple sharp has no name here
        {{F, DoubleFlat}, -1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(frenchWrittenName(row.from) + " by " + std::to_string(row.fifths));
        EXPECT_EQ(row.from.movedByFifths(row.fifths), row.to);
    }
}

// Pitches as a keyboard sounds them: enharmonic spellings share a key, and a
// B sharp or a C flat belongs to the octave of its letter.
TEST(SpelledNote, MidiNotesAreTheKeysTheSpellingsSound)
{
    struct Row {
        SpelledNote note;
        int midi;
        const char* what;
    };
    const Row rows[] = {
        {{{C, Natural}, 4}, 60, "middle C"},
        {{{A, Natural}, 4}, 69, "the A of 440 Hz"},
        {{{B, Sharp}, 3}, 60, "B sharp 3 is middle C"},
        {{{C, Flat}, 4}, 59, "C flat 4 is the B below middle C"},
        {{{D, DoubleFlat}, 4}, 60, "D double flat 4 is middle C"},
        {{{F, Natural}, 3}, 53, "the keyboard picture's lowest key"},
        {{{E, Natural}, 5}, 76, "the keyboard picture's highest key"},
        {{{F, DoubleFlat}, 3}, 51, "F double flat 3"},
        {{{G, DoubleSharp}, 4}, 69, "G double sharp 4"},
        {{{E, Sharp}, 4}, 65, "E sharp 4"},
        {{{C, Natural}, -1}, 0, "the lowest MIDI note"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.note.midiNote(), MidiNote{row.midi});
        EXPECT_EQ(row.note.name.pitchClass(), MidiNote{row.midi}.pitchClass());
    }
}

TEST(SpelledNote, StaffStepsCountLettersNotSigns)
{
    EXPECT_EQ((SpelledNote{{C, Natural}, 4}.staffStep()), 28);
    EXPECT_EQ((SpelledNote{{B, Sharp}, 3}.staffStep()), 27);   // a line below middle C
    EXPECT_EQ((SpelledNote{{C, Flat}, 4}.staffStep()), 28);    // on middle C's place
    EXPECT_EQ((SpelledNote{{E, Natural}, 4}.staffStep()) - (SpelledNote{{G, Natural}, 2}.staffStep()), 12);
}

} // namespace
} // namespace solvane
