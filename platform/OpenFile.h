// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <filesystem>

namespace solvane {

// std::fopen for any file name: Windows' names are UTF-16, which fopen's
// narrow names cannot all say. Sets errno when it fails, as fopen does.
[[nodiscard]] std::FILE* openFile(const std::filesystem::path& path, const char* mode);

} // namespace solvane
