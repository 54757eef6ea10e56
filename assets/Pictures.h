// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace solvane {

// The main window's pictures and glyphs, drawn by code. Glyphs come with their
// transparent colour (that of the bottom-left pixel) already made transparent.
[[nodiscard]] QImage keyboardPicture();   // 505 x 109, black and white
[[nodiscard]] QImage noteGridPicture();   // 450 x 122
[[nodiscard]] QImage arrowGlyph();        // 21 x 31
[[nodiscard]] QImage questionGlyph();     // 32 x 32
[[nodiscard]] QImage loudspeakerGlyph();  // 32 x 32
[[nodiscard]] QImage crossGlyph();        // 36 x 18: normal and disabled images side by side
[[nodiscard]] QImage backArrowGlyph();    // 31 x 31

} // namespace solvane
