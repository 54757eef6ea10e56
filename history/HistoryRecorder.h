// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"
#include "history/HistoryWriter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace solvane {

struct HistoryRecorderOptions {
    // How long one write waits for another program's lock.
    std::chrono::milliseconds busyTimeout{2000};
    // How soon answers that could not be written are tried again.
    std::chrono::milliseconds retryInterval{1000};
    // Answers kept while the file cannot be written; the oldest go beyond it.
    std::size_t maxWaitingAnswers = 20000;
    // Where problems are told, from the recorder's own thread. By default the
    // standard error stream, each line after "solvane: ".
    HistoryLog log;
    // Dates the name of a damaged file set aside; by default the real local time.
    std::function<LocalDateTime()> now;
    // Told on the recorder's thread each time answers have been written, so
    // that what follows the history (the class folder's copy) need not poll.
    std::function<void()> written;
};

// Keeps every judged answer in a history file. The engine's calls only queue
// the event and return; a thread of the recorder's own writes it. A history
// that is locked, unwritable, damaged or from a newer program never stops
// the caller: the problem goes to the log (see HistoryWriter).
class HistoryRecorder final : public AnswerListener {
public:
    explicit HistoryRecorder(std::filesystem::path database, HistoryRecorderOptions options = {});
    // Writes what is still queued (waiting at most the busy timeout for a
    // lock) and stops the thread; what cannot be written then waits beside
    // the history for the next start (HistoryWriter::keepForNextStart).
    ~HistoryRecorder() override;
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    void seriesStarted(ScaleKind scaleKind, bool hardLevel) override;
    void pressJudged(const JudgedPress& press) override;
    void seriesFinished(const FinishedSeries& series) override;

    // Blocks until everything queued so far is written, or until one more
    // attempt has failed, or until the limit. True when nothing waits.
    [[nodiscard]] bool waitUntilWritten(std::chrono::milliseconds limit);

private:
    void enqueue(AnswerEvent event) noexcept;
    void work();
    [[nodiscard]] bool allWritten() const;

    HistoryRecorderOptions options_;
    HistoryWriter writer_; // used by the worker thread only

    mutable std::mutex mutex_;
    std::condition_variable wakeWorker_;
    std::condition_variable attemptFinished_;
    std::vector<AnswerEvent> incoming_;
    bool stopping_ = false;
    bool retryNow_ = false;
    bool writing_ = false;
    bool waitingAnswers_ = false; // the worker holds answers it could not write
    std::uint64_t attemptsStarted_ = 0;
    std::uint64_t attemptsFinished_ = 0;
    // Events that could not even be queued (no memory); told by the worker.
    std::atomic<std::uint64_t> unqueued_ = 0;

    std::thread worker_; // last, so that it starts once everything above exists
};

} // namespace solvane
