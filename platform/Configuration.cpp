// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Configuration.h"

#include "platform/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace solvane {

namespace {

// Finds one setting by trying its environment variable first and then the settings files,
// strongest first. configuredValue drives the search: configurationFiles builds the candidate
// paths, fileText loads one of them, and settingInText scans that text for the section and key.
// Nothing is kept between calls, so a lookup sees the environment and the files as they are at
// that moment. The scan works on views into the loaded text, and only the value found is copied
// out.
constexpr std::string_view blanks = " \t\r";
// A settings file is a few lines; anything longer is not ours to read whole.
constexpr std::streamsize largestSettingsFile = 1 << 20;

// The result is a view into the caller's text, which must outlive it; text made only of blanks
// gives an empty view.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

#if !defined(_WIN32)
std::filesystem::path folderFromEnvironment(const char* variable, const std::filesystem::path& fallback)
{
    // The XDG rules ignore relative paths.
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    return fallback;
}
#endif

std::optional<std::string> fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // The buffer starts at the full limit and is then cut to what arrived: for a 300-byte file
    // read() stops early and gcount() tells 300.
    std::string text(static_cast<std::size_t>(largestSettingsFile), '\0');
    file.read(text.data(), largestSettingsFile);
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

} // namespace

#if defined(_WIN32)

// The account's roaming settings, then the computer's.
std::vector<std::filesystem::path> configurationFiles()
{
    const std::filesystem::path relative = std::filesystem::path("solvane") / "solvane.conf";
    std::vector<std::filesystem::path> files;
    for (const wchar_t* variable : {L"APPDATA", L"PROGRAMDATA"}) {
        if (const wchar_t* folder = _wgetenv(variable); folder != nullptr && *folder != L'\0') {
            files.push_back(std::filesystem::path(folder) / relative);
        }
    }
    return files;
}

#else

std::vector<std::filesystem::path> configurationFiles()
{
    const std::filesystem::path relative = std::filesystem::path("solvane") / "solvane.conf";
    std::vector<std::filesystem::path> files;
    files.push_back(folderFromEnvironment("XDG_CONFIG_HOME", homeFolder() / ".config") / relative);

    std::string machineFolders = "/etc/xdg";
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs != nullptr && *dirs != '\0') {
        machineFolders = dirs;
    }
    std::istringstream folders(machineFolders);
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && folder.front() == '/') {
            files.push_back(std::filesystem::path(folder) / relative);
        }
    }
    return files;
}

#endif

// The first match wins, and a section may be opened more than once. Only the first '=' splits a
// line, so "key = a=b" gives "a=b", and a '#' after a value stays part of it.
std::optional<std::string> settingInText(std::string_view text, std::string_view section, std::string_view key)
{
    bool inSection = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline leaves an empty view, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // The closing bracket is tested first, so that a lone "[" never reaches size() - 2,
            // which would wrap around. A header without its bracket still ends the section before
            // it.
            inSection = line.back() == ']' && trimmed(line.substr(1, line.size() - 2)) == section;
            continue;
        }
        const auto equals = line.find('=');
        if (inSection && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key) {
            return std::string(trimmed(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

std::optional<std::string> configuredValue(const SettingName& name)
{
    if (name.environmentVariable != nullptr) {
        if (const char* value = std::getenv(name.environmentVariable); value != nullptr && *value != '\0') {
            return std::string(value);
        }
    }
    for (const auto& file : configurationFiles()) {
        const auto text = fileText(file);
        if (!text) {
            continue;
        }
        if (auto value = settingInText(*text, name.section, name.key)) {
            // Stopping here, instead of going on, keeps a weaker file from supplying the key.
            if (value->empty()) {
                return std::nullopt;
            }
            return value;
        }
    }
    return std::nullopt;
}

} // namespace solvane
