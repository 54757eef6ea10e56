// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"

#include <QString>

#include <string_view>

namespace solvane {

// How a screen reader should say the program's note names, in French.

// A name as the grid and the answer row write it ("SOL#", "SIbb", "DOx"):
// "SOL dièse", "SI double bémol", "DO double dièse".
[[nodiscard]] QString spokenNoteName(std::string_view writtenName);

// A French sentence as the program writes it, its names in their written
// short form ("La gamme commence sur un SIb.", "De FA# à SOL : un demi-ton.",
// "SOLx sonne comme LA"), with each such name as it is said: "SI bémol",
// "FA dièse", "SOL double dièse". A speech synthesizer reads the short forms
// as words ("sib", "mib") or drops their sign ("FA#" read as "fa").
[[nodiscard]] QString spokenSentence(const QString& written);

// Whether a key of the keyboard picture (MIDI 53..76) is a black key.
[[nodiscard]] bool isBlackKey(int note);

// A key of the keyboard picture by its names and its octave on the picture,
// 1 from FA 53 to MI 64 and 2 from FA 65 to MI 76: "SOL, octave 1", and a
// black key by its sharp and its flat: "LA dièse ou SI bémol, octave 1".
[[nodiscard]] QString spokenKeyName(int note);

// A written name on a key of the picture, as the scale spells it: "SIb" on
// key 58 is "SI bémol, octave 1", "MI#" on key 65 "MI dièse, octave 2".
[[nodiscard]] QString spokenNoteOnKey(std::string_view writtenName, int note);

// What a screen reader says of a wrong press: the verdict, then the key
// (a MIDI note, named as on the picture; by its sound alone off the picture)
// or the name (an index 1..35 of the names' table) that was pressed.
[[nodiscard]] QString spokenWrongPress(AnswerPhase phase, int given);

} // namespace solvane
