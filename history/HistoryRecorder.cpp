// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryRecorder.h"

#include <iostream>
#include <iterator>

namespace solvane {

namespace {

// Queues answer events from the caller's thread and writes them to the history from a single
// worker thread. Events enter a queue guarded by the mutex; the worker swaps the queue out, then
// writes without holding the lock, so callers do not wait for the disk. Events that must be
// retried stay with the worker, ahead of newer ones. Counters of attempts started and finished let
// a caller wait for an outcome, and destruction makes the worker do one last pass before it is
// joined.
HistoryRecorderOptions withDefaults(HistoryRecorderOptions options)
{
    if (!options.log)
        options.log = [](const std::string& line) { std::cerr << "solvane: " << line << '\n'; };
    if (!options.now)
        options.now = [] { return RealClock().localNow(); };
    return options;
}

} // namespace

HistoryRecorder::HistoryRecorder(std::filesystem::path database, HistoryRecorderOptions options)
    : options_(withDefaults(std::move(options))),
      writer_({std::move(database), options_.busyTimeout, options_.log, options_.now}),
      worker_([this] { work(); })
{
}

HistoryRecorder::~HistoryRecorder()
{
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeWorker_.notify_one();
    worker_.join();
}

void HistoryRecorder::seriesStarted(ScaleKind scaleKind, bool hardLevel)
{
    enqueue(SeriesBegins{scaleKind, hardLevel});
}

void HistoryRecorder::pressJudged(const JudgedPress& press)
{
    enqueue(press);
}

void HistoryRecorder::seriesFinished(const FinishedSeries& series)
{
    enqueue(series);
}

void HistoryRecorder::enqueue(AnswerEvent event) noexcept
{
    try {
        {
            const std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(event));
        }
        wakeWorker_.notify_one();
    } catch (const std::exception&) {
        // The caller must not see this; the worker tells the log.
        unqueued_.fetch_add(1, std::memory_order_relaxed);
    }
}

bool HistoryRecorder::allWritten() const
{
    // The caller must hold mutex_. An empty queue is not enough: writing_ covers events the worker
    // has swapped out but not yet settled.
    return incoming_.empty() && !writing_ && !waitingAnswers_;
}

bool HistoryRecorder::waitUntilWritten(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // An attempt already running may have taken the queue too early. With 5 started and 4
    // finished, the wait is for the end of attempt 6, unless everything is written sooner.
    const std::uint64_t nextAttempt = attemptsStarted_ + 1;
    retryNow_ = true;
    wakeWorker_.notify_one();
    attemptFinished_.wait_for(lock, limit, [&] { return allWritten() || attemptsFinished_ >= nextAttempt; });
    return allWritten();
}

void HistoryRecorder::work()
{
    // Answers not yet written, oldest first; `taken` keeps its capacity so
    // that the caller's queue does not allocate again after every swap.
    std::vector<AnswerEvent> waiting;
    std::vector<AnswerEvent> taken;
    bool first = true; // opens the file at once, so that its problems show at start
    for (;;) {
        bool stop = false;
        {
            std::unique_lock lock(mutex_);
            if (!first) {
                if (waiting.empty())
                    wakeWorker_.wait(lock, [&] { return stopping_ || !incoming_.empty(); });
                else
                    wakeWorker_.wait_for(lock, options_.retryInterval,
                                         [&] { return stopping_ || retryNow_ || !incoming_.empty(); });
            }
            first = false;
            taken.swap(incoming_);
            retryNow_ = false;
            // Read under the same lock as the swap, so events queued before the stop are in this
            // last batch.
            stop = stopping_;
            writing_ = true;
            ++attemptsStarted_;
        }
        waiting.insert(waiting.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
        taken.clear();
        if (const auto lost = unqueued_.exchange(0, std::memory_order_relaxed); lost > 0)
            writer_.report(std::to_string(lost) + " enregistrements n'ont pu être mis en attente (mémoire insuffisante).");
        // Noted before the batch is cleared, so the opening pass with nothing to write does not
        // call the written callback.
        const bool answersTaken = !waiting.empty();
        const HistoryWriter::Outcome outcome = writer_.write(waiting);
        if (outcome != HistoryWriter::Outcome::retryLater)
            waiting.clear();
        if (outcome == HistoryWriter::Outcome::written && answersTaken && options_.written)
            options_.written();
        // Only answers that wait for a file that cannot be written are bounded.
        if (waiting.size() > options_.maxWaitingAnswers) {
            // With a limit of 20000 and 20003 waiting, the first 3 go.
            const auto dropped = static_cast<std::ptrdiff_t>(waiting.size() - options_.maxWaitingAnswers);
            waiting.erase(waiting.begin(), waiting.begin() + dropped);
            writer_.report("trop d'enregistrements en attente : les " + std::to_string(dropped)
                           + " plus anciens sont abandonnés.");
        }
        if (stop && !waiting.empty())
            static_cast<void>(writer_.keepForNextStart(waiting));

        {
            // The state and the count change together, before the wake-up, so a waiter sees the
            // finished attempt with its result.
            const std::lock_guard lock(mutex_);
            writing_ = false;
            waitingAnswers_ = !waiting.empty();
            ++attemptsFinished_;
        }
        attemptFinished_.notify_all();
        if (stop)
            return;
    }
}

} // namespace solvane
