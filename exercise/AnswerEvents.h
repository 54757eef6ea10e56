// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/ScaleKind.h"
#include "platform/Clock.h"

#include <cstdint>
#include <string>

namespace solvane {

// The two phases of a question in which presses are judged.
enum class AnswerPhase { Keys, Names };

// One judged press, as the engine saw it.
struct JudgedPress {
    LocalDateTime when;       // local time of the judgement, to the millisecond
    ScaleKind scaleKind = ScaleKind::Major;
    bool hardLevel = false;
    int tonicIndex = 0;       // index of the tonic in the note-name table, 1..35
    AnswerPhase phase = AnswerPhase::Keys;
    int degree = 2;           // the degree expected, 2..8
    // MIDI notes in the keyboard phase, note-name indices (1..35) in the name phase.
    int expected = 0;
    int given = 0;
    bool right = false;
    // Milliseconds since the previous judged press of the question, or since
    // the question was asked.
    std::int64_t thinkingMs = 0;
    bool revision = false; // a revision series, whose tonics come from the history
    // The class assignment the question was asked under; empty for none.
    std::string assignment{};
};

// A series whose line went to the results log, with that line's figures.
struct FinishedSeries {
    LocalDateTime when;
    ScaleKind scaleKind = ScaleKind::Major;
    bool hardLevel = false;
    int questions = 0;
    int right = 0;
    int wrong = 0;
    long double grade = 0; // 21 while no mark has been given
    bool revision = false;
    // The class assignment of its last question; empty for none.
    std::string assignment{};
};

// Told by the engine about the answers it judges, after their sound. A
// listener must not throw and must not block: it runs on the thread that
// judges, between two sounds.
class AnswerListener {
public:
    virtual ~AnswerListener() = default;
    // A new series begins: at start-up, after a change of kind or level, after
    // the marks are reset.
    virtual void seriesStarted(ScaleKind scaleKind, bool hardLevel) = 0;
    virtual void pressJudged(const JudgedPress& press) = 0;
    // The series' line has been written to the results log.
    virtual void seriesFinished(const FinishedSeries& series) = 0;
};

} // namespace solvane
