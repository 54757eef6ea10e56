// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/Notes.h"

#include <string_view>

namespace solvane {

namespace {

constexpr std::array<std::string_view, lettersPerOctave> frenchLetters{"DO", "RE", "MI", "FA", "SOL", "LA", "SI"};
// By alteration from double flat to double sharp.
constexpr std::array<std::string_view, 5> frenchSigns{"bb", "b", "", "#", "x"};

} // namespace

std::string frenchWrittenName(NoteName name)
{
    std::string written{frenchLetters[static_cast<std::size_t>(name.letter())]};
    written += frenchSigns[static_cast<std::size_t>(semitonesOf(name.alteration()) + 2)];
    return written;
}

} // namespace solvane
