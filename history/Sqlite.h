// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace solvane {

// A failed SQLite call: its primary result code, and a French text of our own
// naming what went wrong (SQLite's words are English, and a damaged file's
// are a dump of its pages, which tells the user nothing).
class SqliteError : public std::runtime_error {
public:
    explicit SqliteError(int code);

    [[nodiscard]] int code() const { return code_; }
    // Another connection holds the lock longer than the busy timeout.
    [[nodiscard]] bool isBusy() const;
    // The file is not a database, or its pages are damaged.
    [[nodiscard]] bool isCorrupt() const;
    // A reader could not make, or write to, what SQLite keeps beside the file
    // to share it with writers: the file's folder is not this account's to write.
    [[nodiscard]] bool isReadOnlyPlace() const;

private:
    int code_;
};

class SqliteStatement;

struct SqliteCloser {
    void operator()(sqlite3* connection) const;
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};

// Owns one connection. Used by one thread at a time.
class SqliteConnection {
public:
    // `unchanging` reads a file that nothing writes (a read-only share, a USB
    // key): without locks and without the files SQLite keeps beside it, which
    // it could not make there, so without a write-ahead log's last pages either.
    enum class Access { readOnly, unchanging, readWriteCreate };

    // Throws SqliteError when the file cannot be opened.
    SqliteConnection(const std::filesystem::path& file, Access access);
    // A private database in memory.
    SqliteConnection();

    // Runs one or more statements that return no rows the caller needs.
    void execute(const char* sql);
    [[nodiscard]] SqliteStatement prepare(std::string_view sql);
    // How long a statement waits for another connection's lock before failing.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    [[nodiscard]] std::int64_t lastInsertRowId() const;
    // PRAGMA user_version: the schema version the writing program stored.
    [[nodiscard]] int userVersion();
    // The first text column of the first row of a query (a PRAGMA's answer).
    [[nodiscard]] std::string firstText(std::string_view sql);
    // Copies the whole database into another connection's, replacing it.
    void copyInto(SqliteConnection& target);

private:
    friend class SqliteTransaction;
    void openOrThrow(const char* name, int flags);
    [[noreturn]] void fail(int code) const;

    std::unique_ptr<sqlite3, SqliteCloser> handle_;
};

// A write transaction that takes the write lock at once (BEGIN IMMEDIATE), so
// that waiting for another writer happens here under the busy timeout and
// never half-way. Rolled back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteConnection& connection_;
    bool open_ = true;
};

// Owns one prepared statement of a connection that outlives it.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* connection, std::string_view sql);

    // Parameters count from 1, as in the SQL text (?1, ?2...).
    SqliteStatement& bind(int parameter, int value) { return bind(parameter, static_cast<std::int64_t>(value)); }
    SqliteStatement& bind(int parameter, std::int64_t value);
    SqliteStatement& bind(int parameter, double value);
    SqliteStatement& bind(int parameter, std::string_view text);
    SqliteStatement& bindNull(int parameter);

    // True while a row is there to read; false once the statement is done.
    [[nodiscard]] bool step();
    // Runs a statement that returns no row.
    void run();
    // Ready to run again with new parameters.
    void reset();

    // Columns count from 0.
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] std::string_view text(int column) const;
    [[nodiscard]] bool isNull(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    std::unique_ptr<sqlite3_stmt, SqliteFinalizer> handle_;
};

} // namespace solvane
