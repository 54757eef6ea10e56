// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"
#include "history/Sqlite.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace solvane {

// What the engine reports, as kept until it is written.
struct SeriesBegins {
    ScaleKind scaleKind = ScaleKind::Major;
    bool hardLevel = false;
};
using AnswerEvent = std::variant<SeriesBegins, JudgedPress, FinishedSeries>;

// Receives one line about a problem of the history, in French, without prefix.
using HistoryLog = std::function<void(const std::string& line)>;

struct HistoryWriterSettings {
    std::filesystem::path database;
    std::chrono::milliseconds busyTimeout{2000};
    HistoryLog log;
    // The local time that dates the name of a damaged file set aside.
    std::function<LocalDateTime()> now;
};

// Writes answer events into a history file, opening it (and making it, its
// folder and its tables) when first needed. Problems go to the log, each once
// until it changes or goes away; none is thrown. For one thread at a time.
class HistoryWriter {
public:
    enum class Outcome {
        written,    // the events are in the file
        retryLater, // nothing was written; the same events may be tried again
        stopped,    // the file belongs to a newer program: nothing will be written
    };

    explicit HistoryWriter(HistoryWriterSettings settings);
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Writes the events in order in one transaction. With no events, only
    // opens the file, so that its problems show at once.
    Outcome write(std::span<const AnswerEvent> events);

    // Keeps events that cannot be written before the program ends in the
    // file of waiting answers beside the history (see WaitingAnswers), which
    // the next writer to open the history adds to it once and removes. Tells
    // the log either way; false when they could not be kept.
    bool keepForNextStart(std::span<const AnswerEvent> events);

    // Tells the log, in the same way as the writer's own problems.
    void report(const std::string& line) const;

private:
    struct OpenFile;
    // The series being written: its row once it has one.
    struct SeriesState {
        std::optional<std::int64_t> rowId;
        std::optional<LocalDateTime> startedAt; // its first press, or its end
    };

    void open();
    void addWaitingAnswers();
    void setDamagedFileAside(const std::string& reason);
    void writeEvents(std::span<const AnswerEvent> events);
    // Gives the series' row the figures of its results line.
    void finishSeriesRow(std::int64_t row, const FinishedSeries& finished);
    void problem(const std::string& text);

    HistoryWriterSettings settings_;
    std::unique_ptr<OpenFile> file_;
    SeriesState series_;
    bool stopped_ = false;
    bool waitingAnswersAdded_ = false;
    // Names this run's lines in the file of waiting answers.
    std::string run_;
    std::string currentProblem_;
};

} // namespace solvane
