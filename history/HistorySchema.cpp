// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistorySchema.h"

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace solvane {

namespace {

// A reader waits this long for a writer that holds the whole file (a writer
// in WAL mode does not block readers at all).
constexpr std::chrono::milliseconds readerBusyTimeout{1000};

std::filesystem::path writeAheadLogOf(const std::filesystem::path& history)
{
    std::filesystem::path log = history;
    log += "-wal";
    return log;
}

// A folder of this account's own under the temporary folder, removed with
// what it holds.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::random_device seed;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() / ("solvane-lecture-" + std::to_string(seed()));
            if (std::filesystem::create_directory(path_)) {
                std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
                return;
            }
        }
        throw std::runtime_error("impossible de créer un dossier temporaire pour lire l'historique");
    }
    ~PrivateFolder()
    {
        // What is left in the temporary folder is the system's to clean; the
        // reading it served is done.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The history with its write-ahead log, read from a private copy into memory.
SqliteConnection copiedToMemory(const std::filesystem::path& history)
{
    const PrivateFolder folder;
    const std::filesystem::path copy = folder.path() / "historique.sqlite";
    // The copies are this account's to write: SQLite replays the log into the file.
    constexpr auto ownersOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    for (const auto& [from, to] : {std::pair{history, copy}, std::pair{writeAheadLogOf(history), writeAheadLogOf(copy)}}) {
        std::filesystem::copy_file(from, to);
        std::filesystem::permissions(to, ownersOnly);
    }
    SqliteConnection memory;
    SqliteConnection(copy, SqliteConnection::Access::readWriteCreate).copyInto(memory);
    return memory;
}

std::optional<SqliteConnection> readableHistory(SqliteConnection connection)
{
    connection.setBusyTimeout(readerBusyTimeout);
    const int version = connection.userVersion();
    if (version > historySchemaVersion)
        throw std::runtime_error(newerVersionText(version));
    if (version == 0)
        return std::nullopt;
    return connection;
}

constexpr const char* tablesVersion1 = R"sql(
CREATE TABLE series (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    started_at TEXT NOT NULL,
    finished_at TEXT,
    scale_kind INTEGER NOT NULL,
    hard_level INTEGER NOT NULL,
    questions INTEGER,
    right_count INTEGER,
    wrong_count INTEGER,
    grade REAL
);
CREATE TABLE press (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at TEXT NOT NULL,
    series_id INTEGER NOT NULL REFERENCES series(id),
    scale_kind INTEGER NOT NULL,
    hard_level INTEGER NOT NULL,
    tonic INTEGER NOT NULL,
    phase INTEGER NOT NULL,
    degree INTEGER NOT NULL,
    expected INTEGER NOT NULL,
    given INTEGER NOT NULL,
    is_right INTEGER NOT NULL,
    thinking_ms INTEGER NOT NULL
);
)sql";

constexpr const char* indexesVersion1 = R"sql(
-- The progress window's sums read these indexes alone, in their order, so a
-- long history is summed up without sorting or visiting its rows.
CREATE INDEX press_by_series ON press(series_id, at, scale_kind, hard_level, is_right, thinking_ms);
CREATE INDEX press_by_degree ON press(scale_kind, phase, degree, is_right);
CREATE INDEX press_mistakes ON press(phase, scale_kind, tonic, degree, expected, given) WHERE is_right = 0;
)sql";

constexpr const char* assignmentColumns = R"sql(
ALTER TABLE series ADD COLUMN assignment TEXT;
ALTER TABLE press ADD COLUMN assignment TEXT;
)sql";

} // namespace

void createHistorySchema(SqliteConnection& connection)
{
    // The version is read again under the write lock, so two programs starting
    // on the same new file make the tables once.
    SqliteTransaction transaction(connection);
    const int version = connection.userVersion();
    if (version >= historySchemaVersion)
        return;
    if (version == 0) {
        connection.execute(tablesVersion1);
        connection.execute(indexesVersion1);
    }
    if (version < firstVersionWithAssignments)
        connection.execute(assignmentColumns);
    connection.execute(("PRAGMA user_version = " + std::to_string(historySchemaVersion)).c_str());
    transaction.commit();
}

PressInserter::PressInserter(SqliteConnection& connection)
    : statement_(connection.prepare(
          "INSERT INTO press (at, series_id, scale_kind, hard_level, tonic, phase, degree, expected, given, "
          "is_right, thinking_ms, assignment) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"))
{
}

void PressInserter::insert(const PressRow& row)
{
    statement_.bind(1, row.at)
        .bind(2, row.series)
        .bind(3, storedNumber(row.scaleKind))
        .bind(4, levelCode(row.hardLevel, row.revision))
        .bind(5, row.tonic)
        .bind(6, row.phase == AnswerPhase::Keys ? keysPhaseCode : namesPhaseCode)
        .bind(7, row.degree)
        .bind(8, row.expected)
        .bind(9, row.given)
        .bind(10, row.right)
        .bind(11, row.thinkingMs);
    if (row.assignment.empty())
        statement_.bindNull(12);
    else
        statement_.bind(12, row.assignment);
    statement_.run();
}

void createHistoryTables(SqliteConnection& connection)
{
    connection.execute(tablesVersion1);
    connection.execute(assignmentColumns);
}

const char* assignmentColumn(int version)
{
    return version >= firstVersionWithAssignments ? "assignment" : "NULL";
}

std::optional<SqliteConnection> openHistoryToRead(const std::filesystem::path& file)
{
    try {
        return readableHistory(SqliteConnection(file, SqliteConnection::Access::readOnly));
    } catch (const SqliteError& error) {
        if (!error.isReadOnlyPlace())
            throw;
    }
    // The history lies where this account cannot write (a read-only share, a
    // USB key, another account's folder), and SQLite cannot keep beside it the
    // index through which readers share it with writers. Nothing writes it
    // there, so it is read as it stands; the last answers still in its
    // write-ahead log (a program that ended without closing it) are read from
    // a copy of the two files, made where this account can write.
    std::error_code noLog;
    const std::uintmax_t logSize = std::filesystem::file_size(writeAheadLogOf(file), noLog);
    if (!noLog && logSize > 0)
        return readableHistory(copiedToMemory(file));
    return readableHistory(SqliteConnection(file, SqliteConnection::Access::unchanging));
}

std::string newerVersionText(int version)
{
    return "il a été écrit par une version plus récente du programme (format " + std::to_string(version)
           + " ; celle-ci connaît le format " + std::to_string(historySchemaVersion) + ")";
}

} // namespace solvane
