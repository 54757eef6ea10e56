// SPDX-License-Identifier: GPL-3.0-or-later
#include "staff/StaffLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace solvane {

namespace {

// The note on each clef's bottom line: E4 under the treble clef, G2 under
// the bass clef.
constexpr SpelledNote trebleBottomLine{{Letter::E, Alteration::Natural}, 4};
constexpr SpelledNote bassBottomLine{{Letter::G, Alteration::Natural}, 2};

// Each clef's origin is on the line it names: G on line 2, F on line 4.
constexpr StaffStep trebleClefLine{2};
constexpr StaffStep bassClefLine{6};

// The steps of the signs of a key signature in the order they are written.
struct SignaturePlaces {
    std::array<int, KeySignature::mostSigns> sharps;
    std::array<int, KeySignature::mostSigns> flats;
};
constexpr SignaturePlaces trebleSignature{{8, 5, 9, 6, 3, 7, 4}, {4, 7, 3, 6, 2, 5, 1}};
constexpr SignaturePlaces bassSignature{{6, 3, 7, 4, 1, 5, 2}, {2, 5, 1, 4, 0, 3, -1}};

// Spacing, in staff spaces.
constexpr double clefMargin = 0.5;        // from the staff's left end to the clef
constexpr double afterClef = 1.0;         // from the clef to the signature or first note
constexpr double betweenSigns = 0.15;     // between two signs of a signature
constexpr double afterSignature = 1.2;    // from the signature to the first note
constexpr double accidentalToHead = 0.25; // from an accidental to its note (or its ledger line)
constexpr double betweenNotes = 2.0;      // from one note's right end to what comes next
constexpr double endMargin = 1.0;         // after the last note

int ledgerLineCount(StaffStep step)
{
    return static_cast<int>(ledgerLinesFor(step).size());
}

} // namespace

StaffStep staffStepOf(SpelledNote note, Clef clef)
{
    const SpelledNote bottom = clef == Clef::Treble ? trebleBottomLine : bassBottomLine;
    return {note.staffStep() - bottom.staffStep()};
}

std::vector<StaffStep> ledgerLinesFor(StaffStep step)
{
    std::vector<StaffStep> lines;
    for (int line = bottomLine.value - 2; line >= step.value; line -= 2)
        lines.push_back({line});
    for (int line = topLine.value + 2; line <= step.value; line += 2)
        lines.push_back({line});
    return lines;
}

std::optional<std::array<SpelledNote, degreesPerScale>>
scaleOnStaff(ScaleKind kind, NoteName tonic, Clef clef, ScaleDirection direction)
{
    // Octaves wide enough that the scale's best place is always among them.
    constexpr int lowestOctave = 1;
    constexpr int highestOctave = 6;
    constexpr int middleLineTwice = topLine.value; // the middle line is step 4
    std::optional<std::array<SpelledNote, degreesPerScale>> best;
    std::tuple<int, int, int> bestCost;
    for (int octave = lowestOctave; octave <= highestOctave; ++octave) {
        const auto notes = spelledScale(kind, SpelledNote{tonic, octave});
        if (!notes)
            return std::nullopt;
        int total = 0;
        int most = 0;
        for (const SpelledNote& note : *notes) {
            const int lines = ledgerLineCount(staffStepOf(note, clef));
            total += lines;
            most = std::max(most, lines);
        }
        const int lowest = staffStepOf(notes->front(), clef).value;
        const int highest = staffStepOf(notes->back(), clef).value;
        const std::tuple cost{total, most, std::abs(lowest + highest - middleLineTwice)};
        if (!best || cost < bestCost) {
            best = notes;
            bestCost = cost;
        }
    }
    if (best && direction == ScaleDirection::Descending)
        std::reverse(best->begin(), best->end());
    return best;
}

std::vector<std::optional<Alteration>> accidentalsToWrite(std::optional<KeySignature> signature,
                                                         std::span<const SpelledNote> notes)
{
    // The alteration in force on each line and space (counted from C0): the
    // signature's, then the last accidental written there.
    std::map<int, Alteration> inForce;
    std::vector<std::optional<Alteration>> accidentals;
    for (const SpelledNote& note : notes) {
        const Alteration alteration = note.name.alteration();
        const auto known = inForce.find(note.staffStep());
        const Alteration before = known != inForce.end() ? known->second
                                  : signature          ? signature->alterationOf(note.name.letter())
                                                       : Alteration::Natural;
        accidentals.push_back(alteration != before ? std::optional(alteration) : std::nullopt);
        inForce[note.staffStep()] = alteration;
    }
    return accidentals;
}

StaffLayout engraveNotes(Clef clef, std::optional<KeySignature> signature, std::span<const SpelledNote> notes,
                         const GlyphMetrics& metrics)
{
    StaffLayout layout;
    layout.clef = clef;
    layout.keySignature = signature;
    const Glyph clefGlyph = clef == Clef::Treble ? Glyph::TrebleClef : Glyph::BassClef;
    const GlyphBox& clefBox = metrics.box(clefGlyph);
    layout.clefGlyph = {clefGlyph, clefMargin - clefBox.left, clef == Clef::Treble ? trebleClefLine : bassClefLine};
    double cursor = layout.clefGlyph.x + clefBox.right + afterClef;

    if (signature && signature->signCount() > 0) {
        const SignaturePlaces& places = clef == Clef::Treble ? trebleSignature : bassSignature;
        const bool sharps = signature->fifths() > 0;
        const Glyph sign = sharps ? Glyph::Sharp : Glyph::Flat;
        const GlyphBox& box = metrics.box(sign);
        for (int index = 0; index < signature->signCount(); ++index) {
            const int step = (sharps ? places.sharps : places.flats)[static_cast<std::size_t>(index)];
            layout.keySignatureGlyphs.push_back({sign, cursor - box.left, {step}});
            cursor += box.right - box.left + betweenSigns;
        }
        cursor += afterSignature - betweenSigns;
    }

    const std::vector<std::optional<Alteration>> accidentals = accidentalsToWrite(signature, notes);
    const GlyphBox& headBox = metrics.box(Glyph::WholeNote);
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const SpelledNote& note = notes[index];
        WrittenNote written{note, {}, {}, {}};
        const StaffStep step = staffStepOf(note, clef);
        const std::vector<StaffStep> ledgerSteps = ledgerLinesFor(step);
        const double ledgerReach = ledgerSteps.empty() ? 0.0 : metrics.ledgerLineExtension;
        if (const std::optional<Alteration> accidental = accidentals[index]) {
            const Glyph sign = accidentalGlyph(*accidental);
            const GlyphBox& box = metrics.box(sign);
            written.accidental = PlacedGlyph{sign, cursor - box.left, step};
            cursor = written.accidental->x + box.right + accidentalToHead;
        }
        written.head = {Glyph::WholeNote, cursor + ledgerReach - headBox.left, step};
        const double headLeft = written.head.x + headBox.left;
        const double headRight = written.head.x + headBox.right;
        for (StaffStep line : ledgerSteps)
            written.ledgerLines.push_back({line, headLeft - ledgerReach, headRight + ledgerReach});
        cursor = headRight + ledgerReach + betweenNotes;
        layout.notes.push_back(std::move(written));
    }
    layout.width = cursor - betweenNotes + endMargin;
    return layout;
}

std::optional<StaffLayout> engraveScale(const ScaleOnStaff& scale, const GlyphMetrics& metrics)
{
    const auto notes = scaleOnStaff(scale.kind, scale.tonic, scale.clef, scale.direction);
    if (!notes)
        return std::nullopt;
    std::optional<KeySignature> signature;
    if (scale.form == ScaleForm::WithKeySignature) {
        signature = KeySignature::ofScale(scale.kind, scale.tonic);
        if (!signature)
            return std::nullopt;
    }
    return engraveNotes(scale.clef, signature, *notes, metrics);
}

} // namespace solvane
