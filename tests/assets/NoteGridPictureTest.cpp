// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace solvane {
namespace {

// Measures the picture of note names as a grid of 5 rows by 7 columns of button faces. Cell turns
// a row and column into pixel bounds, and textBounds and textGaps read the black text inside a
// face, so the tests can compare labels without knowing their letters. The first tests look at
// frame, grid lines and labels; GridCellTest then goes over the faces one by one for their edges,
// colours and centring. Line positions are written out separately from Cell, so a wrong formula in
// one shows up against the other.
constexpr QRgb green = 0xFF9CCE9C;
constexpr QRgb black = 0xFF000000;
constexpr QRgb lavender = 0xFFCECEFF;
// Seven columns of 64 pixels and two more for the edges: 7 * 64 + 2 = 450. Likewise 5 * 24 + 2 =
// 122 for the height.
constexpr int width = 450;
constexpr int height = 122;
constexpr int faceWidth = 62;
constexpr int faceHeight = 22;
constexpr int firstTextRow = 7;
constexpr int lastTextRow = 14;

// The bounds are inclusive. Column 0 spans x 2 to 63 and column 1 starts at 66, which leaves 64
// and 65 for the line between them.
struct Cell {
    int row;
    int column;

    [[nodiscard]] int left() const { return 64 * column + 2; }
    [[nodiscard]] int top() const { return 24 * row + 2; }
    [[nodiscard]] int right() const { return left() + faceWidth - 1; }
    [[nodiscard]] int bottom() const { return top() + faceHeight - 1; }
};

std::vector<Cell> allCells()
{
    std::vector<Cell> cells;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 7; ++column)
            cells.push_back({row, column});
    return cells;
}

// Bounds of the text's black pixels inside a face, in face coordinates.
struct TextBounds {
    // Starts inside out, so the first black pixel sets all four bounds through min and max. A face
    // without text keeps left 62 and right -1, which callers can tell by left > right.
    int left = faceWidth;
    int right = -1;
    int top = faceHeight;
    int bottom = -1;
};

// Black counts as text, which works because a face's edge and background have other colours.
TextBounds textBounds(const QImage& grid, const Cell& cell)
{
    TextBounds bounds;
    for (int y = 0; y < faceHeight; ++y)
        for (int x = 0; x < faceWidth; ++x)
            if (grid.pixel(cell.left() + x, cell.top() + y) == black) {
                bounds.left = std::min(bounds.left, x);
                bounds.right = std::max(bounds.right, x);
                bounds.top = std::min(bounds.top, y);
                bounds.bottom = std::max(bounds.bottom, y);
            }
    return bounds;
}

class NoteGridPictureTest : public testing::Test {
protected:
    const QImage picture = noteGridPicture();

    [[nodiscard]] QRgb at(int x, int y) const { return picture.pixel(x, y); }
};

TEST_F(NoteGridPictureTest, IsOpaqueWithALightGreenFrame)
{
    ASSERT_EQ(picture.size(), QSize(width, height));
    EXPECT_FALSE(picture.hasAlphaChannel());
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(at(x, 0), green) << "top row, x " << x;
        EXPECT_EQ(at(x, height - 1), green) << "bottom row, x " << x;
    }
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(at(0, y), green) << "left column, y " << y;
        EXPECT_EQ(at(width - 1, y), green) << "right column, y " << y;
    }
}

TEST_F(NoteGridPictureTest, GridLinesAreOnePixelOutsideAndTwoBetweenCells)
{
    // The outer lines are single columns, 1 and 448. The loop adds the pairs between cells: 64 and
    // 65, up to 384 and 385.
    std::vector<int> lineColumns{1, 448};
    for (int c = 1; c <= 6; ++c)
        lineColumns.insert(lineColumns.end(), {64 * c, 64 * c + 1});
    std::vector<int> lineRows{1, 120};
    for (int r = 1; r <= 4; ++r)
        lineRows.insert(lineRows.end(), {24 * r, 24 * r + 1});

    // Starts at 1 and ends at 120 because rows 0 and 121 are the green frame.
    for (int x : lineColumns)
        for (int y = 1; y <= 120; ++y)
            ASSERT_EQ(at(x, y), black) << "line column " << x << ", y " << y;
    for (int y : lineRows)
        for (int x = 1; x <= 448; ++x)
            ASSERT_EQ(at(x, y), black) << "line row " << y << ", x " << x;
    // The lines are no wider than that: the faces start right after them.
    for (int c = 0; c < 7; ++c)
        EXPECT_NE(at(64 * c + 2, 12), black) << "face of column " << c;
    for (int r = 0; r < 5; ++r)
        EXPECT_NE(at(10, 24 * r + 2), black) << "face of row " << r;
}

TEST_F(NoteGridPictureTest, NoTwoCellsShowTheSameLabel)
{
    const std::vector<Cell> cells = allCells();
    // j starts after i, so each pair is compared once: 35 * 34 / 2 = 595 pairs. The faces have the
    // same edges, so a difference must come from the text.
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = i + 1; j < cells.size(); ++j) {
            const QImage a = picture.copy(cells[i].left(), cells[i].top(), faceWidth, faceHeight);
            const QImage b = picture.copy(cells[j].left(), cells[j].top(), faceWidth, faceHeight);
            EXPECT_NE(a, b) << "cells " << cells[i].row << "," << cells[i].column << " and "
                            << cells[j].row << "," << cells[j].column;
        }
}

// Rows from the top: double sharps (x), sharps (#), naturals, flats (b),
// double flats (bb). The sign follows a blank, so every sign makes the label
// wider than the bare letter name, and "bb" wider than "b".
TEST_F(NoteGridPictureTest, AccidentalSignsWidenTheLabels)
{
    for (int column = 0; column < 7; ++column) {
        // Takes a row, so labels are compared within one column, where the letter name is the same
        // and the sign alone changes the width.
        const auto widthOf = [&](int row) {
            const TextBounds bounds = textBounds(picture, {row, column});
            return bounds.right - bounds.left + 1;
        };
        SCOPED_TRACE("column " + std::to_string(column));
        // Row 2 holds the naturals; the last check compares one flat in row 3 with two in row 4.
        EXPECT_LT(widthOf(2), widthOf(0));
        EXPECT_LT(widthOf(2), widthOf(1));
        EXPECT_LT(widthOf(2), widthOf(3));
        EXPECT_LT(widthOf(3), widthOf(4));
    }
}

// Each check runs over all 35 cells, naming the cell on failure.
// Widths of the gaps (runs of columns without text) between the first and the
// last text column of a face.
std::vector<int> textGaps(const QImage& grid, const Cell& cell)
{
    const TextBounds bounds = textBounds(grid, cell);
    std::vector<int> gaps;
    int run = 0;
    // Both end columns contain text, so a run is closed by a later text column and none is left
    // over at the end. On a face without text the loop does not run and the result is empty.
    for (int x = bounds.left; x <= bounds.right; ++x) {
        bool empty = true;
        for (int y = 0; y < faceHeight; ++y)
            empty = empty && grid.pixel(cell.left() + x, cell.top() + y) != black;
        if (empty) {
            ++run;
        } else if (run > 0) {
            // Text in columns 10 and 14 with 11 to 13 empty adds one gap of 3.
            gaps.push_back(run);
            run = 0;
        }
    }
    return gaps;
}

// Letters of a word stand one column apart; the blank before the sign leaves a
// wider gap, found in every row but that of the naturals.
TEST_F(NoteGridPictureTest, SignFollowsTheLetterNameAfterOneBlank)
{
    constexpr int naturalsRow = 2;
    // Gaps between letters are one column wide, so a threshold of 3 counts the blank and leaves
    // them out.
    constexpr int blankGap = 3;
    for (const Cell& cell : allCells()) {
        SCOPED_TRACE("cell in row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column));
        const std::vector<int> gaps = textGaps(picture, cell);
        const auto wide = std::count_if(gaps.begin(), gaps.end(), [](int gap) { return gap >= blankGap; });
        EXPECT_EQ(wide, cell.row == naturalsRow ? 0 : 1);
    }
}

// Inherits the picture and at(). The tests of the base fixture are not run again, as TEST_F ties
// each test to the class it names.
class GridCellTest : public NoteGridPictureTest {
protected:
    static std::string nameOf(const Cell& cell)
    {
        return "cell in row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column);
    }
};

TEST_F(GridCellTest, EveryFaceHasItsRaisedEdge)
{
    for (const Cell& cell : allCells()) {
        // Names the cell in the message of a failure further down, so the checks need not repeat
        // it.
        SCOPED_TRACE(nameOf(cell));
        EXPECT_EQ(at(cell.left(), cell.top()), 0xFFFFFFFF) << "top-left corner";
        EXPECT_EQ(at(cell.right(), cell.top()), 0xFFCECECE) << "top-right corner";
        EXPECT_EQ(at(cell.left(), cell.bottom()), 0xFFCECECE) << "bottom-left corner";
        EXPECT_EQ(at(cell.right(), cell.bottom()), 0xFF63639C) << "bottom-right corner";
        // The corners have colours of their own, checked above, so the edge loops leave them out.
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            ASSERT_EQ(at(x, cell.top()), 0xFFEFEFEF) << "top row, x " << x;
            ASSERT_EQ(at(x, cell.bottom()), 0xFF9C9CCE) << "bottom row, x " << x;
        }
        for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
            ASSERT_EQ(at(cell.left(), y), 0xFFEFEFEF) << "left column, y " << y;
            ASSERT_EQ(at(cell.right(), y), 0xFF9C9CCE) << "right column, y " << y;
        }
    }
}

TEST_F(GridCellTest, InsideEveryEdgeIsLavenderAndBlackTextOnly)
{
    for (const Cell& cell : allCells()) {
        SCOPED_TRACE(nameOf(cell));
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            for (int x = cell.left() + 1; x < cell.right(); ++x)
                ASSERT_TRUE(at(x, y) == lavender || at(x, y) == black) << "pixel " << x << "," << y;
    }
}

TEST_F(GridCellTest, EveryTextIsEightRowsHighAndCentred)
{
    for (const Cell& cell : allCells()) {
        SCOPED_TRACE(nameOf(cell));
        const TextBounds bounds = textBounds(picture, cell);
        // Must come before the margins: a face without text has left 62 and right -1, and the sums
        // below would mean nothing.
        ASSERT_LE(bounds.left, bounds.right) << "no text";
        // Rows 7 to 14 leave seven rows above and seven below in a face of 22.
        EXPECT_EQ(bounds.top, firstTextRow);
        EXPECT_EQ(bounds.bottom, lastTextRow);
        const int leftMargin = bounds.left;
        const int rightMargin = faceWidth - 1 - bounds.right;
        // A text of odd width cannot be centred exactly in 62 columns: 31 columns of text leave
        // margins of 15 and 16.
        EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << "margins " << leftMargin << " and " << rightMargin;
    }
}

} // namespace
} // namespace solvane
