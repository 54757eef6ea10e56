// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Pictures.h"
#include "exercise/PictureGeometry.h"

#include <array>

namespace solvane {
namespace {

constexpr int keyboardWidth = KeyboardGeometry::pictureWidth;
constexpr int keyboardHeight = KeyboardGeometry::pictureHeight;
constexpr int whiteKeyPitch = KeyboardGeometry::whiteKeyPitch;
constexpr int whiteKeyCount = KeyboardGeometry::whiteKeyCount;
constexpr int blackKeyWidth = KeyboardGeometry::blackKeyWidth;
static_assert(whiteKeyCount * whiteKeyPitch == keyboardWidth - 1,
              "the outer frame columns are the first and last dividing lines");

struct BlackKey {
    int left;
    int lowestRow;
};

// F# and G# end one row higher than A#, C# and D#; the click mapping relies
// on these exact columns and rows.
constexpr std::array<BlackKey, 10> blackKeys{{
    {20, 64}, {61, 64}, {102, 65}, {165, 65}, {209, 65},
    {272, 64}, {313, 64}, {354, 65}, {417, 65}, {461, 65},
}};

} // namespace

QImage keyboardPicture()
{
    QImage image(keyboardWidth, keyboardHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);

    // Filled rectangles, never antialiased strokes: the picture must stay in
    // exactly two colours.
    const auto fill = [&](int left, int top, int right, int bottom) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                image.setPixel(x, y, black);
    };

    const int lastX = keyboardWidth - 1;
    const int lastY = keyboardHeight - 1;
    fill(0, 0, lastX, 0);
    fill(0, lastY, lastX, lastY);
    for (int k = 0; k <= whiteKeyCount; ++k)
        fill(k * whiteKeyPitch, 0, k * whiteKeyPitch, lastY);
    for (const BlackKey& key : blackKeys)
        fill(key.left, 0, key.left + blackKeyWidth - 1, key.lowestRow);
    return image;
}

} // namespace solvane
