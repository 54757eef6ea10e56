// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/HistoryWriter.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace solvane {

// The class folder set by the school ("[classe]" "dossier=" in solvane.conf,
// or SOLVANE_CLASSE); nothing when none is set.
[[nodiscard]] std::optional<std::filesystem::path> configuredClassFolder();

// The student's file in the class folder: "<login>.csv".
[[nodiscard]] std::string classFileName(std::string_view login);

// A file of the student's own when "<login>.csv" is taken by something
// else: "<login>-<16 random hexadecimal digits>.csv", which no classmate can
// know beforehand, since students cannot list the folder.
[[nodiscard]] std::string unguessableClassFileName(std::string_view login);

// The last line of `tail` that ends with '\n', line end included; empty when
// no whole line is there. Unless `wholeFile`, the tail's first line may be
// the end of a longer one, and is never taken.
[[nodiscard]] std::string_view lastWholeLine(std::string_view tail, bool wholeFile);

// Whether a login can name a file of the class folder (no '/', no leading '.').
[[nodiscard]] bool usableLogin(std::string_view login);

// How many of `lines` (each with its line end, in the order they are to be
// added) the end of the file already holds, counted from the first: an
// append whose record in the history was lost (the program stopped between
// the two) must not be made twice.
[[nodiscard]] std::size_t linesAlreadyThere(std::string_view tail, std::span<const std::string> lines);

struct ClassFolderCopySettings {
    std::filesystem::path history;
    std::filesystem::path folder;
    std::string login;
    HistoryLog log;
    // How soon a copy that failed is tried again.
    std::chrono::milliseconds retryInterval{5000};
    // How long marking presses as copied waits for the recorder's lock.
    std::chrono::milliseconds busyTimeout{2000};
};

// Copies the presses of the student's history to the student's file in the
// class folder, in the export's CSV format, on a thread of its own. The
// history remembers, in tables of its own, the last press copied to each file
// (class_copy), so that presses recorded while the folder could not be
// written are copied when it can again, once each; and the file's name and
// size after the last addition (class_file), so that a file removed or cut
// short gets again every press it lost, and a name taken by another is left
// for one of the student's own. Problems go to the log once each, and their
// end too.
class ClassFolderCopy {
public:
    // Lines added by one append, and what is read of the file's end to see
    // whether they are already there; the second holds the first.
    static constexpr std::int64_t linesPerAppend = 500;
    static constexpr std::size_t tailBytes = 65536;
    static constexpr std::uint32_t fileMode = 0640;

    // How long the end waits for the last attempt: a network folder that
    // hangs (a hard NFS mount whose server is down) must not hold up the
    // program's end; its answers wait in the history for the next start.
    static constexpr std::chrono::seconds lastAttemptLimit{5};

    explicit ClassFolderCopy(ClassFolderCopySettings settings);
    // Makes one last attempt (the history's last answers), then stops; an
    // attempt that does not end within lastAttemptLimit is left to its thread,
    // which logs nothing more.
    ~ClassFolderCopy();
    ClassFolderCopy(const ClassFolderCopy&) = delete;
    ClassFolderCopy& operator=(const ClassFolderCopy&) = delete;

    // Wakes the copy: the history has new presses. From any thread; returns at once.
    void historyWritten();

    // Blocks until an attempt started after this call has finished, or the
    // limit. True when every press of the history is then in the file.
    [[nodiscard]] bool waitUntilCopied(std::chrono::milliseconds limit);

private:
    class Copier;
    // Shared with the copying thread, which may outlive this object.
    std::shared_ptr<Copier> copier_;
    std::thread worker_;
};

} // namespace solvane

namespace solvane {

// The copy of the user's history to the configured class folder, or nothing
// when no folder is set, or when the account has no login that can name a
// file (which the log is told).
[[nodiscard]] std::unique_ptr<ClassFolderCopy> classFolderCopyFor(const std::filesystem::path& history,
                                                                  const HistoryLog& log);

} // namespace solvane
