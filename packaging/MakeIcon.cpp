// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: draws the program's icon from its own keyboard picture and
// arrow glyph, so the icon always looks like the window.
#include "assets/Pictures.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// The icon is composed once at this size and scaled down for the smaller ones.
constexpr int masterSize = 128;
constexpr int smallestSize = 16;

// A piece of the keyboard: the white keys DO, RE and MI with their two black
// keys, cut above the bottom of the white keys to leave room for the arrow.
constexpr int pieceLeft = 144;
constexpr int pieceWidth = 109;
constexpr int pieceRows = 80;
constexpr int pieceX = (masterSize - pieceWidth) / 2;
constexpr int pieceY = 39;

// The arrow points down at RE, whose visible top runs from column 187 to 208.
constexpr int markedKeyCentre = 198 - pieceLeft;
constexpr int arrowY = 6;

constexpr int plateMargin = 2;
constexpr int plateRadius = 14;
const QColor plateColour(0xEF, 0xFF, 0xD7);  // the main window's background
const QColor plateEdge(0x9A, 0xB0, 0x86);

QImage keyboardPiece()
{
    const QImage keyboard = solvane::keyboardPicture();
    QImage piece(pieceWidth, pieceRows + 1, QImage::Format_ARGB32);
    QPainter painter(&piece);
    painter.drawImage(0, 0, keyboard, pieceLeft, 0, pieceWidth, pieceRows);
    // The keyboard's bottom frame line closes the shortened piece.
    painter.drawImage(0, pieceRows, keyboard, pieceLeft, keyboard.height() - 1, pieceWidth, 1);
    return piece;
}

QImage masterIcon()
{
    QImage icon(masterSize, masterSize, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(plateEdge, 1.5));
    painter.setBrush(plateColour);
    const QRectF plate(plateMargin, plateMargin, masterSize - 2 * plateMargin, masterSize - 2 * plateMargin);
    painter.drawRoundedRect(plate, plateRadius, plateRadius);
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.drawImage(pieceX, pieceY, keyboardPiece());
    const QImage arrow = solvane::arrowGlyph();
    painter.drawImage(pieceX + markedKeyCentre - arrow.width() / 2, arrowY, arrow);
    return icon;
}

bool parseSize(std::string_view text, int& size)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    return error == std::errc() && end == text.data() + text.size() && size >= smallestSize && size <= masterSize;
}

} // namespace

int main(int argc, char** argv)
{
    int size = 0;
    if (argc != 3 || !parseSize(argv[1], size)) {
        std::fprintf(stderr, "usage: %s SIZE OUTPUT.png  (SIZE from %d to %d)\n", argc > 0 ? argv[0] : "make_icon",
                     smallestSize, masterSize);
        return 2;
    }
    QImage icon = masterIcon();
    if (size != masterSize)
        icon = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString output = QString::fromLocal8Bit(argv[2]);
    if (!icon.save(output, "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
