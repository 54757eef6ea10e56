// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace solvane {

// The keyboard picture: two octaves from FA (53) to MI (76), fourteen white
// keys. Its upper band is read as one column a semitone wide per note; below
// it, presses fall on the white keys.
struct KeyboardGeometry {
    static constexpr int pictureWidth = 505;
    static constexpr int pictureHeight = 109;
    static constexpr int controlWidth = 506;
    static constexpr int controlHeight = 111;
    static constexpr int whiteKeyCount = 14;
    static constexpr int whiteKeyPitch = 36;
    static constexpr int blackKeyWidth = 22;
    static constexpr int semitoneWidth = 21;
    static constexpr int lastUpperRow = 65;
    static constexpr int lowestNote = 53;
    static constexpr int highestNote = 76;
};

// The grid of the 35 note names: 7 columns by 5 rows of cells; the cell in
// column c and row r holds the name index topLeftIndex + c - 7r.
struct NameGridGeometry {
    static constexpr int pictureWidth = 450;
    static constexpr int pictureHeight = 122;
    static constexpr int controlWidth = 450;
    static constexpr int controlHeight = 121;
    static constexpr int columns = 7;
    static constexpr int rows = 5;
    static constexpr int cellWidth = 64;
    static constexpr int cellHeight = 24;
    static constexpr int topLeftIndex = 29; // FAx
};

} // namespace solvane
