// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// The program's settings file, solvane/solvane.conf in the XDG configuration
// folders. It is an INI-style text: "[section]" lines, "key=value" lines,
// blank lines and lines starting with '#' or ';' as comments.
//
// A setting is looked for, strongest first, in the environment variable given
// for it (when set and not empty), in the user's file ($XDG_CONFIG_HOME, by
// default ~/.config) and then in the machine's files ($XDG_CONFIG_DIRS, by
// default /etc/xdg, in the order listed). The first file that has the key
// decides, even with an empty value: a user can so switch off what the
// machine sets.
struct SettingName {
    std::string_view section;
    std::string_view key;
    const char* environmentVariable = nullptr;
};

// The configuration files in the order they are read, strongest first, whether
// or not they exist: the XDG ones; on Windows %APPDATA%\solvane\solvane.conf
// then %PROGRAMDATA%\solvane\solvane.conf.
[[nodiscard]] std::vector<std::filesystem::path> configurationFiles();

// The setting's value, or nothing when no source sets it or the deciding one
// leaves it empty.
[[nodiscard]] std::optional<std::string> configuredValue(const SettingName& name);

// The value of section/key in one file's text: nothing when the key is absent,
// an empty string when it is there without a value.
[[nodiscard]] std::optional<std::string> settingInText(std::string_view text, std::string_view section,
                                                       std::string_view key);

} // namespace solvane
