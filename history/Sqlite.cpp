// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/Sqlite.h"

#include "history/FrenchReasons.h"
#include "platform/PrivateFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace solvane {

namespace {

// A file's name as an SQLite URI: every byte but the unreserved ones and
// the slashes percent-encoded, so that '?', '#' and '%' stay in the name.
std::string fileUri(const std::filesystem::path& file)
{
    const std::u8string name = file.generic_u8string();
    std::string uri = "file:";
    if (!name.starts_with(u8"/"))
        uri += '/'; // a Windows drive letter: file:/C:/...
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    for (const char8_t unit : name) {
        const auto byte = static_cast<unsigned char>(unit);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
                           || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/' || byte == ':';
        if (plain) {
            uri += static_cast<char>(byte);
        } else {
            uri += '%';
            uri += hexDigits[byte >> 4];
            uri += hexDigits[byte & 0xF];
        }
    }
    return uri;
}

int checkedLength(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw SqliteError(SQLITE_TOOBIG);
    return static_cast<int>(text.size());
}

} // namespace

void SqliteCloser::operator()(sqlite3* connection) const
{
    // close_v2 defers the close until the last statement is finalised; it
    // reports nothing that could still be acted on here.
    sqlite3_close_v2(connection);
}

void SqliteFinalizer::operator()(sqlite3_stmt* statement) const
{
    // finalize repeats the last step's error, which was already reported.
    sqlite3_finalize(statement);
}

SqliteError::SqliteError(int code)
    : std::runtime_error(frenchSqliteReason(code)), code_(code & 0xFF)
{
}

bool SqliteError::isBusy() const
{
    return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED;
}

bool SqliteError::isCorrupt() const
{
    return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB;
}

bool SqliteError::isReadOnlyPlace() const
{
    return code_ == SQLITE_READONLY || code_ == SQLITE_CANTOPEN;
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file, Access access)
{
    if (access == Access::unchanging) {
        openOrThrow((fileUri(file) + "?immutable=1").c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        return;
    }
    const int flags = access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // A history is the account's alone, whatever the umask: SQLite makes
    // an empty file a database, and its journals take the file's mode. When
    // the file cannot be made, the opening below says why.
    if (access == Access::readWriteCreate)
        static_cast<void>(createPrivateFileIfMissing(file));
    // SQLite takes UTF-8 names everywhere (Windows' own are UTF-16).
    const std::u8string name = file.u8string();
    openOrThrow(reinterpret_cast<const char*>(name.c_str()), flags);
}

SqliteConnection::SqliteConnection()
{
    openOrThrow(":memory:", SQLITE_OPEN_READWRITE);
}

void SqliteConnection::openOrThrow(const char* name, int flags)
{
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(name, &opened, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open still hands out a handle, which holds the message and must be closed.
    handle_.reset(opened);
    if (result != SQLITE_OK)
        throw SqliteError(result);
}

void SqliteConnection::copyInto(SqliteConnection& target)
{
    sqlite3_backup* copy = sqlite3_backup_init(target.handle_.get(), "main", handle_.get(), "main");
    if (copy == nullptr)
        fail(sqlite3_errcode(target.handle_.get()));
    sqlite3_backup_step(copy, -1);
    // finish reports the step's failure, if any.
    const int result = sqlite3_backup_finish(copy);
    if (result != SQLITE_OK)
        fail(result);
}

void SqliteConnection::fail(int code) const
{
    throw SqliteError(code);
}

void SqliteConnection::execute(const char* sql)
{
    const int result = sqlite3_exec(handle_.get(), sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        fail(result);
}

SqliteStatement SqliteConnection::prepare(std::string_view sql)
{
    return SqliteStatement(handle_.get(), sql);
}

void SqliteConnection::setBusyTimeout(std::chrono::milliseconds timeout)
{
    const auto clamped = std::min<std::chrono::milliseconds::rep>(timeout.count(), std::numeric_limits<int>::max());
    const int result = sqlite3_busy_timeout(handle_.get(), static_cast<int>(clamped));
    if (result != SQLITE_OK)
        fail(result);
}

std::int64_t SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle_.get());
}

int SqliteConnection::userVersion()
{
    SqliteStatement query = prepare("PRAGMA user_version");
    if (!query.step())
        return 0;
    return static_cast<int>(query.integer(0));
}

std::string SqliteConnection::firstText(std::string_view sql)
{
    SqliteStatement query = prepare(sql);
    if (!query.step())
        return {};
    return std::string(query.text(0));
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : connection_(connection)
{
    connection_.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    // Some failures (a full disk, an I/O error) have already rolled the
    // transaction back; then there is nothing left to undo.
    if (open_ && sqlite3_get_autocommit(connection_.handle_.get()) == 0) {
        // The failure that brought us here is the one reported; a failing
        // rollback leaves SQLite to undo the transaction when the file is next opened.
        sqlite3_exec(connection_.handle_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteTransaction::commit()
{
    connection_.execute("COMMIT");
    open_ = false;
}

SqliteStatement::SqliteStatement(sqlite3* connection, std::string_view sql)
{
    sqlite3_stmt* prepared = nullptr;
    const int result = sqlite3_prepare_v2(connection, sql.data(), checkedLength(sql), &prepared, nullptr);
    handle_.reset(prepared);
    if (result != SQLITE_OK)
        throw SqliteError(result);
}

void SqliteStatement::fail(int code) const
{
    throw SqliteError(code);
}

SqliteStatement& SqliteStatement::bind(int parameter, std::int64_t value)
{
    if (const int result = sqlite3_bind_int64(handle_.get(), parameter, value); result != SQLITE_OK)
        fail(result);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int parameter, double value)
{
    if (const int result = sqlite3_bind_double(handle_.get(), parameter, value); result != SQLITE_OK)
        fail(result);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int parameter, std::string_view text)
{
    const int result = sqlite3_bind_text(handle_.get(), parameter, text.data(), checkedLength(text), SQLITE_TRANSIENT);
    if (result != SQLITE_OK)
        fail(result);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int parameter)
{
    if (const int result = sqlite3_bind_null(handle_.get(), parameter); result != SQLITE_OK)
        fail(result);
    return *this;
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(handle_.get());
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // The statement must be reset before it can run again after an error.
    sqlite3_reset(handle_.get());
    throw SqliteError(result);
}

void SqliteStatement::run()
{
    while (step()) {
        // Rows of a statement run for its effect are not wanted.
    }
    reset();
}

void SqliteStatement::reset()
{
    // reset repeats the last step's error, which step() has already thrown.
    sqlite3_reset(handle_.get());
    sqlite3_clear_bindings(handle_.get());
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(handle_.get());
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(handle_.get(), column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(handle_.get(), column);
}

std::string_view SqliteStatement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle_.get(), column));
    if (bytes == nullptr)
        return {};
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(handle_.get(), column))};
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL;
}

} // namespace solvane
