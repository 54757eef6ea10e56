// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files through Windows' own calls, for the Windows forms of the file layers.
// A file is held as a C runtime descriptor that owns its Windows handle, so
// that the layers keep one kind of member on every system. Every operation
// returns 0 or the errno value closest to Windows' error.
#if defined(_WIN32)

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace solvane::windows {

// Windows' error code (GetLastError) as an errno value.
[[nodiscard]] int errnoOf(unsigned long windowsError);
[[nodiscard]] int lastErrno();

enum class Opening {
    existing,      // fails when missing
    existingOrNew, // made when missing
    newOnly,       // fails when the name is taken
};

struct OpenOptions {
    bool write = false;
    bool append = false;       // every write goes to the end
    bool deleteAccess = false; // the file may be removed through this handle
    bool readOnlyWhenNew = false;
    bool followLinks = true; // false: a symbolic link is opened, not its target
};

// Other programs may read, write, rename and remove the file meanwhile, as on
// POSIX systems; the locks below are what keeps writers apart.
[[nodiscard]] int open(const std::filesystem::path& path, Opening opening, const OpenOptions& options,
                       int& descriptor);
[[nodiscard]] int close(int descriptor);

struct Facts {
    bool directory = false;
    bool regular = false; // a file on a disk, not a folder, a pipe or a device
    bool link = false;    // a symbolic link or another reparse point
    bool readOnly = false;
    std::uint64_t linkCount = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // nanoseconds since 1970
    std::uint64_t volume = 0;
    std::uint64_t fileIndex = 0;
};
[[nodiscard]] int facts(int descriptor, Facts& facts);

// Reads from the current position; `got` is 0 at the end.
[[nodiscard]] int read(int descriptor, char* bytes, std::size_t count, std::size_t& got);
[[nodiscard]] int readAt(int descriptor, std::uint64_t offset, char* bytes, std::size_t count, std::size_t& got);
[[nodiscard]] int writeAt(int descriptor, std::uint64_t offset, std::string_view bytes);
// Writes at the end (a file opened to append).
[[nodiscard]] int append(int descriptor, std::string_view bytes);
[[nodiscard]] int truncate(int descriptor, std::uint64_t size);
[[nodiscard]] int setReadOnly(int descriptor, bool readOnly);
[[nodiscard]] int flush(int descriptor);
// Marks the open file for removal once its last handle is closed.
[[nodiscard]] int removeWhenClosed(int descriptor);
// Waits for an exclusive lock on the whole file, held until it is closed.
[[nodiscard]] int lockExclusively(int descriptor);

// Puts `replacement` in the place of `target` in one step: ReplaceFileW when
// the target exists (it keeps the target's attributes and access rights),
// MoveFileExW otherwise.
[[nodiscard]] int replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target);

} // namespace solvane::windows

#endif
