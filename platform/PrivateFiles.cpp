// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFiles.h"

#if defined(_WIN32)
#include <fstream>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace solvane {

#if defined(_WIN32)

// Makes folders and files meant for one account, and takes other accounts' permissions off a tree
// that already exists. The Windows half relies on the standard library and sets no modes; the
// POSIX half sets each mode itself. There, both file writers go through openNewPrivateFile, which
// refuses a name already in use: createPrivateFileIfMissing takes that refusal as success, while
// writePrivateFile removes the name first. Failures come back as error codes, and closing a tree
// goes on after a failed chmod and reports the first failure.
std::error_code makePrivateFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error;
}

std::error_code createPrivateFileIfMissing(const std::filesystem::path& file)
{
    std::error_code error;
    if (std::filesystem::exists(file, error) || error)
        return error;
    // Append mode, so that a file which appears after the check above is not emptied.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    return out ? std::error_code() : std::make_error_code(std::errc::io_error);
}

std::error_code writePrivateFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the stream is tested, since buffered bytes may fail to be written only now.
    out.close();
    return out ? std::error_code() : std::make_error_code(std::errc::io_error);
}

ClosedToOthers closeToOtherAccounts(const std::filesystem::path&)
{
    return {};
}

#else

namespace {

constexpr mode_t privateFolderMode = S_IRWXU;
constexpr mode_t privateFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t othersPermissions = S_IRWXG | S_IRWXO;

// To be called right after the failing call, before another one can change errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Opens a new file of this account's alone; the umask may have narrowed the
// mode asked for, never widened it, so it is set again.
int openNewPrivateFile(const std::filesystem::path& file, std::error_code& error)
{
    // O_EXCL makes a name in use, even by a dangling link, fail with EEXIST, which
    // createPrivateFileIfMissing depends on.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                  privateFileMode);
    if (descriptor < 0) {
        error = lastError();
        return -1;
    }
    if (::fchmod(descriptor, privateFileMode) != 0) {
        error = lastError();
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

std::error_code makePrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    // Goes down from the top: for "/a/b" it tries "/", "/a" and "/a/b". The chmod runs only after
    // a mkdir that succeeded, so a folder already there keeps its mode.
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), privateFolderMode) == 0) {
            if (::chmod(made.c_str(), privateFolderMode) != 0)
                return lastError();
        } else if (errno != EEXIST) {
            return lastError();
        }
    }
    // EEXIST is also what a plain file at the last name gives, so the result is checked to be a
    // folder.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    return error;
}

std::error_code createPrivateFileIfMissing(const std::filesystem::path& file)
{
    std::error_code error;
    const int descriptor = openNewPrivateFile(file, error);
    if (descriptor < 0)
        return error == std::errc::file_exists ? std::error_code() : error;
    if (::close(descriptor) != 0)
        return lastError();
    return {};
}

std::error_code writePrivateFile(const std::filesystem::path& file, std::string_view bytes)
{
    // Removes the name itself, so a link goes and its target stays; a missing file is fine.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return lastError();
    std::error_code error;
    const int descriptor = openNewPrivateFile(file, error);
    if (descriptor < 0)
        return error;
    // A write may take only part: if 60 of 100 bytes go, the next turn offers the other 40.
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            error = lastError();
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // A failed close counts as a failed write, but does not hide an earlier error.
    if (::close(descriptor) != 0 && !error)
        error = lastError();
    if (error)
        ::unlink(file.c_str());
    return error;
}

ClosedToOthers closeToOtherAccounts(const std::filesystem::path& folder)
{
    ClosedToOthers closed;
    const uid_t account = ::geteuid();
    const auto fail = [&closed](const std::filesystem::path& path, std::error_code error) {
        if (!closed.error) {
            closed.error = error;
            closed.failedPath = path;
        }
    };
    // Whether `path` is this account's to close; closes it when it is too open.
    const auto close = [&](const std::filesystem::path& path, const struct stat& facts,
                           std::vector<std::filesystem::path>& closedOnes) {
        // The result tells whether the account owns the path, not whether anything changed: an
        // owned path that is already closed gives true and is not listed.
        if (facts.st_uid != account || (facts.st_mode & othersPermissions) == 0)
            return facts.st_uid == account;
        // Only the group's and others' bits go; set-id and sticky bits stay, so 02755 becomes
        // 02700.
        if (::chmod(path.c_str(), facts.st_mode & 07777 & ~othersPermissions) != 0) {
            fail(path, lastError());
            return true;
        }
        closedOnes.push_back(path);
        return true;
    };

    // The folder itself may be a link the account made to another disk: it
    // is followed, as any program of the account follows it.
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) != 0) {
        if (errno != ENOENT)
            fail(folder, lastError());
        return closed;
    }
    // The top folder is closed before its contents, and if it is another account's nothing below
    // it is visited.
    if (!S_ISDIR(facts.st_mode) || !close(folder, facts, closed.folders))
        return closed;

    std::error_code error;
    std::filesystem::recursive_directory_iterator entry(folder, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        // lstat describes a link itself, which is neither folder nor regular file below and so is
        // passed over.
        if (::lstat(path.c_str(), &facts) != 0) {
            if (errno != ENOENT) // gone meanwhile
                fail(path, lastError());
            continue;
        }
        if (S_ISDIR(facts.st_mode)) {
            // Another account's folder is neither changed nor gone through.
            if (!close(path, facts, closed.folders))
                entry.disable_recursion_pending();
        } else if (S_ISREG(facts.st_mode)) {
            close(path, facts, closed.files);
        }
    }
    // Reached when the walk itself broke off; the top folder is named, unless an earlier failure
    // was already kept.
    if (error)
        fail(folder, error);
    return closed;
}

#endif

} // namespace solvane
