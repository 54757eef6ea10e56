// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/AccountPrivacy.h"

#include "history/FrenchReasons.h"
#include "history/HistoryPath.h"
#include "platform/PrivateFiles.h"
#include "platform/UserFolders.h"

namespace solvane {

namespace {

// Closes folders to the other accounts and words the outcome in French. The work itself is done by
// closeToOtherAccounts; its lists of folders and files and its error become the returned
// sentences, and a folder with neither changes nor an error adds nothing.
std::string counted(std::size_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count > 1 ? "s" : "");
}

} // namespace

std::vector<std::filesystem::path> accountPrivateFolders()
{
    return {historyPath().parent_path(), userCacheFolder() / "solvane"};
}

std::vector<std::string> keepPrivateToAccount(const std::vector<std::filesystem::path>& folders)
{
    std::vector<std::string> said;
    for (const std::filesystem::path& folder : folders) {
        const ClosedToOthers closed = closeToOtherAccounts(folder);
        if (closed.closedAny()) {
            std::string what;
            if (!closed.folders.empty())
                what = counted(closed.folders.size(), "dossier");
            if (!closed.files.empty())
                what += (what.empty() ? "" : " et ") + counted(closed.files.size(), "fichier");
            // Folders and files are added up for the verb: one of each gives "1 dossier et 1
            // fichier pouvaient", plural although both nouns are singular.
            const bool several = closed.folders.size() + closed.files.size() > 1;
            said.push_back(quotedPath(folder) + " : " + what
                           + (several ? " pouvaient être lus par les autres comptes ; ils sont désormais réservés"
                                      : " pouvait être lu par les autres comptes ; il est désormais réservé")
                           + " à ce compte.");
        }
        // Tested apart from closedAny, so a folder closed only in part gives two sentences: what
        // was closed, then where it failed.
        if (closed.error)
            said.push_back(quotedPath(folder) + " : impossible de réserver " + quotedPath(closed.failedPath)
                           + " à ce compte : " + frenchReason(closed.error) + ".");
    }
    return said;
}

} // namespace solvane
