// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ProgressReader.h"

#include "exercise/MusicTables.h"
#include "history/FrenchReasons.h"
#include "history/HistoryCsv.h"
#include "history/HistorySchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace solvane {

namespace {

// Sums up a history, or a CSV export of one, into a ProgressData by running grouped queries over
// the `press` table. loadProgress chooses the route: an SQLite file is queried where it is, while
// CSV text is first inserted row by row into a database in memory, so both get their figures from
// the same SQL. summarise then has three functions in turn add their part to one ProgressData,
// inside a single read transaction. Failures on the way are thrown as exceptions, and loadProgress
// turns them into its error text.
constexpr std::string_view sqliteMagic{"SQLite format 3\0", 16};
constexpr std::string_view historyExtension = ".sqlite";

// The range is tested on the 64-bit value, before the cast: narrowed first, a stored 4294967297
// would become 1 and pass for a real kind.
std::optional<ScaleKind> kindOf(std::int64_t stored)
{
    if (stored < std::numeric_limits<int>::min() || stored > std::numeric_limits<int>::max())
        return std::nullopt;
    return scaleKindFromStored(static_cast<int>(stored));
}

// Must hold before a degree is cast to int and used as an index into the tallies.
bool validDegree(std::int64_t degree)
{
    return degree >= ProgressData::firstDegree && degree <= ProgressData::lastDegree;
}

std::optional<AnswerPhase> phaseOf(std::int64_t code)
{
    if (code == keysPhaseCode)
        return AnswerPhase::Keys;
    if (code == namesPhaseCode)
        return AnswerPhase::Names;
    return std::nullopt;
}

std::string readWholeFile(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        throw std::runtime_error(frenchReason(error));
    // Cleared so that a value left by an earlier call is not taken for the reason of this opening.
    // If the opening sets none, EIO stands in.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        // The stream keeps the system's reason in errno (a file of mode 000:
        // permission refused), not in its own state.
        const int reason = errno != 0 ? errno : EIO;
        throw std::runtime_error(frenchReason(std::error_code(reason, std::generic_category())));
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The size was taken before the opening, so a file that has shrunk since ends in a short read,
    // reported here rather than returned padded with zero bytes.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("lecture interrompue");
    return bytes;
}

// A history by its name, whatever it holds.
bool namedLikeHistory(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    return extension == historyExtension;
}

bool startsLikeSqlite(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(sqliteMagic.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // The magic's 16 bytes include its closing zero. A file that is shorter or cannot be opened
    // leaves the stream failed and gives false; loadProgress then goes on to readWholeFile, which
    // finds the reason.
    return in && head == sqliteMagic;
}

// How many CSV lines go by between two reports of progress.
constexpr int linesPerReport = 4096;

// An empty callback never stops the reading. A false answer leaves importCsv by an exception, so
// no figures come from a half-read file.
void report(const ReadingProgress& progress, double done)
{
    if (progress && !progress(done))
        throw std::runtime_error("lecture arrêtée");
}

// The CSV's rows go into a database in memory with the history's tables.
SqliteConnection importCsv(std::string_view text, const ReadingProgress& progress)
{
    const double totalBytes = static_cast<double>(text.size());
    SqliteConnection memory;
    createHistoryTables(memory);
    if (text.starts_with(csvByteOrderMark))
        text.remove_prefix(csvByteOrderMark.size());
    // One transaction holds all the rows, which spares SQLite a commit for each insert.
    SqliteTransaction transaction(memory);
    PressInserter inserter(memory);
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes all that is left and empties `text`, which ends the
        // loop. A final newline does not yield an extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        ++lineNumber;
        // The share is counted in bytes, not lines: with 250 of 1000 bytes left, it reports 0.75.
        // A file of fewer than 4096 lines reports nothing.
        if (lineNumber % linesPerReport == 0)
            report(progress, 1 - static_cast<double>(text.size()) / totalBytes);
        if (lineNumber == 1) {
            if (!isCsvHeader(line))
                throw std::runtime_error("la première ligne n'est pas l'en-tête « " + std::string(csvHeader) + " »");
            continue;
        }
        const CsvLineResult parsed = parseCsvLine(line);
        if (const auto* fault = std::get_if<std::string>(&parsed))
            throw std::runtime_error("ligne " + std::to_string(lineNumber) + " : " + *fault);
        inserter.insert(std::get<PressRow>(parsed));
    }
    // Must come before the return: the transaction's destructor runs after `memory` may have been
    // moved out, and once committed it no longer touches the connection.
    transaction.commit();
    return memory;
}

void readSeries(SqliteConnection& connection, ProgressData& data)
{
    // A question is finished by the right name of its last degree. Apart from
    // the query by series, so that this one keeps to the index by series alone.
    std::map<std::int64_t, std::int64_t> finished;
    SqliteStatement questions = connection.prepare(
        "SELECT series_id, COUNT(*) FROM press WHERE scale_kind BETWEEN 1 AND 4 AND phase = 1 AND degree = "
        + std::to_string(lastDegree) + " AND is_right = 1 GROUP BY series_id");
    // Only series with a finished question get an entry; the lookup below gives the others 0,
    // which is what abandoned() tests.
    while (questions.step())
        finished[questions.integer(0)] = questions.integer(1);

    SqliteStatement query = connection.prepare(
        "SELECT MAX(at), MIN(scale_kind), MIN(hard_level), COUNT(*), SUM(is_right), AVG(thinking_ms), series_id "
        "FROM press GROUP BY series_id ORDER BY MAX(at), series_id");
    while (query.step()) {
        const std::optional<ScaleKind> kind = kindOf(query.integer(1));
        if (!kind)
            continue; // counted as unreadable with the degrees
        const auto finishedHere = finished.find(query.integer(6));
        // The values follow the order of SeriesSummary's fields. The date is copied into a string
        // because SQLite's text does not outlive the next step.
        data.series.push_back({std::string(query.text(0)), *kind, query.integer(2) == 1,
                               query.integer(3), query.integer(4), query.real(5),
                               finishedHere == finished.end() ? 0 : finishedHere->second});
    }
}

// Each group of presses goes either to a tally and `presses` or to `unreadablePresses`, so the two
// totals add up to the rows of the table. Wrong presses are the count less the right ones: 12
// presses with 9 right give 3.
void readDegrees(SqliteConnection& connection, ProgressData& data)
{
    SqliteStatement query = connection.prepare(
        "SELECT scale_kind, phase, degree, COUNT(*), COUNT(*) - SUM(is_right) "
        "FROM press GROUP BY scale_kind, phase, degree");
    while (query.step()) {
        const std::int64_t presses = query.integer(3);
        const auto phase = phaseOf(query.integer(1));
        const std::optional<ScaleKind> kind = kindOf(query.integer(0));
        if (!kind || !phase || !validDegree(query.integer(2))) {
            data.unreadablePresses += presses;
            continue;
        }
        DegreeTally& tally = data.tally(*kind, *phase, static_cast<int>(query.integer(2)));
        tally.presses += presses;
        tally.wrong += query.integer(4);
        data.presses += presses;
    }
}

void readMistakes(SqliteConnection& connection, ProgressData& data)
{
    // "is_right = 0" lets SQLite read the index of mistakes alone.
    constexpr std::string_view readable = "is_right = 0 AND scale_kind BETWEEN 1 AND 4 AND degree BETWEEN 2 AND 8";
    SqliteStatement names = connection.prepare("SELECT expected, given, COUNT(*) FROM press WHERE phase = 1 AND "
                                               + std::string(readable) + " GROUP BY expected, given");
    while (names.step()) {
        const MistakeKey key{AnswerPhase::Names, static_cast<int>(names.integer(0)), static_cast<int>(names.integer(1))};
        // This query and the next fill the same map; the phase in the key keeps a name's index
        // apart from a number of semitones.
        data.mistakes[key] += names.integer(2);
    }
    // A key is named by the note the degree asks for, which the tables give.
    SqliteStatement keys = connection.prepare("SELECT scale_kind, tonic, degree, given - expected, COUNT(*) FROM press "
                                              "WHERE phase = 0 AND "
                                              + std::string(readable) + " GROUP BY 1, 2, 3, 4");
    while (keys.step()) {
        // kindOf is dereferenced unchecked, here and for the rules below, so the range of kinds in
        // `readable` must stay within those it accepts.
        const int expectedIndex = expectedName(static_cast<int>(keys.integer(1)), *kindOf(keys.integer(0)),
                                               static_cast<int>(keys.integer(2)));
        // The difference is signed: 66 expected and 65 given make -1, a semitone too low.
        const MistakeKey key{AnswerPhase::Keys, expectedIndex, static_cast<int>(keys.integer(3))};
        // Adds rather than assigns, because several groups can share a key: the same note may be
        // asked for by different tonics, kinds or degrees.
        data.mistakes[key] += keys.integer(4);
    }
    // The same index again, each kind of mistake with its question, for the rule it breaks.
    SqliteStatement rules = connection.prepare("SELECT phase, scale_kind, tonic, degree, expected, given, COUNT(*) "
                                               "FROM press WHERE phase IN (0, 1) AND "
                                               + std::string(readable) + " GROUP BY 1, 2, 3, 4, 5, 6");
    while (rules.step()) {
        const auto phase = phaseOf(rules.integer(0));
        const PressToExplain press{*kindOf(rules.integer(1)), static_cast<int>(rules.integer(2)), *phase,
                                   static_cast<int>(rules.integer(3)), static_cast<int>(rules.integer(4)),
                                   static_cast<int>(rules.integer(5))};
        // Called once for each distinct mistake with its number of presses, not once for each
        // press.
        countRule(data, press, rules.integer(6));
    }
}

// Uses a plain BEGIN rather than SqliteTransaction, whose BEGIN IMMEDIATE asks for the write lock,
// which a connection opened for reading cannot have. If a query throws, the open transaction ends
// when the caller's connection closes.
ProgressData summarise(SqliteConnection& connection)
{
    ProgressData data;
    // One snapshot for all the queries, while a recorder may be writing.
    connection.execute("BEGIN");
    readSeries(connection, data);
    readDegrees(connection, data);
    readMistakes(connection, data);
    connection.execute("COMMIT");
    return data;
}

} // namespace

ProgressLoad loadProgress(const std::filesystem::path& file, const ReadingProgress& progress)
{
    try {
        if (startsLikeSqlite(file)) {
            // No connection and no exception means there is nothing to sum up: the load succeeds
            // with empty data.
            std::optional<SqliteConnection> connection = openHistoryToRead(file);
            if (!connection)
                return {};
            return {summarise(*connection), {}};
        }
        const std::string text = readWholeFile(file);
        // Tested before the name, so an empty file counts as an empty history, even one ending in
        // .sqlite.
        if (text.empty())
            return {};
        // A history that is not a database is a damaged one, not a CSV file.
        if (namedLikeHistory(file))
            throw SqliteError(SQLITE_NOTADB);
        SqliteConnection memory = importCsv(text, progress);
        return {summarise(memory), {}};
    } catch (const std::exception& error) {
        return {{}, "Impossible de lire " + quotedPath(file) + " : " + error.what() + "."};
    }
}

} // namespace solvane
