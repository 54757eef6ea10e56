// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/Notes.h"
#include "music/ScaleKind.h"

#include <array>
#include <optional>

namespace solvane {

// Degrees of a scale from its tonic (1) to its octave (8).
inline constexpr int tonicDegree = 1;
inline constexpr int octaveDegree = 8;
inline constexpr int degreesPerScale = octaveDegree;

// Each degree's name as places along the line of fifths from the tonic's:
// a major third is four fifths up, a minor third three fifths down. The
// melodic minor descending is the natural minor, as it is played downwards.
[[nodiscard]] constexpr std::array<int, degreesPerScale> fifthsFromTonic(ScaleKind kind)
{
    switch (kind) {
    case ScaleKind::Major: return {0, 2, 4, -1, 1, 3, 5, 0};
    case ScaleKind::HarmonicMinor: return {0, 2, -3, -1, 1, -4, 5, 0};
    case ScaleKind::MelodicMinorAscending: return {0, 2, -3, -1, 1, 3, 5, 0};
    case ScaleKind::MelodicMinorDescending: return {0, 2, -3, -1, 1, -4, -2, 0};
    }
    return {};
}

// The names of the degrees 1..8 of the scale on that tonic, when each of them
// needs no more than two signs.
[[nodiscard]] std::optional<std::array<NoteName, degreesPerScale>> scaleNames(ScaleKind kind, NoteName tonic);

// The scale written upward from that tonic to its octave, each degree one
// letter above the one before; none when a degree would need a third sign.
[[nodiscard]] std::optional<std::array<SpelledNote, degreesPerScale>> spelledScale(ScaleKind kind, SpelledNote tonic);

} // namespace solvane
