// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/Scales.h"

namespace solvane {

// Turns each degree's distance from the tonic on the line of fifths into a name. One degree out of
// reach voids the whole scale: on D double sharp (place 16) the major third would be place 20,
// past B double sharp at 19.
std::optional<std::array<NoteName, degreesPerScale>> scaleNames(ScaleKind kind, NoteName tonic)
{
    const std::array<int, degreesPerScale> places = fifthsFromTonic(kind);
    // NoteName has no default constructor, so the tonic fills the array until the loop overwrites
    // each entry.
    std::array<NoteName, degreesPerScale> names{tonic, tonic, tonic, tonic, tonic, tonic, tonic, tonic};
    for (std::size_t degree = 0; degree < names.size(); ++degree) {
        const std::optional<NoteName> name = tonic.movedByFifths(places[degree]);
        if (!name)
            return std::nullopt;
        names[degree] = *name;
    }
    return names;
}

std::optional<std::array<SpelledNote, degreesPerScale>> spelledScale(ScaleKind kind, SpelledNote tonic)
{
    const auto names = scaleNames(kind, tonic.name);
    if (!names)
        return std::nullopt;
    std::array<SpelledNote, degreesPerScale> notes{tonic, tonic, tonic, tonic, tonic, tonic, tonic, tonic};
    for (std::size_t degree = 0; degree < notes.size(); ++degree) {
        // Each degree is written one letter above the one before it.
        const int lettersAboveC = static_cast<int>(tonic.name.letter()) + static_cast<int>(degree);
        // The octave goes up when the letters pass B, whatever the signs: from A4, degree index 2
        // gives (5 + 2) / 7 = 1, hence a C in octave 5.
        notes[degree] = SpelledNote{(*names)[degree], tonic.octave + lettersAboveC / lettersPerOctave};
    }
    return notes;
}

} // namespace solvane
