// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ResultsPath.h"

#include "platform/UserFolders.h"

namespace solvane {

namespace {

#if defined(_WIN32)

std::filesystem::path folderPath()
{
    return std::filesystem::path(L"C:\\Ardenza");
}

#else

// The home directory plays the part of "C:\" here.
std::filesystem::path folderPath()
{
    return homeFolder() / "Ardenza";
}

#endif

} // namespace

std::filesystem::path resultsFolder()
{
    return folderPath();
}

std::filesystem::path resultsFile()
{
    return resultsFolder() / std::filesystem::path(u8"R\u00e9sultats.txt");
}

} // namespace solvane
