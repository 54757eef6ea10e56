// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace solvane {

// MIDI note (53..77) of a press at (x, y) in the keyboard control (506 x 111).
[[nodiscard]] int keyboardNoteAt(int x, int y);

// Name index (1..35) of a press at (x, y) in the name-grid control (450 x 121).
[[nodiscard]] int gridNameAt(int x, int y);

// Window x of the arrow button over a note, for the keyboard control at imageLeft.
[[nodiscard]] int arrowLeft(int imageLeft, int note);

} // namespace solvane
