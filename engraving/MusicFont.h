// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "staff/StaffLayout.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <filesystem>
#include <string>
#include <variant>

class QPainter;

namespace solvane {

// The music font as the painters use it: its family, once Qt knows it, and
// its glyph boxes.
struct MusicFont {
    QString family;
    GlyphMetrics metrics;
};

// Where the programs find the music font: share/solvane/fonts/bravura beside
// their own folder, installed or in the build tree.
[[nodiscard]] std::filesystem::path installedMusicFontFolder();

// Loads the font of that folder (its .otf and its metadata.json); needs Qt's
// graphical application. The French reason when it cannot.
[[nodiscard]] std::variant<MusicFont, std::string> loadMusicFont(const std::filesystem::path& folder);

// Where and how large a staff is painted, in the painter's units.
struct StaffFrame {
    QPointF topLeft;   // the top line's left end
    double space = 0;  // one staff space
    double width = 0;  // the lines' length
};

// Paints the layout's staff lines, clef, signature, notes, accidentals and
// ledger lines: glyphs from the font, lines as lines.
void paintStaff(QPainter& painter, const StaffLayout& layout, const MusicFont& font, const StaffFrame& frame,
                const QColor& ink);

} // namespace solvane
