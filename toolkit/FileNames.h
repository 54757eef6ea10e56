// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <filesystem>

namespace solvane {

// File names between Qt's texts and the standard library's paths, whatever
// their characters: on POSIX systems a name is bytes in the locale's encoding
// (QFile::encodeName), on Windows UTF-16, which a narrow string cannot carry
// (the standard library there reads narrow names in the ANSI code page).
[[nodiscard]] std::filesystem::path pathOf(const QString& name);
[[nodiscard]] QString textOf(const std::filesystem::path& path);

} // namespace solvane
