// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryExport.h"

#include "history/FrenchReasons.h"
#include "history/HistoryCsv.h"
#include "history/HistoryPath.h"
#include "history/HistorySchema.h"
#include "platform/OpenFile.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace solvane {

namespace {

// About the length of one line, to size the text once.
constexpr std::size_t typicalLineBytes = 96;

// Throws for any code but the two known ones; forEachPressLine turns that exception into a message
// that names the press.
AnswerPhase phaseOfCode(std::int64_t code)
{
    if (code == keysPhaseCode)
        return AnswerPhase::Keys;
    if (code == namesPhaseCode)
        return AnswerPhase::Names;
    throw std::out_of_range("phase " + std::to_string(code));
}

int smallNumber(std::int64_t value)
{
    // The check must precede the cast, which would otherwise cut a 64-bit number down to a
    // plausible one: with a 32-bit int, 4294967297 would become 1.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::out_of_range("value " + std::to_string(value));
    return static_cast<int>(value);
}

ScaleKind scaleKindOfStored(std::int64_t value)
{
    const std::optional<ScaleKind> kind = scaleKindFromStored(smallNumber(value));
    if (!kind)
        throw std::out_of_range("scale kind " + std::to_string(value) + " outside 1..4");
    return *kind;
}

std::string csvOfHistory(const std::filesystem::path& history)
{
    std::string text(csvByteOrderMark);
    text += csvHeader;
    text += csvLineEnd;
    std::error_code error;
    // Only a file known to be absent gives the header alone. When the check itself fails, the
    // opening below still goes ahead, so the trouble is not passed off as an empty history.
    if (!std::filesystem::exists(history, error) && !error)
        return text;
    // No connection comes back for a file whose schema version is still 0, so the tables are not
    // queried and the header stands alone.
    std::optional<SqliteConnection> connection = openHistoryToRead(history);
    if (!connection)
        return text;
    SqliteStatement count = connection->prepare("SELECT COUNT(*) FROM press");
    // Only a capacity hint: 1000 presses reserve 96000 bytes, and longer lines merely make the
    // string grow again.
    if (count.step())
        text.reserve(static_cast<std::size_t>(count.integer(0)) * typicalLineBytes);

    // AUTOINCREMENT ids start at 1, so 0 lets the first press in, and SQLite takes a negative
    // LIMIT as no limit.
    forEachPressLine(*connection, 0, -1, [&text](std::int64_t, std::string_view line) { text += line; });
    return text;
}

std::optional<std::string> writeFile(const std::filesystem::path& target, const std::string& text)
{
    const auto failure = [&](int error) {
        return "Impossible d'écrire le fichier " + quotedPath(target) + " : "
               + frenchReason(std::error_code(error, std::generic_category())) + ".";
    };
    errno = 0;
    // Binary mode keeps each CR LF as it stands. The deleter closes the file on the early returns;
    // the last step releases the pointer first, so that the result of closing can be checked
    // without closing twice.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openFile(target, "wb"), &std::fclose);
    if (!file)
        return failure(errno);
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        return failure(errno);
    // Closing flushes the last block, which may fail on a full disk.
    if (std::fclose(file.release()) != 0)
        return failure(errno);
    return std::nullopt;
}

} // namespace

void forEachPressLine(SqliteConnection& history, std::int64_t afterId, std::int64_t limit, const PressLineSink& take)
{
    // The reads below go by position in this list: id is 11 and the assignment 12, which is a
    // literal NULL for a file older than that column.
    SqliteStatement rows = history.prepare(
        std::string("SELECT at, series_id, scale_kind, hard_level, tonic, phase, degree, expected, given, is_right, "
                    "thinking_ms, id, ")
        + assignmentColumn(history.userVersion()) + " FROM press WHERE id > ?1 ORDER BY id LIMIT ?2");
    rows.bind(1, afterId).bind(2, limit);
    std::string line;
    while (rows.step()) {
        const std::int64_t id = rows.integer(11);
        line.clear();
        try {
            PressRow row;
            row.at = rows.text(0);
            row.series = rows.integer(1);
            row.scaleKind = scaleKindOfStored(rows.integer(2));
            // One stored code carries two flags: 0 sets neither, revisionLevelCode sets revision
            // alone, and another nonzero code sets hardLevel alone.
            row.revision = rows.integer(3) == revisionLevelCode;
            row.hardLevel = rows.integer(3) != 0 && !row.revision;
            row.tonic = smallNumber(rows.integer(4));
            row.phase = phaseOfCode(rows.integer(5));
            row.degree = smallNumber(rows.integer(6));
            row.expected = smallNumber(rows.integer(7));
            row.given = smallNumber(rows.integer(8));
            row.right = rows.integer(9) != 0;
            row.thinkingMs = rows.integer(10);
            if (!rows.isNull(12))
                row.assignment = rows.text(12);
            appendCsvLine(line, row);
        } catch (const std::out_of_range& fault) {
            throw std::runtime_error("la réponse n° " + std::to_string(id) + " est hors des valeurs connues ("
                                     + fault.what() + ")");
        }
        // Called outside the try, so an out_of_range thrown by the receiver is not blamed on the
        // press. The view is good only during the call, since the next row reuses the buffer.
        take(id, line);
    }
}

std::optional<std::string> exportHistoryCsv(const std::filesystem::path& history, const std::filesystem::path& target)
{
    std::string text;
    try {
        // The whole text is built before writeFile opens the target, because opening with "wb"
        // empties an existing file.
        text = csvOfHistory(history);
    } catch (const std::exception& error) {
        return "Impossible de lire l'historique " + quotedPath(history) + " : " + error.what() + ".";
    }
    return writeFile(target, text);
}

int runHistoryExport(const std::filesystem::path& target)
{
    if (const auto error = exportHistoryCsv(historyPath(), target)) {
        std::cerr << "solvane: " << *error << '\n';
        return 1;
    }
    return 0;
}

} // namespace solvane
