#include "exercise/ResultsLog.h"

#include "exercise/ExerciseState.h"
#include "exercise/NumberText.h"
#include "platform/FolderLock.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace solvane {

namespace {

static constexpr std::size_t markLength = 5;
static constexpr std::string_view lineEnd = "\r\n";
static constexpr std::string_view headerLine = "Résultat des tests";
static constexpr std::size_t readChunk = 65536;
static constexpr mode_t newFileMode = 0666; // narrowed by the umask, as for any new file
static constexpr mode_t permissionBits = 07777;
static constexpr int temporaryNameAttempts = 100;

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

// Owns one open file descriptor.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0) {
            // Reached after reading, or after a failure already being reported.
            ::close(descriptor_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return descriptor_; }
    // Closes now and tells whether the kernel reported a late write error.
    [[nodiscard]] int close()
    {
        const int result = ::close(std::exchange(descriptor_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int descriptor_;
};

// A temporary file that is removed unless it has taken the place of the file.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!path_.empty()) {
            ::unlink(path_.c_str()); // removing a failed attempt; there is nothing left to report
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    std::filesystem::path path_;
};

// The text is read as bytes: nothing is decoded, and a NUL byte is text.
int readAll(int descriptor, std::string& bytes)
{
    for (;;) {
        const std::size_t filled = bytes.size();
        bytes.resize(filled + readChunk);
        const ssize_t count = ::read(descriptor, bytes.data() + filled, readChunk);
        bytes.resize(filled + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (count == 0) {
            return 0;
        }
    }
}

int writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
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

// A writer's temporary file is named "." + the target's name + "." + its
// process id + "." + attempt; this is what every such name starts with.
std::string temporaryPrefix(const std::filesystem::path& target)
{
    std::filesystem::path prefix(".");
    prefix += target.filename();
    prefix += ".";
    return prefix.string();
}

std::filesystem::path temporaryName(const std::filesystem::path& target, int attempt)
{
    std::string name = temporaryPrefix(target);
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(attempt);
    return target.parent_path() / name;
}

// The process that made a temporary file of the target, when `name` is one.
std::optional<pid_t> temporaryWriter(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    pid_t writer = 0;
    const auto [pidEnd, pidError] = std::from_chars(name.data(), name.data() + name.size(), writer);
    if (pidError != std::errc() || writer <= 0 || pidEnd == name.data() + name.size() || *pidEnd != '.') {
        return std::nullopt;
    }
    int attempt = 0;
    const char* attemptStart = pidEnd + 1;
    const auto [attemptEnd, attemptError] = std::from_chars(attemptStart, name.data() + name.size(), attempt);
    if (attemptError != std::errc() || attemptEnd == attemptStart || attemptEnd != name.data() + name.size()) {
        return std::nullopt;
    }
    return writer;
}

// A writer killed between making its temporary file and renaming it leaves
// the file behind. While the folder lock is held no writer that takes it is
// in that stretch; a file whose process is gone is removed. A running
// process's file is left alone: it may be a writer that reached the same
// file through a link from another folder, under another lock. Removal is
// housekeeping only: when it fails the files wait for the next append, which
// tries again, and this append goes on.
void removeStaleTemporaries(const std::filesystem::path& target)
{
    const std::filesystem::path where = target.has_parent_path() ? target.parent_path() : ".";
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(where, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::optional<pid_t> writer = temporaryWriter(entry->path().filename().string(), prefix);
        if (writer && ::kill(*writer, 0) != 0 && errno == ESRCH) {
            ::unlink(entry->path().c_str());
        }
    }
}

// Writes the new contents beside the target and renames them over it, so the
// target holds either its old contents or the new ones, never a part. An
// existing file's permission bits are given to its replacement.
std::optional<std::string> replaceWhole(const std::filesystem::path& file, const std::filesystem::path& target,
                                        std::string_view contents, std::optional<mode_t> existingMode)
{
    const Step createStep = existingMode ? Step::write : Step::create;
    removeStaleTemporaries(target);
    int descriptor = -1;
    std::filesystem::path temporaryPath;
    for (int attempt = 0; descriptor < 0; ++attempt) {
        temporaryPath = temporaryName(target, attempt);
        descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
        if (descriptor < 0 && (errno != EEXIST || attempt + 1 == temporaryNameAttempts)) {
            return failure(createStep, file, errno);
        }
    }
    Descriptor output(descriptor);
    TemporaryFile temporary(temporaryPath);
    if (existingMode && ::fchmod(output.get(), *existingMode & permissionBits) != 0) {
        return failure(Step::write, file, errno);
    }
    if (const int error = writeAll(output.get(), contents); error != 0) {
        return failure(Step::write, file, error);
    }
    if (::fsync(output.get()) != 0) {
        return failure(Step::write, file, errno);
    }
    if (const int error = output.close(); error != 0) {
        return failure(Step::write, file, error);
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        return failure(Step::write, file, errno);
    }
    temporary.keep();
    // The new contents are in place; syncing the folder only makes the
    // rename survive a power cut sooner, so its failure is not reported.
    if (const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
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
    line += figures.hardLevel ? " Difficile " : " Facile ";
    line += ", Questions: " + std::to_string(figures.questions);
    line += ", Justes: " + std::to_string(figures.right);
    line += ", Fausses: " + std::to_string(figures.wrong);
    if (figures.grade == noMark) {
        line += ", Pas de notation";
    } else {
        line += ", Note: " + firstCharacters(generalNumberText(figures.grade, locale.decimalSeparator()), markLength);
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

    // Opening for writing before the rename makes a read-only file refuse the
    // new line instead of being replaced behind its back; O_NONBLOCK keeps a
    // FIFO in the file's place from hanging the program.
    const int descriptor = ::open(target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openError = descriptor < 0 ? errno : 0;
    std::string contents;
    std::optional<mode_t> existingMode;
    if (descriptor < 0) {
        // A folder in the file's place is no file: creating the file fails.
        if (openError == EISDIR) {
            return failure(Step::create, file, openError);
        }
        if (openError != ENOENT) {
            return failure(Step::open, file, openError);
        }
        contents = toWindows1252(headerLine);
        contents += lineEnd;
    } else {
        const Descriptor input(descriptor);
        struct stat status {};
        if (::fstat(input.get(), &status) != 0) {
            return failure(Step::open, file, errno);
        }
        if (!S_ISREG(status.st_mode)) {
            return failure(Step::open, file, "ce n'est pas un fichier ordinaire");
        }
        existingMode = status.st_mode;
        std::string oldBytes;
        oldBytes.reserve(static_cast<std::size_t>(status.st_size) + readChunk);
        if (const int error = readAll(input.get(), oldBytes); error != 0) {
            return failure(Step::open, file, error);
        }
        if (hasOnlyCrLfEnds(oldBytes)) {
            contents = std::move(oldBytes);
        } else {
            const std::vector<std::string_view> lines = splitLines(oldBytes);
            contents.reserve(oldBytes.size() + lines.size() * lineEnd.size());
            for (const std::string_view line : lines) {
                contents += line;
                contents += lineEnd;
            }
        }
    }
    contents += toWindows1252(utf8Line);
    contents += lineEnd;
    return replaceWhole(file, target, contents, existingMode);
}

} // namespace solvane
