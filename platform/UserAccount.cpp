// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserAccount.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#if defined(_WIN32)
#include "platform/WindowsText.h"
#define SECURITY_WIN32
#include <windows.h>
#include <secext.h>
#include <lmcons.h>
#else
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace solvane {

std::string displayNameFromEntry(std::string_view comment, std::string_view login)
{
    const std::string_view firstPart = comment.substr(0, comment.find(','));
    std::string name;
    for (const char c : firstPart) {
        if (c != '&') {
            name += c;
        } else if (!login.empty()) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(login.front())));
            name += login.substr(1);
        }
    }
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    if (std::all_of(name.begin(), name.end(), blank))
        return std::string(login);
    return name;
}

#if defined(_WIN32)

// The account's full name as Windows shows it, else its login.
std::string accountDisplayName()
{
    std::wstring name(UNLEN + 1, L'\0');
    ULONG size = static_cast<ULONG>(name.size());
    if (::GetUserNameExW(NameDisplay, name.data(), &size) && size > 0) {
        name.resize(size);
        return windows::utf8Of(name);
    }
    // Local accounts have no display name in a directory.
    DWORD loginSize = static_cast<DWORD>(name.size());
    if (::GetUserNameW(name.data(), &loginSize) && loginSize > 1) {
        name.resize(loginSize - 1); // the size counts the final NUL
        return windows::utf8Of(name);
    }
    return {};
}

#else

std::string accountDisplayName()
{
    static constexpr std::size_t fallbackPasswdBuffer = 16384;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : fallbackPasswdBuffer);
    passwd entry{};
    passwd* found = nullptr;
    int result = 0;
    while ((result = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (result == 0 && found != nullptr && found->pw_name != nullptr)
        return displayNameFromEntry(found->pw_gecos != nullptr ? found->pw_gecos : "", found->pw_name);
    // An account missing from the database (a container's bare uid) may still have its login in the environment.
    for (const char* variable : {"LOGNAME", "USER"}) {
        if (const char* login = std::getenv(variable); login != nullptr && *login != '\0')
            return login;
    }
    return {};
}

#endif

} // namespace solvane
