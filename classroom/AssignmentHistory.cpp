// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/AssignmentHistory.h"

#include "history/FrenchReasons.h"
#include "history/HistorySchema.h"

#include <optional>
#include <system_error>

namespace solvane {

// Replays one assignment's stored presses, oldest first, through AssignmentRecord::press, so that
// the series are cut and counted there and not in SQL. A history file that does not exist gives an
// empty record and no error, while a failed check or an exception fills in the reason.
AssignmentHistory readAssignmentHistory(const std::filesystem::path& history, const std::string& assignment,
                                        const std::string& before)
{
    AssignmentHistory read;
    try {
        std::error_code error;
        if (!std::filesystem::exists(history, error)) {
            if (error)
                read.error = frenchReason(error);
            return read;
        }
        std::optional<SqliteConnection> connection = openHistoryToRead(history);
        // A history of the first layout holds no assignment yet.
        if (!connection || connection->userVersion() < firstVersionWithAssignments)
            return read;
        // The order by id matters: press opens a new series whenever the key changes, so mixed
        // rows would split one. The first ten characters of the time are its day.
        SqliteStatement rows = connection->prepare(
            "SELECT series_id, is_right, phase, degree, substr(at, 1, 10) FROM press "
            "WHERE assignment = ?1 AND at < ?2 ORDER BY id");
        rows.bind(1, std::string_view(assignment)).bind(2, std::string_view(before));
        while (rows.step()) {
            const AnswerPhase phase = rows.integer(2) == namesPhaseCode ? AnswerPhase::Names : AnswerPhase::Keys;
            read.record.press(assignment, rows.integer(0), rows.integer(1) != 0, phase,
                              static_cast<int>(rows.integer(3)), rows.text(4));
        }
    } catch (const SqliteError& failure) {
        // Rows already summed before the failure are dropped, so that an error comes with an empty
        // record.
        read = {};
        read.error = frenchSqliteReason(failure.code());
    } catch (const std::exception& failure) {
        read = {};
        read.error = failure.what();
    }
    return read;
}

} // namespace solvane
