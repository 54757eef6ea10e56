#pragma once

#include <QString>

#include <string_view>

namespace solvane {

// How a screen reader should say the program's note names, in French.

// A name as the grid and the answer row write it ("SOL#", "SIbb", "DOx"):
// "SOL dièse", "SI double bémol", "DO double dièse".
[[nodiscard]] QString spokenNoteName(std::string_view writtenName);

// Whether a key of the keyboard picture (MIDI 53..76) is a black key.
[[nodiscard]] bool isBlackKey(int note);

// A key of the keyboard picture by its sharp name and its octave on the
// picture, 1 from FA 53 to MI 64 and 2 from FA 65 to MI 76: "FA dièse, octave 1".
[[nodiscard]] QString spokenKeyName(int note);

} // namespace solvane
