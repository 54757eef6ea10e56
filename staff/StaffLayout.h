// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/KeySignature.h"
#include "music/Scales.h"
#include "staff/Glyphs.h"

#include <compare>
#include <optional>
#include <span>
#include <vector>

namespace solvane {

enum class Clef : std::uint8_t { Treble, Bass };

// How a scale is written: an accidental before each altered note and no key
// signature, or the key's signature with only the accidentals the kind adds
// to it (naturals where it cancels a sign of the signature).
enum class ScaleForm : std::uint8_t { WithAccidentals, WithKeySignature };

// From the tonic up to its octave, as the student builds it, or down from
// the octave, as the melodic minor is read descending.
enum class ScaleDirection : std::uint8_t { Ascending, Descending };

// A place on the staff, in steps from the bottom line: 0 is line 1, 1 the
// space above it, 8 line 5, -1 the space below line 1.
struct StaffStep {
    int value = 0;

    // Height above the bottom line, in staff spaces.
    [[nodiscard]] constexpr double height() const { return value / 2.0; }
    friend constexpr auto operator<=>(StaffStep, StaffStep) = default;
};

inline constexpr StaffStep bottomLine{0};
inline constexpr StaffStep topLine{8};

// Where a note stands on the staff of that clef; signs do not move it.
[[nodiscard]] StaffStep staffStepOf(SpelledNote note, Clef clef);

// The ledger lines a note at that step needs: none on the staff, the
// lines between the staff and the note otherwise (its own when on a line).
[[nodiscard]] std::vector<StaffStep> ledgerLinesFor(StaffStep step);

// The scale in the octave a teacher writes it on that clef: the fewest ledger
// lines, then the fewest on any one note, then the nearest the staff's middle.
// In the order of the direction. None when a degree would need a third sign.
[[nodiscard]] std::optional<std::array<SpelledNote, degreesPerScale>>
scaleOnStaff(ScaleKind kind, NoteName tonic, Clef clef, ScaleDirection direction);

// The accidental each note is written with, in one measure after the key
// signature, when there is one (none writes every altered note with its
// accidental): an accidental holds for the rest of the measure on its line
// or space, as in print, and a natural cancels a sign in force.
[[nodiscard]] std::vector<std::optional<Alteration>> accidentalsToWrite(std::optional<KeySignature> signature,
                                                                        std::span<const SpelledNote> notes);

// A glyph and where its origin stands: x in staff spaces from the staff's
// left end, and a step of the staff.
struct PlacedGlyph {
    Glyph glyph = Glyph::WholeNote;
    double x = 0;
    StaffStep step;
};

struct LedgerLine {
    StaffStep step;
    double left = 0;
    double right = 0;
};

struct WrittenNote {
    SpelledNote note;
    PlacedGlyph head;
    std::optional<PlacedGlyph> accidental;
    std::vector<LedgerLine> ledgerLines;
};

struct StaffLayout {
    Clef clef = Clef::Treble;
    PlacedGlyph clefGlyph;
    std::optional<KeySignature> keySignature;
    std::vector<PlacedGlyph> keySignatureGlyphs;
    std::vector<WrittenNote> notes;
    // The staff lines' length, in staff spaces.
    double width = 0;
};

// The notes written in one measure after the clef and the signature, when
// there is one, with the accidentals above.
[[nodiscard]] StaffLayout engraveNotes(Clef clef, std::optional<KeySignature> signature,
                                       std::span<const SpelledNote> notes, const GlyphMetrics& metrics);

struct ScaleOnStaff {
    ScaleKind kind = ScaleKind::Major;
    NoteName tonic{Letter::C, Alteration::Natural};
    Clef clef = Clef::Treble;
    ScaleForm form = ScaleForm::WithAccidentals;
    ScaleDirection direction = ScaleDirection::Ascending;
};

// The whole scale engraved; none when it cannot be spelled or its key needs
// more than seven signs.
[[nodiscard]] std::optional<StaffLayout> engraveScale(const ScaleOnStaff& scale, const GlyphMetrics& metrics);

} // namespace solvane
