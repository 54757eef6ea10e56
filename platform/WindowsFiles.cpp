// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowsFiles.h"

#if defined(_WIN32)

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <limits>

namespace solvane::windows {

namespace {

// Gives the file layers POSIX-like operations built on Win32 calls. open() makes a Windows handle
// and wraps it in a C runtime descriptor, and close() gives both back. The operations in between
// take the handle out of the descriptor and call Windows directly, so data does not pass through
// the runtime's own reading and writing. Failures are turned into errno values, and the error has
// to be fetched right after the failing call, before another call can overwrite it.
constexpr std::int64_t unixEpochIn100Ns = 116444736000000000LL; // 1970 since 1601
constexpr std::int64_t nanosecondsPer100Ns = 100;
// ReadFile and WriteFile take a 32-bit count, so longer requests are cut to 1 GiB; a write of 5
// GiB takes at least five calls.
constexpr DWORD largestPiece = 1U << 30;

// The descriptor still owns the handle, so callers must not close what they get here.
HANDLE handleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

// Windows takes the offset as two 32-bit halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFULL);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

DWORD pieceOf(std::size_t count)
{
    return static_cast<DWORD>(count < largestPiece ? count : largestPiece);
}

} // namespace

// Several Windows errors share one errno value, so the exact cause cannot be told from the result.
// Codes not listed become EIO.
int errnoOf(unsigned long windowsError)
{
    switch (windowsError) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION: return ENOTSUP;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return EIO;
    }
}

int lastErrno()
{
    return errnoOf(::GetLastError());
}

int open(const std::filesystem::path& path, Opening opening, const OpenOptions& options, int& descriptor)
{
    DWORD access = GENERIC_READ;
    // Append access without the general right to write data is what makes Windows put each write
    // at the end. The right to write attributes, part of GENERIC_WRITE, must then be asked for by
    // itself, as setReadOnly() needs it.
    if (options.write)
        access |= options.append ? FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES : GENERIC_WRITE;
    // removeWhenClosed() needs this right and fails on a descriptor opened without it.
    if (options.deleteAccess)
        access |= DELETE;
    const DWORD disposition = opening == Opening::existing        ? OPEN_EXISTING
                              : opening == Opening::existingOrNew ? OPEN_ALWAYS
                                                                  : CREATE_NEW;
    // The attribute applies only when this call creates the file; an existing file keeps its own.
    // A new read-only file can still be written through the handle that created it.
    DWORD flags = options.readOnlyWhenNew ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    if (!options.followLinks)
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Windows refuses to open a folder as a file; POSIX says what it is.
        if (error == ERROR_ACCESS_DENIED) {
            const DWORD attributes = ::GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return EISDIR;
        }
        return errnoOf(error);
    }
    // From here on the descriptor owns the handle, and closing the descriptor closes both.
    descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | (options.write ? 0 : _O_RDONLY));
    if (descriptor < 0) {
        // The handle still belongs to this function when no descriptor could be made, so it is
        // closed here, with errno saved first.
        const int error = errno;
        ::CloseHandle(handle);
        return error;
    }
    return 0;
}

int close(int descriptor)
{
    return ::_close(descriptor) == 0 ? 0 : errno;
}

int facts(int descriptor, Facts& facts)
{
    const HANDLE handle = handleOf(descriptor);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information))
        return lastErrno();
    facts.directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A link to a folder sets both flags above, and either one is enough to make the file not
    // regular.
    facts.regular = !facts.directory && !facts.link && ::GetFileType(handle) == FILE_TYPE_DISK;
    facts.readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.linkCount = information.nNumberOfLinks;
    facts.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    // Windows counts in steps of 100 ns since 1601. A value of 116444736010000000 is 10000000
    // steps past 1970, which gives 1000000000 ns, one second.
    const std::int64_t written = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32)
        | information.ftLastWriteTime.dwLowDateTime);
    facts.modifiedNs = (written - unixEpochIn100Ns) * nanosecondsPer100Ns;
    facts.volume = information.dwVolumeSerialNumber;
    // Together with the volume number this identifies the file, so two open descriptors can be
    // compared to see whether they reach the same one.
    facts.fileIndex = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return 0;
}

// Makes a single call, so `got` may be less than `count` and callers who want more must ask again.
// On failure `got` is left untouched, whereas readAt() sets it to 0.
int read(int descriptor, char* bytes, std::size_t count, std::size_t& got)
{
    DWORD done = 0;
    if (!::ReadFile(handleOf(descriptor), bytes, pieceOf(count), &done, nullptr))
        return lastErrno();
    got = done;
    return 0;
}

int readAt(int descriptor, std::uint64_t offset, char* bytes, std::size_t count, std::size_t& got)
{
    // The offset chooses where this read starts, but on such a handle Windows also moves the file
    // position, unlike POSIX pread(). A later read() goes on from there.
    OVERLAPPED position = at(offset);
    DWORD done = 0;
    got = 0;
    if (!::ReadFile(handleOf(descriptor), bytes, pieceOf(count), &done, &position)) {
        const DWORD error = ::GetLastError();
        // At the end of the file a read with an offset fails with this error, where a plain one
        // succeeds with no bytes. Both are reported as success with `got` at 0.
        return error == ERROR_HANDLE_EOF ? 0 : errnoOf(error);
    }
    got = done;
    return 0;
}

int writeAt(int descriptor, std::uint64_t offset, std::string_view bytes)
{
    // A write may take several pieces. When a later piece fails, the earlier ones stay in the file
    // and the caller is not told how many bytes they hold.
    while (!bytes.empty()) {
        OVERLAPPED position = at(offset);
        DWORD done = 0;
        if (!::WriteFile(handleOf(descriptor), bytes.data(), pieceOf(bytes.size()), &done, &position))
            return lastErrno();
        bytes.remove_prefix(done);
        offset += done;
    }
    return 0;
}

// No offset is passed: the writes land at the end because of the access that open() asked for. On
// a descriptor opened without `append` they go to the current position.
int append(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD done = 0;
        if (!::WriteFile(handleOf(descriptor), bytes.data(), pieceOf(bytes.size()), &done, nullptr))
            return lastErrno();
        bytes.remove_prefix(done);
    }
    return 0;
}

// A smaller size cuts the file and a larger one extends it; the file position does not move.
int truncate(int descriptor, std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(handleOf(descriptor), FileEndOfFileInfo, &end, sizeof end) ? 0 : lastErrno();
}

int setReadOnly(int descriptor, bool readOnly)
{
    const HANDLE handle = handleOf(descriptor);
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return lastErrno();
    // FILE_ATTRIBUTE_NORMAL is valid only by itself, so it is taken out before other flags are
    // combined. It is put back when nothing else remains, because Windows reads attributes of 0 as
    // "no change" and the file would stay read-only.
    const DWORD others = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    basic.FileAttributes = readOnly ? others | FILE_ATTRIBUTE_READONLY : (others != 0 ? others : FILE_ATTRIBUTE_NORMAL);
    // Times of 0 are left as they are.
    basic.CreationTime.QuadPart = 0;
    basic.LastAccessTime.QuadPart = 0;
    basic.LastWriteTime.QuadPart = 0;
    basic.ChangeTime.QuadPart = 0;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) ? 0 : lastErrno();
}

int flush(int descriptor)
{
    return ::FlushFileBuffers(handleOf(descriptor)) ? 0 : lastErrno();
}

int removeWhenClosed(int descriptor)
{
    // Windows refuses this for a read-only file, so setReadOnly() has to clear that attribute
    // first.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(handleOf(descriptor), FileDispositionInfo, &disposition, sizeof disposition)
               ? 0
               : lastErrno();
}

int lockExclusively(int descriptor)
{
    // The range starts at byte 0, and its two 32-bit halves make a length of 2^64 - 1, so bytes
    // added later are covered too. Windows enforces the lock: reads and writes through other
    // handles, even in the same process, fail with ERROR_LOCK_VIOLATION, which errnoOf() gives as
    // EBUSY.
    OVERLAPPED whole{};
    constexpr DWORD allBytes = std::numeric_limits<DWORD>::max();
    return ::LockFileEx(handleOf(descriptor), LOCKFILE_EXCLUSIVE_LOCK, 0, allBytes, allBytes, &whole) ? 0
                                                                                                      : lastErrno();
}

int replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target)
{
    if (::ReplaceFileW(target.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr))
        return 0;
    const DWORD error = ::GetLastError();
    // Other errors end here without trying the move. A missing replacement can also give this
    // error; the move below then fails in its turn and reports it.
    if (error != ERROR_FILE_NOT_FOUND)
        return errnoOf(error);
    // No file to replace: the replacement only takes its name.
    return ::MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : lastErrno();
}

} // namespace solvane::windows

#endif
