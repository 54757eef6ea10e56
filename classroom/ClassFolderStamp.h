// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane {

// What a look at a class folder sees without opening a file: the name, kind,
// size and modification time of each entry of the folder and of its
// assignments' folder. Two looks that differ mean the table may have changed;
// change notifications do not come from network shares, so the teacher's
// window compares looks every few seconds instead.
struct ClassFolderStamp {
    struct Entry {
        std::string name; // "anne.csv", "devoirs/devoir-20261217-143005.txt"
        int kind = 0;     // std::filesystem::file_type
        std::uintmax_t size = 0;
        std::int64_t modified = 0; // nanoseconds of the file clock
        int listingError = 0;      // the assignments' folder cannot be listed: the system's error number
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> entries; // by name
    int listingError = 0;       // the folder cannot be listed: the system's error number
    friend bool operator==(const ClassFolderStamp&, const ClassFolderStamp&) = default;
};

[[nodiscard]] ClassFolderStamp stampClassFolder(const std::filesystem::path& folder);

} // namespace solvane
