// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace solvane {

// A file of a folder that other accounts write, opened to read it: never
// through a symbolic link at its name, and only when it is a regular file
// (a FIFO or a device there would block or never end).
class SharedFileReader {
public:
    explicit SharedFileReader(const std::filesystem::path& file);
    ~SharedFileReader();
    SharedFileReader(const SharedFileReader&) = delete;
    SharedFileReader& operator=(const SharedFileReader&) = delete;

    // 0 once open; ELOOP for a symbolic link, EINVAL for a file that is not a
    // regular one, otherwise the system's error number.
    [[nodiscard]] int openError() const { return openError_; }
    [[nodiscard]] std::uint64_t size() const { return size_; }
    // Nanoseconds since the epoch of the last change of the contents.
    [[nodiscard]] std::int64_t modified() const { return modified_; }
    [[nodiscard]] std::uint32_t owner() const { return owner_; }

    // Replaces `bytes` with at most `count` bytes from `offset` (fewer at the
    // file's end); returns 0 or the system's error number.
    [[nodiscard]] int readAt(std::uint64_t offset, std::size_t count, std::string& bytes) const;

private:
    int descriptor_ = -1;
    int openError_ = 0;
    std::uint64_t size_ = 0;
    std::int64_t modified_ = 0;
    std::uint32_t owner_ = 0;
};

} // namespace solvane
