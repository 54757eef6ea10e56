// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/ScaleKind.h"

#include <array>
#include <string_view>

namespace solvane {

// The 35 note names along the line of fifths, index 1 ("FAbb") to 35 ("SIx");
// slot 0 is unused so that the array is indexed as the exercise counts.
extern const std::array<std::string_view, 36> noteNames;

inline constexpr int firstAnsweredDegree = 2; // the tonic, degree 1, is given
inline constexpr int lastDegree = 8;          // the octave

// How many tonics a cycle of the tonic order holds at each level.
inline constexpr int easyCycleLength = 7;
inline constexpr int hardCycleLength = 8;

// Semitones above the tonic of degree 2..8 of a scale kind: the kind's scale
// as the scale player plays it.
[[nodiscard]] int stepOf(ScaleKind kind, int degree);
// Places along the name table from the tonic's name to that of degree 2..8.
[[nodiscard]] int nameOffsetOf(ScaleKind kind, int degree);

// MIDI note (53..64) that the name at index 1..35 sounds in the lower octave.
[[nodiscard]] int pitchOfIndex(int index);

// The expected answers of degree 2..8 for a tonic.
[[nodiscard]] int expectedKey(int tonicNote, ScaleKind kind, int degree);
[[nodiscard]] int expectedName(int tonicIndex, ScaleKind kind, int degree);

// Menu caption ("Gamme Majeure", ...) and scale-player key ("maj", ...) of a kind.
[[nodiscard]] std::string_view scaleCaption(ScaleKind kind);
[[nodiscard]] std::string_view scaleKey(ScaleKind kind);

// Index in noteNames of the tonic that the drawn number v (1..8) stands for.
[[nodiscard]] int tonicIndexFor(ScaleKind kind, bool hardLevel, int drawn);

} // namespace solvane
