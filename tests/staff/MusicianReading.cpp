// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicianReading.h"

#include <array>
#include <map>
#include <stdexcept>

namespace solvane::testing {

namespace {

// Turns placed glyphs back into note names and MIDI keys, so that a test can compare a staff with
// the notes meant. A step becomes a count of letters from DO0, whose remainder by 7 is the letter
// and whose quotient is the octave. The key signature is read first, then the notes in order,
// because an accidental carries on to later notes.
constexpr std::array<const char*, 7> letters{"DO", "RE", "MI", "FA", "SOL", "LA", "SI"};
constexpr std::array<int, 7> semitonesAboveDo{0, 2, 4, 5, 7, 9, 11};

// The line a clef names, counted in letters from DO of octave 0: the treble
// (G) clef names SOL4 on its line, the bass (F) clef FA3.
int clefNote(const StaffLayout& layout)
{
    switch (layout.clefGlyph.glyph) {
    case Glyph::TrebleClef: return 4 * 7 + 4;
    case Glyph::BassClef: return 3 * 7 + 3;
    default: throw std::logic_error("no clef at the staff's start");
    }
}

int lettersFromDo0(const StaffLayout& layout, StaffStep step)
{
    // With the treble clef on step 2, the bottom line (step 0) gives 32 + 0 - 2 = 30: letter 2 in
    // octave 4, so MI4. Callers take % 7 of this as an index, so it must not be negative.
    return clefNote(layout) + step.value - layout.clefGlyph.step.value;
}

int alterationOfSign(Glyph sign)
{
    switch (sign) {
    case Glyph::DoubleFlat: return -2;
    case Glyph::Flat: return -1;
    case Glyph::Natural: return 0;
    case Glyph::Sharp: return 1;
    case Glyph::DoubleSharp: return 2;
    default: throw std::logic_error("not an accidental");
    }
}

} // namespace

std::string frenchName(int letterIndex, int alteration)
{
    static constexpr std::array<const char*, 5> signs{"bb", "b", "", "#", "x"};
    // Adding 2 shifts -2..2 onto the table, so 1 picks "#"; at throws for an index outside its
    // table.
    return std::string(letters.at(static_cast<std::size_t>(letterIndex)))
           + signs.at(static_cast<std::size_t>(alteration + 2));
}

std::string letterAt(const StaffLayout& layout, StaffStep step)
{
    return letters[static_cast<std::size_t>(lettersFromDo0(layout, step) % 7)];
}

std::vector<ReadNote> readAsMusician(const StaffLayout& layout)
{
    // Kept by letter, so a sign acts in every octave, unlike an accidental, which acts on its own
    // step.
    std::array<int, 7> signature{};
    for (const PlacedGlyph& sign : layout.keySignatureGlyphs)
        signature[static_cast<std::size_t>(lettersFromDo0(layout, sign.step) % 7)] = alterationOfSign(sign.glyph);
    std::map<int, int> accidentalInForce; // by step, until the bar line
    std::vector<ReadNote> read;
    for (const WrittenNote& written : layout.notes) {
        const int fromDo0 = lettersFromDo0(layout, written.head.step);
        const int letter = fromDo0 % 7;
        const int octave = fromDo0 / 7;
        if (written.accidental) {
            if (written.accidental->step != written.head.step)
                throw std::logic_error("an accidental away from its note");
            // Stored before the lookup, so that it applies to its own note. A natural stores 0,
            // which still overrides the signature.
            accidentalInForce[written.head.step.value] = alterationOfSign(written.accidental->glyph);
        }
        const auto inForce = accidentalInForce.find(written.head.step.value);
        const int alteration =
            inForce != accidentalInForce.end() ? inForce->second : signature[static_cast<std::size_t>(letter)];
        // FA#4 gives (4 + 1) * 12 + 5 + 1 = 66.
        read.push_back({frenchName(letter, alteration),
                        (octave + 1) * 12 + semitonesAboveDo[static_cast<std::size_t>(letter)] + alteration});
    }
    return read;
}

} // namespace solvane::testing
