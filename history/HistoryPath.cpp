#include "history/HistoryPath.h"

#include "platform/UserFolders.h"

namespace solvane {

std::filesystem::path historyPath()
{
    return userDataFolder() / "solvane" / "historique.sqlite";
}

} // namespace solvane
