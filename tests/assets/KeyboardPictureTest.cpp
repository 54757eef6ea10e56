// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Pictures.h"
#include "exercise/PictureGeometry.h"
#include "music/Notes.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace solvane {
namespace {

// Compares the drawn keyboard with a plan of it: a black frame, a dividing line every 36 columns
// and ten black keys listed by their columns and lowest row. The fixture tests check in both
// directions, that the expected lines are black and that no other black pixel is left over. The
// parameterized test then checks each key's solid body and white border. One more test compares
// the picture with the note numbers of KeyboardGeometry, so that picture and geometry cannot drift
// apart.
constexpr QRgb black = 0xFF000000;
constexpr QRgb white = 0xFFFFFFFF;
// Fourteen white keys of 36 columns and one closing line: 14 * 36 + 1 = 505.
constexpr int width = 505;
constexpr int height = 109;
// The largest lowestRow in the table below; some keys end one row higher, at 64.
constexpr int lowestBlackKeyRow = 65;

// Also true for columns 0 and 504, which are the frame's sides.
bool isDividingColumn(int x)
{
    return x % 36 == 0;
}

// Both columns and the lowest row belong to the key, so its width is lastColumn - firstColumn + 1.
struct BlackKeyCase {
    const char* name;
    int firstColumn;
    int lastColumn;
    int lowestRow;
};

void PrintTo(const BlackKeyCase& key, std::ostream* out)
{
    *out << key.name;
}

constexpr std::array<BlackKeyCase, 10> blackKeys{{
    {"FSharp54", 20, 41, 64},
    {"GSharp56", 61, 82, 64},
    {"ASharp58", 102, 123, 65},
    {"CSharp61", 165, 186, 65},
    {"DSharp63", 209, 230, 65},
    {"FSharp66", 272, 293, 64},
    {"GSharp68", 313, 334, 64},
    {"ASharp70", 354, 375, 65},
    {"CSharp73", 417, 438, 65},
    {"DSharp75", 461, 482, 65},
}};

class KeyboardPictureTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one draws its own picture.
    const QImage picture = keyboardPicture();

    [[nodiscard]] QRgb at(int x, int y) const { return picture.pixel(x, y); }
};

TEST_F(KeyboardPictureTest, IsAnOpaquePictureInBlackAndWhiteOnly)
{
    ASSERT_EQ(picture.size(), QSize(width, height));
    // Without an alpha channel pixel() reports alpha 0xFF, which the black and white constants
    // contain.
    EXPECT_FALSE(picture.hasAlphaChannel());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_TRUE(at(x, y) == black || at(x, y) == white) << "pixel " << x << "," << y;
}

TEST_F(KeyboardPictureTest, FrameRunsAlongAllFourEdges)
{
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(at(x, 0), black) << "top row, x " << x;
        EXPECT_EQ(at(x, height - 1), black) << "bottom row, x " << x;
    }
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(at(0, y), black) << "left column, y " << y;
        EXPECT_EQ(at(width - 1, y), black) << "right column, y " << y;
    }
}

TEST_F(KeyboardPictureTest, DividingLinesRunTheFullHeightEvery36Pixels)
{
    for (int k = 1; k <= 13; ++k)
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(at(36 * k, y), black) << "line " << k << ", y " << y;
}

TEST_F(KeyboardPictureTest, WhiteKeysAreWhiteBelowTheBlackKeys)
{
    // White key k lies between the lines at 36 * k and 36 * k + 36; key 0 is columns 1 to 35.
    for (int k = 0; k < 14; ++k)
        for (int y = lowestBlackKeyRow + 1; y < height - 1; ++y)
            for (int x = 36 * k + 1; x <= 36 * k + 35; ++x)
                ASSERT_EQ(at(x, y), white) << "white key " << k << " at " << x << "," << y;
}

TEST_F(KeyboardPictureTest, EveryBlackPixelIsFrameDividingLineOrBlackKey)
{
    // Starts and ends one pixel inside the picture, as the frame has its own test.
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            if (at(x, y) != black || isDividingColumn(x))
                continue;
            bool onKey = false;
            for (const BlackKeyCase& key : blackKeys)
                onKey = onKey || (x >= key.firstColumn && x <= key.lastColumn && y <= key.lowestRow);
            ASSERT_TRUE(onKey) << "stray black pixel at " << x << "," << y;
        }
}

class BlackKeyTest : public testing::TestWithParam<BlackKeyCase> {
protected:
    const QImage picture = keyboardPicture();
};

TEST_P(BlackKeyTest, IsSolidDownToItsLowestRowAndBorderedByWhite)
{
    const BlackKeyCase& key = GetParam();
    EXPECT_EQ(key.lastColumn - key.firstColumn + 1, 22);
    for (int x = key.firstColumn; x <= key.lastColumn; ++x) {
        for (int y = 0; y <= key.lowestRow; ++y)
            ASSERT_EQ(picture.pixel(x, y), black) << "inside the key at " << x << "," << y;
        // Each key in the table straddles a dividing line, which goes on in black below it:
        // FSharp54 covers 20 to 41 and the line is at 36. That column is skipped here.
        if (!isDividingColumn(x)) {
            EXPECT_EQ(picture.pixel(x, key.lowestRow + 1), white) << "just below the key, x " << x;
        }
    }
    // Row 0 is left out because the frame is black there on both sides of the key.
    for (int y = 1; y <= key.lowestRow; ++y) {
        EXPECT_EQ(picture.pixel(key.firstColumn - 1, y), white) << "left of the key, y " << y;
        EXPECT_EQ(picture.pixel(key.lastColumn + 1, y), white) << "right of the key, y " << y;
    }
}

// The picture is a piano's: above each note that a letter alone cannot name
// stands a black key, above each natural a white one.
TEST_F(KeyboardPictureTest, ShowsABlackKeyOverEveryNoteThatNeedsASign)
{
    // A note is natural when one of the seven letters without a sign has its pitch class, so the
    // octave does not matter.
    const auto isNatural = [](MidiNote note) {
        for (int letter = 0; letter < lettersPerOctave; ++letter)
            if (NoteName{static_cast<Letter>(letter), Alteration::Natural}.pitchClass() == note.pitchClass())
                return true;
        return false;
    };
    const int columnWidth = KeyboardGeometry::semitoneWidth;
    for (int number = KeyboardGeometry::lowestNote; number <= KeyboardGeometry::highestNote; ++number) {
        // The middle of the note's column in the band of the black keys.
        const int x = columnWidth * (number - KeyboardGeometry::lowestNote) + columnWidth / 2;
        // Row 65 / 2 = 32 is well inside the black keys, yet above the part where white keys take
        // the full width.
        EXPECT_EQ(at(x, lowestBlackKeyRow / 2), isNatural(MidiNote{number}) ? white : black) << "note " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(AllBlackKeys, BlackKeyTest, testing::ValuesIn(blackKeys),
                         [](const testing::TestParamInfo<BlackKeyCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
