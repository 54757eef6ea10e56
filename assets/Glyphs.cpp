// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Pictures.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

// Draws small pictures pixel by pixel, with no image files to load. A picture starts as an opaque
// image filled with a background, gets its shape from an inside-or-outside test or from painter
// calls, and leaves through withTransparentBottomLeft. The two arrows hand their shape test to
// ShapeDepth and colour a pixel by its depth, while the question mark and the cross look at
// neighbouring pixels to find the lit edges. The functions share no changing state and can be
// called in any order. Each must leave the colour that is to vanish in its bottom-left pixel and
// use it nowhere that should stay visible.
constexpr QRgb glyphCyan = 0xFFA3FFFF;
constexpr QRgb tubeBlack = 0xFF000000;
constexpr QRgb tubeOutline = 0xFF1F1F1F;
constexpr QRgb tubeDark = 0xFF696969;
constexpr QRgb tubeMid = 0xFFA4A4A4;
constexpr QRgb tubeLight = 0xFFEDEDED;

// The toolkit draws a glyph's bottom-left colour as transparent; the images are
// handed out with that already done so that any button can show them as they are.
QImage withTransparentBottomLeft(const QImage& opaque)
{
    // The callers draw in RGB32, which has no usable alpha, so the copy needs a format in which
    // single pixels can be made transparent.
    QImage image = opaque.convertToFormat(QImage::Format_ARGB32);
    // The key is read before the loop because the corner pixel is itself cleared on the way.
    // Matching is by colour across the whole image, not by connection to the corner. The mask
    // clears the alpha alone: 0xFFA3FFFF becomes 0x00A3FFFF.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == key)
                image.setPixel(x, y, key & RGB_MASK);
    return image;
}

// For each pixel of a shape, how many 4-neighbour steps it lies from the
// nearest pixel outside it (1 on the outline, 0 outside). The tube shading of
// the arrows is banded by this depth.
class ShapeDepth {
public:
    // All the work is done here, and the depths don't change afterwards. The test is called once
    // for each pixel of the image. Well away from its ends, the down arrow's nine-column shaft
    // gets the depths 1 2 3 4 5 4 3 2 1.
    ShapeDepth(int width, int height, const std::function<bool(int, int)>& inside)
        : width_(width), height_(height), depth_(static_cast<std::size_t>(width * height))
    {
        // Larger than any depth these small pictures can reach, yet far enough below the int limit
        // that adding one to it cannot overflow.
        constexpr int unknown = 1 << 20;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                depth_[index(x, y)] = inside(x, y) ? unknown : 0;
        // One sweep carries a depth rightwards and downwards through many pixels, but leftwards
        // and upwards by a single step, so the sweeps repeat until one changes nothing. The loop
        // ends because depths only fall and, inside the shape, cannot go below 1.
        for (bool changed = true; changed;) {
            changed = false;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    int& depth = depth_[index(x, y)];
                    if (depth == 0)
                        continue;
                    // Neighbours beyond the image count as 0 through at(), so a shape that touches
                    // the border has its outline there.
                    const int nearest = std::min({at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)});
                    if (nearest + 1 < depth) {
                        depth = nearest + 1;
                        changed = true;
                    }
                }
        }
    }

    [[nodiscard]] int at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return 0;
        return depth_[index(x, y)];
    }

private:
    [[nodiscard]] std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }

    int width_;
    int height_;
    std::vector<int> depth_;
};

// Both ends are included: equal left and right fill one column, and a right smaller than left
// fills nothing. There is no clipping, so the rectangle has to lie inside the image.
void fillRect(QImage& image, int left, int top, int right, int bottom, QRgb colour)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            image.setPixel(x, y, colour);
}

// Down arrow: shaft rows 1-15, head rows 16-26 narrowing to the tip at column 10.
constexpr int arrowWidth = 21;
constexpr int arrowHeight = 31;
constexpr int arrowSlantTop = 19; // first row of the head's slanting edges
constexpr int arrowAxis = 10; // column of the tip; the core is three pixels wide around it

bool insideArrow(int x, int y)
{
    if (y >= 1 && y <= 15)
        return x >= 6 && x <= 14;
    if (y >= 16 && y < arrowSlantTop)
        return x >= 1 && x <= 19;
    // Each row loses one pixel on either side: row 19 spans columns 2-18 and row 26 spans 9-11.
    // The two bounds add up to 20 in every row, which keeps the head centred on column 10.
    if (y >= arrowSlantTop && y <= 26)
        return x >= y - 17 && x <= 37 - y;
    return false;
}

// Left arrow: head from the tip (column 1, rows 14-16) to its back edge
// (column 15, rows 1-29), shaft columns 15-29, rows 8-22 with cut corners.
constexpr int backArrowSize = 31;
constexpr int backArrowAxis = 15;

bool insideBackArrow(int x, int y)
{
    if (x >= 1 && x <= 15) {
        // Grows from 1 to 14 over the head's columns, and the added 7 rounds the division by 14 to
        // the nearest whole number. Column 1 gives 1, so rows 14-16; column 8 gives 1 + 98 / 14 =
        // 8, so rows 7-23; column 15 gives 14, so rows 1-29.
        const int halfHeight = 1 + ((x - 1) * 13 + 7) / 14;
        if (std::abs(y - backArrowAxis) <= halfHeight)
            return true;
    }
    // Column 15 belongs to both parts, which leaves no gap between head and shaft. The cut corners
    // are the two pixels at column 29, rows 8 and 22.
    if (x >= 15 && x <= 29 && y >= 8 && y <= 22)
        return x <= 28 || (y != 8 && y != 22);
    return false;
}

// Question mark, 19 x 23, placed at column 6, row 5.
constexpr int questionSize = 32;
constexpr int questionMarkLeft = 6;
constexpr int questionMarkTop = 5;
constexpr std::array<std::string_view, 23> questionMark{{
    ".....#########.....",
    "...#############...",
    "..###############..",
    ".######.....######.",
    "######.......######",
    "######.......######",
    ".####........######",
    "............######.",
    "..........#######..",
    ".........######....",
    "........######.....",
    ".......######......",
    ".......######......",
    ".......######......",
    "...................",
    "...................",
    "........####.......",
    ".......######......",
    ".......######......",
    ".......######......",
    ".......######......",
    ".......######......",
    "........####.......",
}};

// Run by the compiler. The array type fixes the number of rows but not their length, and a
// forgotten row would become an empty view, which this comparison also catches.
constexpr bool questionMarkIsRectangular()
{
    for (std::string_view row : questionMark)
        if (row.size() != questionMark[0].size())
            return false;
    return true;
}
static_assert(questionMarkIsRectangular(), "every row of the question mark has the same width");

bool insideQuestionMark(int x, int y)
{
    // Positions outside the drawing are simply not part of the mark, so callers may ask about
    // neighbours beyond its edge. Pixel (11, 5) maps to row 0, column 5, the first '#'.
    const int row = y - questionMarkTop;
    const int column = x - questionMarkLeft;
    if (row < 0 || row >= static_cast<int>(questionMark.size()))
        return false;
    const std::string_view line = questionMark[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(line.size()))
        return false;
    return line[static_cast<std::size_t>(column)] == '#';
}

// Cross: a diagonal cross with strokes about four pixels wide.
constexpr int crossImageSize = 18;
constexpr int crossLeft = 3;
constexpr int crossTop = 2;
constexpr int crossRight = 14;
constexpr int crossBottom = 15;
constexpr QRgb crossOlive = 0xFF808000;
constexpr QRgb crossGrey = 0xFF808080;

bool insideCross(int x, int y)
{
    if (x < crossLeft || x > crossRight || y < crossTop || y > crossBottom)
        return false;
    // Distance of the pixel centre from each diagonal, measured along the row.
    const double slope = double(crossRight - crossLeft + 1) / (crossBottom - crossTop + 1);
    // The box is 12 wide and 14 high, so one row down moves a diagonal 12/14 of a pixel sideways.
    // The halves make the measurement start from pixel centres.
    const double fromTop = (y - crossTop + 0.5) * slope;
    const double column = x - crossLeft + 0.5;
    const double width = crossRight - crossLeft + 1;
    constexpr double halfStroke = 2.0;
    // In row 8 the diagonals sit at about 5.57 and 6.43, and both strokes cover columns 7-10. In
    // row 2 they cover columns 3-4 and 13-14, where the box cuts them off.
    return std::abs(column - fromTop) < halfStroke || std::abs(width - column - fromTop) < halfStroke;
}

} // namespace

QImage arrowGlyph()
{
    QImage image(arrowWidth, arrowHeight, QImage::Format_RGB32);
    image.fill(glyphCyan);
    const ShapeDepth depth(arrowWidth, arrowHeight, insideArrow);
    for (int y = 0; y < arrowHeight; ++y)
        for (int x = 0; x < arrowWidth; ++x) {
            const int d = depth.at(x, y);
            if (d == 0)
                continue;
            // Stays for depth 3 and for deeper pixels away from the core. The column test on the
            // light colour matters in the wide head, where depth 4 and more reaches well beyond
            // the three core columns.
            QRgb colour = tubeMid;
            if (d == 1)
                colour = (y >= arrowSlantTop || !insideArrow(x, y - 1)) ? tubeBlack : tubeOutline;
            else if (d == 2)
                colour = tubeDark;
            else if (d >= 4 && std::abs(x - arrowAxis) <= 1)
                colour = tubeLight;
            image.setPixel(x, y, colour);
        }
    return withTransparentBottomLeft(image);
}

QImage backArrowGlyph()
{
    QImage image(backArrowSize, backArrowSize, QImage::Format_RGB32);
    image.fill(glyphCyan);
    static constexpr std::array<QRgb, 4> bands{tubeBlack, tubeOutline, tubeDark, tubeMid};
    const ShapeDepth depth(backArrowSize, backArrowSize, insideBackArrow);
    for (int y = 0; y < backArrowSize; ++y)
        for (int x = 0; x < backArrowSize; ++x) {
            const int d = depth.at(x, y);
            if (d == 0)
                continue;
            // Depth 1 takes the first band, hence the minus one; depth 5 and more takes the light
            // colour.
            image.setPixel(x, y, d <= static_cast<int>(bands.size()) ? bands[static_cast<std::size_t>(d - 1)] : tubeLight);
        }
    return withTransparentBottomLeft(image);
}

QImage questionGlyph()
{
    static constexpr QRgb face = 0xFFFCFF6F;
    static constexpr QRgb edgeBlue = 0xFF79E3FF;
    static constexpr QRgb edgeGreen = 0xFFA8D439;
    static constexpr QRgb innerLine = 0xFFEBFFB8;
    static constexpr QRgb corner = 0xFF53D0E9; // the transparent colour, used only here
    static constexpr QRgb red = 0xFFD51206;
    static constexpr QRgb orange = 0xFFFF8A00;
    static constexpr QRgb yellow = 0xFFFFD800;
    constexpr int last = questionSize - 1;

    QImage image(questionSize, questionSize, QImage::Format_RGB32);
    image.fill(face);
    // Later fills overwrite earlier ones at the corners. The green edges go over the full length,
    // and the blue ones stop one pixel short, so the top-right corner stays green.
    fillRect(image, 1, 1, last - 1, 1, innerLine);
    fillRect(image, 1, 1, 1, last - 1, innerLine);
    fillRect(image, 0, last, last, last, edgeGreen);
    fillRect(image, last, 0, last, last, edgeGreen);
    fillRect(image, 0, 0, last - 1, 0, edgeBlue);
    fillRect(image, 0, 0, 0, last - 1, edgeBlue);
    // Must come after the edges. Without it the corner would be green, and the whole green edge
    // would turn transparent with it.
    image.setPixel(0, last, corner);

    for (int y = 0; y < questionSize; ++y)
        for (int x = 0; x < questionSize; ++x) {
            if (!insideQuestionMark(x, y))
                continue;
            // Light comes from the upper left: a pixel open on both sides is yellow, one open on a
            // single side orange, and the rest red.
            const bool openAbove = !insideQuestionMark(x, y - 1);
            const bool openLeft = !insideQuestionMark(x - 1, y);
            QRgb colour = red;
            if (openAbove && openLeft)
                colour = yellow;
            else if (openAbove || openLeft)
                colour = orange;
            image.setPixel(x, y, colour);
        }
    return withTransparentBottomLeft(image);
}

QImage loudspeakerGlyph()
{
    static constexpr QRgb faceGrey = 0xFFDDDDDD;
    static constexpr QRgb faceLight = 0xFFEEEEEE;
    static constexpr QRgb topEdge = 0xFF999999;
    static constexpr QRgb leftEdge = 0xFF888888; // the transparent colour
    static constexpr QRgb rightEdge = 0xFF444444;
    static constexpr QRgb bottomEdge = 0xFF222222;
    static constexpr QRgb bottomInner = 0xFFAAAAAA;
    static constexpr QRgb white = 0xFFFFFFFF;
    constexpr int size = 32;
    constexpr int last = size - 1;

    QImage image(size, size, QImage::Format_RGB32);
    image.fill(faceGrey);
    // Lighter towards the upper left, where the light comes from.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size - y; ++x)
            image.setPixel(x, y, faceLight);

    {
        // Unantialiased, so that the glyph keeps a few flat colours.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);

        // The magnet sits behind the cone, on the lower left.
        painter.setPen(QColor(0x66, 0x33, 0x33));
        painter.setBrush(QColor(0xCC, 0x99, 0x66));
        painter.drawRect(4, 17, 7, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x99, 0x66, 0x33));
        // The outlined rectangle covers columns 4-11 and rows 17-23, so this one darkens just the
        // two lowest rows inside the outline.
        painter.drawRect(5, 21, 6, 2);

        // The cone's rim, tilted so that it opens to the upper right.
        painter.translate(16.5, 16.0);
        // Translating first makes the rotation turn about (16.5, 16). The four ellipses below
        // share this transform, and each smaller one is painted over the last with its centre
        // further right, which suggests depth.
        painter.rotate(20.0);
        painter.setPen(QColor(0x00, 0x00, 0x00));
        painter.setBrush(QColor(0x33, 0x33, 0x33));
        painter.drawEllipse(QRectF(-7.5, -11.0, 15.0, 22.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x99, 0x99, 0xFF));
        painter.drawEllipse(QRectF(-5.0, -8.5, 11.0, 17.0));
        painter.setBrush(QColor(0x66, 0x66, 0x99));
        painter.drawEllipse(QRectF(-2.5, -4.5, 7.0, 10.0));
        painter.setBrush(QColor(0x33, 0x33, 0x66));
        painter.drawEllipse(QRectF(-0.5, -2.0, 3.5, 5.0));
    }

    // The frame is drawn after the painter has finished, so it covers anything the cone leaves at
    // the border.
    fillRect(image, 1, 0, last, 0, topEdge);
    fillRect(image, 1, 1, last - 1, 1, white);
    fillRect(image, 1, last - 1, last - 1, last - 1, bottomInner);
    fillRect(image, 1, last, last, last, bottomEdge);
    fillRect(image, last, 1, last, last - 1, rightEdge);
    // Drawn last and over the full height, so the whole of column 0 has the key colour and becomes
    // transparent, not just the corner.
    fillRect(image, 0, 0, 0, last, leftEdge);
    return withTransparentBottomLeft(image);
}

QImage crossGlyph()
{
    static constexpr QRgb darkRed = 0xFF800000;
    static constexpr QRgb brightRed = 0xFFFF0000;
    static constexpr QRgb white = 0xFFFFFFFF;
    constexpr int disabledOffset = crossImageSize;

    QImage image(2 * crossImageSize, crossImageSize, QImage::Format_RGB32);
    image.fill(crossOlive);
    for (int y = 0; y < crossImageSize; ++y)
        for (int x = 0; x < crossImageSize; ++x) {
            // The edge test includes diagonal neighbours, while the light test further down looks
            // only left and up.
            const bool inside = insideCross(x, y);
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    edge = edge || (inside && !insideCross(x + dx, y + dy));
            if (inside) {
                const bool lit = !insideCross(x - 1, y) || !insideCross(x, y - 1);
                image.setPixel(x, y, lit ? brightRed : darkRed);
            } else if (insideCross(x - 1, y) || insideCross(x, y - 1) || insideCross(x - 1, y - 1)) {
                // Shadow falls to the lower right of the strokes.
                image.setPixel(x, y, crossGrey);
            }

            // The disabled image: a grey outline with a white line beside it.
            if (edge) {
                image.setPixel(disabledOffset + x, y, crossGrey);
                // The cross ends at column 14, row 15, so this reaches column 33 and row 16 at
                // most, inside the 36 x 18 image. The white lands one row down, where the scan
                // arrives later, so an outline pixel there is painted over it.
                const int shadowX = disabledOffset + x + 1;
                if (image.pixel(shadowX, y + 1) != crossGrey)
                    image.setPixel(shadowX, y + 1, white);
            }
        }
    return withTransparentBottomLeft(image);
}

} // namespace solvane
