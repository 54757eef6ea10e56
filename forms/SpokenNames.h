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

// A key of the keyboard picture by its names and its octave on the picture,
// 1 from FA 53 to MI 64 and 2 from FA 65 to MI 76: "SOL, octave 1", and a
// black key by its sharp and its flat: "LA dièse ou SI bémol, octave 1".
[[nodiscard]] QString spokenKeyName(int note);

// A written name on a key of the picture, as the scale spells it: "SIb" on
// key 58 is "SI bémol, octave 1", "MI#" on key 65 "MI dièse, octave 2".
[[nodiscard]] QString spokenNoteOnKey(std::string_view writtenName, int note);

} // namespace solvane
