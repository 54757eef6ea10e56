// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace solvane {

// The user's history of answers: historique.sqlite in the folder "solvane" of
// the user's data folder ($XDG_DATA_HOME, by default ~/.local/share). The
// recorder creates the folder when it first writes.
[[nodiscard]] std::filesystem::path historyPath();

// How the name of a damaged history set aside begins: "historique.corrompu-"
// (a date and the extension follow).
[[nodiscard]] std::string setAsideNamePrefix(const std::filesystem::path& database);

// The damaged histories set aside beside that one (plain files only, without
// their journals), in the order of their names, which is the order of the dates.
[[nodiscard]] std::vector<std::filesystem::path> historiesSetAside(const std::filesystem::path& database);

} // namespace solvane
