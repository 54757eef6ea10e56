#pragma once

#include <filesystem>

namespace solvane {

// The user's history of answers: historique.sqlite in the folder "solvane" of
// the user's data folder ($XDG_DATA_HOME, by default ~/.local/share). The
// recorder creates the folder when it first writes.
[[nodiscard]] std::filesystem::path historyPath();

} // namespace solvane
