#include "history/RevisionReader.h"

#include "history/FrenchReasons.h"
#include "history/HistorySchema.h"

#include <optional>
#include <system_error>

namespace solvane {

namespace {

std::string cannotRead(const std::string& reason)
{
    return "Révision : l'historique ne peut pas être lu (" + reason + ") ; les questions viennent dans l'ordre habituel.";
}

} // namespace

RevisionHistory readRevisionHistory(const std::filesystem::path& file)
{
    RevisionHistory history;
    try {
        std::error_code error;
        if (!std::filesystem::exists(file, error)) {
            if (error)
                history.error = cannotRead(frenchReason(error));
            return history;
        }
        std::optional<SqliteConnection> connection = openHistoryToRead(file);
        if (!connection)
            return history;
        SqliteStatement rows = connection->prepare(
            "SELECT scale_kind, series_id, tonic, phase, degree, expected, given, is_right, thinking_ms "
            "FROM press WHERE scale_kind BETWEEN 1 AND 4 AND phase IN (0, 1) ORDER BY id");
        while (rows.step()) {
            PastPress press;
            press.series = rows.integer(1);
            press.tonicIndex = static_cast<int>(rows.integer(2));
            press.phase = rows.integer(3) == keysPhaseCode ? AnswerPhase::Keys : AnswerPhase::Names;
            press.degree = static_cast<int>(rows.integer(4));
            press.expected = static_cast<int>(rows.integer(5));
            press.given = static_cast<int>(rows.integer(6));
            press.right = rows.integer(7) != 0;
            press.thinkingMs = rows.integer(8);
            history.byKind[static_cast<std::size_t>(rows.integer(0))].push_back(press);
        }
    } catch (const SqliteError& failure) {
        history = {};
        history.error = cannotRead(frenchSqliteReason(failure.code()));
    } catch (const std::exception& failure) {
        history = {};
        history.error = cannotRead(failure.what());
    }
    return history;
}

} // namespace solvane
