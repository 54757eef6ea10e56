// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ResultsLog.h"

#include "exercise/ExerciseState.h"
#include "exercise/NumberText.h"
#include "platform/FileHandle.h"
#include "platform/FolderLock.h"
#include "platform/ReplacementFile.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

namespace solvane {

namespace {

static constexpr std::string_view lineEnd = "\r\n";
static constexpr std::string_view headerLine = "Résultat des tests";

enum class Step { create, open, write };

std::string displayName(const std::filesystem::path& file)
{
    const std::u8string name = file.u8string();
    return {name.begin(), name.end()};
}

std::string failure(Step step, const std::filesystem::path& file, const std::string& reason)
{
    std::string message;
    switch (step) {
    case Step::create: message = "Impossible de créer"; break;
    case Step::open: message = "Impossible d'ouvrir"; break;
    case Step::write: message = "Impossible d'écrire"; break;
    }
    return message + " le fichier des résultats « " + displayName(file) + " » : " + reason + ".";
}

std::string failure(Step step, const std::filesystem::path& file, int error)
{
    return failure(step, file, std::generic_category().message(error));
}

// True when every line end is CR LF and the text ends with one (or is empty):
// rewriting it line by line would give it back unchanged. This is how every
// log written by the program looks, so its common case is one copy.
bool hasOnlyCrLfEnds(std::string_view text)
{
    if (text.empty()) {
        return true;
    }
    if (!text.ends_with(lineEnd)) {
        return false;
    }
    std::size_t crLfPairs = 0;
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 2)) {
        if (at + 1 >= text.size() || text[at + 1] != '\n') {
            return false;
        }
        ++crLfPairs;
    }
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == crLfPairs;
}

// Cuts at CR LF, lone CR and lone LF; a line end at the very end adds no
// empty line.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char byte = text[at];
        if (byte != '\r' && byte != '\n') {
            ++at;
            continue;
        }
        lines.push_back(text.substr(start, at - start));
        at += (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        start = at;
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// Where the replacement goes: through a symbolic link to the file it names,
// so that the link survives.
std::filesystem::path replacementTarget(const std::filesystem::path& file, std::error_code& error)
{
    if (!std::filesystem::is_symlink(file, error)) {
        error.clear();
        return file;
    }
    return std::filesystem::weakly_canonical(file, error);
}

// The log's new contents and how they differ from the bytes it holds.
struct Update {
    std::string contents;
    std::uint64_t oldSize = 0;
    // The leading bytes of `contents` that the file holds already.
    std::size_t unchanged = 0;
    // The old bytes after those, which a failed write in place puts back.
    std::string oldTail;
};

// The old lines, each ended by CR LF, then the new line.
Update updateOf(std::string oldBytes, std::string_view utf8Line)
{
    Update update;
    update.oldSize = oldBytes.size();
    if (hasOnlyCrLfEnds(oldBytes)) {
        update.contents = std::move(oldBytes);
        update.unchanged = update.contents.size();
    } else {
        const std::vector<std::string_view> lines = splitLines(oldBytes);
        update.contents.reserve(oldBytes.size() + lines.size() * lineEnd.size());
        for (const std::string_view line : lines) {
            update.contents += line;
            update.contents += lineEnd;
        }
        const auto firstChange =
            std::mismatch(oldBytes.begin(), oldBytes.end(), update.contents.begin(), update.contents.end()).first;
        update.unchanged = static_cast<std::size_t>(firstChange - oldBytes.begin());
        update.oldTail = oldBytes.substr(update.unchanged);
    }
    update.contents += toWindows1252(utf8Line);
    update.contents += lineEnd;
    return update;
}

// Puts the written replacement in the target's place.
std::optional<std::string> replaceBy(ReplacementFile& replacement, const std::filesystem::path& file)
{
    if (const int error = replacement.replaceTarget(); error != 0) {
        return failure(Step::write, file, error);
    }
    return std::nullopt;
}

// Writes over the open log only the bytes that change. When its old contents
// need no rewriting, that is the new line alone, so a crash can lose the new
// line at most. When the write fails, the old bytes are put back.
std::optional<std::string> updateInPlace(FileHandle& log, const std::filesystem::path& file, const Update& update)
{
    int error = log.writeAt(update.unchanged, std::string_view(update.contents).substr(update.unchanged));
    if (error == 0) {
        error = log.sync();
    }
    if (error == 0) {
        return std::nullopt;
    }
    const bool restored = log.writeAt(update.unchanged, update.oldTail) == 0 && log.truncate(update.oldSize) == 0
                          && log.sync() == 0;
    std::string reason = std::generic_category().message(error);
    if (!restored) {
        reason += " ; son contenu d'avant n'a pas pu être remis en place";
    }
    return failure(Step::write, file, reason);
}

} // namespace

std::string seriesLine(const SeriesFigures& figures, const LocalDateTime& when, const LocaleFormats& locale)
{
    std::string line = locale.shortDate(when);
    if (when.hour != 0 || when.minute != 0 || when.second != 0) {
        line += ' ';
        line += locale.longTime(when);
    }
    line += " Construction de gammes sur le clavier ";
    line += figures.scaleCaption;
    line += " ";
    if (figures.revision)
        line += " Révision ";
    else
        line += figures.hardLevel ? " Difficile " : " Facile ";
    line += ", Questions: " + std::to_string(figures.questions);
    line += ", Justes: " + std::to_string(figures.right);
    line += ", Fausses: " + std::to_string(figures.wrong);
    if (figures.grade == noMark) {
        line += ", Pas de notation";
    } else {
        line += ", Note: " + markText(figures.grade, locale.decimalSeparator());
    }
    return line;
}

std::optional<std::string> appendResultsLine(const std::filesystem::path& folder, const std::filesystem::path& file,
                                             std::string_view utf8Line)
{
    // The folder's creation may fail; the steps below then fail and say so.
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);

    const FolderLock lock(folder);
    if (!lock.held()) {
        const bool folderMissing = lock.error() == ENOENT || lock.error() == ENOTDIR;
        return failure(folderMissing ? Step::create : Step::open, file, lock.error());
    }

    std::error_code resolveError;
    const std::filesystem::path target = replacementTarget(file, resolveError);
    if (resolveError) {
        return failure(Step::open, file, resolveError.message());
    }

    // Opening for writing first makes a read-only file refuse the new line
    // instead of being replaced behind its back.
    FileHandle log(target, FileHandle::Opening::existingForUpdate);
    if (!log.isOpen()) {
        // A folder in the file's place is no file: creating the file fails.
        if (log.openError() == EISDIR) {
            return failure(Step::create, file, log.openError());
        }
        if (log.openError() != ENOENT) {
            return failure(Step::open, file, log.openError());
        }
        ReplacementFile::removeAbandoned(target);
        ReplacementFile newLog(target);
        if (!newLog.created()) {
            return failure(Step::create, file, newLog.createError());
        }
        std::string contents = toWindows1252(headerLine);
        contents += lineEnd;
        contents += toWindows1252(utf8Line);
        contents += lineEnd;
        if (const int error = newLog.write(contents); error != 0) {
            return failure(Step::write, file, error);
        }
        return replaceBy(newLog, file);
    }

    FileFacts facts;
    if (const int error = log.facts(facts); error != 0) {
        return failure(Step::open, file, error);
    }
    if (!facts.regular) {
        return failure(Step::open, file, "ce n'est pas un fichier ordinaire");
    }
    std::string oldBytes;
    oldBytes.reserve(static_cast<std::size_t>(facts.size) + FileHandle::readPiece);
    if (const int error = log.readToEnd(oldBytes); error != 0) {
        return failure(Step::open, file, error);
    }
    const Update update = updateOf(std::move(oldBytes), utf8Line);

    // A replacement is another file: it would leave the log's other names
    // with the old contents, and it must not take the log's owner, group or
    // mode. Where it cannot be made the same (a folder this account may not
    // write, a log of another account), the log is updated in place.
    if (facts.linkCount == 1) {
        ReplacementFile::removeAbandoned(target);
        ReplacementFile replacement(target);
        if (replacement.created() && replacement.takeOwnerOf(facts)) {
            if (const int error = replacement.write(update.contents); error != 0) {
                return failure(Step::write, file, error);
            }
            if (replacement.takePermissionsOf(facts)) {
                // Windows replaces no file that is still open; the log was only read.
                if (const int error = log.close(); error != 0) {
                    return failure(Step::open, file, error);
                }
                return replaceBy(replacement, file);
            }
        }
    }
    return updateInPlace(log, file, update);
}

} // namespace solvane
