// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace solvane {

// "C:\Ardenza" on Windows; the folder "Ardenza" in the user's home elsewhere.
[[nodiscard]] std::filesystem::path resultsFolder();
// The results file "Résultats.txt" in that folder.
[[nodiscard]] std::filesystem::path resultsFile();

} // namespace solvane
