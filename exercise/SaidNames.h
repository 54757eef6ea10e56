// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace solvane {

// The program's note names as a French speech synthesizer must be given
// them. Written short ("SIb", "FA#", "SOLx"), it reads them as words ("sib")
// or drops their sign ("FA#" read as "fa"); said, they are "SI bémol",
// "FA dièse", "SOL double dièse". Texts are UTF-8.

// One name as the grid and the answer row write it: "SOL#" is "SOL dièse",
// "SIbb" "SI double bémol", "DO" stays "DO".
[[nodiscard]] std::string noteNameAsSaid(std::string_view writtenName);

// A sentence of the program's with every written name in it as it is said:
// "La gamme commence sur un SIb." is "La gamme commence sur un SI bémol.";
// the rest is unchanged. A name is a letter name in capitals with its sign,
// alone as a word: "SIbylle" holds none.
[[nodiscard]] std::string sentenceAsSaid(std::string_view written);

} // namespace solvane
