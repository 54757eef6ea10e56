// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Pictures.h"
#include "exercise/MusicTables.h"
#include "exercise/PictureGeometry.h"

#include <array>
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

namespace solvane {
namespace {

// Draws the grid of note names as a picture: a green frame, black lines, and one raised button
// face per cell with its label centred on it. noteGridPicture walks the cells, works out a
// name-table index for each, has gridLabel turn the name into a label and passes that to drawFace.
// Labels are drawn from the bitmap font below, so a label may contain only characters that the
// font holds. Cell sizes and the index of the top-left cell come from NameGridGeometry, and the
// face sizes here have to fit them.
constexpr int gridWidth = NameGridGeometry::pictureWidth;
constexpr int gridHeight = NameGridGeometry::pictureHeight;
constexpr int columns = NameGridGeometry::columns;
constexpr int rows = NameGridGeometry::rows;
constexpr int cellWidth = NameGridGeometry::cellWidth;
constexpr int cellHeight = NameGridGeometry::cellHeight;
constexpr int faceOffset = 2; // first face pixel after the lines of its cell
constexpr int faceWidth = 62;
constexpr int faceHeight = 22;
// Leaves seven rows above the eight text rows and seven below them in the 22-row face.
constexpr int textTop = 7; // first text row inside the face
constexpr int topRowIndex = NameGridGeometry::topLeftIndex;

constexpr QRgb frameGreen = 0xFF9CCE9C;
constexpr QRgb lineBlack = 0xFF000000;
constexpr QRgb faceLavender = 0xFFCECEFF;
constexpr QRgb edgeWhite = 0xFFFFFFFF;
constexpr QRgb edgeLight = 0xFFEFEFEF;
constexpr QRgb edgeMid = 0xFFCECECE;
constexpr QRgb edgeShadow = 0xFF9C9CCE;
constexpr QRgb edgeDark = 0xFF63639C;
constexpr QRgb textBlack = 0xFF000000;

// A bold 8-pixel bitmap font of just the characters the grid needs. Drawing
// the labels from it, rather than from an installed font, makes the grid the
// same pixels on every machine.
constexpr int glyphHeight = 8;
constexpr int glyphSpacing = 1;

// The width is the length of the strings, so it differs between characters: 'I' is 2 pixels wide
// and 'M' 8.
struct Glyph {
    char character;
    std::array<std::string_view, glyphHeight> rows;
};

constexpr std::array<Glyph, 14> font{{
    {'A', {"..###..", ".##.##.", "##...##", "##...##", "#######", "##...##", "##...##", "##...##"}},
    {'D', {"#####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "#####."}},
    {'E', {"#####", "##...", "##...", "####.", "##...", "##...", "##...", "#####"}},
    {'F', {"#####", "##...", "##...", "####.", "##...", "##...", "##...", "##..."}},
    {'I', {"##", "##", "##", "##", "##", "##", "##", "##"}},
    {'L', {"##...", "##...", "##...", "##...", "##...", "##...", "##...", "#####"}},
    {'M', {"##....##", "###..###", "########", "##.##.##", "##.##.##", "##....##", "##....##", "##....##"}},
    {'O', {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."}},
    {'R', {"######.", "##...##", "##...##", "######.", "##.##..", "##..##.", "##...##", "##...##"}},
    {'S', {".####.", "##..##", "##....", ".####.", "....##", "....##", "##..##", ".####."}},
    {'#', {".##.##.", ".##.##.", "#######", ".##.##.", ".##.##.", "#######", ".##.##.", ".##.##."}},
    {'x', {"......", "......", "##..##", ".####.", "..##..", "..##..", ".####.", "##..##"}},
    {'b', {"##....", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", "#####."}},
    {' ', {"...", "...", "...", "...", "...", "...", "...", "..."}},
}};

// Run by the compiler. A glyph with too few rows would have empty views at its end, and those fail
// the comparison too. drawText depends on this, since it indexes every row up to the width of the
// first.
constexpr bool fontIsWellFormed()
{
    for (const Glyph& glyph : font)
        for (std::string_view row : glyph.rows)
            if (row.size() != glyph.rows[0].size())
                return false;
    return true;
}
static_assert(fontIsWellFormed(), "every row of a glyph has the glyph's width");

// A missing character throws instead of leaving a hole in the label, so a name with a new letter
// or sign needs a new font entry first.
const Glyph& glyphOf(char character)
{
    for (const Glyph& glyph : font)
        if (glyph.character == character)
            return glyph;
    throw std::logic_error(std::string("no grid glyph for '") + character + "'");
}

int glyphWidth(const Glyph& glyph)
{
    return static_cast<int>(glyph.rows[0].size());
}

int textWidth(std::string_view text)
{
    int width = 0;
    for (char character : text)
        width += glyphWidth(glyphOf(character)) + glyphSpacing;
    // The loop adds a gap after each character, and the last one has to go. "FA x" is 5 + 7 + 3 +
    // 6 pixels plus three gaps, 24 in all. Empty text has no gap to take away.
    return text.empty() ? 0 : width - glyphSpacing;
}

void drawText(QImage& image, int left, int top, std::string_view text)
{
    int x = left;
    for (char character : text) {
        const Glyph& glyph = glyphOf(character);
        for (int row = 0; row < glyphHeight; ++row)
            for (int column = 0; column < glyphWidth(glyph); ++column)
                if (glyph.rows[row][column] == '#')
                    image.setPixel(x + column, top + row, textBlack);
        // Must advance exactly as textWidth counts, or labels drift off centre. The blank sets no
        // pixels but still moves on by 3 + 1.
        x += glyphWidth(glyph) + glyphSpacing;
    }
}

// "FAx" of the name table is shown as "FA x": the letter name, a blank, the sign.
std::string gridLabel(int noteIndex)
{
    const std::string_view name = noteNames.at(static_cast<std::size_t>(noteIndex));
    std::size_t letters = 0;
    // The cast is needed because std::isupper is undefined for negative char values. The sign
    // starts at the first character that is not a capital; a name without one comes out unchanged.
    while (letters < name.size() && std::isupper(static_cast<unsigned char>(name[letters])) != 0)
        ++letters;
    std::string label(name.substr(0, letters));
    if (letters < name.size())
        label += ' ' + std::string(name.substr(letters));
    return label;
}

void fillRect(QImage& image, int left, int top, int right, int bottom, QRgb colour)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            image.setPixel(x, y, colour);
}

void drawFace(QImage& image, int left, int top, std::string_view label)
{
    const int right = left + faceWidth - 1;
    const int bottom = top + faceHeight - 1;
    // Order matters here: the edges overlap at the corners, so the four corner pixels come after
    // all of them.
    fillRect(image, left, top, right, bottom, faceLavender);
    fillRect(image, left, top, left, bottom, edgeLight);
    fillRect(image, right, top, right, bottom, edgeShadow);
    fillRect(image, left, top, right, top, edgeLight);
    fillRect(image, left, bottom, right, bottom, edgeShadow);
    image.setPixel(left, top, edgeWhite);
    image.setPixel(right, top, edgeMid);
    image.setPixel(left, bottom, edgeMid);
    image.setPixel(right, bottom, edgeDark);
    // For "FA x", 24 pixels wide, this gives (62 - 24) / 2 = 19. When the spare width is odd, the
    // extra pixel goes to the right.
    drawText(image, left + (faceWidth - textWidth(label)) / 2, top + textTop, label);
}

} // namespace

QImage noteGridPicture()
{
    QImage image(gridWidth, gridHeight, QImage::Format_RGB32);
    // Everything that is neither frame nor face is a grid line.
    image.fill(lineBlack);
    // The frame is one pixel wide. Faces start at offset 2, so column 1 and row 1 stay black
    // between the frame and the first faces.
    fillRect(image, 0, 0, gridWidth - 1, 0, frameGreen);
    fillRect(image, 0, gridHeight - 1, gridWidth - 1, gridHeight - 1, frameGreen);
    fillRect(image, 0, 0, 0, gridHeight - 1, frameGreen);
    fillRect(image, gridWidth - 1, 0, gridWidth - 1, gridHeight - 1, frameGreen);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            drawFace(image, cellWidth * column + faceOffset, cellHeight * row + faceOffset,
                     gridLabel(topRowIndex + column - columns * row));
    // none
    return image;
}

} // namespace solvane
