// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace solvane {

// The folders the programs keep for the account alone: the history's (with
// what is kept beside it) and the cache of the class folder's table.
[[nodiscard]] std::vector<std::filesystem::path> accountPrivateFolders();

// Closes each folder, and what it holds, to the other accounts. Returns one
// French sentence per folder where something was too open or could not be
// closed, for the standard error stream; nothing when all was private.
[[nodiscard]] std::vector<std::string> keepPrivateToAccount(const std::vector<std::filesystem::path>& folders);

} // namespace solvane
