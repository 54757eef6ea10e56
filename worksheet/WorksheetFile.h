// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "worksheet/Worksheet.h"

#include <filesystem>
#include <string>

namespace solvane {

// Writes the worksheet whole or not at all (a temporary file beside it
// takes the place of the old one once complete): a PDF worksheet for a name
// ending in ".pdf", with the installed music font, which needs Qt's
// graphical application; a MusicXML answer key for one ending in
// ".musicxml". The French reason it could not be written, or nothing.
[[nodiscard]] std::string writeWorksheet(const std::filesystem::path& file, const Worksheet& worksheet);

} // namespace solvane
