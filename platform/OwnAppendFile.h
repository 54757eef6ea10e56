// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace solvane {

// Adding lines to this account's own file in a folder that other accounts
// write too (a class folder): the file is never reached through a symbolic
// link, never written when it belongs to another account, and its owner,
// group and mode are never changed.
enum class OwnAppendStatus {
    appended,          // the bytes are at the end of the file (or there were none to add)
    folderUnreachable, // the folder cannot be opened, or the file cannot be made in it
    symbolicLink,      // a symbolic link has the file's name: not followed
    notRegularFile,    // a folder, a FIFO, a device... has the file's name
    ownedByAnother,    // the file belongs to another account: not written
    failed,            // locking, reading or writing failed; nothing was added
};

struct OwnAppendResult {
    OwnAppendStatus status = OwnAppendStatus::failed;
    int error = 0;       // the system's error number, when there is one
    bool created = false; // the file was made by this call
    // A new file that did not take the folder's group (a folder without the
    // set-group-ID bit), so that the caller can say so.
    bool groupDiffersFromFolder = false;
};

// What to add, decided while the file is locked: `tail` is the end of the
// file (at most `tailBytes` of it), `size` its whole length. Returns the
// bytes to append, possibly none.
using BytesToAppend = std::function<std::string(std::string_view tail, std::uint64_t size)>;

// Opens `name` in `folder` without following a symbolic link at that name
// (the folder itself is reached as its path says), making the file with
// exactly `newFileMode` when it is not there; takes an exclusive lock on the
// whole file (POSIX record lock, which NFS and SMB pass on to the server),
// and appends what `bytesToAdd` returns. A write that fails part-way is
// undone, so that no half line is left.
[[nodiscard]] OwnAppendResult appendToOwnFile(const std::filesystem::path& folder, const std::string& name,
                                              std::uint32_t newFileMode, std::size_t tailBytes,
                                              const BytesToAppend& bytesToAdd);

} // namespace solvane
