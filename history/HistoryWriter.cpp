#include "history/HistoryWriter.h"

#include "exercise/MusicTables.h"

#include "history/FrenchReasons.h"
#include "history/HistoryPath.h"
#include "history/HistorySchema.h"
#include "history/HistoryTime.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace solvane {

namespace {

constexpr long double noMarkYet = 21; // the exercise's grade before any answer
constexpr int firstNameIndex = 1;
constexpr int lastNameIndex = 35;
constexpr int setAsideNameAttempts = 100;

bool validKind(int scaleKind)
{
    return scaleKind >= 1 && scaleKind <= 4;
}

bool validName(int index)
{
    return index >= firstNameIndex && index <= lastNameIndex;
}

bool recordable(const JudgedPress& press)
{
    const bool answersValid = press.phase == AnswerPhase::Keys || (validName(press.expected) && validName(press.given));
    return validKind(press.scaleKind) && validName(press.tonicIndex) && press.degree >= firstAnsweredDegree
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
        if (!std::filesystem::exists(candidate, error) && !error)
            return candidate;
    }
    throw std::runtime_error("aucun nom libre pour mettre de côté " + quotedPath(database));
}

void moveFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        throw std::runtime_error("impossible de renommer " + quotedPath(from) + " : " + frenchReason(error));
}

} // namespace

struct HistoryWriter::OpenFile {
    explicit OpenFile(SqliteConnection opened)
        : connection(std::move(opened)),
          insertSeries(connection.prepare("INSERT INTO series (started_at, scale_kind, hard_level) VALUES (?1, ?2, ?3)")),
          finishSeries(connection.prepare("UPDATE series SET finished_at = ?2, questions = ?3, right_count = ?4, "
                                          "wrong_count = ?5, grade = ?6 WHERE id = ?1")),
          insertPress(connection)
    {
    }

    // Declared before the statements, so that it is closed after them.
    SqliteConnection connection;
    SqliteStatement insertSeries;
    SqliteStatement finishSeries;
    PressInserter insertPress;
};

HistoryWriter::HistoryWriter(HistoryWriterSettings settings) : settings_(std::move(settings)) {}

HistoryWriter::~HistoryWriter() = default;

void HistoryWriter::report(const std::string& line) const
{
    if (settings_.log)
        settings_.log(line);
}

void HistoryWriter::problem(const std::string& text)
{
    if (text == currentProblem_)
        return;
    currentProblem_ = text;
    report(text);
}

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
            if (damage)
                setDamagedFileAside(*damage);
            if (!file_)
                open();
            if (stopped_)
                return Outcome::stopped;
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
                damage = error.what();
                continue;
            }
            return postpone(error.what());
        } catch (const std::exception& error) {
            file_.reset();
            return postpone(error.what());
        }
    }
    if (!currentProblem_.empty() && !events.empty()) {
        currentProblem_.clear();
        report("l'historique " + quotedPath(settings_.database) + " est de nouveau écrit.");
    }
    return Outcome::written;
}

void HistoryWriter::open()
{
    const std::filesystem::path folder = settings_.database.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            throw std::runtime_error("impossible de créer le dossier " + quotedPath(folder) + " : "
                                     + frenchReason(error));
    }
    SqliteConnection connection(settings_.database, SqliteConnection::Access::readWriteCreate);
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
    if (connection.firstText("PRAGMA quick_check") != "ok")
        throw SqliteError(SQLITE_CORRUPT);
    if (version == 0)
        createHistorySchema(connection);
    file_ = std::make_unique<OpenFile>(std::move(connection));
}

void HistoryWriter::setDamagedFileAside(const std::string& reason)
{
    const std::filesystem::path& database = settings_.database;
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
    series_.rowId.reset();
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
    const auto startSeriesRow = [&](const LocalDateTime& when, int scaleKind, bool hardLevel, bool revision) {
        file_->insertSeries.bind(1, isoLocalTime(when)).bind(2, scaleKind).bind(3, levelCode(hardLevel, revision)).run();
        series.rowId = file_->connection.lastInsertRowId();
    };
    for (const AnswerEvent& event : events) {
        if (std::holds_alternative<SeriesBegins>(event)) {
            series.rowId.reset();
        } else if (const auto* press = std::get_if<JudgedPress>(&event)) {
            if (!recordable(*press)) {
                report("réponse hors des valeurs connues, non enregistrée : gamme " + std::to_string(press->scaleKind)
                       + ", tonique " + std::to_string(press->tonicIndex) + ", degré "
                       + std::to_string(press->degree) + ".");
                continue;
            }
            if (!series.rowId)
                startSeriesRow(press->when, press->scaleKind, press->hardLevel, press->revision);
            const std::string at = isoLocalTime(press->when);
            file_->insertPress.insert({at, *series.rowId, press->scaleKind, press->hardLevel, press->tonicIndex,
                                       press->phase, press->degree, press->expected, press->given, press->right,
                                       press->thinkingMs, press->revision});
        } else {
            const auto& finished = std::get<FinishedSeries>(event);
            if (!validKind(finished.scaleKind)) {
                report("série d'une gamme inconnue (" + std::to_string(finished.scaleKind) + "), non enregistrée.");
                continue;
            }
            if (!series.rowId)
                startSeriesRow(finished.when, finished.scaleKind, finished.hardLevel, finished.revision);
            SqliteStatement& finish = file_->finishSeries;
            finish.bind(1, *series.rowId)
                .bind(2, isoLocalTime(finished.when))
                .bind(3, finished.questions)
                .bind(4, finished.right)
                .bind(5, finished.wrong);
            if (finished.grade == noMarkYet)
                finish.bindNull(6);
            else
                finish.bind(6, static_cast<double>(finished.grade));
            finish.run();
            series.rowId.reset();
        }
    }
    transaction.commit();
    series_ = series;
}

} // namespace solvane
