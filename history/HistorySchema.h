// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"
#include "history/Sqlite.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// The layout of the tables, stored as PRAGMA user_version. A later program
// that changes the layout raises it and moves older files forward; this one
// leaves a file of a higher version untouched.
//
// Version 1:
//   series: id, started_at, finished_at, scale_kind (1..4), hard_level (0 easy,
//           1 hard, 2 revision: tonics chosen from the history),
//           questions, right_count, wrong_count, grade (NULL: no mark) -- the
//           figures of the results line, filled when the series ends
//   press:  id, at, series_id, scale_kind, hard_level (as in series), tonic (note-name index),
//           phase (0 keys, 1 names), degree (2..8), expected, given (MIDI notes
//           for keys, note-name indices for names), is_right (0/1), thinking_ms
//   Times are ISO 8601 local times with milliseconds.
//   A table class_copy (file, last_press_id) may be there besides: the class
//   folder's copy makes it when first needed (see ClassFolderCopy.h).
// Version 2 adds to press and series a column assignment: the id of the class
// assignment the press, or the series' last question, counted for (NULL for
// none). A file of version 1 is moved forward when a recorder opens it.
inline constexpr int historySchemaVersion = 2;
inline constexpr int firstVersionWithAssignments = 2;

inline constexpr int revisionLevelCode = 2;

[[nodiscard]] constexpr int levelCode(bool hardLevel, bool revision)
{
    return revision ? revisionLevelCode : (hardLevel ? 1 : 0);
}

inline constexpr int keysPhaseCode = 0;
inline constexpr int namesPhaseCode = 1;

// One row of the press table. `at` is an ISO 8601 local time; it refers to
// text owned by whoever filled the row (a string, a query's row, a line read).
struct PressRow {
    std::string_view at;
    std::int64_t series = 0;
    ScaleKind scaleKind = ScaleKind::Major;
    bool hardLevel = false;
    int tonic = 1;
    AnswerPhase phase = AnswerPhase::Keys;
    int degree = 2;
    int expected = 0; // MIDI note for keys, note-name index for names
    int given = 0;
    bool right = false;
    std::int64_t thinkingMs = 0;
    bool revision = false;
    std::string_view assignment{}; // empty for none
};

// Adds a row to the press table.
class PressInserter {
public:
    explicit PressInserter(SqliteConnection& connection);
    void insert(const PressRow& row);

private:
    SqliteStatement statement_;
};

// Creates the tables in a database that has none (user_version 0), or moves
// an older layout forward, and sets the version, in one transaction. Safe
// when another program does the same at the same moment: the second one
// finds the tables made.
void createHistorySchema(SqliteConnection& connection);

// The tables alone, without the indexes that make a stored history quick to
// sum up: for a copy in memory that is read once, filling indexes row by row
// costs more than the sorting they save.
void createHistoryTables(SqliteConnection& connection);

// What a query selects for the press's assignment in a file of that version:
// the column, or NULL where there is none yet.
[[nodiscard]] const char* assignmentColumn(int version);

// Opens a history to read it, never changing it, also where this account
// cannot write (a read-only share, a USB key, another account's folder).
// Nothing when the file holds no tables yet. Throws SqliteError when it cannot
// be read, and std::runtime_error with a French text when a newer program wrote it.
[[nodiscard]] std::optional<SqliteConnection> openHistoryToRead(const std::filesystem::path& file);

// The French text of a history written by a newer program.
[[nodiscard]] std::string newerVersionText(int version);

} // namespace solvane
