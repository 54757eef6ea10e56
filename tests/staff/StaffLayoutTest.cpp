// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicianReading.h"

#include "engraving/SmuflMetadata.h"
#include "exercise/MusicTables.h"
#include "staff/StaffLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace solvane {
namespace {

using testing::readAsMusician;

GlyphMetrics bravuraMetrics()
{
    auto read = readSmuflMetadataFile(std::filesystem::path(SOLVANE_MUSIC_FONT_SOURCE) / "metadata.json");
    if (const auto* problem = std::get_if<std::string>(&read))
        throw std::runtime_error(*problem);
    return std::get<GlyphMetrics>(read);
}

const GlyphMetrics& metrics()
{
    static const GlyphMetrics bravura = bravuraMetrics();
    return bravura;
}

std::string clefName(Clef clef)
{
    return clef == Clef::Treble ? "clé de sol" : "clé de fa";
}

// The seven sharps and seven flats where every key signature writes them,
// in steps from the bottom line, and the letters a musician reads there.
TEST(StaffLayout, KeySignaturesStandInTheirPlaces)
{
    struct Row {
        const char* sharp;
        int sharpTreble;
        int sharpBass;
        const char* flat;
        int flatTreble;
        int flatBass;
    };
    const Row rows[] = {
        {"FA", 8, 6, "SI", 4, 2},  {"DO", 5, 3, "MI", 7, 5},  {"SOL", 9, 7, "LA", 3, 1}, {"RE", 6, 4, "RE", 6, 4},
        {"LA", 3, 1, "SOL", 2, 0}, {"MI", 7, 5, "DO", 5, 3},  {"SI", 4, 2, "FA", 1, -1},
    };
    for (int count = 1; count <= KeySignature::mostSigns; ++count) {
        for (const bool sharps : {true, false}) {
            for (const Clef clef : {Clef::Treble, Clef::Bass}) {
                SCOPED_TRACE(std::to_string(count) + (sharps ? " dièses, " : " bémols, ") + clefName(clef));
                const StaffLayout layout =
                    engraveNotes(clef, KeySignature::withFifths(sharps ? count : -count), {}, metrics());
                ASSERT_EQ(layout.keySignatureGlyphs.size(), static_cast<std::size_t>(count));
                for (int index = 0; index < count; ++index) {
                    const Row& row = rows[index];
                    const PlacedGlyph& sign = layout.keySignatureGlyphs[static_cast<std::size_t>(index)];
                    const int expected = sharps ? (clef == Clef::Treble ? row.sharpTreble : row.sharpBass)
                                                : (clef == Clef::Treble ? row.flatTreble : row.flatBass);
                    EXPECT_EQ(sign.glyph, sharps ? Glyph::Sharp : Glyph::Flat) << index;
                    EXPECT_EQ(sign.step.value, expected) << index;
                    EXPECT_EQ(testing::letterAt(layout, sign.step), sharps ? row.sharp : row.flat) << index;
                    if (index > 0) {
                        EXPECT_GT(sign.x, layout.keySignatureGlyphs[static_cast<std::size_t>(index - 1)].x);
                    }
                }
            }
        }
    }
}

// The 15 tonics of each kind that the exercise asks, at either level.
std::set<int> tonicsAsked(ScaleKind scaleKind)
{
    std::set<int> tonics;
    for (const bool hard : {false, true}) {
        for (int drawn = 1; drawn <= (hard ? hardCycleLength : easyCycleLength); ++drawn)
            tonics.insert(tonicIndexFor(scaleKind, hard, drawn));
    }
    return tonics;
}

struct EveryScale {
    ScaleKind scaleKind;
    int tonicIndex;
    Clef clef;
    ScaleForm form;
    ScaleDirection direction;

    [[nodiscard]] std::string name() const
    {
        return std::string(noteNames[static_cast<std::size_t>(tonicIndex)]) + " " + std::string(scaleKey(scaleKind))
               + ", " + clefName(clef) + (form == ScaleForm::WithKeySignature ? ", armure" : ", altérations")
               + (direction == ScaleDirection::Descending ? ", descendante" : "");
    }
    [[nodiscard]] StaffLayout engraved() const
    {
        const auto layout = engraveScale({scaleKind, *NoteName::fromStoredIndex(tonicIndex),
                                          clef, form, direction},
                                         metrics());
        if (!layout)
            throw std::logic_error("no layout for " + name());
        return *layout;
    }
};

// Calls the check with each of the 60 scales asked, in both clefs, both
// forms and both directions.
template <typename Check>
void forEveryScale(Check check)
{
    std::size_t scales = 0;
    for (const ScaleKind kind : allScaleKinds) {
        for (const int tonic : tonicsAsked(kind)) {
            ++scales;
            for (const Clef clef : {Clef::Treble, Clef::Bass})
                for (const ScaleForm form : {ScaleForm::WithAccidentals, ScaleForm::WithKeySignature})
                    for (const ScaleDirection direction : {ScaleDirection::Ascending, ScaleDirection::Descending})
                        check(EveryScale{kind, tonic, clef, form, direction});
        }
    }
    EXPECT_EQ(scales, 60u);
}

// What a musician reads on the staff is the scale the exercise judges
// right: the names of degrees 2 to 8 on the name grid, and the keys on the
// keyboard, from the tonic it asks.
TEST(StaffLayout, EveryScaleReadsBackAsTheExerciseAnswers)
{
    forEveryScale([](const EveryScale& scale) {
        SCOPED_TRACE(scale.name());
        std::vector<testing::ReadNote> read = readAsMusician(scale.engraved());
        ASSERT_EQ(read.size(), static_cast<std::size_t>(lastDegree));
        if (scale.direction == ScaleDirection::Descending)
            std::reverse(read.begin(), read.end());
        const int tonicKey = pitchOfIndex(scale.tonicIndex);
        EXPECT_EQ(read.front().name, noteNames[static_cast<std::size_t>(scale.tonicIndex)]);
        EXPECT_EQ((read.front().key - tonicKey) % 12, 0);
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            const testing::ReadNote& note = read[static_cast<std::size_t>(degree - 1)];
            const int expected = expectedName(scale.tonicIndex, scale.scaleKind, degree);
            EXPECT_EQ(note.name, noteNames[static_cast<std::size_t>(expected)])
                << "degré " << degree;
            EXPECT_EQ(note.key - read.front().key, expectedKey(tonicKey, scale.scaleKind, degree) - tonicKey)
                << "degré " << degree;
        }
    });
}

// With the key signature, only what the kind adds to the key is written:
// nothing for the major and the descending melodic minor, the seventh for
// the harmonic minor, the sixth and seventh for the ascending melodic minor.
TEST(StaffLayout, WithTheKeySignatureOnlyTheKindsOwnNotesTakeAnAccidental)
{
    forEveryScale([](const EveryScale& scale) {
        if (scale.form != ScaleForm::WithKeySignature || scale.direction != ScaleDirection::Ascending)
            return;
        SCOPED_TRACE(scale.name());
        const StaffLayout layout = scale.engraved();
        std::set<int> degreesWithAccidental;
        for (std::size_t index = 0; index < layout.notes.size(); ++index) {
            if (layout.notes[index].accidental)
                degreesWithAccidental.insert(static_cast<int>(index) + 1);
        }
        const std::set<int> expected = scale.scaleKind == ScaleKind::HarmonicMinor ? std::set<int>{7}
                                       : scale.scaleKind == ScaleKind::MelodicMinorAscending ? std::set<int>{6, 7}
                                                              : std::set<int>{};
        EXPECT_EQ(degreesWithAccidental, expected);
    });
}

struct Box {
    double left, bottom, right, top;
    std::string what;
};

Box boxOf(const PlacedGlyph& placed, const std::string& what)
{
    const GlyphBox& box = metrics().box(placed.glyph);
    const double y = placed.step.height();
    return {placed.x + box.left, y + box.bottom, placed.x + box.right, y + box.top, what};
}

bool overlap(const Box& a, const Box& b)
{
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// No glyph covers another (by the font's own boxes), each accidental stands
// clear of the note before it, no note needs more than two ledger lines, and
// each ledger line is one a musician expects.
TEST(StaffLayout, GlyphsNeverOverlapAndLedgerLinesStayFew)
{
    forEveryScale([](const EveryScale& scale) {
        SCOPED_TRACE(scale.name());
        const StaffLayout layout = scale.engraved();
        // Each group is one symbol: a note's head and its own ledger lines belong together.
        std::vector<std::vector<Box>> groups;
        groups.push_back({boxOf(layout.clefGlyph, "clé")});
        for (const PlacedGlyph& sign : layout.keySignatureGlyphs)
            groups.push_back({boxOf(sign, "armure")});
        double previousRight = layout.clefGlyph.x;
        for (std::size_t index = 0; index < layout.notes.size(); ++index) {
            const WrittenNote& note = layout.notes[index];
            const std::string what = "note " + std::to_string(index + 1);
            std::vector<Box> group{boxOf(note.head, what)};
            double right = group.front().right;
            const double thickness = metrics().ledgerLineThickness;
            std::vector<int> expectedLines;
            const int step = note.head.step.value;
            for (int line = -2; line >= step; line -= 2)
                expectedLines.push_back(line);
            for (int line = 10; line <= step; line += 2)
                expectedLines.push_back(line);
            std::vector<int> lines;
            for (const LedgerLine& line : note.ledgerLines) {
                lines.push_back(line.step.value);
                group.push_back({line.left, line.step.height() - thickness / 2, line.right,
                                 line.step.height() + thickness / 2, what + ", ligne"});
                right = std::max(right, line.right);
                EXPECT_LT(line.left, group.front().left);
                EXPECT_GT(line.right, group.front().right);
            }
            EXPECT_EQ(lines, expectedLines) << what;
            EXPECT_LE(lines.size(), 2u) << what;
            if (note.accidental) {
                const Box sign = boxOf(*note.accidental, what + ", altération");
                EXPECT_GT(sign.left, previousRight) << what;
                for (const Box& part : group)
                    EXPECT_FALSE(overlap(sign, part)) << sign.what << " / " << part.what;
                groups.push_back({sign});
            }
            previousRight = right;
            groups.push_back(group);
        }
        for (std::size_t first = 0; first < groups.size(); ++first) {
            for (std::size_t second = first + 1; second < groups.size(); ++second) {
                for (const Box& a : groups[first])
                    for (const Box& b : groups[second])
                        EXPECT_FALSE(overlap(a, b)) << a.what << " / " << b.what;
            }
        }
        EXPECT_LT(previousRight, layout.width);
    });
}

// The octave a teacher writes the scale in: the fewest ledger lines.
TEST(StaffLayout, ScalesSitInTheOctaveWithFewestLedgerLines)
{
    struct Row {
        const char* scale;
        ScaleKind kind;
        NoteName tonic;
        Clef clef;
        int tonicOctave;
    };
    using enum Letter;
    using enum Alteration;
    const Row rows[] = {
        // DO4 to DO5 needs one ledger line (DO4); DO5 to DO6 four.
        {"DO majeur, clé de sol", ScaleKind::Major, {C, Natural}, Clef::Treble, 4},
        // LA4 to LA5: one line (LA5); LA3 to LA4: four.
        {"LA majeur, clé de sol", ScaleKind::Major, {A, Natural}, Clef::Treble, 4},
        {"SOL majeur, clé de sol", ScaleKind::Major, {G, Natural}, Clef::Treble, 4},
        {"RE mineur harmonique, clé de sol", ScaleKind::HarmonicMinor, {D, Natural}, Clef::Treble, 4},
        // DO3 to DO4: one line (DO4); DO2 to DO3: four.
        {"DO majeur, clé de fa", ScaleKind::Major, {C, Natural}, Clef::Bass, 3},
        {"SI majeur, clé de fa", ScaleKind::Major, {B, Natural}, Clef::Bass, 2},
        {"SOL# mineur, clé de fa", ScaleKind::MelodicMinorAscending, {G, Sharp}, Clef::Bass, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        const auto notes = scaleOnStaff(row.kind, row.tonic, row.clef, ScaleDirection::Ascending);
        ASSERT_TRUE(notes.has_value());
        EXPECT_EQ(notes->front().octave, row.tonicOctave);
        const auto down = scaleOnStaff(row.kind, row.tonic, row.clef, ScaleDirection::Descending);
        ASSERT_TRUE(down.has_value());
        EXPECT_EQ(down->front(), notes->back());
        EXPECT_EQ(down->back(), notes->front());
    }
}

// An accidental holds to the end of the measure on its own step: a second
// note on that step needs none, and one on the same letter an octave away
// needs its own.
TEST(StaffLayout, AnAccidentalHoldsOnItsStepForTheMeasure)
{
    using enum Letter;
    using enum Alteration;
    const SpelledNote notes[] = {{{F, Sharp}, 4}, {{F, Sharp}, 4}, {{F, Sharp}, 5}, {{F, Natural}, 4}};
    const StaffLayout layout = engraveNotes(Clef::Treble, std::nullopt, notes, metrics());
    ASSERT_EQ(layout.notes.size(), 4u);
    EXPECT_EQ(layout.notes[0].accidental->glyph, Glyph::Sharp);
    EXPECT_FALSE(layout.notes[1].accidental.has_value());
    EXPECT_EQ(layout.notes[2].accidental->glyph, Glyph::Sharp);
    ASSERT_TRUE(layout.notes[3].accidental.has_value());
    EXPECT_EQ(layout.notes[3].accidental->glyph, Glyph::Natural);
    const std::vector<testing::ReadNote> read = readAsMusician(layout);
    EXPECT_EQ(read[1].name, "FA#");
    EXPECT_EQ(read[3].name, "FA");
}

} // namespace
} // namespace solvane
