// SPDX-License-Identifier: GPL-3.0-or-later
#include "engraving/MusicFont.h"

#include "engraving/SmuflMetadata.h"
#include "toolkit/FileNames.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>

namespace solvane {

namespace {

// Five lines enclose four spaces, hence the staffLines - 1 in paintStaff.
constexpr int staffLines = 5;
// In SMuFL a font's em is four staff spaces.
constexpr double spacesPerEm = 4.0;

} // namespace

std::filesystem::path installedMusicFontFolder()
{
    // The path starts from the program's own folder, not the working directory, and
    // applicationDirPath needs the application object to exist already.
    return pathOf(QCoreApplication::applicationDirPath() + QStringLiteral("/../" SOLVANE_MUSIC_FONT_DIR));
}

std::variant<MusicFont, std::string> loadMusicFont(const std::filesystem::path& folder)
{
    // The metrics are read before the font is registered, so a bad metadata.json returns its
    // reason without adding a font to Qt.
    auto metrics = readSmuflMetadataFile(folder / "metadata.json");
    if (auto* problem = std::get_if<std::string>(&metrics))
        return std::move(*problem);
    const QString file = textOf(folder / "bravura.otf");
    const int id = QFontDatabase::addApplicationFont(file);
    // addApplicationFont gives -1 on failure; that case and a file without a family both end as an
    // empty list, tested once below.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return "impossible de charger la police musicale « " + file.toStdString() + " »";
    return MusicFont{families.front(), std::get<GlyphMetrics>(metrics)};
}

void paintStaff(QPainter& painter, const StaffLayout& layout, const MusicFont& font, const StaffFrame& frame,
                const QColor& ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Steps count upwards from the bottom line while y grows downwards. With the top at 10 and a
    // space of 8, the bottom line is at 10 + 4 * 8 = 42, and a step of height 1 at 34.
    const double bottomY = frame.topLeft.y() + (staffLines - 1) * frame.space;
    const auto yOf = [&](StaffStep step) { return bottomY - step.height() * frame.space; };
    const auto xOf = [&](double x) { return frame.topLeft.x() + x * frame.space; };

    QPen line(ink);
    line.setWidthF(font.metrics.staffLineThickness * frame.space);
    // A flat cap ends each line at its exact length; Qt's default square cap would add half the
    // thickness at both ends.
    line.setCapStyle(Qt::FlatCap);
    painter.setPen(line);
    for (int index = 0; index < staffLines; ++index) {
        const double y = frame.topLeft.y() + index * frame.space;
        painter.drawLine(QPointF(frame.topLeft.x(), y), QPointF(frame.topLeft.x() + frame.width, y));
    }
    line.setWidthF(font.metrics.ledgerLineThickness * frame.space);
    // The painter holds its own copy of the pen, so the new width counts from this second setPen.
    painter.setPen(line);
    for (const WrittenNote& note : layout.notes) {
        for (const LedgerLine& ledger : note.ledgerLines)
            painter.drawLine(QPointF(xOf(ledger.left), yOf(ledger.step)), QPointF(xOf(ledger.right), yOf(ledger.step)));
    }

    QFont music(font.family);
    // setPixelSize takes whole pixels: a space of 7.6 gives 30.4, hence 30, while lines and
    // positions keep the fraction.
    music.setPixelSize(static_cast<int>(std::lround(spacesPerEm * frame.space)));
    painter.setFont(music);
    // Text takes its colour from the pen.
    painter.setPen(ink);
    const auto draw = [&](const PlacedGlyph& glyph) {
        const char32_t codePoint = smuflGlyph(glyph.glyph).codePoint;
        painter.drawText(QPointF(xOf(glyph.x), yOf(glyph.step)), QString::fromUcs4(&codePoint, 1));
    };
    draw(layout.clefGlyph);
    for (const PlacedGlyph& sign : layout.keySignatureGlyphs)
        draw(sign);
    for (const WrittenNote& note : layout.notes) {
        if (note.accidental)
            draw(*note.accidental);
        draw(note.head);
    }
    painter.restore();
}

} // namespace solvane
