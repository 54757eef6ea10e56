// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "staff/Glyphs.h"

#include <QByteArray>

#include <filesystem>
#include <string>
#include <variant>

namespace solvane {

// The glyph boxes and line thicknesses a SMuFL font's metadata.json gives
// (engravingDefaults, glyphBBoxes), or the French reason it cannot be read.
[[nodiscard]] std::variant<GlyphMetrics, std::string> readSmuflMetadata(const QByteArray& json);
[[nodiscard]] std::variant<GlyphMetrics, std::string> readSmuflMetadataFile(const std::filesystem::path& file);

} // namespace solvane
