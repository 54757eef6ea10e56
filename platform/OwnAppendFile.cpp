// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OwnAppendFile.h"

#include <algorithm>
#include <cerrno>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace solvane {

#if defined(_WIN32)

OwnAppendResult appendToOwnFile(const std::filesystem::path&, const std::string&, std::uint32_t, std::size_t,
                                const BytesToAppend&)
{
    // Windows shares keep their rights in ACLs, which this layer does not read.
    return {OwnAppendStatus::failed, ENOTSUP};
}

#else

namespace {

// Folders that other accounts may only cross (no read right, as a class
// folder of mode 3773) are opened for lookups alone.
#if defined(O_PATH)
constexpr int folderOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int folderOpenFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
constexpr int newFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
// Read too, for the tail; a FIFO in place must not block the opening.
constexpr int existingFileFlags = O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_); // the bytes were already made durable, or nothing was written
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return descriptor_; }
    [[nodiscard]] bool valid() const { return descriptor_ >= 0; }
    void reset(int descriptor)
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = descriptor;
    }

private:
    int descriptor_;
};

OwnAppendResult outcome(OwnAppendStatus status, int error = 0)
{
    OwnAppendResult result;
    result.status = status;
    result.error = error;
    return result;
}

bool isLinkError(int error)
{
    // Linux says ELOOP for O_NOFOLLOW on a link; the BSDs say EMLINK.
    return error == ELOOP || error == EMLINK;
}

int lockWhole(int descriptor)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(descriptor, F_SETLKW, &lock) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int readAt(int descriptor, std::string& bytes, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            break; // shorter than it said: another writer's truncation
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return 0;
}

int writeAt(int descriptor, std::string_view bytes, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        done += static_cast<std::size_t>(count);
    }
    return 0;
}

} // namespace

OwnAppendResult appendToOwnFile(const std::filesystem::path& folder, const std::string& name,
                                std::uint32_t newFileMode, std::size_t tailBytes, const BytesToAppend& bytesToAdd)
{
    const Descriptor folderHandle(::open(folder.c_str(), folderOpenFlags));
    if (!folderHandle.valid())
        return outcome(OwnAppendStatus::folderUnreachable, errno);
    struct stat folderStatus {};
    if (::fstat(folderHandle.get(), &folderStatus) != 0)
        return outcome(OwnAppendStatus::folderUnreachable, errno);

    bool created = true;
    Descriptor file(::openat(folderHandle.get(), name.c_str(), newFileFlags, static_cast<mode_t>(newFileMode)));
    if (!file.valid()) {
        const int createError = errno;
        if (createError != EEXIST)
            return outcome(OwnAppendStatus::folderUnreachable, createError);
        created = false;
        file.reset(::openat(folderHandle.get(), name.c_str(), existingFileFlags));
        if (!file.valid()) {
            const int openError = errno;
            if (isLinkError(openError))
                return outcome(OwnAppendStatus::symbolicLink, openError);
            if (openError == EISDIR)
                return outcome(OwnAppendStatus::notRegularFile, openError);
            // A file this account may not open is most often another's.
            struct stat entry {};
            if (::fstatat(folderHandle.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0
                && entry.st_uid != ::geteuid())
                return outcome(OwnAppendStatus::ownedByAnother, openError);
            return outcome(OwnAppendStatus::failed, openError);
        }
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return outcome(OwnAppendStatus::failed, errno);
    if (!S_ISREG(status.st_mode))
        return outcome(OwnAppendStatus::notRegularFile);
    if (status.st_uid != ::geteuid())
        return outcome(OwnAppendStatus::ownedByAnother);

    OwnAppendResult result = outcome(OwnAppendStatus::appended);
    result.created = created;
    result.groupDiffersFromFolder = created && status.st_gid != folderStatus.st_gid;
    // The umask narrowed the mode of the new file; it is this file's own.
    if (created && ::fchmod(file.get(), static_cast<mode_t>(newFileMode)) != 0)
        return outcome(OwnAppendStatus::failed, errno);

    if (const int error = lockWhole(file.get()); error != 0)
        return outcome(OwnAppendStatus::failed, error);
    // Read under the lock: on NFS taking it refreshes what the client knows.
    if (::fstat(file.get(), &status) != 0)
        return outcome(OwnAppendStatus::failed, errno);
    const auto size = static_cast<std::uint64_t>(status.st_size < 0 ? 0 : status.st_size);
    std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(size, tailBytes)), '\0');
    if (const int error = readAt(file.get(), tail, size - tail.size()); error != 0)
        return outcome(OwnAppendStatus::failed, error);

    const std::string bytes = bytesToAdd(tail, size);
    if (bytes.empty())
        return result;
    int error = writeAt(file.get(), bytes, size);
    // Network file systems report a failed write as late as here.
    if (error == 0 && ::fsync(file.get()) != 0)
        error = errno;
    if (error != 0) {
        // Undoing leaves the file as it was; if even that fails, the next
        // append finds the half line and starts on a new one.
        [[maybe_unused]] const int undone = ::ftruncate(file.get(), static_cast<off_t>(size));
        return outcome(OwnAppendStatus::failed, error);
    }
    return result;
}

#endif

} // namespace solvane
