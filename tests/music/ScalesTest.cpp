// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/Scales.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace solvane {
namespace {

using enum Letter;
using enum Alteration;

// Checks the spelling of scales in two ways: against whole scales written out by hand, and by
// measuring the steps between neighbouring notes on fifteen tonics for each kind. The remaining
// tests cover where the octave number changes and which tonics have no scale. Names are joined
// with single spaces, so that one string comparison covers a scale's spelling, order and length.
std::string written(const std::array<NoteName, degreesPerScale>& names)
{
    std::string text;
    for (NoteName name : names)
        text += (text.empty() ? "" : " ") + frenchWrittenName(name);
    return text;
}

// Scales as a theory book writes them.
TEST(Scales, NamesAreSpelledAsTheoryBooksWriteThem)
{
    struct Row {
        ScaleKind kind;
        NoteName tonic;
        const char* scale;
    };
    // All rows read upwards from the tonic, the descending melodic minor too. Raised sevenths on
    // sharp tonics bring in double signs: G sharp harmonic minor has FAx, not SOL.
    const Row rows[] = {
        {ScaleKind::Major, {C, Natural}, "DO RE MI FA SOL LA SI DO"},
        {ScaleKind::Major, {C, Flat}, "DOb REb MIb FAb SOLb LAb SIb DOb"},
        {ScaleKind::Major, {C, Sharp}, "DO# RE# MI# FA# SOL# LA# SI# DO#"},
        {ScaleKind::Major, {B, Natural}, "SI DO# RE# MI FA# SOL# LA# SI"},
        {ScaleKind::Major, {G, Flat}, "SOLb LAb SIb DOb REb MIb FA SOLb"},
        {ScaleKind::HarmonicMinor, {A, Natural}, "LA SI DO RE MI FA SOL# LA"},
        {ScaleKind::HarmonicMinor, {F, Sharp}, "FA# SOL# LA SI DO# RE MI# FA#"},
        {ScaleKind::HarmonicMinor, {A, Sharp}, "LA# SI# DO# RE# MI# FA# SOLx LA#"},
        {ScaleKind::HarmonicMinor, {A, Flat}, "LAb SIb DOb REb MIb FAb SOL LAb"},
        {ScaleKind::HarmonicMinor, {G, Sharp}, "SOL# LA# SI DO# RE# MI FAx SOL#"},
        {ScaleKind::MelodicMinorAscending, {D, Sharp}, "RE# MI# FA# SOL# LA# SI# DOx RE#"},
        {ScaleKind::MelodicMinorAscending, {A, Flat}, "LAb SIb DOb REb MIb FA SOL LAb"},
        {ScaleKind::MelodicMinorAscending, {C, Natural}, "DO RE MIb FA SOL LA SI DO"},
        {ScaleKind::MelodicMinorDescending, {E, Flat}, "MIb FA SOLb LAb SIb DOb REb MIb"},
        {ScaleKind::MelodicMinorDescending, {E, Natural}, "MI FA# SOL LA SI DO RE MI"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        const auto names = scaleNames(row.kind, row.tonic);
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(written(*names), row.scale);
    }
}

// Each kind's tones and semitones, as the theory books give them, hold for
// every tonic a key signature of up to seven sharps or flats can have.
TEST(Scales, EveryKindHasItsTonesAndSemitonesOnEveryTonic)
{
    // Steps are in semitones between neighbouring degrees, hence one fewer than the degrees; each
    // row below adds up to 12, an octave.
    struct Row {
        ScaleKind kind;
        std::array<int, degreesPerScale - 1> steps;
    };
    // The 3 in the harmonic minor is the gap from its sixth to its raised seventh, as from FA to
    // SOL# in A minor.
    const Row rows[] = {
        {ScaleKind::Major, {2, 2, 1, 2, 2, 2, 1}},
        {ScaleKind::HarmonicMinor, {2, 1, 2, 2, 1, 3, 1}},
        {ScaleKind::MelodicMinorAscending, {2, 1, 2, 2, 2, 2, 1}},
        {ScaleKind::MelodicMinorDescending, {2, 1, 2, 2, 1, 2, 2}},
    };
    for (const Row& row : rows) {
        // Major keys run from C flat to C sharp, minor keys from A flat to A sharp.
        const NoteName first = isMinor(row.kind) ? NoteName{A, Flat} : NoteName{C, Flat};
        // Fourteen fifths up from C flat is C sharp, and from A flat is A sharp, so fifteen keys
        // cover the whole range.
        for (int key = 0; key < 15; ++key) {
            // The optional can be dereferenced unchecked because these tonics stay well inside the
            // line of fifths: stored indices 9 to 23 for major, 12 to 26 for minor.
            const NoteName tonic = *first.movedByFifths(key);
            SCOPED_TRACE(frenchWrittenName(tonic) + " kind " + std::to_string(storedNumber(row.kind)));
            const auto scale = spelledScale(row.kind, SpelledNote{tonic, 4});
            ASSERT_TRUE(scale.has_value());
            for (std::size_t step = 0; step < row.steps.size(); ++step) {
                // Semitones alone would accept an enharmonic spelling, such as SOLb for FA#; the
                // staff step below also demands the next letter.
                EXPECT_EQ((*scale)[step + 1].midiNote().semitonesAbove((*scale)[step].midiNote()), row.steps[step]);
                EXPECT_EQ((*scale)[step + 1].staffStep(), (*scale)[step].staffStep() + 1);
            }
            // octaveDegree counts from one, so the index is one less. The last note must be the
            // tonic's own spelling an octave higher.
            EXPECT_EQ((*scale)[octaveDegree - 1], (SpelledNote{tonic, 5}));
        }
    }
}

TEST(Scales, TheOctaveChangesAtC)
{
    // Starting on B puts the change right after the first note: SI is in octave 3 and DO#, a tone
    // above, is already in octave 4.
    const auto scale = spelledScale(ScaleKind::Major, SpelledNote{{B, Natural}, 3});
    ASSERT_TRUE(scale.has_value());
    std::ostringstream octaves;
    for (const SpelledNote& note : *scale)
        octaves << note.octave;
    EXPECT_EQ(octaves.str(), "34444444");
    EXPECT_EQ((*scale)[1], (SpelledNote{{C, Sharp}, 4}));
}

TEST(Scales, ATonicWhoseScaleWouldNeedATripleSignHasNone)
{
    // G double sharp has stored index 31; its major seventh lies five fifths up, at 36, one past
    // the last name.
    EXPECT_FALSE(scaleNames(ScaleKind::Major, NoteName{G, DoubleSharp}).has_value());    // F triple sharp
    EXPECT_FALSE(scaleNames(ScaleKind::HarmonicMinor, NoteName{E, DoubleSharp}).has_value()); // D triple sharp
    // The minor third lies three fifths down, and F double flat is already the first name on the
    // line.
    EXPECT_FALSE(scaleNames(ScaleKind::MelodicMinorDescending, NoteName{F, DoubleFlat}).has_value()); // A triple flat
}

} // namespace
} // namespace solvane
