// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace solvane {

// Tells Qt's accessibility layer what the painted controls are, so that a
// screen reader can read them: the keyboard picture as a group of 24 keys,
// each by name and octave; the name grid as a list of its 35 names, whose
// focused item follows the highlight (keys and names can be pressed); the
// arrows as pictures; the labels with their note names as they are said
// ("SI bémol", not "SIb"); the "EXACT" label and the spoken verdicts as
// alerts; the two windows as windows, the main one leading to its settings
// menu, whose dash items are read as separators. Installing twice changes
// nothing.
void installAccessibleControls();

} // namespace solvane
