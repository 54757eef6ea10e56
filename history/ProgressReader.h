// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/ProgressData.h"

#include <filesystem>
#include <functional>
#include <string>

namespace solvane {

struct ProgressLoad {
    ProgressData data;
    std::string error; // French, naming the file; empty when it was read

    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Told how far a reading has gone (0 to 1); answers false to stop it, which
// then ends with an error.
using ReadingProgress = std::function<bool(double done)>;

// Reads a history file, or a CSV file that the export wrote, and sums it up
// for the progress window. The two are told apart by their first bytes. The
// figures are counted by SQLite (a CSV file goes through a database in
// memory), so a history of any length costs a few queries; a CSV file's lines
// are what takes time, and they are what `progress` hears about.
[[nodiscard]] ProgressLoad loadProgress(const std::filesystem::path& file, const ReadingProgress& progress = {});

} // namespace solvane
