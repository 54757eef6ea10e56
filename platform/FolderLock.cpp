#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace solvane {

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

} // namespace solvane
