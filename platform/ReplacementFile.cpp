// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReplacementFile.h"

#include "platform/Processes.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include "platform/WindowsFiles.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace solvane {

namespace {

static constexpr std::uint32_t newFilePermissions = 0666; // narrowed by the umask, as for any new file
static constexpr int nameAttempts = 100;

// What the name of every replacement file of `target` starts with.
std::string namePrefix(const std::filesystem::path& target)
{
    std::filesystem::path prefix(".");
    prefix += target.filename();
    prefix += ".";
    return prefix.string();
}

// Made as a path, not through a narrow string: Windows reads narrow names in
// its ANSI code page, not in UTF-8.
std::filesystem::path replacementName(const std::filesystem::path& target, int attempt)
{
    std::filesystem::path name(".");
    name += target.filename();
    name += ".";
    name += std::to_string(currentProcessId());
    name += ".";
    name += std::to_string(attempt);
    return target.parent_path() / name;
}

// The process that made a replacement file of the target, when `name` is one.
std::optional<ProcessId> writerOf(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    ProcessId writer = 0;
    const auto [idEnd, idError] = std::from_chars(name.data(), name.data() + name.size(), writer);
    if (idError != std::errc() || writer <= 0 || idEnd == name.data() + name.size() || *idEnd != '.') {
        return std::nullopt;
    }
    int attempt = 0;
    const char* attemptStart = idEnd + 1;
    const auto [attemptEnd, attemptError] = std::from_chars(attemptStart, name.data() + name.size(), attempt);
    if (attemptError != std::errc() || attemptEnd == attemptStart || attemptEnd != name.data() + name.size()) {
        return std::nullopt;
    }
    return writer;
}

#if defined(_WIN32)

int putInPlace(const std::filesystem::path& replacement, const std::filesystem::path& target)
{
    // Written through (MOVEFILE_WRITE_THROUGH): no folder to sync after.
    return windows::replaceFile(replacement, target);
}

#else

// Makes a finished rename survive a power cut sooner. The new contents are in
// place already, so a failure here changes nothing that could be reported.
void syncFolderOf(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

int putInPlace(const std::filesystem::path& replacement, const std::filesystem::path& target)
{
    if (std::rename(replacement.c_str(), target.c_str()) != 0) {
        return errno;
    }
    syncFolderOf(target);
    return 0;
}

#endif

} // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target) : target_(std::move(target))
{
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::filesystem::path candidate = replacementName(target_, attempt);
        FileHandle handle(candidate, FileHandle::Opening::newForWriting, newFilePermissions);
        createError_ = handle.openError();
        if (handle.isOpen()) {
            path_ = std::move(candidate);
            handle_ = std::move(handle);
            return;
        }
        if (createError_ != EEXIST) {
            return;
        }
    }
}

ReplacementFile::~ReplacementFile()
{
    if (!path_.empty()) {
        // Removing a failed attempt; the failure itself is being reported,
        // and a file left here is removed by a later writer.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

// In both, any failure means that this account cannot make the new file the
// same as the old one; the caller then keeps the old file and its facts.
bool ReplacementFile::takeOwnerOf(const FileFacts& original)
{
    FileFacts mine;
    if (handle_.facts(mine) != 0) {
        return false;
    }
    return (mine.owner == original.owner && mine.group == original.group)
           || handle_.setOwner(original.owner, original.group) == 0;
}

bool ReplacementFile::takePermissionsOf(const FileFacts& original)
{
    FileFacts mine;
    if (handle_.setPermissions(original.permissions) != 0 || handle_.facts(mine) != 0) {
        return false;
    }
    // The system may drop a set-group-id bit silently.
    return mine.owner == original.owner && mine.group == original.group && mine.permissions == original.permissions;
}

int ReplacementFile::write(std::string_view contents)
{
    return handle_.writeAt(0, contents);
}

int ReplacementFile::replaceTarget()
{
    if (const int error = handle_.sync(); error != 0) {
        return error;
    }
    if (const int error = handle_.close(); error != 0) {
        return error;
    }
    if (const int error = putInPlace(path_, target_); error != 0) {
        return error;
    }
    path_.clear();
    return 0;
}

void ReplacementFile::removeAbandoned(const std::filesystem::path& target)
{
    // Callers hold the folder's lock, so no writer that takes it is between
    // making its file and renaming it. A running process's file stays: it may
    // be a writer that reached the same target through a link from another
    // folder, under another lock.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string prefix = namePrefix(target);
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::optional<ProcessId> writer = writerOf(entry->path().filename().string(), prefix);
        if (writer && processHasEnded(*writer)) {
            std::error_code ignored; // left for the next call, as the comment of the declaration says
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

} // namespace solvane
