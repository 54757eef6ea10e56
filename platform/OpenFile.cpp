// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OpenFile.h"

#include <string>

namespace solvane {

// Opens a file by its native path; on Windows the mode is widened as well, because _wfopen takes
// both as wide strings.
std::FILE* openFile(const std::filesystem::path& path, const char* mode)
{
#if defined(_WIN32)
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode)); // ASCII letters only
    return ::_wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

} // namespace solvane
