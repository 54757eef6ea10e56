// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWriter.h"

#include "exercise/MusicTables.h"

#include "history/FrenchReasons.h"
#include "history/HistoryPath.h"
#include "history/HistorySchema.h"
#include "history/HistoryTime.h"
#include "history/WaitingAnswers.h"
#include "platform/PrivateFiles.h"
#include "platform/SharedAppendFile.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <stdexcept>
#include <system_error>

namespace solvane {

namespace {

// Takes batches of answer events into the history database, one transaction per batch, and turns
// failures into a result the caller can act on. A write opens the file if needed, adds once what
// an earlier run left waiting, then writes its own events. The current series is carried from one
// batch to the next and changes only after a commit, so a failed batch can be given again
// unchanged. Events that cannot be written before the end go to a text file beside the database,
// marked with this run's token, which keeps a later start from adding them twice.
constexpr long double noMarkYet = 21; // the exercise's grade before any answer
constexpr int firstNameIndex = 1;
constexpr int lastNameIndex = 35;
// Bounds the search for a free name, so that a folder where each name is taken or cannot be
// checked ends in an error and not in an endless loop.
constexpr int setAsideNameAttempts = 100;

bool validName(int index)
{
    return index >= firstNameIndex && index <= lastNameIndex;
}

// Tells whether a press may become a row. The tonic must be a name index from 1 to 35 in both
// phases; expected and given are held to that range only in the names phase, since for keys they
// are MIDI notes. Direct writing, keeping and adding waiting answers all use this same test.
bool recordable(const JudgedPress& press)
{
    const bool answersValid = press.phase == AnswerPhase::Keys || (validName(press.expected) && validName(press.given));
    return validName(press.tonicIndex) && press.degree >= firstAnsweredDegree
           && press.degree <= lastDegree && answersValid;
}

// "historique.corrompu-20240314-101542.sqlite", with "-2", "-3"... before the
// extension when a file of that name is already there.
std::filesystem::path setAsideName(const std::filesystem::path& database, const LocalDateTime& when)
{
    std::array<char, 32> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "%04d%02d%02d-%02d%02d%02d", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    const std::string base = setAsideNamePrefix(database) + stamp.data();
    for (int attempt = 1; attempt <= setAsideNameAttempts; ++attempt) {
        std::string name = base;
        if (attempt > 1)
            name += '-' + std::to_string(attempt);
        name += database.extension().string();
        std::filesystem::path candidate = database;
        candidate.replace_filename(name);
        std::error_code error;
        // A name counts as free only when the check itself succeeded. If the folder cannot be
        // examined, each attempt is passed over and the function ends by throwing.
        if (!std::filesystem::exists(candidate, error) && !error)
            return candidate;
    }
    throw std::runtime_error("aucun nom libre pour mettre de côté " + quotedPath(database));
}

// Renames, and turns a failure into an exception with a French text, which write() reports before
// it asks for a later retry.
void moveFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        throw std::runtime_error("impossible de renommer " + quotedPath(from) + " : " + frenchReason(error));
}

// A token that no other run of the program draws.
std::string newRunToken()
{
    std::random_device random;
    std::string token;
    for (int part = 0; part < 4; ++part) {
        std::array<char, 9> digits{};
        // Eight hexadecimal digits and the null, padded with zeros: a draw of 255 gives
        // "000000ff". Four parts make a token of fixed length, 32 characters.
        std::snprintf(digits.data(), digits.size(), "%08x", static_cast<unsigned>(random()));
        token += digits.data();
    }
    return token;
}

std::string systemReason(int error)
{
    return frenchReason(std::error_code(error, std::generic_category()));
}

// Runs a query only to learn whether it finds a row. The reset makes the statement ready to be
// bound again for the next answer, and is done whether or not a row was found.
bool hasRow(SqliteStatement& query)
{
    const bool found = query.step();
    query.reset();
    return found;
}

} // namespace

// The open database with its prepared statements, as one unit: dropping file_ lets go of all of
// them together, and the next write opens everything anew.
struct HistoryWriter::OpenFile {
    explicit OpenFile(SqliteConnection opened)
        : connection(std::move(opened)),
          insertSeries(connection.prepare("INSERT INTO series (started_at, scale_kind, hard_level) VALUES (?1, ?2, ?3)")),
          finishSeries(connection.prepare("UPDATE series SET finished_at = ?2, questions = ?3, right_count = ?4, "
                                          "wrong_count = ?5, grade = ?6, assignment = ?7 WHERE id = ?1")),
          insertPress(connection)
    {
    }

    // Declared before the statements, so that it is closed after them.
    SqliteConnection connection;
    SqliteStatement insertSeries;
    // The row id is ?1 although it stands last in the text; finishSeriesRow binds by these
    // numbers.
    SqliteStatement finishSeries;
    PressInserter insertPress;
};

// The token is drawn once per writer, so all the lines this writer keeps for the next start carry
// the same one.
HistoryWriter::HistoryWriter(HistoryWriterSettings settings) : settings_(std::move(settings)), run_(newRunToken()) {}

// Defined here because the unique_ptr can destroy an OpenFile only where that type is complete.
HistoryWriter::~HistoryWriter() = default;

void HistoryWriter::report(const std::string& line) const
{
    // The log is optional, and calling an empty std::function would throw.
    if (settings_.log)
        settings_.log(line);
}

// Logs a problem only when its text differs from the last one, so that retries failing for the
// same reason do not fill the log. write() clears the remembered text once events are written
// again.
void HistoryWriter::problem(const std::string& text)
{
    if (text == currentProblem_)
        return;
    currentProblem_ = text;
    report(text);
}

// Goes round at most twice: the second time only when the first failed on a damaged file, which is
// then set aside. Every other failure ends in retryLater, with the reason logged.
HistoryWriter::Outcome HistoryWriter::write(std::span<const AnswerEvent> events)
{
    if (stopped_)
        return Outcome::stopped;
    const auto postpone = [this](const char* reason) {
        problem("l'historique " + quotedPath(settings_.database) + " ne peut être écrit pour l'instant (" + reason
                + ") ; les réponses restent en attente.");
        return Outcome::retryLater;
    };
    std::optional<std::string> damage;
    for (int attempt = 1;; ++attempt) {
        try {
            // Done inside the try, so that a file that cannot be renamed also ends in retryLater
            // and not in an exception to the caller.
            if (damage)
                setDamagedFileAside(*damage);
            if (!file_)
                open();
            // open() returns normally for a newer program's file, but leaves file_ empty. Without
            // this test the steps below would use a null pointer.
            if (stopped_)
                return Outcome::stopped;
            // Comes before the new events, so that the answers of earlier runs enter the history
            // first. It also happens on a write with no events.
            if (!waitingAnswersAdded_)
                addWaitingAnswers();
            writeEvents(events);
            break;
        } catch (const SqliteError& error) {
            // A lock passes; any other failure may be a file replaced or
            // repaired meanwhile, which only a fresh connection sees.
            if (!error.isBusy())
                file_.reset();
            // A damaged file is set aside once; a fresh one failing the same
            // way is a problem of the disk, reported like any other.
            if (error.isCorrupt() && attempt == 1) {
                // Copied into a string, because the error object is gone once the handler is left,
                // while the next round still needs its text.
                damage = error.what();
                continue;
            }
            return postpone(error.what());
        } catch (const std::exception& error) {
            file_.reset();
            return postpone(error.what());
        }
    }
    // A write with no events stores nothing, so it does not count as proof that the history can be
    // written again.
    if (!currentProblem_.empty() && !events.empty()) {
        currentProblem_.clear();
        report("l'historique " + quotedPath(settings_.database) + " est de nouveau écrit.");
    }
    return Outcome::written;
}

// Works on a local connection and hands it to file_ only as the last step. If anything throws
// before that, the connection is closed, file_ stays empty and the next write starts over.
void HistoryWriter::open()
{
    const std::filesystem::path folder = settings_.database.parent_path();
    // A path that is a bare file name has no parent, and then there is no folder to make.
    if (!folder.empty()) {
        if (const std::error_code error = makePrivateFolder(folder))
            throw std::runtime_error("impossible de créer le dossier " + quotedPath(folder) + " : "
                                     + frenchReason(error));
    }
    SqliteConnection connection(settings_.database, SqliteConnection::Access::readWriteCreate);
    // Set before the first read, so that a lock held by another program is already waited for
    // there.
    connection.setBusyTimeout(settings_.busyTimeout);
    // Read before anything is written, so that a newer program's file keeps
    // every byte.
    const int version = connection.userVersion();
    if (version > historySchemaVersion) {
        stopped_ = true;
        report("l'historique " + quotedPath(settings_.database) + " n'est pas modifié : " + newerVersionText(version)
               + ". Les réponses de cette séance n'y sont pas enregistrées.");
        return;
    }
    // Readers (the progress window, an export) then never wait for this
    // writer. Where the file system cannot share memory between programs,
    // SQLite keeps its rollback journal, which records just as well.
    connection.execute("PRAGMA journal_mode = WAL");
    // In WAL mode this loses at most the last answers on a power cut, never the file.
    connection.execute("PRAGMA synchronous = NORMAL");
    // The check answers "ok" for a sound file. Any other text is raised as corruption, so that
    // write() treats it like damage SQLite meets by itself. It comes before the layout change,
    // which must not work on a damaged file.
    if (connection.firstText("PRAGMA quick_check") != "ok")
        throw SqliteError(SQLITE_CORRUPT);
    if (version < historySchemaVersion)
        createHistorySchema(connection);
    file_ = std::make_unique<OpenFile>(std::move(connection));
}

// Expects file_ to be empty already, as write() leaves it after a corruption error: the files must
// not be renamed under an open connection.
void HistoryWriter::setDamagedFileAside(const std::string& reason)
{
    const std::filesystem::path& database = settings_.database;
    // One name is chosen for all the files, so that the log stays paired with its database: the
    // companions get the same name followed by "-wal" or "-shm".
    const std::filesystem::path aside = setAsideName(database, settings_.now());
    // The journal files go first: a fresh file must not find the old one's
    // write-ahead log beside it and replay it.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path companion = database;
        companion += suffix;
        std::error_code error;
        if (std::filesystem::exists(companion, error)) {
            std::filesystem::path companionAside = aside;
            companionAside += suffix;
            moveFile(companion, companionAside);
        }
    }
    moveFile(database, aside);
    // The row id belonged to the file just moved. Kept, it would tie the next presses to a row the
    // new file does not have; the next press starts a row of its own.
    series_ = {};
    report("l'historique " + quotedPath(database) + " est endommagé (" + reason + ") ; il est gardé sous "
           + quotedPath(aside) + " et un nouvel historique commence.");
}

void HistoryWriter::writeEvents(std::span<const AnswerEvent> events)
{
    if (events.empty())
        return;
    SqliteTransaction transaction(file_->connection);
    // Adopted only once the transaction is committed.
    SeriesState series = series_;
    const auto startSeriesRow = [&](const LocalDateTime& when, ScaleKind scaleKind, bool hardLevel, bool revision) {
        file_->insertSeries.bind(1, isoLocalTime(when)).bind(2, storedNumber(scaleKind)).bind(3, levelCode(hardLevel, revision)).run();
        // Read straight after the insert, since any later insert on this connection, such as a
        // press, changes the answer.
        series.rowId = file_->connection.lastInsertRowId();
        series.startedAt = when;
    };
    for (const AnswerEvent& event : events) {
        if (std::holds_alternative<SeriesBegins>(event)) {
            // No row is made yet: a series that is begun and then left without a recorded press or
            // an end leaves no trace.
            series = {};
        } else if (const auto* press = std::get_if<JudgedPress>(&event)) {
            if (!recordable(*press)) {
                report("réponse hors des valeurs connues, non enregistrée : gamme " + std::to_string(storedNumber(press->scaleKind))
                       + ", tonique " + std::to_string(press->tonicIndex) + ", degré "
                       + std::to_string(press->degree) + ".");
                // Only this press is left out; the rest of the batch is still written. Being
                // skipped before the row is made, it cannot start a series either.
                continue;
            }
            // The first recorded press makes the series' row and gives it its start time; later
            // presses find the id in place.
            if (!series.rowId)
                startSeriesRow(press->when, press->scaleKind, press->hardLevel, press->revision);
            // PressRow only refers to the text of the time, so the string needs a name and must
            // live through the insert.
            const std::string at = isoLocalTime(press->when);
            // The values follow the order of PressRow's members. Expected and given are both plain
            // ints, so the compiler would not notice them swapped.
            file_->insertPress.insert({at, *series.rowId, press->scaleKind, press->hardLevel, press->tonicIndex,
                                       press->phase, press->degree, press->expected, press->given, press->right,
                                       press->thinkingMs, press->revision, press->assignment});
        } else {
            const auto& finished = std::get<FinishedSeries>(event);
            // A series may end without any recorded press. It then gets its row here, with the
            // time of its end as its start.
            if (!series.rowId)
                startSeriesRow(finished.when, finished.scaleKind, finished.hardLevel, finished.revision);
            finishSeriesRow(*series.rowId, finished);
            series = {};
        }
    }
    // If anything above throws, this line is not reached and series_ keeps its former value, so
    // that the same events can be tried again from the same state.
    transaction.commit();
    series_ = series;
}

void HistoryWriter::finishSeriesRow(std::int64_t row, const FinishedSeries& finished)
{
    SqliteStatement& finish = file_->finishSeries;
    finish.bind(1, row)
        .bind(2, isoLocalTime(finished.when))
        .bind(3, finished.questions)
        .bind(4, finished.right)
        .bind(5, finished.wrong);
    // A grade of 21 means no answer was judged, and is stored as NULL. The exact comparison holds
    // because 21 has an exact floating-point form.
    if (finished.grade == noMarkYet)
        finish.bindNull(6);
    else
        finish.bind(6, static_cast<double>(finished.grade));
    if (finished.assignment.empty())
        finish.bindNull(7);
    else
        finish.bind(7, std::string_view(finished.assignment));
    finish.run();
}

// Goes through the events as writeEvents does, but makes text lines and touches neither the
// database nor series_. It therefore works when the history could not be opened at all.
bool HistoryWriter::keepForNextStart(std::span<const AnswerEvent> events)
{
    const std::filesystem::path waitingFile = waitingAnswersPath(settings_.database);
    // The same series as the writing would have made.
    SeriesState series = series_;
    std::string lines;
    std::size_t kept = 0;
    const auto keep = [&](const LocalDateTime& when, std::variant<JudgedPress, FinishedSeries> event) {
        // The start is fixed by the first event kept, as a row's would be. Each line repeats it
        // with the run and the row id, if there is one, so that the next start can bring the lines
        // of one series together.
        if (!series.startedAt)
            series.startedAt = when;
        lines += waitingAnswerLine({run_, series.rowId, *series.startedAt, std::move(event)});
        ++kept;
    };
    for (const AnswerEvent& event : events) {
        if (std::holds_alternative<SeriesBegins>(event)) {
            series = {};
        } else if (const auto* press = std::get_if<JudgedPress>(&event)) {
            if (recordable(*press))
                keep(press->when, *press);
        } else {
            const auto& finished = std::get<FinishedSeries>(event);
            keep(finished.when, finished);
            series = {};
        }
    }
    // Having nothing to keep is a success: a batch holding only the beginning of a series, for
    // example, loses nothing.
    if (kept == 0)
        return true;
    // All lines go out in a single append, after the loop, and the message gives one count for the
    // whole batch.
    if (const int error = appendDurably(waitingFile, lines); error != 0) {
        report(std::to_string(kept) + " enregistrements n'ont pu être écrits avant la fin, ni gardés dans "
               + quotedPath(waitingFile) + " : " + systemReason(error) + ".");
        return false;
    }
    report(std::to_string(kept) + " enregistrements n'ont pu être écrits avant la fin ; ils attendent dans "
           + quotedPath(waitingFile) + " et seront ajoutés à l'historique au prochain démarrage.");
    return true;
}

void HistoryWriter::addWaitingAnswers()
{
    const std::filesystem::path waitingFile = waitingAnswersPath(settings_.database);
    // Held until the file is removed: another program ending meanwhile adds
    // its lines to a new file, never to this one once it is read.
    TakenFile taken(waitingFile);
    // The usual case: no earlier run left anything. The flag spares later writes the look at the
    // folder.
    if (taken.error() == ENOENT) {
        waitingAnswersAdded_ = true;
        return;
    }
    if (taken.error() != 0) {
        // Left where it is for someone to look at; the history goes on.
        waitingAnswersAdded_ = true;
        report("impossible de lire " + quotedPath(waitingFile) + " : " + systemReason(taken.error())
               + " ; les enregistrements qui y attendent ne sont pas ajoutés à l'historique.");
        return;
    }

    std::vector<WaitingAnswer> answers;
    std::size_t unreadable = 0;
    std::string_view bytes = taken.bytes();
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        // A line without its end was cut short by a program that stopped
        // while writing it.
        std::optional<WaitingAnswer> answer;
        // The line is parsed without its newline. For "a\nb", "a" is parsed, then "b" has no end
        // and is counted as unreadable.
        if (end != std::string_view::npos)
            answer = parseWaitingAnswerLine(bytes.substr(0, end));
        if (answer) {
            // A line can be well formed and still hold values outside the known ranges, so it
            // passes the same test as a press written directly.
            const auto* press = std::get_if<JudgedPress>(&answer->event);
            if (press != nullptr && !recordable(*press))
                answer.reset();
        }
        if (answer)
            answers.push_back(std::move(*answer));
        else
            ++unreadable;
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }

    SqliteConnection& connection = file_->connection;
    SqliteTransaction transaction(connection);
    // The runs whose lines are in the history: a start that stops between
    // its commit and the file's removal leaves them to the next, which must
    // not add them twice. Older programs of the same format ignore the table.
    connection.execute("CREATE TABLE IF NOT EXISTS added_waiting_run (run TEXT PRIMARY KEY)");
    SqliteStatement runAdded = connection.prepare("SELECT 1 FROM added_waiting_run WHERE run = ?1");
    SqliteStatement addRun = connection.prepare("INSERT INTO added_waiting_run (run) VALUES (?1)");
    SqliteStatement seriesStillThere = connection.prepare(
        "SELECT 1 FROM series WHERE id = ?1 AND started_at = ?2 AND scale_kind = ?3 AND hard_level = ?4");
    std::set<std::string> runsToAdd;
    std::set<std::string> runsAlreadyAdded;
    // Series that had no row yet, by run, start, kind and level.
    std::map<std::tuple<std::string, std::string, int, int>, std::int64_t> newSeriesRows;
    std::size_t added = 0;
    for (const WaitingAnswer& answer : answers) {
        // The run was in the table before this start, so its lines are already in the history and
        // all of them are skipped.
        if (runsAlreadyAdded.contains(answer.run))
            continue;
        // The table is asked only at a run's first line. Once the run is inserted below, asking
        // again would find it and wrongly skip its remaining lines.
        if (!runsToAdd.contains(answer.run)) {
            if (hasRow(runAdded.bind(1, answer.run))) {
                runsAlreadyAdded.insert(answer.run);
                continue;
            }
            // Part of the same transaction as the answers: either the run and its lines are both
            // stored, or neither is.
            addRun.bind(1, answer.run).run();
            runsToAdd.insert(answer.run);
        }
        const auto* press = std::get_if<JudgedPress>(&answer.event);
        const auto* finished = std::get_if<FinishedSeries>(&answer.event);
        // The event holds one of the two kinds, so when press is null, finished is not.
        const int scaleKind = storedNumber(press != nullptr ? press->scaleKind : finished->scaleKind);
        const int level = press != nullptr ? levelCode(press->hardLevel, press->revision)
                                           : levelCode(finished->hardLevel, finished->revision);
        const std::string startedAt = isoLocalTime(answer.seriesStartedAt);
        // A row of the series' own, unless a damaged history was set aside since.
        std::int64_t seriesRow = 0;
        // The id alone is not enough: in a history begun anew, the same number may belong to
        // another series. Start, kind and level must match as well.
        if (answer.seriesRow
            && hasRow(seriesStillThere.bind(1, *answer.seriesRow).bind(2, startedAt).bind(3, scaleKind).bind(4, level))) {
            seriesRow = *answer.seriesRow;
        } else {
            // Lines of one run with the same start, kind and level share one new row: the first
            // makes it, the next ones find its id in the map.
            const auto key = std::make_tuple(answer.run, startedAt, scaleKind, level);
            if (const auto made = newSeriesRows.find(key); made != newSeriesRows.end()) {
                seriesRow = made->second;
            } else {
                file_->insertSeries.bind(1, startedAt).bind(2, scaleKind).bind(3, level).run();
                seriesRow = connection.lastInsertRowId();
                newSeriesRows.emplace(key, seriesRow);
            }
        }
        if (press != nullptr) {
            // The temporary string of the time lives until the end of this statement, so the row's
            // reference to it holds during the insert.
            file_->insertPress.insert({isoLocalTime(press->when), seriesRow, press->scaleKind, press->hardLevel,
                                       press->tonicIndex, press->phase, press->degree, press->expected, press->given,
                                       press->right, press->thinkingMs, press->revision, press->assignment});
        } else {
            finishSeriesRow(seriesRow, *finished);
        }
        ++added;
    }
    transaction.commit();
    // Set only after the commit, so that a failure before it makes the next write try the waiting
    // file again.
    waitingAnswersAdded_ = true;

    if (unreadable > 0)
        report("lignes illisibles ignorées dans " + quotedPath(waitingFile) + " : " + std::to_string(unreadable) + ".");
    if (added > 0)
        report(std::to_string(added) + " enregistrements qui attendaient dans " + quotedPath(waitingFile)
               + " sont ajoutés à l'historique.");
    // A failure here is only reported: the runs are in the table by now, so a later start that
    // reads the file again skips their lines.
    if (const int error = taken.remove(); error != 0)
        report("impossible de retirer " + quotedPath(waitingFile) + " : " + systemReason(error) + ".");
}

} // namespace solvane
