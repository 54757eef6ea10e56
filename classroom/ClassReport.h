#pragma once

#include "classroom/ClassTally.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace solvane {

// One student of the class folder: one file "<login>.csv".
struct ClassStudent {
    std::filesystem::path file;
    std::string login;
    std::string name;       // the account's full name, else the login
    std::string unreadable; // French: why the file cannot be read; empty when read
    StudentSummary summary;
};

struct ClassReport {
    std::filesystem::path folder;
    std::vector<ClassStudent> students; // by login
    std::string error;                  // French: the folder itself cannot be read
    // The class's newest assignment that can be trusted, ended or not.
    std::optional<Assignment> assignment;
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
// student's file whose fault costs only its own row. A file that only grew
// since the cache kept it is read from where it was left.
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
