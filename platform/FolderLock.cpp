// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderLock.h"

#include <cerrno>

#if defined(_WIN32)
#include "platform/WindowsFiles.h"
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace solvane {

#if defined(_WIN32)

FolderLock::FolderLock(const std::filesystem::path& folder)
{
    const std::filesystem::path lockFile = folder / L"solvane.verrou";
    int descriptor = -1;
    if (const int error = windows::open(lockFile, windows::Opening::existingOrNew, {.write = true}, descriptor);
        error != 0) {
        // A missing folder says so, as on POSIX systems.
        error_ = error;
        return;
    }
    // Hidden, as the lock files of POSIX systems are by their dot. Only how
    // the folder looks depends on it, so a failure changes nothing else.
    const DWORD attributes = ::GetFileAttributesW(lockFile.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) == 0)
        ::SetFileAttributesW(lockFile.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
    if (const int error = windows::lockExclusively(descriptor); error != 0) {
        error_ = error;
        static_cast<void>(windows::close(descriptor)); // the failure to lock is what is reported
        return;
    }
    descriptor_ = descriptor;
}

FolderLock::~FolderLock()
{
    // Closing the only handle of the lock file releases the lock.
    if (descriptor_ >= 0) {
        static_cast<void>(windows::close(descriptor_));
    }
}

#else

FolderLock::FolderLock(const std::filesystem::path& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        error_ = errno;
        return;
    }
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error_ = errno;
            ::close(descriptor);
            return;
        }
    }
    descriptor_ = descriptor;
}

FolderLock::~FolderLock()
{
    // Closing the only descriptor of the open folder releases the lock.
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

#endif

} // namespace solvane
