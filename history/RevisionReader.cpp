// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/RevisionReader.h"

#include "history/FrenchReasons.h"
#include "history/HistorySchema.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>
#include <system_error>

namespace solvane {

namespace {

std::string cannotRead(const std::string& reason)
{
    return "Révision : l'historique ne peut pas être lu (" + reason + ") ; les questions viennent dans l'ordre habituel.";
}

// The kind's series newest first, each one's presses in order, until
// enough are read; then all of them oldest first.
std::vector<PastPress> readRecentPresses(SqliteConnection& connection, ScaleKind scaleKind, std::size_t recentPresses)
{
    SqliteStatement series = connection.prepare("SELECT id FROM series WHERE scale_kind = ?1 ORDER BY id DESC");
    // The unary + keeps the planner on the series' index: the index by kind
    // and phase would visit every press of the kind for each series.
    SqliteStatement presses = connection.prepare(
        "SELECT id, tonic, phase, degree, expected, given, is_right, thinking_ms FROM press "
        "WHERE series_id = ?1 AND +scale_kind = ?2 AND +phase IN (0, 1) ORDER BY id");
    std::vector<std::pair<std::int64_t, PastPress>> read;
    series.bind(1, storedNumber(scaleKind));
    while (read.size() < recentPresses && series.step()) {
        const std::int64_t seriesId = series.integer(0);
        presses.bind(1, seriesId).bind(2, storedNumber(scaleKind));
        while (presses.step()) {
            PastPress press;
            press.series = seriesId;
            press.tonicIndex = static_cast<int>(presses.integer(1));
            press.phase = presses.integer(2) == keysPhaseCode ? AnswerPhase::Keys : AnswerPhase::Names;
            press.degree = static_cast<int>(presses.integer(3));
            press.expected = static_cast<int>(presses.integer(4));
            press.given = static_cast<int>(presses.integer(5));
            press.right = presses.integer(6) != 0;
            press.thinkingMs = presses.integer(7);
            read.emplace_back(presses.integer(0), press);
        }
        presses.reset();
    }
    // Two programs at once write their series' presses in turns.
    std::sort(read.begin(), read.end(), [](const auto& one, const auto& other) { return one.first < other.first; });
    std::vector<PastPress> recent;
    recent.reserve(read.size());
    for (const auto& [id, press] : read)
        recent.push_back(press);
    return recent;
}

// Tonic after tonic, each found by one step into the index of mistakes, so
// that the number of mistakes does not count.
std::vector<int> readEverMissed(SqliteConnection& connection, ScaleKind scaleKind)
{
    SqliteStatement nextTonic = connection.prepare(
        "SELECT tonic FROM press WHERE is_right = 0 AND phase = ?1 AND scale_kind = ?2 AND tonic > ?3 "
        "ORDER BY tonic LIMIT 1");
    std::vector<int> missed;
    for (const int phase : {keysPhaseCode, namesPhaseCode}) {
        int after = 0;
        while (nextTonic.bind(1, phase).bind(2, storedNumber(scaleKind)).bind(3, after).step()) {
            after = static_cast<int>(nextTonic.integer(0));
            nextTonic.reset();
            if (std::find(missed.begin(), missed.end(), after) == missed.end())
                missed.push_back(after);
        }
        nextTonic.reset();
    }
    std::sort(missed.begin(), missed.end());
    return missed;
}

} // namespace

RevisionHistory readRevisionHistory(const std::filesystem::path& file, std::size_t recentPresses)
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
        for (const ScaleKind scaleKind : allScaleKinds) {
            KindHistory& kind = history.byKind[positionOf(scaleKind)];
            kind.recent = readRecentPresses(*connection, scaleKind, recentPresses);
            kind.everMissed = readEverMissed(*connection, scaleKind);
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
