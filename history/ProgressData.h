// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"
#include "exercise/MistakeDiagnosis.h"
#include "exercise/MusicTables.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvane {

// What the progress window shows of one or more histories, summed up.

// One series, from its presses.
struct SeriesSummary {
    std::string lastPressAt; // ISO 8601 local time
    ScaleKind scaleKind = ScaleKind::Major;
    bool hardLevel = false;
    std::int64_t presses = 0;
    std::int64_t rightPresses = 0;
    double meanThinkingMs = 0;
    // Questions whose last name was found.
    std::int64_t finishedQuestions = 0;

    // The exercise's mark: 20 × right answers / all answers.
    [[nodiscard]] double mark() const;
    // Left before a single scale was built: its mark, drawn from a question
    // cut short, says nothing of the student's skill.
    [[nodiscard]] bool abandoned() const { return finishedQuestions == 0; }
};

struct DegreeTally {
    std::int64_t presses = 0;
    std::int64_t wrong = 0;

    // Wrong presses out of all presses at that degree, 0 when none.
    [[nodiscard]] double errorRate() const;
};

// One kind of mistake. Names: the name expected and the name given (indices
// in the note-name table). Keys: the note expected, as its name, and how many
// semitones above (or below, negative) it the key pressed was.
struct MistakeKey {
    AnswerPhase phase = AnswerPhase::Names;
    int expectedName = 0;
    int given = 0;

    auto operator<=>(const MistakeKey&) const = default;
};

// The rule a mistake breaks; the scale kind only for the rules of one kind
// (none otherwise), so that the others count together over the kinds.
struct RuleKey {
    MistakeRule rule = MistakeRule::StepTooSmall;
    std::optional<ScaleKind> scaleKind;

    auto operator<=>(const RuleKey&) const = default;
};

struct ProgressData {
    static constexpr int firstDegree = firstAnsweredDegree;
    static constexpr int lastDegree = solvane::lastDegree;
    // [scale kind][phase][degree 2..8]; degree slots 0 and 1 unused.
    using DegreeTallies = std::array<std::array<std::array<DegreeTally, lastDegree + 1>, 2>, scaleKindCount>;

    std::vector<SeriesSummary> series; // by the time of their last press
    DegreeTallies degrees{};
    std::map<MistakeKey, std::int64_t> mistakes;
    std::map<RuleKey, std::int64_t> rules;
    std::int64_t presses = 0;
    // Presses of a history whose kind, phase or degree is outside the known
    // values (a damaged or foreign file): counted, not shown.
    std::int64_t unreadablePresses = 0;

    [[nodiscard]] bool empty() const { return presses == 0; }
    [[nodiscard]] DegreeTally& tally(ScaleKind scaleKind, AnswerPhase phase, int degree);
    [[nodiscard]] const DegreeTally& tally(ScaleKind scaleKind, AnswerPhase phase, int degree) const;

    // Adds another history's figures (the view of several students together).
    void merge(const ProgressData& other);
};

// "MI# nommé FA : 7 fois", "SOL# joué un demi-ton trop bas : 4 fois".
[[nodiscard]] std::string describeMistake(const MistakeKey& mistake, std::int64_t count);

// The most frequent mistakes, most frequent first (ties in a fixed order), in words.
[[nodiscard]] std::vector<std::string> mostFrequentMistakes(const ProgressData& data, std::size_t limit);

// The rules most often broken, in the same way: "Sensible oubliée en mineur
// harmonique : 14 fois".
[[nodiscard]] std::vector<std::string> mostFrequentRules(const ProgressData& data, std::size_t limit);

// Counts a kind of wrong press under the rule it breaks; a press that holds
// values no question has is left out.
void countRule(ProgressData& data, const PressToExplain& press, std::int64_t count);

} // namespace solvane
