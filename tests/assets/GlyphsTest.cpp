// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace solvane {
namespace {

// Draws each of the five glyphs and compares its pixels with colours and shapes written out here.
// A table of cases feeds two parameterized tests, which hold every glyph to the same rule: one
// colour, that of the bottom-left pixel, is fully transparent and the rest fully opaque. The tests
// after them look at one glyph each, for outline, shading or the place of a colour. They share no
// state, since each test draws its own image, and the two helpers at the top do the pixel reading.
constexpr QRgb cyan = 0xA3FFFF;
// These colours have no alpha byte, while QImage::pixel returns 0xAARRGGBB, so a comparison with
// an opaque pixel first sets the top byte with 0xFF000000.
constexpr QRgb tubeLight = 0xEDEDED;
constexpr QRgb tubeBlack = 0x000000;

// Alpha must be exactly 0, so a half-transparent pixel counts as not transparent. The strict alpha
// check in GlyphTest excludes such pixels.
bool isTransparent(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 0;
}

// The area must lie inside the image, because pixel() has no defined result outside it. An empty
// area gives false.
bool containsOpaque(const QImage& image, QRgb rgb, QRect area)
{
    // QRect's right() and bottom() are the last column and row inside it, hence <=. QRect(0, 0,
    // 32, 1) runs over x 0 to 31 and y 0 alone.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == (0xFF000000 | rgb))
                return true;
    return false;
}

bool containsOpaque(const QImage& image, QRgb rgb)
{
    return containsOpaque(image, rgb, image.rect());
}

// Holds the drawing function and not its image, so building the static table draws nothing. Each
// test calls draw() for itself.
struct GlyphCase {
    const char* name;
    QImage (*draw)();
    QSize size;
    QRgb transparentColour; // the colour of the bottom-left pixel
    QRgb mainColour;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GlyphCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const GlyphCase& glyph, std::ostream* out)
{
    *out << glyph.name;
}

const std::array<GlyphCase, 5> glyphs{{
    {"Arrow", arrowGlyph, {21, 31}, cyan, tubeLight},
    {"QuestionMark", questionGlyph, {32, 32}, 0x53D0E9, 0xD51206},
    {"Loudspeaker", loudspeakerGlyph, {32, 32}, 0x888888, 0x666699},
    {"Cross", crossGlyph, {36, 18}, 0x808000, 0x800000},
    {"BackArrow", backArrowGlyph, {31, 31}, cyan, tubeLight},
}};

class GlyphTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphTest, HasItsSizeAndMainColour)
{
    const GlyphCase& glyph = GetParam();
    const QImage image = glyph.draw();
    EXPECT_EQ(image.size(), glyph.size);
    // ARGB32 keeps the colour bits of a transparent pixel. A premultiplied format would turn them
    // to 0, and the next test could not read the transparent colour back.
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(containsOpaque(image, glyph.mainColour));
}

TEST_P(GlyphTest, BottomLeftColourIsTransparentEverywhere)
{
    const GlyphCase& glyph = GetParam();
    const QImage image = glyph.draw();
    // The last row is height - 1, so this is the corner that defines the transparent colour.
    const QRgb bottomLeft = image.pixel(0, image.height() - 1);
    EXPECT_EQ(qAlpha(bottomLeft), 0);
    EXPECT_EQ(bottomLeft & RGB_MASK, glyph.transparentColour);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Checks both directions at once: a pixel of the transparent colour must have alpha 0,
            // and another colour must have 255. Partial alpha fails either way.
            const int expectedAlpha = (pixel & RGB_MASK) == glyph.transparentColour ? 0 : 255;
            ASSERT_EQ(qAlpha(pixel), expectedAlpha) << "pixel " << x << "," << y;
        }
}

// The generator's names become part of the test names, as in
// AllGlyphs/GlyphTest.HasItsSizeAndMainColour/Arrow, so they must be unique and hold no blanks or
// hyphens.
INSTANTIATE_TEST_SUITE_P(AllGlyphs, GlyphTest, testing::ValuesIn(glyphs),
                         [](const testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

// The arrow's tip must point at the key's middle, so its shape is checked pixel
// by pixel: shaft columns 6-14 from row 1, head rows 16-26 narrowing to column 10.
TEST(ArrowGlyphTest, OpaquePixelsFormTheDownArrow)
{
    const QImage arrow = arrowGlyph();
    ASSERT_EQ(arrow.size(), QSize(21, 31));
    for (int y = 0; y < 31; ++y) {
        // With first 1 and last 0, the test x < first || x > last holds for every x, so a row that
        // no branch below matches must be wholly transparent.
        int first = 1;
        int last = 0; // empty row
        if (y >= 1 && y <= 15) {
            first = 6;
            last = 14;
        } else if (y >= 16 && y <= 18) {
            first = 1;
            last = 19;
        } else if (y >= 19 && y <= 26) {
            // The head loses one column on each side per row: row 19 spans 2 to 18, row 26 spans 9
            // to 11. first + last is 20 throughout, which keeps the middle at column 10.
            first = y - 17;
            last = 37 - y;
        }
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(isTransparent(arrow, x, y), x < first || x > last) << "pixel " << x << "," << y;
    }
    EXPECT_FALSE(isTransparent(arrow, 10, 26)) << "tip";
    EXPECT_TRUE(isTransparent(arrow, 10, 27)) << "below the tip";
}

TEST(ArrowGlyphTest, IsShadedLikeATube)
{
    const QImage arrow = arrowGlyph();
    constexpr int shaftRow = 8;
    EXPECT_EQ(arrow.pixel(10, 1), 0xFF000000 | tubeBlack) << "top of the shaft";
    // The greys rise from the edge to the core and fall again, mirrored about column 10: column 6
    // matches 14, and 8 matches 12.
    EXPECT_EQ(arrow.pixel(6, shaftRow), 0xFF1F1F1F);
    EXPECT_EQ(arrow.pixel(7, shaftRow), 0xFF696969);
    EXPECT_EQ(arrow.pixel(8, shaftRow), 0xFFA4A4A4);
    for (int x = 9; x <= 11; ++x)
        EXPECT_EQ(arrow.pixel(x, shaftRow), 0xFF000000 | tubeLight) << "core, x " << x;
    EXPECT_EQ(arrow.pixel(12, shaftRow), 0xFFA4A4A4);
    EXPECT_EQ(arrow.pixel(14, shaftRow), 0xFF1F1F1F);
    // Column 2 is the first opaque one of row 19, since 19 - 17 = 2.
    EXPECT_EQ(arrow.pixel(2, 19), 0xFF000000 | tubeBlack) << "slanting edge of the head";
}

TEST(BackArrowGlyphTest, PointsLeftSymmetricAboutRow15)
{
    const QImage arrow = backArrowGlyph();
    ASSERT_EQ(arrow.size(), QSize(31, 31));
    // Row y is compared with row 30 - y, so row 15 is its own mirror. Later checks on the upper
    // half therefore hold for the lower half too: the shaft's top row 8 implies a bottom row 22.
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(isTransparent(arrow, x, y), isTransparent(arrow, x, 30 - y)) << "pixel " << x << "," << y;
    // One index serves for rows and columns because the image is 31 pixels both ways.
    for (int i = 0; i < 31; ++i) {
        EXPECT_TRUE(isTransparent(arrow, i, 0)) << "row 0, x " << i;
        EXPECT_TRUE(isTransparent(arrow, i, 30)) << "row 30, x " << i;
        EXPECT_TRUE(isTransparent(arrow, 30, i)) << "column 30, y " << i;
    }
    for (int y = 14; y <= 16; ++y)
        EXPECT_FALSE(isTransparent(arrow, 1, y)) << "tip, y " << y;
    EXPECT_TRUE(isTransparent(arrow, 1, 13));
    EXPECT_TRUE(isTransparent(arrow, 0, 15));
    for (int y = 1; y <= 29; ++y)
        EXPECT_FALSE(isTransparent(arrow, 15, y)) << "back edge of the head, y " << y;
    EXPECT_TRUE(isTransparent(arrow, 16, 7)) << "above the shaft";
    EXPECT_FALSE(isTransparent(arrow, 28, 8)) << "shaft's top row";
    EXPECT_TRUE(isTransparent(arrow, 29, 8)) << "shaft's top row ends at column 28";
    // Row 9 reaches one column further than row 8, so the corner of the shaft is cut by a pixel.
    EXPECT_FALSE(isTransparent(arrow, 29, 9)) << "shaft's end";
    EXPECT_EQ(arrow.pixel(20, 8), 0xFF000000 | tubeBlack) << "outline";
    EXPECT_EQ(arrow.pixel(20, 15), 0xFF000000 | tubeLight) << "body";
}

TEST(QuestionGlyphTest, IsAnOpaqueSquareWithARedMarkInTheMiddle)
{
    const QImage glyph = questionGlyph();
    ASSERT_EQ(glyph.size(), QSize(32, 32));
    int transparent = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            transparent += isTransparent(glyph, x, y) ? 1 : 0;
    // The bottom-left pixel is transparent by the common rule, so a count of 1 means that its
    // colour appears nowhere else in the glyph.
    EXPECT_EQ(transparent, 1) << "only the bottom-left pixel";
    EXPECT_TRUE(containsOpaque(glyph, 0xFCFF6F));
    EXPECT_TRUE(containsOpaque(glyph, 0x79E3FF, QRect(0, 0, 32, 1)));
    EXPECT_TRUE(containsOpaque(glyph, 0xA8D439, QRect(31, 0, 1, 32)));
    // Columns 6 to 24 and rows 5 to 27. The dot is looked for in the last seven of these rows, 21
    // to 27.
    const QRect mark(6, 5, 19, 23);
    EXPECT_TRUE(containsOpaque(glyph, 0xD51206, mark));
    EXPECT_TRUE(containsOpaque(glyph, 0xD51206, QRect(6, 21, 19, 7))) << "the dot";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (!mark.contains(x, y)) {
                ASSERT_NE(glyph.pixel(x, y), 0xFFD51206) << "red outside the mark at " << x << "," << y;
            }
}

TEST(CrossGlyphTest, HoldsTheNormalAndTheDisabledImageSideBySide)
{
    const QImage glyph = crossGlyph();
    ASSERT_EQ(glyph.size(), QSize(36, 18));
    // Each half is 18 pixels square: columns 0 to 17, then 18 to 35.
    const QRect normal(0, 0, 18, 18);
    const QRect disabled(18, 0, 18, 18);
    EXPECT_TRUE(containsOpaque(glyph, 0x800000, normal));
    EXPECT_TRUE(containsOpaque(glyph, 0xFF0000, normal));
    EXPECT_TRUE(containsOpaque(glyph, 0x808080, normal)) << "shadow";
    EXPECT_TRUE(containsOpaque(glyph, 0x808080, disabled));
    EXPECT_TRUE(containsOpaque(glyph, 0xFFFFFF, disabled));
    // The two reds of the normal half must be absent here, so a disabled half that merely repeated
    // the normal one would fail.
    EXPECT_FALSE(containsOpaque(glyph, 0x800000, disabled));
    EXPECT_FALSE(containsOpaque(glyph, 0xFF0000, disabled));
}

TEST(LoudspeakerGlyphTest, HasABevelledEdgeAroundTheSpeaker)
{
    const QImage glyph = loudspeakerGlyph();
    ASSERT_EQ(glyph.size(), QSize(32, 32));
    // The bottom-left pixel belongs to this column, so by the common rule the whole column has the
    // transparent colour.
    for (int y = 0; y < 32; ++y)
        EXPECT_TRUE(isTransparent(glyph, 0, y)) << "left column, y " << y;
    EXPECT_EQ(glyph.pixel(16, 0), 0xFF999999) << "top row";
    EXPECT_EQ(glyph.pixel(16, 1), 0xFFFFFFFF) << "white row under the top";
    EXPECT_EQ(glyph.pixel(31, 16), 0xFF444444) << "right column";
    EXPECT_EQ(glyph.pixel(16, 31), 0xFF222222) << "bottom row";
    EXPECT_EQ(glyph.pixel(16, 30), 0xFFAAAAAA) << "row above the bottom";
    EXPECT_TRUE(containsOpaque(glyph, 0x9999FF, QRect(8, 5, 18, 23))) << "cone";
    EXPECT_TRUE(containsOpaque(glyph, 0xCC9966)) << "magnet";
}

} // namespace
} // namespace solvane
