// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/AssignmentFollower.h"
#include "classroom/AssignmentHistory.h"
#include "classroom/AssignmentRecord.h"
#include "exercise/AnswerEvents.h"
#include "exercise/PracticeChoice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace solvane {

class Clock;
class ExerciseEngine;
class MainWindow;

// The class assignment in the student's program: the follower reads it on a
// thread of its own; on the window's thread this opens its kinds and levels
// in the menu beside the student's own, tells the engine which questions
// count for it, and shows where the student stands. It stands between the
// engine and the next listener (the history), counting the presses it hands on.
class StudentAssignment final : public AnswerListener {
public:
    struct Settings {
        std::filesystem::path classFolder;
        std::filesystem::path history;
        // The last assignment read, kept for when the class folder is away.
        std::filesystem::path keptFile;
        OpenedItems personal;
        std::string decimalSeparator;
        AssignmentFollower::Log log;
        // Whether a current assignment not reached may take the run to its
        // kind and level before its first question: not when the command
        // line chose them, nor in a revision.
        bool leadsTheStart = true;
    };
    StudentAssignment(Settings settings, Clock& clock, AnswerListener* next);
    ~StudentAssignment() override;
    StudentAssignment(const StudentAssignment&) = delete;
    StudentAssignment& operator=(const StudentAssignment&) = delete;

    // Once the window and the engine are made: what is known is shown from
    // here on, and each question brings it up to date first.
    void attach(ExerciseEngine& engine, MainWindow& window);
    // Before the window and the engine go.
    void detach();
    // What the student may open now: their own choice and the assignment's,
    // after a fresh look at the class folder, waited for at most `limit`.
    [[nodiscard]] OpenedItems openedWithin(std::chrono::milliseconds limit);

    void seriesStarted(ScaleKind scaleKind, bool hardLevel) override;
    void pressJudged(const JudgedPress& press) override;
    void seriesFinished(const FinishedSeries& series) override;

private:
    enum class Moment { anyTime, questionStarts };
    void bringUpToDate(Moment moment);
    void showStanding();
    void leadTheStart(const AssignmentStanding& standing);
    [[nodiscard]] std::optional<Assignment> current() const;

    Settings settings_;
    Clock& clock_;
    AnswerListener* next_;
    ExerciseEngine* engine_ = nullptr;
    MainWindow* window_ = nullptr;
    std::optional<Assignment> shown_;
    AssignmentRecord record_;
    // The history's presses under the assignment shown, read on a thread.
    std::optional<std::future<AssignmentHistory>> pastPresses_;
    // Counts the readings, so that only the latest one's end is waited for.
    std::uint64_t readings_ = 0;
    // Series of this run count apart from the history's (whose ids are positive).
    std::int64_t liveSeries_ = 0;
    ReachedNews reachedNews_;
    // Until the run's first question or the student's first choice.
    bool mayLead_ = false;
    std::atomic<bool> attached_ = false;
    // Where the follower's news is handed to the window's thread.
    std::unique_ptr<QObject> windowThread_;
    std::unique_ptr<AssignmentFollower> follower_;
};

} // namespace solvane
