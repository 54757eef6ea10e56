// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engraving/MusicFont.h"
#include "worksheet/Worksheet.h"

class QIODevice;

namespace solvane {

// The worksheet as an A4 PDF: a title, lines for the student's name and the
// date, then for each scale its name and a staff with the clef, the key
// signature when asked and the tonic as a whole note; then the answer pages,
// each scale written whole. Needs Qt's graphical application.
void paintWorksheetPdf(QIODevice& output, const Worksheet& worksheet, const MusicFont& font);

} // namespace solvane
