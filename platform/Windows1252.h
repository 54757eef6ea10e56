// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace solvane {

// The Windows-1252 bytes of a UTF-8 text. A character the set lacks, and each
// malformed UTF-8 sequence, becomes '?'.
[[nodiscard]] std::string toWindows1252(std::string_view utf8);

} // namespace solvane
