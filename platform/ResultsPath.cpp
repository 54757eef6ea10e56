#include "platform/ResultsPath.h"

#if !defined(_WIN32)
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace solvane {

namespace {

#if defined(_WIN32)

std::filesystem::path folderPath()
{
    return std::filesystem::path(L"C:\\Ardenza");
}

#else

static constexpr std::size_t fallbackPasswdBuffer = 16384;

// The home directory plays the part of "C:\" here.
std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : fallbackPasswdBuffer);
    passwd entry{};
    passwd* found = nullptr;
    int result = 0;
    while ((result = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (result == 0 && found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    // No home known at all: the folder is made in the working directory, and
    // a failure to write there is reported when the line is written.
    return {};
}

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
