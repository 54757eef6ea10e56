// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/ClassFolderStamp.h"
#include "classroom/ClassTally.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace solvane {

// One student of the class folder: the files that the student's account
// owns there, "<login>.csv", or "<login>-….csv" when that name was taken.
struct ClassStudent {
    std::filesystem::path file;
    std::vector<std::filesystem::path> moreFiles; // the student's other files, whose answers are counted too
    std::string login;
    std::string name;       // the account's full name, else the login
    std::string unreadable; // French: why the file cannot be read; empty when read
    std::string skipped;    // French: lines left out of a file otherwise read; empty when none
    StudentSummary summary;
    // Set when the file is no student's: at the name of an account that does
    // not own it, at a name that is no account, or not a regular file.
    std::string strayReason;
    std::string owner;      // the owning account's login, else its number
};

// A file of the folder that is no student's, listed apart from the rows.
struct StrayFile {
    std::filesystem::path file;
    std::string owner;  // the login of the account that owns it, else "n° 1234"
    std::string reason; // French
};

struct ClassReport {
    std::filesystem::path folder;
    std::vector<ClassStudent> students; // by login
    std::vector<StrayFile> strayFiles;  // by name
    std::string error;                  // French: the folder itself cannot be read
    // The class's newest assignment that can be trusted, ended or not.
    std::optional<Assignment> assignment;
    // The folder as it was seen before it was read: a later look that sees
    // it otherwise calls for a new reading.
    ClassFolderStamp stamp;
};

struct ClassReadOptions {
    // Where what was read is kept between runs (the teacher's cache folder);
    // nothing: every file is read whole.
    std::optional<std::filesystem::path> cacheFolder;
    // A larger file is not read (a class's files stay well under it).
    std::uint64_t largestFile = 64ULL << 20;
    // How many files are read at once; 0: one per processor.
    unsigned threads = 0;
};

// Reads the class folder: every "*.csv" file in it, each an untrusted
// student's file whose fault costs only its own row. A file makes a row only
// when the account it names owns it (or, for a name of no account, when its
// owner's login begins it, "<login>-….csv"), so that a classmate's prank
// shows apart with its owner; files that the reader or root made (a copy of
// the folder) are read as the rows they name. A file that only grew since
// the cache kept it is read from where it was left.
[[nodiscard]] ClassReport readClassFolder(const std::filesystem::path& folder, const CalendarDay& today,
                                          const ClassReadOptions& options);

// Reads one student's file, going on from `kept` when the file only grew
// since; the tally to keep comes back in `kept`.
[[nodiscard]] ClassStudent readClassStudentFile(const std::filesystem::path& file, const CalendarDay& today,
                                                std::optional<StudentTally>& kept, std::uint64_t largestFile,
                                                const Assignment* assignment = nullptr);

// The cache folder of one class folder, under the user's cache folder.
[[nodiscard]] std::filesystem::path classCacheFolder(const std::filesystem::path& cacheRoot,
                                                     const std::filesystem::path& classFolder);

} // namespace solvane
