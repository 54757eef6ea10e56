// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ClickMapping.h"

#include "exercise/MusicTables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace solvane {
namespace {

// One run of columns that must all map to the same note. Both ends are inclusive, so {36, 72} is
// 37 columns wide, and the next cell has to start at 73.
struct Cell {
    const char* name;
    int note;
    int firstX;
    int lastX;
};

// Rows of both bands: the lower band (white keys) from row 66 down, the upper
// band (semitone columns) from row 0 to row 65.
const std::vector<int> lowerRows{66, 80, 108, 109, 110};
// Row 65 here and row 66 in lowerRows stand on either side of the border between the bands, so a
// border moved by one row fails one of the two tables.
const std::vector<int> upperRows{0, 30, 64, 65};

// White keys from the left, with FA 77 for the column beyond the picture.
const std::vector<int> whiteNotes{53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77};

// Checks a table against keyboardNoteAt and checks the table itself too: the cells must be listed
// from left to right without gap or overlap, or the column sweep would skip part of the control.
void expectCells(const std::vector<Cell>& cells, const std::vector<int>& rows)
{
    int nextX = 0;
    for (const auto& cell : cells) {
        EXPECT_EQ(cell.firstX, nextX) << cell.name << ": the table leaves a gap";
        nextX = cell.lastX + 1;
        // On every row only the two edge columns of a cell are tried, since a wrong boundary shows
        // there first. The full sweep of columns below runs on the first row alone.
        for (const int y : rows) {
            for (const int x : {cell.firstX, cell.lastX}) {
                SCOPED_TRACE(std::string(cell.name) + " at x " + std::to_string(x) + ", y " + std::to_string(y));
                EXPECT_EQ(keyboardNoteAt(x, y), cell.note);
            }
        }
        for (int x = cell.firstX; x <= cell.lastX; ++x)
            EXPECT_EQ(keyboardNoteAt(x, rows.front()), cell.note) << cell.name << " at x " << x;
    }
    // Columns run from 0 to 505, so nextX, one past the last cell, must end at 506.
    EXPECT_EQ(nextX, 506) << "the table must cover the control's 506 columns";
}

TEST(KeyboardNoteAt, LowerBandCells)
{
    // The widths alternate between 37 and 35 because a dividing column goes to the even cell on
    // either side of it: SOL takes both 36 and 72, which leaves 73 to 107 for LA. The first cell
    // has 36 columns, and the last is cut to column 505 by the control's edge.
    expectCells({{"FA 53", 53, 0, 35},
                 {"SOL 55", 55, 36, 72},
                 {"LA 57", 57, 73, 107},
                 {"SI 59", 59, 108, 144},
                 {"DO 60", 60, 145, 179},
                 {"RE 62", 62, 180, 216},
                 {"MI 64", 64, 217, 251},
                 {"FA 65", 65, 252, 288},
                 {"SOL 67", 67, 289, 323},
                 {"LA 69", 69, 324, 360},
                 {"SI 71", 71, 361, 395},
                 {"DO 72", 72, 396, 432},
                 {"RE 74", 74, 433, 467},
                 {"MI 76", 76, 468, 504},
                 {"FA 77", 77, 505, 505}},
                lowerRows);
}

TEST(KeyboardNoteAt, UpperBandCells)
{
    // The same rule on a 21 pixel step gives widths of 22 and 20: FA# takes both 21 and 42, SOL
    // keeps 43 to 62. Black and white keys have equal columns here, unlike in the lower band.
    expectCells({{"FA 53", 53, 0, 20},      {"FA# 54", 54, 21, 42},   {"SOL 55", 55, 43, 62},
                 {"SOL# 56", 56, 63, 84},   {"LA 57", 57, 85, 104},   {"LA# 58", 58, 105, 126},
                 {"SI 59", 59, 127, 146},   {"DO 60", 60, 147, 168},  {"DO# 61", 61, 169, 188},
                 {"RE 62", 62, 189, 210},   {"RE# 63", 63, 211, 230}, {"MI 64", 64, 231, 252},
                 {"FA 65", 65, 253, 272},   {"FA# 66", 66, 273, 294}, {"SOL 67", 67, 295, 314},
                 {"SOL# 68", 68, 315, 336}, {"LA 69", 69, 337, 356},  {"LA# 70", 70, 357, 378},
                 {"SI 71", 71, 379, 398},   {"DO 72", 72, 399, 420},  {"DO# 73", 73, 421, 440},
                 {"RE 74", 74, 441, 462},   {"RE# 75", 75, 463, 482}, {"MI 76", 76, 483, 504},
                 {"FA 77", 77, 505, 505}},
                upperRows);
}

TEST(KeyboardNoteAt, DividingPixelsGoToTheEvenCell)
{
    struct Case {
        const char* name;
        int x;
        int y;
        int note;
    };
    std::vector<Case> cases{
        {"lower 72 is SOL", 72, 66, 55},
        {"lower 144 is SI", 144, 66, 59},
        {"upper 21 is FA#", 21, 0, 54},
        {"upper 42 is FA#", 42, 0, 54},
    };
    // Every dividing pixel: line 36k (lower) and 21s (upper) belong to the
    // neighbour with the even number.
    for (int k = 1; k <= 13; ++k) {
        // Cells are counted from 1, and line k lies between cells k and k + 1. For k = 1, x is 36
        // and the even cell is 2, so whiteNotes[1], SOL 55, is expected; k = 2 gives x 72 and the
        // same cell.
        const int even = k % 2 == 0 ? k : k + 1;
        cases.push_back({"white key line", 36 * k, 100, whiteNotes[static_cast<std::size_t>(even - 1)]});
    }
    for (int s = 1; s <= 23; ++s) {
        // Cell 1 is note 53, hence the base of 52. For s = 3, x is 63 and the even cell is 4, so
        // the note is 56.
        const int even = s % 2 == 0 ? s : s + 1;
        cases.push_back({"semitone line", 21 * s, 10, 52 + even});
    }
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.name) + " x " + std::to_string(row.x));
        EXPECT_EQ(keyboardNoteAt(row.x, row.y), row.note);
    }
}

// Points beyond the left or right edge take the note of the nearest end column, so the mapping
// gives a note for x -3 and x 600 as well. The pairs with equal x and rows 65 and 66 show that the
// band alone can change the note.
TEST(KeyboardNoteAt, EdgesOfTheControl)
{
    struct Case {
        const char* name;
        int x;
        int y;
        int note;
    };
    const std::vector<Case> cases{
        {"x 0 upper", 0, 0, 53},
        {"x 0 lower", 0, 100, 53},
        {"x 505 upper", 505, 0, 77},
        {"x 505 lower", 505, 110, 77},
        {"between black keys upper", 30, 40, 54},
        {"same column lower", 30, 80, 53},
        {"y 65 is the upper band", 30, 65, 54},
        {"y 66 is the lower band", 30, 66, 53},
        {"y 109 below the picture", 30, 109, 53},
        {"y 110 last row of the control", 30, 110, 53},
        {"y 65 on the LA# column", 105, 65, 58},
        {"y 66 on the LA key", 105, 66, 57},
        {"left of the control", -3, 0, 53},
        {"right of the control", 600, 100, 77},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keyboardNoteAt(row.x, row.y), row.note);
    }
}

// The grid is 7 columns of 64 pixels by 5 rows of 24. Indexes rise by one to the right and fall by
// 7 for each row down: the top left cell is 29, the top right 35, the bottom left 1 and the bottom
// right 7.
TEST(GridNameAt, EveryCellFromCornerToCorner)
{
    const std::vector<std::string> letters{"FA", "DO", "SOL", "RE", "LA", "MI", "SI"};
    const std::vector<std::string> accidentals{"x", "#", "", "b", "bb"};
    for (int row = 0; row <= 4; ++row) {
        for (int column = 0; column <= 6; ++column) {
            const std::string name = letters[static_cast<std::size_t>(column)]
                                     + accidentals[static_cast<std::size_t>(row)];
            const int left = 64 * column;
            const int top = 24 * row;
            // The four corner pixels and a middle point of the cell. With +63 and +23 the last
            // pixel before the next cell is tried, so a cell size wrong by one is caught.
            for (const auto& [x, y] : {std::pair{left, top}, std::pair{left + 63, top}, std::pair{left, top + 23},
                                       std::pair{left + 63, top + 23}, std::pair{left + 31, top + 12}}) {
                SCOPED_TRACE(name + " at " + std::to_string(x) + ", " + std::to_string(y));
                const int index = gridNameAt(x, y);
                EXPECT_EQ(index, 29 + column - 7 * row);
                // These two are ASSERT and not EXPECT because the index is used on noteNames just
                // below; a value out of range must end the test before that access.
                ASSERT_GE(index, 1);
                ASSERT_LE(index, 35);
                EXPECT_EQ(noteNames[static_cast<std::size_t>(index)], name);
            }
        }
    }
}

// Coordinates outside the 448 by 120 pixels of cells are held to the nearest column and row. For
// example (449, 60) is column 6, row 2, which gives 29 + 6 - 14 = 21, and (-5, 50) is column 0,
// row 2, which gives 15.
TEST(GridNameAt, LinesOutsideTheCellsCountInTheLastColumnAndRow)
{
    struct Case {
        const char* name;
        int x;
        int y;
        int index;
    };
    const std::vector<Case> cases{
        {"right line 448 in the sharps row", 448, 30, 28},
        {"right line 449 in the naturals row", 449, 60, 21},
        {"bottom line under DO", 70, 120, 2},
        {"bottom right corner", 449, 120, 7},
        {"top right corner", 449, 0, 35},
        {"negative x", -5, 50, 15},
        {"negative y", 70, -30, 30},
        {"far outside", 1000, 1000, 7},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gridNameAt(row.x, row.y), row.index);
    }
}

TEST(ArrowLeft, CentresTheArrowOverTheNotesColumn)
{
    // Each semitone moves the arrow 21 pixels: from 53 to 76 is 23 steps, 483 pixels, and 64 + 483
    // = 547. The first arrow starts 2 pixels left of the control, whose left edge is at 66 here.
    EXPECT_EQ(arrowLeft(66, 53), 64);
    EXPECT_EQ(arrowLeft(66, 76), 547);
    EXPECT_EQ(arrowLeft(66, 76) + 25, 66 + 506) << "the last arrow ends at the control's right edge";
    // The tip, 12 pixels into the button, points into the note's own column.
    for (int note = 53; note <= 76; ++note) {
        // With the control at 0, the tip for note 53 falls on x 10 and for note 76 on x 493, the
        // middle of their columns in the upper band. This ties arrowLeft to keyboardNoteAt, so a
        // change of column width must be made in both.
        SCOPED_TRACE("note " + std::to_string(note));
        EXPECT_EQ(keyboardNoteAt(arrowLeft(0, note) + 12, 0), note);
    }
}

} // namespace
} // namespace solvane
