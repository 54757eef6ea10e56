#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace solvane {

// Writes the history as CSV (see HistoryCsv.h), one line per judged press in
// the order they were recorded. A history not made yet gives the header
// alone. The target is written only once the history has been read whole.
// Returns a French message naming the file when it fails.
[[nodiscard]] std::optional<std::string> exportHistoryCsv(const std::filesystem::path& history,
                                                          const std::filesystem::path& target);

// `solvane --export-historique FICHIER`: exports the user's history to the
// target, tells a failure on the standard error stream, and returns the exit
// code (0 done, 1 failed).
[[nodiscard]] int runHistoryExport(const std::filesystem::path& target);

} // namespace solvane
