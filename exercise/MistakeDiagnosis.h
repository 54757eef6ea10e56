// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"

#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// The rule of scale building that a wrong press breaks.
enum class MistakeRule {
    StepTooSmall,           // the interval from the previous note is too small
    StepTooLarge,           // ... too large
    RaisedSeventhForgotten, // harmonic or ascending melodic minor: the leading note not raised
    RaisedSixthForgotten,   // ascending melodic minor: the sixth not raised
    DescendingRaised,       // descending melodic minor played with a raised 6th or 7th
    WrongSpelling,          // the right sound under another letter (enharmonic)
    LetterSkipped,          // a name whose letter belongs to a later degree
    LetterRepeated,         // a name whose letter the scale already used
    KeyNotHigher,           // a key at or below the previous one
    NoteSkipped,            // the key of a later degree
};

// One wrong press: the question and what was expected and given, as the
// engine judged it (MIDI notes for keys, note-name indices 1..35 for names).
struct PressToExplain {
    ScaleKind scaleKind = ScaleKind::Major;
    int tonicIndex = 0;
    AnswerPhase phase = AnswerPhase::Keys;
    int degree = 2;
    int expected = 0;
    int given = 0;
};

struct Diagnosis {
    MistakeRule rule = MistakeRule::StepTooSmall;
    std::string sentence; // French, one sentence for the student
};

// Which rule the press broke and why, in one sentence. Nothing when the press
// was right, or when it holds values no exercise question has (a foreign
// history): the kind, degree or tonic outside the tables, a name outside 1..35.
[[nodiscard]] std::optional<Diagnosis> diagnoseMistake(const PressToExplain& press);

// A rule as the progress window counts it. The rules of the minor kinds
// name their kind ("Sensible oubliée en mineur harmonique"); the others are
// the same in every kind.
[[nodiscard]] std::string ruleCaption(MistakeRule rule, ScaleKind scaleKind);
[[nodiscard]] bool ruleNamesItsKind(MistakeRule rule);

} // namespace solvane
