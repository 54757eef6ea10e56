// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserFolders.h"

#include <algorithm>
#include <cstdlib>

#if !defined(_WIN32)
#include <cerrno>
#include <pwd.h>
#include <utility>
#include <unistd.h>
#include <vector>
#endif

namespace solvane {

#if defined(_WIN32)

// Finds the user's folders and reads account entries, with one set of definitions for Windows and
// another for POSIX systems. On Windows the folders come from environment variables and the
// account lookups return nothing. On POSIX the environment is asked first for folders, and the
// password database answers for logins, user numbers, full names and a home folder that $HOME does
// not give. Lookups by number and by login both go through passwordEntry(), which hands back the
// entry together with the buffer its strings live in.
std::filesystem::path homeFolder()
{
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return profile != nullptr ? std::filesystem::path(profile) : std::filesystem::path();
}

std::filesystem::path userCacheFolder()
{
    const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
    return localAppData != nullptr ? std::filesystem::path(localAppData) : homeFolder();
}

std::optional<std::string> accountLogin()
{
    return std::nullopt; // class folders are shared by POSIX accounts only
}

std::optional<std::string> loginOfUser(std::uint32_t)
{
    return std::nullopt;
}

std::optional<std::uint32_t> userOfLogin(const std::string&)
{
    return std::nullopt;
}

std::optional<std::string> accountFullName(const std::string&)
{
    return std::nullopt;
}

// Data that stays on this computer, as the history does: not the roaming
// folder, which follows the account from computer to computer.
std::filesystem::path userDataFolder()
{
    return userCacheFolder();
}

#else

// Only a starting size, since passwordEntry() doubles the buffer when an entry does not fit.
static constexpr std::size_t fallbackPasswdBuffer = 16384;

namespace {

// One password entry and the text its fields point into.
struct PasswordEntry {
    // Its strings, such as pw_name and pw_dir, are valid only while this object lives. A copy
    // would still point into the original's buffer.
    passwd entry{};
    std::vector<char> buffer;
};

// `lookUp` is getpwuid_r or getpwnam_r with its key bound.
template <typename LookUp>
std::optional<PasswordEntry> passwordEntry(LookUp lookUp)
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    PasswordEntry found;
    found.buffer.resize(suggested > 0 ? static_cast<std::size_t>(suggested) : fallbackPasswdBuffer);
    passwd* result = nullptr;
    int error = 0;
    // ERANGE means that the entry did not fit, so the buffer grows (16384, then 32768) and the
    // lookup runs again. Growing may move the buffer, which is why its address and size are read
    // afresh each time.
    while ((error = lookUp(&found.entry, found.buffer.data(), found.buffer.size(), &result)) == ERANGE) {
        found.buffer.resize(found.buffer.size() * 2);
    }
    // An account that does not exist is no error to these calls: they return 0 and leave the
    // result null.
    if (error != 0 || result == nullptr) {
        return std::nullopt;
    }
    // Moved, so that the entry's fields still point into its buffer.
    return std::optional<PasswordEntry>(std::move(found));
}

std::optional<PasswordEntry> entryOfUser(uid_t user)
{
    return passwordEntry([user](passwd* entry, char* buffer, std::size_t size, passwd** result) {
        return getpwuid_r(user, entry, buffer, size, result);
    });
}

std::optional<PasswordEntry> entryOfLogin(const std::string& login)
{
    return passwordEntry([&login](passwd* entry, char* buffer, std::size_t size, passwd** result) {
        return getpwnam_r(login.c_str(), entry, buffer, size, result);
    });
}

} // namespace

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const auto found = entryOfUser(getuid()); found && found->entry.pw_dir != nullptr) {
        return found->entry.pw_dir;
    }
    return {};
}

std::filesystem::path userCacheFolder()
{
    if (const char* cacheHome = std::getenv("XDG_CACHE_HOME"); cacheHome != nullptr && *cacheHome == '/') {
        return cacheHome;
    }
    // With no home folder known this is the relative path ".cache", so it lies in the working
    // directory.
    return homeFolder() / ".cache";
}

std::optional<std::string> loginOfUser(std::uint32_t user)
{
    if (const auto found = entryOfUser(static_cast<uid_t>(user)); found && found->entry.pw_name != nullptr) {
        return std::string(found->entry.pw_name);
    }
    return std::nullopt;
}

std::optional<std::string> accountLogin()
{
    // This asks for the effective user, while homeFolder() looks up the real one; the two differ
    // in a set-user-ID program.
    return loginOfUser(geteuid());
}

std::optional<std::uint32_t> userOfLogin(const std::string& login)
{
    if (const auto found = entryOfLogin(login)) {
        return found->entry.pw_uid;
    }
    return std::nullopt;
}

std::optional<std::string> accountFullName(const std::string& login)
{
    const auto found = entryOfLogin(login);
    if (!found || found->entry.pw_gecos == nullptr) {
        return std::nullopt;
    }
    std::string name(found->entry.pw_gecos);
    // Without a comma find() gives npos, and min() then keeps the whole text. "Anne Martin,Salle
    // 12" is cut to its first 11 characters. An "&" stays as it is here, unlike in
    // displayNameFromEntry().
    name.resize(std::min(name.size(), name.find(',')));
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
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
