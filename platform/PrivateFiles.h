// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace solvane {

// Files that only the account itself may read: its history and what is kept
// beside it, the teacher's cache of the class. Home folders are readable by
// every account on many systems, so these get their modes from the program,
// not from the umask: 0700 for a folder, 0600 for a file. On Windows the
// account's own application folders are private already.

// Creates `folder` and each missing folder above it with mode 0700, as the
// XDG rules ask of the folders a program makes. Existing folders are left as
// they are.
[[nodiscard]] std::error_code makePrivateFolder(const std::filesystem::path& folder);

// Creates an empty file with mode 0600 where there is none; an existing file
// (or anything else at that name) is left as it is.
[[nodiscard]] std::error_code createPrivateFileIfMissing(const std::filesystem::path& file);

// Writes `bytes` to a new file with mode 0600, replacing whatever file had
// that name; a link at that name is replaced, not followed.
[[nodiscard]] std::error_code writePrivateFile(const std::filesystem::path& file, std::string_view bytes);

// What was too open under a private folder and has been closed to the other
// accounts.
struct ClosedToOthers {
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;
    // The first failure met: a folder that could not be read or a mode that
    // could not be changed. What could be closed was closed.
    std::error_code error;
    std::filesystem::path failedPath;

    [[nodiscard]] bool closedAny() const { return !folders.empty() || !files.empty(); }
};

// Takes the group's and the others' permissions away from `folder` and from
// every folder and file within it that this account owns. Symbolic links
// within it are neither followed nor changed, and anything another account
// owns is left as it is. A missing folder is nothing to close.
[[nodiscard]] ClosedToOthers closeToOtherAccounts(const std::filesystem::path& folder);

} // namespace solvane
