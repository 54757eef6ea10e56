// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowsText.h"

#if defined(_WIN32)

#include <windows.h>

namespace solvane::windows {

// Invalid sequences become U+FFFD either way, as the flags ask for no failure.
std::string utf8Of(std::wstring_view text)
{
    // Windows' conversion call fails on a length of 0, so an empty text is answered without it.
    if (text.empty())
        return {};
    // The null buffer makes this call only measure. The length is passed explicitly, so the text
    // needs no closing null and none is counted.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    // A failed measure gives 0, which leaves an empty string.
    std::string converted(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(), size, nullptr,
                          nullptr);
    return converted;
}

// Mirrors utf8Of(): one call measures, a second fills.
std::wstring wideOf(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // The size counts UTF-16 units, so a character beyond U+FFFF takes two.
    std::wstring converted(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), converted.data(), size);
    return converted;
}

} // namespace solvane::windows

#endif
