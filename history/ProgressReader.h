#pragma once

#include "history/ProgressData.h"

#include <filesystem>
#include <string>

namespace solvane {

struct ProgressLoad {
    ProgressData data;
    std::string error; // French, naming the file; empty when it was read

    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Reads a history file, or a CSV file that the export wrote, and sums it up
// for the progress window. The two are told apart by their first bytes. The
// figures are counted by SQLite (a CSV file goes through a database in
// memory), so a history of any length costs a few queries.
[[nodiscard]] ProgressLoad loadProgress(const std::filesystem::path& file);

} // namespace solvane
