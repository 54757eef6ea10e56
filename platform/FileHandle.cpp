// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#if defined(_WIN32)
#include "platform/WindowsFiles.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace solvane {

#if defined(_WIN32)

namespace {

// Windows keeps no permission bits: a file is read-only or not, for all.
constexpr std::uint32_t writable = 0666;
constexpr std::uint32_t readOnly = 0444;
// One write bit of the three is enough to make a file writable here: 0644 & 0222 is 0200, so
// writable, while 0444 & 0222 is 0, so read-only.
constexpr std::uint32_t writeBits = 0222;

} // namespace

FileHandle::FileHandle(const std::filesystem::path& path, Opening opening, std::uint32_t permissions)
{
    const bool existing = opening == Opening::existingForUpdate;
    openError_ = windows::open(path, existing ? windows::Opening::existing : windows::Opening::newOnly,
                               {.write = true, .readOnlyWhenNew = !existing && (permissions & writeBits) == 0},
                               descriptor_);
    if (openError_ != 0)
        descriptor_ = -1;
}

FileHandle::~FileHandle()
{
    if (descriptor_ >= 0) {
        // As on POSIX systems: a late error here has nobody left to tell.
        static_cast<void>(windows::close(descriptor_));
    }
}

// The source is left with -1, so that only one of the two objects closes the descriptor.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), openError_(other.openError_)
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this test, moving an object onto itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (descriptor_ >= 0) {
            static_cast<void>(windows::close(descriptor_)); // as in the destructor
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        openError_ = other.openError_;
    }
    return *this;
}

int FileHandle::facts(FileFacts& facts) const
{
    windows::Facts found;
    if (const int error = windows::facts(descriptor_, found); error != 0) {
        return error;
    }
    facts.regular = found.regular;
    facts.permissions = found.readOnly ? readOnly : writable;
    // Windows' owners are security identifiers, not numbers: every file
    // counts as this account's, and a replacement keeps the file's own
    // rights (ReplaceFileW).
    facts.owner = 0;
    facts.group = 0;
    facts.linkCount = found.linkCount;
    facts.size = found.size;
    return 0;
}

// Appends to what the string already holds. Each turn grows it by one piece and cuts it back to
// what was read, until a read brings nothing; after an error the bytes read so far stay in the
// string.
int FileHandle::readToEnd(std::string& bytes)
{
    for (;;) {
        const std::size_t filled = bytes.size();
        bytes.resize(filled + readPiece);
        std::size_t got = 0;
        const int error = windows::read(descriptor_, bytes.data() + filled, readPiece, got);
        bytes.resize(filled + got);
        if (error != 0) {
            return error;
        }
        if (got == 0) {
            return 0;
        }
    }
}

int FileHandle::writeAt(std::uint64_t offset, std::string_view bytes)
{
    return windows::writeAt(descriptor_, offset, bytes);
}

int FileHandle::truncate(std::uint64_t size)
{
    return windows::truncate(descriptor_, size);
}

int FileHandle::setOwner(std::uint32_t owner, std::uint32_t group)
{
    // Only the owner every file has here (see facts()).
    return owner == 0 && group == 0 ? 0 : ENOTSUP;
}

int FileHandle::setPermissions(std::uint32_t permissions)
{
    return windows::setReadOnly(descriptor_, (permissions & writeBits) == 0);
}

int FileHandle::sync()
{
    return windows::flush(descriptor_);
}

// The member becomes -1 before the result is known, so the destructor does not close the
// descriptor again even when this call reports an error.
int FileHandle::close()
{
    return windows::close(std::exchange(descriptor_, -1));
}

#else

namespace {

// Masks the file type out of st_mode: 0100644 & 07777 leaves 0644. The set-user-ID, set-group-ID
// and sticky bits are kept.
static constexpr mode_t specialAndPermissionBits = 07777;

// O_EXCL makes creation fail when the path already exists, even as a symbolic link, so a new file
// never replaces another. O_NONBLOCK keeps the opening of a special file from waiting for its
// other side, which lets facts() then tell whether it is a regular file.
int openFlags(FileHandle::Opening opening)
{
    return opening == FileHandle::Opening::existingForUpdate ? O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC
                                                             : O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC;
}

// Takes the result of a system call made in the argument itself, so that no other call can change
// errno before it is read here.
int errorOf(int result)
{
    return result == 0 ? 0 : errno;
}

} // namespace

// The permissions count only when the file is created, and the process's umask takes bits away
// from them; setPermissions() sets bits that the umask does not touch.
FileHandle::FileHandle(const std::filesystem::path& path, Opening opening, std::uint32_t permissions)
    : descriptor_(::open(path.c_str(), openFlags(opening), static_cast<mode_t>(permissions)))
{
    if (descriptor_ < 0) {
        openError_ = errno;
    }
}

FileHandle::~FileHandle()
{
    if (descriptor_ >= 0) {
        // Reached after reading, or after a failure already being reported:
        // a late error here has nobody left to tell.
        ::close(descriptor_);
    }
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), openError_(other.openError_)
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_); // as in the destructor
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        openError_ = other.openError_;
    }
    return *this;
}

// Asks about the open descriptor, not the path, so the answer stays about this file even if the
// path is renamed or replaced meanwhile.
int FileHandle::facts(FileFacts& facts) const
{
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
        return errno;
    }
    facts.regular = S_ISREG(status.st_mode);
    facts.permissions = status.st_mode & specialAndPermissionBits;
    facts.owner = status.st_uid;
    facts.group = status.st_gid;
    facts.linkCount = status.st_nlink;
    // A negative size would turn into a huge unsigned number, so it counts as 0.
    facts.size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
    return 0;
}

int FileHandle::readToEnd(std::string& bytes)
{
    for (;;) {
        const std::size_t filled = bytes.size();
        bytes.resize(filled + readPiece);
        const ssize_t count = ::read(descriptor_, bytes.data() + filled, readPiece);
        // A failed read returns -1, which counts as no bytes here: the string goes back to its
        // former length before the error is looked at, and a read interrupted by a signal is tried
        // again from there.
        bytes.resize(filled + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (count == 0) {
            return 0;
        }
    }
}

// Writes at the given place without using or moving the descriptor's own file position. An error
// can come after part of the bytes has been written.
int FileHandle::writeAt(std::uint64_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // pwrite may take fewer bytes than it was given: if 6 of 10 bytes go in at offset 100, the
        // next turn writes the other 4 at 106.
        bytes.remove_prefix(static_cast<std::size_t>(count));
        offset += static_cast<std::uint64_t>(count);
    }
    return 0;
}

// A size beyond the present end lengthens the file, and the added part reads as zeros.
int FileHandle::truncate(std::uint64_t size)
{
    return errorOf(::ftruncate(descriptor_, static_cast<off_t>(size)));
}

// A change of owner can clear the set-user-ID and set-group-ID bits, so permissions that include
// them have to be set after this call.
int FileHandle::setOwner(std::uint32_t owner, std::uint32_t group)
{
    return errorOf(::fchown(descriptor_, static_cast<uid_t>(owner), static_cast<gid_t>(group)));
}

int FileHandle::setPermissions(std::uint32_t permissions)
{
    return errorOf(::fchmod(descriptor_, static_cast<mode_t>(permissions) & specialAndPermissionBits));
}

// Returns once the system has passed the file's data to the device. This covers the file itself,
// not the entry for its name in the folder.
int FileHandle::sync()
{
    return errorOf(::fsync(descriptor_));
}

// Gives up the descriptor before the result is known, as its number may already belong to another
// file after a failed close. A second call closes -1 and returns EBADF.
int FileHandle::close()
{
    return errorOf(::close(std::exchange(descriptor_, -1)));
}

#endif

} // namespace solvane
