// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows' UTF-16 texts and the program's UTF-8 ones.
#if defined(_WIN32)

#include <string>
#include <string_view>

namespace solvane::windows {

[[nodiscard]] std::string utf8Of(std::wstring_view text);
[[nodiscard]] std::wstring wideOf(std::string_view utf8);

} // namespace solvane::windows

#endif
