#pragma once

#include "history/HistoryWriter.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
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
// history remembers, in a table of its own (class_copy), the last press
// copied to each file, so that presses recorded while the folder could not
// be written are copied when it can again, once each. Problems go to the
// log once each, and their end too.
class ClassFolderCopy {
public:
    // Lines added by one append, and what is read of the file's end to see
    // whether they are already there; the second holds the first.
    static constexpr std::int64_t linesPerAppend = 500;
    static constexpr std::size_t tailBytes = 65536;
    static constexpr std::uint32_t fileMode = 0640;

    explicit ClassFolderCopy(ClassFolderCopySettings settings);
    // Makes one last attempt (the history's last answers), then stops.
    ~ClassFolderCopy();
    ClassFolderCopy(const ClassFolderCopy&) = delete;
    ClassFolderCopy& operator=(const ClassFolderCopy&) = delete;

    // Wakes the copy: the history has new presses. From any thread; returns at once.
    void historyWritten();

    // Blocks until an attempt started after this call has finished, or the
    // limit. True when every press of the history is then in the file.
    [[nodiscard]] bool waitUntilCopied(std::chrono::milliseconds limit);

private:
    // One attempt: true when nothing is left to copy.
    bool copyPending();
    void work();
    void problem(const std::string& text);
    [[nodiscard]] std::filesystem::path file() const;

    ClassFolderCopySettings settings_;
    // The copying thread's own:
    std::string currentProblem_;
    bool checkTail_ = true; // the last append may be in the file without its mark
    bool stopped_ = false;  // the history belongs to a newer program
    bool groupToldOnce_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable attemptFinished_;
    bool stopping_ = false;
    bool woken_ = false;
    bool allCopied_ = false;
    std::uint64_t attemptsStarted_ = 0;
    std::uint64_t attemptsFinished_ = 0;

    std::thread worker_; // last, so that it starts once everything above exists
};

} // namespace solvane

namespace solvane {

// The copy of the user's history to the configured class folder, or nothing
// when no folder is set, or when the account has no login that can name a
// file (which the log is told).
[[nodiscard]] std::unique_ptr<ClassFolderCopy> classFolderCopyFor(const std::filesystem::path& history,
                                                                  const HistoryLog& log);

} // namespace solvane
