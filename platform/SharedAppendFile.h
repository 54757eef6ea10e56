// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace solvane {

// A file that programs add to and that one program takes whole, each under
// an exclusive lock on the file itself: whatever an addition has written is
// either in the bytes taken or still in the file afterwards, never lost
// between the two. Every operation returns 0 or the system's error number.

// Adds the bytes at the end of the file, making it (readable by its owner
// only) when missing, and returns once they and the file's name are on the
// disk. A link in the file's place is not followed.
[[nodiscard]] int appendDurably(const std::filesystem::path& file, std::string_view bytes);

// The file taken: its bytes read under its lock, which is held until the
// object goes, so that nothing is added meanwhile.
class TakenFile {
public:
    explicit TakenFile(const std::filesystem::path& file);
    ~TakenFile();
    TakenFile(const TakenFile&) = delete;
    TakenFile& operator=(const TakenFile&) = delete;

    // ENOENT when there was no file to take.
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }
    // Removes the file, still under its lock, and returns once its removal
    // is on the disk: an addition waiting for the lock then makes a new one.
    [[nodiscard]] int remove();

private:
    std::filesystem::path file_;
    int descriptor_ = -1;
    int error_ = 0;
    std::string bytes_;
};

} // namespace solvane
