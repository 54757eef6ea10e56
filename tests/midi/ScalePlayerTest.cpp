// SPDX-License-Identifier: GPL-3.0-or-later
#include "MidiTestSupport.h"

#include "midi/ScaleTemplates.h"
#include "music/Scales.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

using ScalePlayerTest = MidiFixture;

// Checks the exact timing as well as the pitches: eight notes of 300 ms make 2400 ms, counted from
// 1000, where openAndSettle leaves the clock.
TEST_F(ScalePlayerTest, MajorScaleFromMiddleCTakesTwoPointFourSeconds)
{
    openAndSettle();
    midi->playScale("maj", 60, 300);

    const std::vector<int> notes{60, 62, 64, 65, 67, 69, 71, 72};
    std::vector<RecordedMessage> expected;
    std::int64_t t = 1000;
    // Each note ends at the instant the next one starts, with the off listed first: off 60 and
    // then on 62, both at 1300. The comparison fails if the player sends the two the other way
    // round.
    for (int note : notes) {
        expected.push_back(on(t, static_cast<std::uint8_t>(note)));
        t += 300;
        expected.push_back(off(t, static_cast<std::uint8_t>(note)));
    }
    EXPECT_EQ(outputs.messages(), expected);
    // playScale returns when the last note has ended, at 3400, not when it has been started.
    EXPECT_EQ(now(), 1000 + 2400);
}

// A template key, the MIDI number it starts from, and the pitches it must sound, the closing
// octave included.
struct ScaleCase {
    std::string_view name;
    std::string_view key;
    std::uint8_t tonic;
    std::vector<int> notes;

    friend void PrintTo(const ScaleCase& row, std::ostream* out) { *out << row.name; }
};

// Shared by two sets of rows: chosen tonics up to the edges of the range, and the templates that
// the core does not spell.
class PlayScaleTest : public MidiFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(PlayScaleTest, PlaysTheTemplateFromTheTonicAHundredMillisecondsANote)
{
    openAndSettle();
    midi->playScale(GetParam().key, GetParam().tonic, 100);

    EXPECT_EQ(notesPlayed(), GetParam().notes);
    EXPECT_EQ(outputs.messages().size(), 2 * GetParam().notes.size()) << "each note on has its note off";
    // Follows from the row's length: the chromatic scale has 13 notes, so the clock must stand at
    // 1000 + 1300 = 2300.
    EXPECT_EQ(now(), 1000 + 100 * static_cast<std::int64_t>(GetParam().notes.size()));
}

// 10 and 87 are the outermost tonics that play; their neighbours 9 and 88 are among the refused
// rows further down. From 87, twelve semitones up give 99.
INSTANTIATE_TEST_SUITE_P(
    Examples, PlayScaleTest,
    ::testing::Values(
        ScaleCase{"MelodicMinorDescendingFrom57PlayedUpwards", "desc", 57, {57, 59, 60, 62, 64, 65, 67, 69}},
        ScaleCase{"MajorFromHighestExerciseTonicEndsOn76", "maj", 64, {64, 66, 68, 69, 71, 73, 75, 76}},
        ScaleCase{"MajorFromLowestExerciseTonicStartsOn53", "maj", 53, {53, 55, 57, 58, 60, 62, 64, 65}},
        ScaleCase{"LowestTonic10", "maj", 10, {10, 12, 14, 15, 17, 19, 21, 22}},
        ScaleCase{"HighestTonic87ReachesNote99", "chrom", 87,
                  {87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first four templates are the exercise's kinds: each sounds its scale as
// the music core spells it, on every tonic of up to seven sharps or flats.
TEST_F(ScalePlayerTest, TheExerciseKindsSoundTheirSpelledScales)
{
    openAndSettle();
    for (const ScaleKind kind : allScaleKinds) {
        // Ties the order of scaleTemplates to that of the kinds: a template inserted ahead of
        // these would pair a kind with the wrong key.
        const std::string_view key = scaleTemplates[positionOf(kind)].key;
        // Fifteen tonics along the circle of fifths, from C flat at -7 through C at 0 to C sharp
        // at 7.
        for (int fifths = -7; fifths <= 7; ++fifths) {
            const SpelledNote tonic{*NoteName{Letter::C, Alteration::Natural}.movedByFifths(fifths), 4};
            SCOPED_TRACE(std::string(key) + " on " + frenchWrittenName(tonic.name));
            const auto scale = spelledScale(kind, tonic);
            // Stops the test here, as the next lines dereference the scale.
            ASSERT_TRUE(scale.has_value());
            std::vector<int> expected;
            for (const SpelledNote& note : *scale)
                expected.push_back(note.midiNote().number);
            // Forgets the scale before, which notesPlayed would otherwise return along with this
            // one. The clock runs on, so this test compares pitches and no times.
            outputs.clearEvents();
            midi->playScale(key, static_cast<std::uint8_t>(tonic.midiNote().number), 100);
            EXPECT_EQ(notesPlayed(), expected);
        }
    }
}

// The church modes sound the major scale from one of its degrees: Dorian from
// the 2nd, Phrygian the 3rd, Lydian the 4th, Mixolydian the 5th. The major
// pentatonic keeps degrees 1, 2, 3, 5 and 6.
TEST_F(ScalePlayerTest, ModesAndPentatonicAreTheMajorScaleSeenFromElsewhere)
{
    openAndSettle();
    // Gives the eight MIDI numbers of a major scale, octave included: C in octave 4 gives 60, 62,
    // 64, 65, 67, 69, 71, 72. The tonic must be one whose major scale the core can spell, since
    // the result is dereferenced directly.
    const auto majorFrom = [](NoteName tonic, int octave) {
        const auto scale = spelledScale(ScaleKind::Major, {tonic, octave});
        std::vector<int> notes;
        for (const SpelledNote& note : *scale)
            notes.push_back(note.midiNote().number);
        return notes;
    };
    struct Mode {
        std::string_view key;
        int degree; // of the major scale the mode starts on
    };
    const SpelledNote c4{{Letter::C, Alteration::Natural}, 4};
    // Dorian, for example: C is the 2nd degree of B flat major, so the eight notes from 60 on are
    // 60, 62, 63, 65, 67, 69, 70, 72.
    for (const Mode& mode : {Mode{"mre", 2}, Mode{"mmi", 3}, Mode{"mfa", 4}, Mode{"msol", 5}}) {
        SCOPED_TRACE(mode.key);
        // The major scale whose given degree is C: its tonic lies that many letters below.
        const std::vector<int> twoOctaves = [&] {
            // Tries the tonics in turn until the wanted degree is spelled C. Comparing names
            // rather than pitches keeps B sharp from passing for C.
            for (int fifths = -7; fifths <= 7; ++fifths) {
                const NoteName tonic = *NoteName{Letter::C, Alteration::Natural}.movedByFifths(fifths);
                const auto names = scaleNames(ScaleKind::Major, tonic);
                // Degrees count from 1 and the names from 0. The first condition skips a tonic for
                // which no names come back.
                if (names && (*names)[static_cast<std::size_t>(mode.degree - 1)] == c4.name) {
                    std::vector<int> notes = majorFrom(tonic, 3);
                    // The lower octave ends on the note that starts the upper one; without this, B
                    // flat major would hold 70 twice.
                    notes.pop_back();
                    for (const int note : majorFrom(tonic, 4))
                        notes.push_back(note);
                    return notes;
                }
            }
            // Says that no tonic matched; the assertion below then ends the test.
            return std::vector<int>{};
        }();
        ASSERT_FALSE(twoOctaves.empty());
        const auto start = std::find(twoOctaves.begin(), twoOctaves.end(), c4.midiNote().number);
        ASSERT_NE(start, twoOctaves.end());
        // Eight notes are there to take: the two octaves hold 15, and C comes no later than the
        // 5th, its place for Mixolydian.
        const std::vector<int> expected(start, start + 8);
        outputs.clearEvents();
        midi->playScale(mode.key, 60, 100);
        EXPECT_EQ(notesPlayed(), expected);
    }
    const std::vector<int> major = majorFrom(c4.name, 4);
    outputs.clearEvents();
    midi->playScale("penta", 60, 100);
    // Indexes 3 and 6, the 4th and 7th degrees, are left out, and index 7 closes on the octave:
    // 60, 62, 64, 67, 69, 72.
    EXPECT_EQ(notesPlayed(), (std::vector<int>{major[0], major[1], major[2], major[4], major[5], major[7]}));
}

// The templates no scale of the core spells, by their steps: the whole-tone
// scale, the chromatic scale, the harmonic major (the major with a minor
// sixth), the acoustic scale (Lydian with a minor seventh) and Messiaen's
// modes of limited transposition 2 to 5.
INSTANTIATE_TEST_SUITE_P(
    OtherTemplates, PlayScaleTest,
    ::testing::Values(
        ScaleCase{"tons", "tons", 60, {60, 62, 64, 66, 68, 70, 72}},
        ScaleCase{"majh", "majh", 60, {60, 62, 64, 65, 67, 68, 71, 72}},
        ScaleCase{"acou", "acou", 60, {60, 62, 64, 66, 67, 69, 70, 72}},
        ScaleCase{"lim2", "lim2", 60, {60, 61, 63, 64, 66, 67, 69, 70, 72}},
        ScaleCase{"lim3", "lim3", 60, {60, 62, 63, 64, 66, 67, 68, 70, 71, 72}},
        ScaleCase{"lim4", "lim4", 60, {60, 61, 62, 65, 66, 67, 68, 71, 72}},
        ScaleCase{"lim5", "lim5", 60, {60, 61, 65, 66, 67, 71, 72}},
        ScaleCase{"chrom", "chrom", 60, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}}),
    [](const auto& info) { return std::string(info.param.name); });

// Has no list of notes, because a refused scale must send nothing.
struct SilentScaleCase {
    std::string_view name;
    std::string_view key;
    std::uint8_t tonic;

    friend void PrintTo(const SilentScaleCase& row, std::ostream* out) { *out << row.name; }
};

class SilentScaleTest : public MidiFixture, public ::testing::WithParamInterface<SilentScaleCase> {};

TEST_P(SilentScaleTest, PlaysNothingAndReturnsAtOnce)
{
    openAndSettle();
    midi->playScale(GetParam().key, GetParam().tonic, 300);

    EXPECT_TRUE(outputs.messages().empty());
    // The clock has not moved either, so a refused scale does not keep the caller waiting in
    // silence.
    EXPECT_EQ(now(), 1000);
}

// A key must match exactly: capitals, a trailing blank or a missing letter are enough to have it
// refused.
INSTANTIATE_TEST_SUITE_P(
    Refused, SilentScaleTest,
    ::testing::Values(SilentScaleCase{"KeyInCapitals", "MAJ", 60}, SilentScaleCase{"EmptyKey", "", 60},
                      SilentScaleCase{"UnknownKey", "major", 60}, SilentScaleCase{"KeyWithTrailingBlank", "maj ", 60},
                      SilentScaleCase{"KeyPrefixOnly", "ma", 60}, SilentScaleCase{"TonicBelow10", "maj", 9},
                      SilentScaleCase{"TonicAbove87", "maj", 88}),
    [](const auto& info) { return std::string(info.param.name); });

struct FigureCase {
    std::string_view name;
    // A pointer to the player's method, so that one test body serves both figures.
    void (MidiPlayer::*play)();
    std::vector<int> notes;
    // Both the length of a note and the distance to the next.
    std::int64_t noteMs;

    friend void PrintTo(const FigureCase& row, std::ostream* out) { *out << row.name; }
};

class FeedbackFigureTest : public MidiFixture, public ::testing::WithParamInterface<FigureCase> {};

TEST_P(FeedbackFigureTest, PlaysFiveNotesOnAGrid)
{
    openAndSettle();
    ((*midi).*GetParam().play)();

    std::vector<RecordedMessage> expected;
    std::int64_t t = 1000;
    for (int note : GetParam().notes) {
        expected.push_back(on(t, static_cast<std::uint8_t>(note)));
        t += GetParam().noteMs;
        expected.push_back(off(t, static_cast<std::uint8_t>(note)));
    }
    EXPECT_EQ(outputs.messages(), expected);
    // The 5 is fixed here, so a row must list five notes: 5 * 50 ends at 1250 and 5 * 100 at 1500.
    EXPECT_EQ(now(), 1000 + 5 * GetParam().noteMs);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, FeedbackFigureTest,
    ::testing::Values(FigureCase{"SuccessRisesHighUpIn250Ms", &MidiPlayer::playSuccess, {86, 87, 88, 89, 90}, 50},
                      FigureCase{"FailureFallsLowDownIn500Ms", &MidiPlayer::playFailure, {34, 33, 32, 31, 30}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
