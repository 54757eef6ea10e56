#include "platform/UserFolders.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace solvane {

#if defined(_WIN32)

std::filesystem::path homeFolder()
{
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return profile != nullptr ? std::filesystem::path(profile) : std::filesystem::path();
}

std::filesystem::path userDataFolder()
{
    const wchar_t* appData = _wgetenv(L"APPDATA");
    return appData != nullptr ? std::filesystem::path(appData) : homeFolder();
}

#else

static constexpr std::size_t fallbackPasswdBuffer = 16384;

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
    return {};
}

std::filesystem::path userDataFolder()
{
    // The XDG rules ignore a relative $XDG_DATA_HOME.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && *dataHome == '/') {
        return dataHome;
    }
    return homeFolder() / ".local" / "share";
}

#endif

} // namespace solvane
