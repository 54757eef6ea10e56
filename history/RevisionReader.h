#pragma once

#include "exercise/RevisionScheduler.h"

#include <filesystem>

namespace solvane {

// Reads the presses of a history for a revision series, by scale kind, oldest
// first, never changing the file. A history not made yet is an empty one.
// One that cannot be read (locked, damaged, written by a newer program) gives
// its error line, in French, and no presses.
[[nodiscard]] RevisionHistory readRevisionHistory(const std::filesystem::path& file);

} // namespace solvane
