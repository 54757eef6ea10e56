// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "worksheet/Worksheet.h"

#include <QByteArray>

namespace solvane {

// The worksheet's answer key as a MusicXML score that notation programs
// open: one part in one clef, each scale in a measure and a system of its
// own with its key (none without the key signature), its notes as whole notes spelled with
// their alterations and the accidentals a musician writes, and its name above.
[[nodiscard]] QByteArray musicXmlAnswerKey(const Worksheet& worksheet);

} // namespace solvane
