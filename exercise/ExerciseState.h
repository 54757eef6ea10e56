// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/NumberText.h"
#include "music/ScaleKind.h"

#include <array>
#include <string>
#include <string_view>

namespace solvane {

class Clock;
struct LocalDateTime;

inline constexpr int noMark = 21; // value of `grade` while no mark has been given

// The state of the series under way.
struct ExerciseState {
    ScaleKind scaleKind = ScaleKind::Major;
    bool hardLevel = false;
    std::array<int, 41> tonicOrder{}; // slots 1..40, slot 0 unused
    int orderPos = 0;
    int tonicIndex = 0;
    int tonicNote = 0;
    int degree = 0;
    int questionCount = 0;
    int rightCount = 0;
    int wrongCount = 0;
    int abandonCount = 0;
    SixByteReal grade;
    SixByteReal clockNow;
    SixByteReal questionStart;
    SixByteReal answerEnd;
    SixByteReal thinkingTotal;
};

// Texts of the statistics panel's six lines.
struct PanelTexts {
    std::string questions;
    std::string right;
    std::string wrong;
    std::string abandons;
    std::string thinking;
    std::string mark;
};

// Counters to zero, no mark, thinking time to zero, back to the first slot of
// the tonic order.
void resetSeries(ExerciseState& state);

// What the panel shows for the state.
[[nodiscard]] PanelTexts panelTexts(const ExerciseState& state, std::string_view decimalSeparator);

// Recomputes the mark and the thinking time after an answer or at the end of
// a phase; returns the panel's thinking and mark lines. Once the keyboard
// phase is over, every call adds the question's time so far to the thinking
// total.
struct MarkTexts {
    std::string thinking;
    std::string mark;
};
MarkTexts updateMark(ExerciseState& state, bool keyboardPhaseOpen, std::string_view decimalSeparator);

// Whole seconds since midnight, the unit of the question times.
[[nodiscard]] long double secondsOfDay(const LocalDateTime& time);

// Shuffles the numbers 1..cycleSize into tonicOrder, re-seeding the generator
// from the clock's milliseconds of the day before every draw.
void shuffleTonics(ExerciseState& state, int cycleSize, Clock& clock);

// Takes the next number of the order for a new question, returns the tonic's index and moves orderPos on, reshuffling when the cycle is used up.
int takeNextTonic(ExerciseState& state, Clock& clock);

} // namespace solvane
