// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/ClassFolderCopy.h"

#include "history/FrenchReasons.h"
#include "history/HistoryCsv.h"
#include "history/HistoryExport.h"
#include "history/HistorySchema.h"
#include "platform/Configuration.h"
#include "platform/OwnAppendFile.h"
#include "platform/UserFolders.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

namespace solvane {

namespace {

constexpr SettingName classFolderSetting{"classe", "dossier", "SOLVANE_CLASSE"};

// Not part of the history's layout proper: older programs neither read it nor
// mind it, so its presence does not change the history's version.
constexpr const char* copyTable =
    "CREATE TABLE IF NOT EXISTS class_copy (file TEXT PRIMARY KEY, last_press_id INTEGER NOT NULL)";

// The file this history copies to in each class folder (the student's own
// name unless it was taken), and its size after the last addition: a file
// found shorter than that, or new, has lost lines that must be copied again.
constexpr const char* fileTable =
    "CREATE TABLE IF NOT EXISTS class_file (folder TEXT PRIMARY KEY, name TEXT NOT NULL, size INTEGER)";

// How many fresh names are tried when even those are taken.
constexpr int ownNameAttempts = 3;

constexpr std::string_view waitingInHistory = " ; les réponses restent dans l'historique et y seront copiées dès que possible.";

struct CopiedFile {
    std::string name;
    std::optional<std::uint64_t> size; // unknown for a file copied to by an older program
};

std::optional<CopiedFile> copiedFileOf(SqliteConnection& history, const std::string& folder)
{
    SqliteStatement query = history.prepare("SELECT name, size FROM class_file WHERE folder = ?1");
    query.bind(1, folder);
    if (!query.step())
        return std::nullopt;
    CopiedFile file{std::string(query.text(0)), std::nullopt};
    if (!query.isNull(1))
        file.size = static_cast<std::uint64_t>(query.integer(1));
    return file;
}

void keepCopiedFile(SqliteConnection& history, const std::string& folder, const std::string& name,
                    std::optional<std::uint64_t> size)
{
    SqliteStatement save = history.prepare("INSERT INTO class_file (folder, name, size) VALUES (?1, ?2, ?3) "
                                           "ON CONFLICT (folder) DO UPDATE SET name = excluded.name, size = excluded.size");
    save.bind(1, folder).bind(2, name);
    if (size)
        save.bind(3, static_cast<std::int64_t>(*size));
    save.run();
}

// The history's press whose line is `line`; 0 when none is.
std::int64_t pressOfLine(SqliteConnection& history, std::string_view line)
{
    std::int64_t found = 0;
    forEachPressLine(history, 0, -1, [&](std::int64_t id, std::string_view pressLine) {
        if (found == 0 && pressLine == line)
            found = id;
    });
    return found;
}

std::string blockedReason(OwnAppendStatus status)
{
    switch (status) {
    case OwnAppendStatus::symbolicLink:
        return "un lien symbolique, qui n'est pas suivi";
    case OwnAppendStatus::notRegularFile:
        return "ce n'est pas un fichier ordinaire";
    default:
        return "un fichier d'un autre compte, qui n'est pas modifié";
    }
}

bool blocked(OwnAppendStatus status)
{
    return status == OwnAppendStatus::symbolicLink || status == OwnAppendStatus::notRegularFile
           || status == OwnAppendStatus::ownedByAnother;
}

} // namespace

std::optional<std::filesystem::path> configuredClassFolder()
{
    if (auto folder = configuredValue(classFolderSetting))
        return std::filesystem::path(*folder);
    return std::nullopt;
}

std::string classFileName(std::string_view login)
{
    return std::string(login) + ".csv";
}

bool usableLogin(std::string_view login)
{
    return !login.empty() && login.front() != '.' && login.find('/') == std::string_view::npos
           && login.find('\0') == std::string_view::npos;
}

std::string unguessableClassFileName(std::string_view login)
{
    std::random_device source;
    const std::uint64_t number = (static_cast<std::uint64_t>(source()) << 32) | source();
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(number));
    return std::string(login) + "-" + digits + ".csv";
}

std::string_view lastWholeLine(std::string_view tail, bool wholeFile)
{
    const std::size_t end = tail.rfind('\n');
    if (end == std::string_view::npos)
        return {};
    const std::size_t before = end == 0 ? std::string_view::npos : tail.rfind('\n', end - 1);
    if (before == std::string_view::npos)
        return wholeFile ? tail.substr(0, end + 1) : std::string_view();
    return tail.substr(before + 1, end - before);
}

std::size_t linesAlreadyThere(std::string_view tail, std::span<const std::string> lines)
{
    std::size_t found = 0;
    for (const std::string& line : lines) {
        // A whole line: at the very start of the file's text, or after a line end.
        bool whole = tail.starts_with(line);
        for (std::size_t at = tail.find(line, 1); !whole && at != std::string_view::npos; at = tail.find(line, at + 1))
            whole = tail[at - 1] == '\n';
        if (!whole)
            break;
        ++found;
    }
    return found;
}

std::unique_ptr<ClassFolderCopy> classFolderCopyFor(const std::filesystem::path& history, const HistoryLog& log)
{
    const auto folder = configuredClassFolder();
    if (!folder)
        return nullptr;
    const auto login = accountLogin();
    if (!login || !usableLogin(*login)) {
        log("le compte n'a pas de nom utilisable comme nom de fichier : les réponses ne sont pas copiées dans le "
            "dossier de classe " + quotedPath(*folder) + ".");
        return nullptr;
    }
    return std::make_unique<ClassFolderCopy>(ClassFolderCopySettings{history, *folder, *login, log});
}

// The copy's state and its work, shared with the copying thread.
class ClassFolderCopy::Copier {
public:
    explicit Copier(ClassFolderCopySettings settings)
        : settings_(std::move(settings))
    {
    }

    void work();
    void historyWritten();
    bool waitUntilCopied(std::chrono::milliseconds limit);
    // Asks for the last attempt and waits for the thread's end; false when it
    // did not end in time, after which nothing more is logged.
    bool stop(std::chrono::milliseconds limit);

private:
    // One attempt: true when nothing is left to copy.
    bool copyPending();
    void problem(const std::string& text);
    void log(const std::string& text);
    [[nodiscard]] std::filesystem::path file() const;

    const ClassFolderCopySettings settings_;
    // The copying thread's own:
    std::string currentProblem_;
    bool checkTail_ = true; // the last append may be in the file without its mark
    bool stopped_ = false;  // the history belongs to a newer program
    bool groupToldOnce_ = false;
    std::string name_;      // the file's name in the folder

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable attemptFinished_;
    bool stopping_ = false;
    bool woken_ = false;
    bool allCopied_ = false;
    bool ended_ = false;
    bool abandoned_ = false;
    std::uint64_t attemptsStarted_ = 0;
    std::uint64_t attemptsFinished_ = 0;
};

ClassFolderCopy::ClassFolderCopy(ClassFolderCopySettings settings)
    : copier_(std::make_shared<Copier>(std::move(settings)))
    , worker_([copier = copier_] { copier->work(); })
{
}

ClassFolderCopy::~ClassFolderCopy()
{
    if (copier_->stop(lastAttemptLimit))
        worker_.join();
    else
        worker_.detach(); // it keeps the copier alive
}

void ClassFolderCopy::historyWritten()
{
    copier_->historyWritten();
}

bool ClassFolderCopy::waitUntilCopied(std::chrono::milliseconds limit)
{
    return copier_->waitUntilCopied(limit);
}

bool ClassFolderCopy::Copier::stop(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
    if (attemptFinished_.wait_for(lock, limit, [this] { return ended_; }))
        return true;
    if (settings_.log)
        settings_.log("le dossier de classe " + quotedPath(settings_.folder) + " ne répond pas : la copie est "
                      "abandonnée à la fin du programme ; les réponses restent dans l'historique et y seront "
                      "copiées au prochain démarrage.");
    abandoned_ = true;
    return false;
}

void ClassFolderCopy::Copier::historyWritten()
{
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_one();
}

bool ClassFolderCopy::Copier::waitUntilCopied(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // The attempt under way may have read the history before this call.
    const std::uint64_t needed = attemptsStarted_ + 1;
    woken_ = true;
    wake_.notify_one();
    attemptFinished_.wait_for(lock, limit, [&] { return attemptsFinished_ >= needed; });
    return attemptsFinished_ >= needed && allCopied_;
}

void ClassFolderCopy::Copier::work()
{
    bool first = true; // copies what earlier sessions left waiting
    bool pending = false;
    for (;;) {
        bool stop = false;
        {
            std::unique_lock lock(mutex_);
            if (!first) {
                const auto woken = [this] { return stopping_ || woken_; };
                if (pending)
                    wake_.wait_for(lock, settings_.retryInterval, woken);
                else
                    wake_.wait(lock, woken);
            }
            first = false;
            woken_ = false;
            stop = stopping_;
            ++attemptsStarted_;
        }
        pending = !copyPending();
        {
            const std::lock_guard lock(mutex_);
            allCopied_ = !pending;
            ++attemptsFinished_;
            ended_ = stop;
        }
        attemptFinished_.notify_all();
        if (stop)
            return;
    }
}

// Under the lock, so that nothing is logged once the copy has been given up.
void ClassFolderCopy::Copier::log(const std::string& text)
{
    const std::lock_guard lock(mutex_);
    if (settings_.log && !abandoned_)
        settings_.log(text);
}

std::filesystem::path ClassFolderCopy::Copier::file() const
{
    return settings_.folder / name_;
}

void ClassFolderCopy::Copier::problem(const std::string& text)
{
    if (text == currentProblem_)
        return;
    currentProblem_ = text;
    log(text);
}

bool ClassFolderCopy::Copier::copyPending()
{
    if (stopped_)
        return false;
    std::error_code missing;
    if (!std::filesystem::exists(settings_.history, missing))
        return !missing; // nothing answered yet
    const std::string folderKey = settings_.folder.string();
    try {
        // A fresh connection each time: the recorder may have set a damaged
        // history aside and started another under the same name.
        SqliteConnection history(settings_.history, SqliteConnection::Access::readWriteCreate);
        history.setBusyTimeout(settings_.busyTimeout);
        const int version = history.userVersion();
        if (version == 0)
            return true;
        if (version > historySchemaVersion) {
            stopped_ = true;
            problem("l'historique " + quotedPath(settings_.history) + " n'est pas copié dans le dossier de classe : "
                    + newerVersionText(version) + ".");
            return false;
        }
        history.execute(copyTable);
        history.execute(fileTable);
        CopiedFile copiedFile = copiedFileOf(history, folderKey).value_or(CopiedFile{classFileName(settings_.login), {}});
        name_ = copiedFile.name;
        const auto markOf = [&history](const std::string& fileKey) {
            // Finished before anything is written: a statement left open would
            // keep an old snapshot, and the mark could not be written after the
            // recorder's next answers.
            SqliteStatement mark = history.prepare("SELECT last_press_id FROM class_copy WHERE file = ?1");
            mark.bind(1, fileKey);
            return mark.step() ? mark.integer(0) : std::int64_t{0};
        };
        std::int64_t copied = markOf(file().string());
        SqliteStatement saveMark = history.prepare(
            "INSERT INTO class_copy (file, last_press_id) VALUES (?1, ?2) "
            "ON CONFLICT (file) DO UPDATE SET last_press_id = excluded.last_press_id");
        int freshNames = 0;

        for (;;) {
            std::vector<std::int64_t> ids;
            std::vector<std::string> lines;
            forEachPressLine(history, copied, linesPerAppend, [&](std::int64_t id, std::string_view line) {
                ids.push_back(id);
                lines.emplace_back(line);
            });
            if (lines.empty())
                break;
            // Set when the file lost lines that were copied: removed and made
            // anew, or cut short. The copy then goes on after the last press
            // the file still holds whole.
            std::optional<std::int64_t> resumeAfter;
            std::uint64_t sizeAfter = 0;
            const OwnAppendResult result = appendToOwnFile(
                settings_.folder, name_, fileMode, tailBytes, [&](std::string_view tail, std::uint64_t size) {
                    std::string bytes;
                    const bool lostLines = copied > 0 && (size == 0 || (copiedFile.size && size < *copiedFile.size));
                    if (lostLines) {
                        const std::string_view last = lastWholeLine(tail, size <= tailBytes);
                        resumeAfter = last.empty() ? 0 : pressOfLine(history, last);
                        if (size > 0 && !tail.ends_with('\n'))
                            bytes = csvLineEnd; // the cut line stays apart
                        sizeAfter = size + bytes.size();
                        return bytes;
                    }
                    if (size == 0) {
                        bytes = csvByteOrderMark;
                        bytes += csvHeader;
                        bytes += csvLineEnd;
                    } else if (!tail.ends_with('\n')) {
                        bytes = csvLineEnd; // after a half line that could not be undone
                    }
                    const std::size_t there = checkTail_ ? linesAlreadyThere(tail, lines) : 0;
                    for (std::size_t index = there; index < lines.size(); ++index)
                        bytes += lines[index];
                    sizeAfter = size + bytes.size();
                    return bytes;
                });
            if (blocked(result.status) && freshNames < ownNameAttempts) {
                // Nobody but root could take away what a classmate planted in
                // the folder (its sticky bit): the answers go on under a name
                // of the student's own that nobody can know beforehand.
                ++freshNames;
                const std::string takenName = name_;
                name_ = unguessableClassFileName(settings_.login);
                copiedFile = {name_, std::nullopt};
                keepCopiedFile(history, folderKey, name_, std::nullopt);
                copied = markOf(file().string());
                log("le nom " + quotedPath(settings_.folder / takenName) + " du dossier de classe est pris ("
                    + blockedReason(result.status) + ") : il est laissé tel quel, et les réponses sont copiées dans "
                    + quotedPath(file()) + ", un fichier de l'élève. Le professeur voit ce nom pris à part dans "
                    "le tableau de la classe.");
                continue;
            }
            if (result.status != OwnAppendStatus::appended) {
                checkTail_ = true;
                const std::string reason = frenchReason(std::error_code(result.error, std::generic_category()));
                if (result.status == OwnAppendStatus::folderUnreachable)
                    problem("le dossier de classe " + quotedPath(settings_.folder) + " n'est pas accessible (" + reason
                            + ")" + std::string(waitingInHistory));
                else if (blocked(result.status))
                    problem("le nom " + quotedPath(file()) + " du dossier de classe est pris ("
                            + blockedReason(result.status) + ") : il est laissé tel quel"
                            + std::string(waitingInHistory) + " Le professeur doit le retirer.");
                else
                    problem("le fichier " + quotedPath(file()) + " du dossier de classe ne peut être écrit (" + reason
                            + ")" + std::string(waitingInHistory));
                return false;
            }
            if (result.groupDiffersFromFolder && !groupToldOnce_) {
                groupToldOnce_ = true;
                log("le fichier " + quotedPath(file()) + " n'a pas pris le groupe du dossier de classe (le "
                              "dossier n'a pas le bit set-group-ID) : les professeurs ne pourront peut-être pas le lire.");
            }
            copiedFile.size = sizeAfter;
            if (resumeAfter) {
                copied = *resumeAfter;
                checkTail_ = false;
            } else {
                copied = ids.back();
                // Until the mark is kept, the next append looks for these lines first.
                checkTail_ = true;
            }
            saveMark.bind(1, file().string()).bind(2, copied).run();
            keepCopiedFile(history, folderKey, name_, copiedFile.size);
            checkTail_ = false;
        }
    } catch (const std::exception& error) {
        problem("l'historique " + quotedPath(settings_.history) + " ne peut être copié dans le dossier de classe ("
                + error.what() + ")" + std::string(waitingInHistory));
        return false;
    }
    if (!currentProblem_.empty()) {
        currentProblem_.clear();
        log("le dossier de classe " + quotedPath(settings_.folder)
            + " est de nouveau écrit : les réponses en attente y sont copiées.");
    }
    return true;
}

} // namespace solvane
