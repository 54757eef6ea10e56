// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace solvane {

// What a file is, beyond its bytes: what a copy of it would have to match.
struct FileFacts {
    bool regular = false;
    std::uint32_t permissions = 0; // permission bits, set-id and sticky bits included
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t linkCount = 0;
    std::uint64_t size = 0;
};

// Owns one open file. Every operation returns 0 or the system's error number.
class FileHandle {
public:
    enum class Opening {
        // An existing file (through links), to read and write. A FIFO in its
        // place does not block, and a terminal does not become the program's.
        existingForUpdate,
        // A new file, to write; fails when the name is taken.
        newForWriting,
    };

    FileHandle() = default; // holds no file
    // `permissions` apply to a new file, narrowed by the umask as for any.
    FileHandle(const std::filesystem::path& path, Opening opening, std::uint32_t permissions = 0666);
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    [[nodiscard]] bool isOpen() const { return descriptor_ >= 0; }
    // Why the opening failed; 0 when the file is open.
    [[nodiscard]] int openError() const { return openError_; }

    [[nodiscard]] int facts(FileFacts& facts) const;
    // Appends everything from the current position to the end to `bytes`,
    // in pieces of `readPiece` bytes (room for the expected size and one
    // piece spares reallocations); nothing is decoded, a NUL byte is text.
    static constexpr std::size_t readPiece = 65536;
    [[nodiscard]] int readToEnd(std::string& bytes);
    [[nodiscard]] int writeAt(std::uint64_t offset, std::string_view bytes);
    [[nodiscard]] int truncate(std::uint64_t size);
    [[nodiscard]] int setOwner(std::uint32_t owner, std::uint32_t group);
    [[nodiscard]] int setPermissions(std::uint32_t permissions);
    // Returns once the bytes written are on the disk.
    [[nodiscard]] int sync();
    // Closes now; some file systems report a write error only here.
    [[nodiscard]] int close();

private:
    int descriptor_ = -1;
    int openError_ = 0;
};

} // namespace solvane
