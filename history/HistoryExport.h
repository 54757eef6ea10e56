// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/Sqlite.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// Writes the history as CSV (see HistoryCsv.h), one line per judged press in
// the order they were recorded. A history not made yet gives the header
// alone. The target is written only once the history has been read whole.
// Returns a French message naming the file when it fails.
[[nodiscard]] std::optional<std::string> exportHistoryCsv(const std::filesystem::path& history,
                                                          const std::filesystem::path& target);

// The presses of an open history recorded after the one numbered `afterId`,
// in the order they were recorded, at most `limit` of them (all when
// negative): `take` receives each one's number and CSV line, line end
// included. Throws std::runtime_error naming a press outside the known values.
using PressLineSink = std::function<void(std::int64_t id, std::string_view line)>;
void forEachPressLine(SqliteConnection& history, std::int64_t afterId, std::int64_t limit, const PressLineSink& take);

// `solvane --export-historique FICHIER`: exports the user's history to the
// target, tells a failure on the standard error stream, and returns the exit
// code (0 done, 1 failed).
[[nodiscard]] int runHistoryExport(const std::filesystem::path& target);

} // namespace solvane
