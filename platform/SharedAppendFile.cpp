// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SharedAppendFile.h"

#include <array>
#include <cerrno>

#if defined(_WIN32)
#include "platform/WindowsFiles.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace solvane {

namespace {

// A file taken and removed between an opening and its lock is opened again;
// each round needs another program to take the file, so few are ever needed.
constexpr int openingRounds = 100;

} // namespace

#if defined(_WIN32)

namespace {

// Opens and locks the file, and makes sure that the file locked is still the
// one of that name: another program may have removed it meanwhile (a file
// being removed can no longer be opened by its name).
int openLocked(const std::filesystem::path& file, bool forAppending, int& descriptor)
{
    const windows::OpenOptions options{.write = forAppending, .append = forAppending, .deleteAccess = !forAppending,
                                       .followLinks = false};
    for (int round = 0; round < openingRounds; ++round) {
        int opened = -1;
        if (const int error = windows::open(
                file, forAppending ? windows::Opening::existingOrNew : windows::Opening::existing, options, opened);
            error != 0) {
            if (error == EBUSY)
                continue; // removed by the program that held it
            return error;
        }
        windows::Facts held;
        int error = windows::lockExclusively(opened);
        if (error == 0)
            error = windows::facts(opened, held);
        if (error != 0) {
            static_cast<void>(windows::close(opened)); // the first failure is the one reported
            return error;
        }
        int named = -1;
        windows::Facts namedFacts;
        const bool same = windows::open(file, windows::Opening::existing, {.followLinks = false}, named) == 0
                          && windows::facts(named, namedFacts) == 0 && namedFacts.volume == held.volume
                          && namedFacts.fileIndex == held.fileIndex;
        if (named >= 0)
            static_cast<void>(windows::close(named)); // only looked at
        if (same) {
            if (!held.regular) {
                static_cast<void>(windows::close(opened));
                return EINVAL;
            }
            descriptor = opened;
            return 0;
        }
        static_cast<void>(windows::close(opened));
    }
    return EAGAIN;
}

} // namespace

// Windows writes a file's name through with its contents (no folder to sync).
int appendDurably(const std::filesystem::path& file, std::string_view bytes)
{
    int descriptor = -1;
    if (const int error = openLocked(file, true, descriptor); error != 0)
        return error;
    int error = windows::append(descriptor, bytes);
    if (error == 0)
        error = windows::flush(descriptor);
    if (const int closeError = windows::close(descriptor); closeError != 0 && error == 0)
        error = closeError;
    return error;
}

TakenFile::TakenFile(const std::filesystem::path& file)
    : file_(file)
{
    error_ = openLocked(file, false, descriptor_);
    std::array<char, 65536> piece{};
    while (error_ == 0) {
        std::size_t got = 0;
        error_ = windows::read(descriptor_, piece.data(), piece.size(), got);
        if (got == 0)
            break;
        bytes_.append(piece.data(), got);
    }
}

TakenFile::~TakenFile()
{
    // Closing the only handle of the file releases its lock (and removes the
    // file when remove() asked for it).
    if (descriptor_ >= 0)
        static_cast<void>(windows::close(descriptor_)); // only read through it
}

int TakenFile::remove()
{
    if (error_ != 0)
        return error_;
    if (const int error = windows::removeWhenClosed(descriptor_); error != 0)
        return error;
    // Closed now, so that the file is gone before an addition waiting for
    // the lock gets it.
    const int error = windows::close(descriptor_);
    descriptor_ = -1;
    return error;
}

#else

namespace {

int lockExclusively(int descriptor)
{
    while (::flock(descriptor, LOCK_EX) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// Opens and locks the file, and makes sure that the file locked is still the
// one of that name: another program may have removed it meanwhile.
int openLocked(const std::filesystem::path& file, int flags, int& descriptor)
{
    for (int round = 0; round < openingRounds; ++round) {
        const int opened = ::open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (opened < 0)
            return errno;
        struct stat held {};
        struct stat named {};
        int error = lockExclusively(opened);
        if (error == 0 && ::fstat(opened, &held) != 0)
            error = errno;
        if (error != 0) {
            ::close(opened);
            return error;
        }
        if (::lstat(file.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            if (!S_ISREG(held.st_mode)) {
                ::close(opened);
                return EINVAL;
            }
            descriptor = opened;
            return 0;
        }
        ::close(opened);
    }
    return EAGAIN;
}

int syncFolderOf(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int error = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

int writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace

int appendDurably(const std::filesystem::path& file, std::string_view bytes)
{
    int descriptor = -1;
    if (const int error = openLocked(file, O_WRONLY | O_APPEND | O_CREAT, descriptor); error != 0)
        return error;
    int error = writeAll(descriptor, bytes);
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    return error != 0 ? error : syncFolderOf(file);
}

TakenFile::TakenFile(const std::filesystem::path& file)
    : file_(file)
{
    error_ = openLocked(file, O_RDONLY, descriptor_);
    std::array<char, 65536> piece{};
    while (error_ == 0) {
        const ssize_t got = ::read(descriptor_, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error_ = errno;
        if (got <= 0)
            break;
        bytes_.append(piece.data(), static_cast<std::size_t>(got));
    }
}

TakenFile::~TakenFile()
{
    // Closing the only descriptor of the file releases its lock.
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

int TakenFile::remove()
{
    if (error_ != 0)
        return error_;
    if (::unlink(file_.c_str()) != 0)
        return errno;
    return syncFolderOf(file_);
}

#endif

} // namespace solvane
