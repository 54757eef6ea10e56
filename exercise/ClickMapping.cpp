// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ClickMapping.h"

#include "exercise/PictureGeometry.h"
#include "music/Notes.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace solvane {

namespace {

constexpr int keyboardLastX = KeyboardGeometry::controlWidth - 1;
constexpr int lastUpperRow = KeyboardGeometry::lastUpperRow;
constexpr int whiteKeyWidth = KeyboardGeometry::whiteKeyPitch;
constexpr int semitoneWidth = KeyboardGeometry::semitoneWidth;
constexpr int noteBeforeKeyboard = KeyboardGeometry::lowestNote - 1; // column n sounds 52 + n

constexpr int cellWidth = NameGridGeometry::cellWidth;
constexpr int cellHeight = NameGridGeometry::cellHeight;
constexpr int lastColumn = NameGridGeometry::columns - 1;
constexpr int lastRow = NameGridGeometry::rows - 1;
constexpr int topLeftName = NameGridGeometry::topLeftIndex;
constexpr int namesPerRow = NameGridGeometry::columns;

constexpr int arrowCentring = 2; // the 25-pixel arrow button over a 21-pixel column

// round(x / width + 1/2) with halves to even, in integers: the n of the
// cell of width `width` that holds pixel x, counted from 1.
int cellNumber(int x, int width)
{
    const int numerator = 2 * x + width;
    const int denominator = 2 * width;
    const int quotient = numerator / denominator;
    const int twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}

// A white key sounds a natural: a letter without a sign.
bool isWhiteKey(MidiNote note)
{
    for (int letter = 0; letter < lettersPerOctave; ++letter) {
        if (NoteName{static_cast<Letter>(letter), Alteration::Natural}.pitchClass() == note.pitchClass())
            return true;
    }
    return false;
}

// The note of white key n, counted from 1 at the picture's lowest key.
int whiteKeyNote(int key)
{
    if (key < 1)
        throw std::out_of_range("no white key " + std::to_string(key));
    MidiNote note{KeyboardGeometry::lowestNote}; // FA, a white key
    for (int whiteKeys = 1; whiteKeys < key;) {
        note = note.transposed(1);
        whiteKeys += isWhiteKey(note) ? 1 : 0;
    }
    return note.number;
}

} // namespace

int keyboardNoteAt(int x, int y)
{
    // Presses are reported inside the control; anything else is taken at its
    // nearest column. Pixel 0 is read as pixel 1 so that it belongs to FA.
    const int column = std::clamp(x, 1, keyboardLastX);
    if (y > lastUpperRow) {
        return whiteKeyNote(cellNumber(column, whiteKeyWidth));
    }
    return noteBeforeKeyboard + cellNumber(column, semitoneWidth);
}

int gridNameAt(int x, int y)
{
    const int column = std::clamp(std::max(x, 0) / cellWidth, 0, lastColumn);
    const int row = std::clamp(std::max(y, 0) / cellHeight, 0, lastRow);
    return topLeftName + column - namesPerRow * row;
}

int arrowLeft(int imageLeft, int note)
{
    return imageLeft + semitoneWidth * (note - KeyboardGeometry::lowestNote) - arrowCentring;
}

} // namespace solvane
