// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileHandle.h"

#include <filesystem>
#include <string_view>

namespace solvane {

// New contents for a file, written beside it and then put in its place in one
// step, so that the file holds its old contents or the new ones, never a part.
// It is named "." + the file's name + "." + the writer's process id + "." +
// attempt, so that a later writer can tell the leftovers of a writer killed
// before the last step. Removed when destroyed unless it took the file's place.
class ReplacementFile {
public:
    // Creates the new file, empty, in the folder of `target`.
    explicit ReplacementFile(std::filesystem::path target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    [[nodiscard]] bool created() const { return handle_.isOpen(); }
    // Why the creation failed; 0 when created.
    [[nodiscard]] int createError() const { return createError_; }

    // Give the new file the owner and group, then, once it is written, the
    // permission bits of the file it is to replace (writing clears set-id
    // bits). False when this account cannot: the replacement would then
    // take them from the file.
    [[nodiscard]] bool takeOwnerOf(const FileFacts& original);
    [[nodiscard]] bool takePermissionsOf(const FileFacts& original);
    [[nodiscard]] int write(std::string_view contents);
    // Puts the new file, once on the disk, in the place of the target.
    [[nodiscard]] int replaceTarget();

    // Removes the replacement files of `target` whose writer has ended; call
    // it under the lock that every writer of the target takes. Housekeeping
    // only: what cannot be removed waits for the next call.
    static void removeAbandoned(const std::filesystem::path& target);

private:
    std::filesystem::path target_;
    std::filesystem::path path_; // empty once it has taken the target's place
    FileHandle handle_;
    int createError_ = 0;
};

} // namespace solvane
