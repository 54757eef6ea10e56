// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "staff/StaffLayout.h"

#include <string>
#include <vector>

namespace solvane::testing {

// A note as a musician reads it off the staff: its French name ("FA#",
// "SIb") and the MIDI key it sounds.
struct ReadNote {
    std::string name;
    int key = 0;
};

// Reads the staff's glyphs only, as a musician does: the clef on its line,
// the signs of the key signature on theirs, each note's place and the
// accidentals in force in the measure.
[[nodiscard]] std::vector<ReadNote> readAsMusician(const StaffLayout& layout);

// The letter that a step names under the layout's clef ("FA", "SI").
[[nodiscard]] std::string letterAt(const StaffLayout& layout, StaffStep step);

// The French name of a letter index (0 for DO) with an alteration in semitones.
[[nodiscard]] std::string frenchName(int letterIndex, int alteration);

} // namespace solvane::testing
