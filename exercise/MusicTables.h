#pragma once

#include <array>
#include <string_view>

namespace solvane {

// The 35 note names along the line of fifths, index 1 ("FAbb") to 35 ("SIx");
// slot 0 is unused so that the array is indexed as the exercise counts.
extern const std::array<std::string_view, 36> noteNames;

// Rows 1 to 4 by scale kind (slot 0 unused): seven two-character signed
// fields for the degrees 2 to 8.
extern const std::array<std::string_view, 5> stepPatterns;
extern const std::array<std::string_view, 5> namePatterns;

inline constexpr int firstScaleKind = 1;
inline constexpr int lastScaleKind = 4;

// Reads the field of degree 2..8 of a pattern row ("05", "-3").
[[nodiscard]] int patternField(std::string_view row, int degree);

// MIDI note (53..64) that the name at index 1..35 sounds in the lower octave.
[[nodiscard]] int pitchOfIndex(int index);

// The expected answers of degree 2..8 for a tonic.
[[nodiscard]] int expectedKey(int tonicNote, int scaleKind, int degree);
[[nodiscard]] int expectedName(int tonicIndex, int scaleKind, int degree);

// Menu caption ("Gamme Majeure", ...) and scale-player key ("maj", ...) of a kind.
[[nodiscard]] std::string_view scaleCaption(int scaleKind);
[[nodiscard]] std::string_view scaleKey(int scaleKind);

// Index in noteNames of the tonic that the drawn number v (1..8) stands for.
[[nodiscard]] int tonicIndexFor(int scaleKind, bool hardLevel, int drawn);

} // namespace solvane
