// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"
#include "exercise/MistakeDiagnosis.h"
#include "exercise/MusicTables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace solvane {

// One judged press of the history, as the revision reads it.
struct PastPress {
    std::int64_t series = 0;
    int tonicIndex = 0;
    AnswerPhase phase = AnswerPhase::Keys;
    int degree = 2;
    int expected = 0;
    int given = 0;
    bool right = false;
    std::int64_t thinkingMs = 0;
};

// What a revision needs of the history of one scale kind: its latest
// presses, oldest first, and the tonics that had a wrong press at any time.
struct KindHistory {
    std::vector<PastPress> recent;
    std::vector<int> everMissed;
};

// How many of the latest presses of a kind a revision reads, at least (whole
// series): about 1 400 questions, 31 half-lives of a mistake's weight (see
// below), after which the oldest of them weighs less than a billionth.
inline constexpr std::size_t revisionRecentPresses = 20'000;

// The history by scale kind (at positionOf), or why it could not be read (one
// French line).
struct RevisionHistory {
    std::array<KindHistory, scaleKindCount> byKind;
    std::string error;
};

// Chooses the tonics of a revision series of one scale kind from the
// student's history of that kind and the answers of the series itself.
//
// The anchors: Leitner boxes move a missed card back to the first box and
// promote it one box per right answer; SM-2 and FSRS grow each card's
// interval after a right answer and shrink it after a lapse; a "strain" per
// question weights the draw by its errors and answer times. All of them
// space cards in days; for a drill of a few minutes what counts is how many
// questions come in between, so every interval here is a number of
// questions of this kind, history and series together.
//
// - A question is a tonic. A question missed (a wrong press, or two slow
//   ones) goes into a first box: it is due again two questions later (so
//   within three even when the quota below takes a turn), and stays there
//   until it has been answered twice in a row without a miss. Then it leaves
//   the box with its own weakness cleared.
// - Every other question comes back after about one round of the
//   candidates, shortened by its weakness: interval = candidates / (1 +
//   weakness), jittered by ±25 % so the rounds do not repeat one order.
//   Weakness has two parts, each fading by half every 45 questions:
//   the question's own mistakes (a wrong press 1, a slow right press 0.5),
//   and the rules broken anywhere in the kind. Slow means well beyond the
//   student's usual time for that kind, phase and degree: over twice the
//   median of their right presses, and over the median by four times the
//   spread of their log times (thinking times spread about log-normally),
//   the spread read from their 90th percentile; an ordinary press of theirs
//   passes that about once in 30 000 presses. A steady student's ordinary
//   spread thus does not make a question missed: with the median as the
//   bound, half of all presses would be slow, and nearly every question of
//   fourteen presses would have two. A rule counts for
//   the questions where it could be broken the same way: the leading note,
//   the raised sixth and the step rules at the same degree under the same
//   accidental (SOL# of LA minor weighs on MI minor's RE#, not on DO
//   minor's SI); a misspelt sound on the questions that have that
//   accidental, by their share of it; letter and order rules are the same
//   in every question and move none.
// - At least one question in five is one never missed: when the last four
//   were all missed at some time, the choice is among the others.
// - Order of choice: that quota, then a missed question that is due (most
//   overdue first), then questions never asked (in a shuffled order, so a
//   kind without history comes as a shuffled round), then the question
//   most due. Never the same question twice in a row. Ties and jitter come
//   from one generator seeded once, so the same history and seed give the
//   same questions.
// - The state comes from the kind's latest presses in the history (see
//   revisionRecentPresses) and the tonics ever missed, not from the whole
//   history: a long history costs the first question of a revision no wait.
//   Older mistakes weigh nothing by then; a tonic not asked within those
//   presses comes as one never asked.
class RevisionScheduler {
public:
    // The state of a kind from its history. The tonics are those of the
    // levels given (easy, hard), one at least.
    RevisionScheduler(ScaleKind scaleKind, const KindHistory& history, std::uint64_t seed,
                      std::array<bool, 2> levels = {true, true});

    // The tonic (note-name index) of the next question, counted as asked.
    [[nodiscard]] int nextTonic();
    // A press of the current question, as the engine judged it.
    void pressJudged(const JudgedPress& press);

    // The tonics of the kind, the levels' sets.
    [[nodiscard]] const std::vector<int>& candidates() const { return candidates_; }
    // The tonics of the missed questions that are to come back soon, in the
    // order of the candidates (the question under way not yet counted).
    [[nodiscard]] std::vector<int> firstBox() const;
    // The weakness of the kind's weakest question now, as it weighs on the
    // choice: its own mistakes and those of the rules it shares, faded; 0
    // when nothing was missed or slow.
    [[nodiscard]] double weakestQuestion() const;

private:
    struct Slot {
        int tonicIndex = 0;
        int rank = 0;         // place in the shuffled order of first asking and ties
        int lastAsked = -1;   // question number
        double jitter = 1;
        bool everMissed = false;
        bool inFirstBox = false;
        int cleanInARow = 0;
        double weakness = 0;
        int weaknessAt = 0;
    };
    // Where a broken rule weighs: a degree (0: any) and the accidental group
    // of the expected name (-1: any).
    struct RuleScope {
        MistakeRule rule;
        int degree;
        int accidental;
        auto operator<=>(const RuleScope&) const = default;
    };
    struct Fading {
        double value = 0;
        int at = 0;
    };
    struct OpenQuestion {
        std::size_t slot = 0;
        std::int64_t series = 0;
        AnswerPhase phase = AnswerPhase::Keys;
        int degree = 0;
        double mistakes = 0;
        bool wrongPress = false;
    };

    void replay(std::span<const PastPress> history);
    void computeSlowTimes(std::span<const PastPress> history);
    void asked(std::size_t slot);
    void judged(std::size_t slot, AnswerPhase phase, int degree, int expected, int given, bool right,
                std::int64_t thinkingMs);
    void closeQuestion();
    [[nodiscard]] std::optional<std::size_t> slotOf(int tonicIndex) const;
    [[nodiscard]] double faded(const Fading& fading) const;
    [[nodiscard]] double ruleWeakness(const Slot& slot) const;
    [[nodiscard]] double due(const Slot& slot) const;
    [[nodiscard]] bool quotaDue() const;
    [[nodiscard]] std::optional<RuleScope> scopeOf(MistakeRule rule, int degree, int expectedName) const;

    ScaleKind scaleKind_;
    std::mt19937_64 random_;
    std::vector<int> candidates_;
    std::vector<Slot> slots_;
    // The thinking time beyond which a right press is slow, by phase and
    // degree; nothing where too few presses.
    std::array<std::array<std::optional<std::int64_t>, lastDegree + 1>, 2> slowTimes_{};
    std::map<RuleScope, Fading> rules_;
    int questions_ = 0; // questions of this kind asked so far
    std::vector<std::size_t> recent_; // the last slots asked, newest last
    std::optional<OpenQuestion> open_;
};

// The kind a revision series works on when none is asked for: among the
// kinds given (by scale kind, at positionOf), the one whose weakest question
// is the weakest (RevisionScheduler::weakestQuestion, over the tonics of the
// levels given). A kind never practised has no weak question. `usual` when
// no kind given holds a mistake or a slow answer, or when it ties for the
// weakest; otherwise the first of those that tie.
[[nodiscard]] ScaleKind weakestKind(const RevisionHistory& history, const std::array<bool, scaleKindCount>& kinds,
                                    ScaleKind usual, std::array<bool, 2> levels = {true, true});

} // namespace solvane
