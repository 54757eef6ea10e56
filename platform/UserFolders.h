#pragma once

#include <filesystem>

namespace solvane {

// The user's home folder: $HOME, else the password database's entry; empty
// when neither is known (files are then made in the working directory).
[[nodiscard]] std::filesystem::path homeFolder();

// Where programs keep the user's data: $XDG_DATA_HOME when it is an absolute
// path, otherwise ~/.local/share (the XDG base directory rules); %APPDATA% on
// Windows.
[[nodiscard]] std::filesystem::path userDataFolder();

} // namespace solvane
