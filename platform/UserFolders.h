// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace solvane {

// The user's home folder: $HOME, else the password database's entry; empty
// when neither is known (files are then made in the working directory).
[[nodiscard]] std::filesystem::path homeFolder();

// Where programs keep the user's data: $XDG_DATA_HOME when it is an absolute
// path, otherwise ~/.local/share (the XDG base directory rules);
// %LOCALAPPDATA% on Windows.
[[nodiscard]] std::filesystem::path userDataFolder();

// Where programs keep what they can make again: $XDG_CACHE_HOME when it is an
// absolute path, otherwise ~/.cache; %LOCALAPPDATA% on Windows.
[[nodiscard]] std::filesystem::path userCacheFolder();

// The login of the account the program runs as (its effective user), from
// the password database; nothing when the account has no entry there.
[[nodiscard]] std::optional<std::string> accountLogin();

// The login of a user number; nothing when no account has it.
[[nodiscard]] std::optional<std::string> loginOfUser(std::uint32_t user);

// The user number of a login; nothing when there is no such account.
[[nodiscard]] std::optional<std::uint32_t> userOfLogin(const std::string& login);

// The full name of an account: the first comma-separated field of its
// password entry's comment (GECOS); nothing when it is empty or unknown.
[[nodiscard]] std::optional<std::string> accountFullName(const std::string& login);

} // namespace solvane
