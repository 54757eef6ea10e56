// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ClickMapping.h"

#include "exercise/PictureGeometry.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

namespace solvane {

const std::string_view whiteKeyOffsets = "0001020303040505060708080910101112131314151516171818192020";

namespace {

constexpr int keyboardLastX = KeyboardGeometry::controlWidth - 1;
constexpr int lastUpperRow = KeyboardGeometry::lastUpperRow;
constexpr int whiteKeyWidth = KeyboardGeometry::whiteKeyPitch;
constexpr int semitoneWidth = KeyboardGeometry::semitoneWidth;
constexpr int noteBeforeKeyboard = KeyboardGeometry::lowestNote - 1; // key or column n sounds 52 + n (+ black keys passed)
constexpr int offsetFieldWidth = 2;

constexpr int cellWidth = NameGridGeometry::cellWidth;
constexpr int cellHeight = NameGridGeometry::cellHeight;
constexpr int lastColumn = NameGridGeometry::columns - 1;
constexpr int lastRow = NameGridGeometry::rows - 1;
constexpr int topLeftName = NameGridGeometry::topLeftIndex;
constexpr int namesPerRow = NameGridGeometry::columns;

constexpr int lowestKeyboardNote = KeyboardGeometry::lowestNote;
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

int whiteKeyOffset(int key)
{
    const auto start = static_cast<std::size_t>(offsetFieldWidth * (key - 1));
    if (key < 1 || whiteKeyOffsets.size() < start + offsetFieldWidth)
        throw std::out_of_range("no white key " + std::to_string(key));
    int value = 0;
    const char* first = whiteKeyOffsets.data() + start;
    const auto [end, error] = std::from_chars(first, first + offsetFieldWidth, value);
    if (error != std::errc{} || end != first + offsetFieldWidth)
        throw std::invalid_argument("white key offset field is not a number");
    return value;
}

} // namespace

int keyboardNoteAt(int x, int y)
{
    // Presses are reported inside the control; anything else is taken at its
    // nearest column. Pixel 0 is read as pixel 1 so that it belongs to FA.
    const int column = std::clamp(x, 1, keyboardLastX);
    if (y > lastUpperRow) {
        const int key = cellNumber(column, whiteKeyWidth);
        return noteBeforeKeyboard + key + whiteKeyOffset(key);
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
    return imageLeft + semitoneWidth * (note - lowestKeyboardNote) - arrowCentring;
}

} // namespace solvane
