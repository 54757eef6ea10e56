// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryPath.h"

#include "platform/UserFolders.h"

#include <algorithm>
#include <system_error>

namespace solvane {

// Builds the path of the history database and finds the damaged copies lying in the same folder,
// which it recognises by a name prefix and extension both derived from the database's own path.
std::filesystem::path historyPath()
{
    return userDataFolder() / "solvane" / "historique.sqlite";
}

std::string setAsideNamePrefix(const std::filesystem::path& database)
{
    return database.stem().string() + ".corrompu-";
}

std::vector<std::filesystem::path> historiesSetAside(const std::filesystem::path& database)
{
    const std::string prefix = setAsideNamePrefix(database);
    const std::string extension = database.extension().string();
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // A folder that cannot be listed holds nothing the window could open either.
    for (std::filesystem::directory_iterator entry(database.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code statusError;
        // The extension test leaves out journals, since a name ending in ".sqlite-wal" has the
        // extension ".sqlite-wal". symlink_status does not follow links, so a link to a regular
        // file is left out too.
        if (name.starts_with(prefix) && entry->path().extension().string() == extension
            && entry->symlink_status(statusError).type() == std::filesystem::file_type::regular)
            found.push_back(entry->path());
    }
    // Directory iteration has no set order.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace solvane
