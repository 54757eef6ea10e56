// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace solvane {

// An exclusive lock on a folder, held from construction to destruction, that
// serialises the programs which rewrite files in it. On POSIX systems the
// lock is taken on the folder itself, so no lock file is left in it; Windows
// locks no folder, so there it is taken (LockFileEx) on a hidden file of the
// folder, "solvane.verrou", made once and left in place.
class FolderLock {
public:
    // Blocks until the lock is held or cannot be taken.
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    [[nodiscard]] bool held() const { return descriptor_ >= 0; }
    // The errno of the failure when the lock is not held, 0 otherwise.
    [[nodiscard]] int error() const { return error_; }

private:
    int descriptor_ = -1;
    int error_ = 0;
};

} // namespace solvane
