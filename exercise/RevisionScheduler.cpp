// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/RevisionScheduler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace solvane {

namespace {

// Chooses the next tonic to ask from how earlier questions went, and picks the scale kind whose
// weakest question is weakest. Building a scheduler replays past presses along the path that live
// ones take: asked opens a question, judged adds up its mistakes, and closeQuestion turns the sum
// into the slot's box, weakness and missed flag. nextTonic reads that state, with ages measured by
// the counter questions_. Callers alternate nextTonic with pressJudged: a press counts only for
// the question still open, and its result reaches the slot when that question is closed.
constexpr int firstBoxGap = 2;          // a missed question is due again two questions later
constexpr int cleanAnswersToLeave = 2;  // answers in a row without a miss that empty the first box
constexpr int shortestGap = 2;          // never the same question twice in a row
constexpr double halfLifeQuestions = 45;
constexpr double slowPressWeight = 0.5;
constexpr double wrongPressWeight = 1;
constexpr double missed = 1;            // mistakes of one asking that make it a miss
constexpr double greatestWeakness = 6;  // so no question comes back at once by weight alone
constexpr double lowestJitter = 0.75;
constexpr double highestJitter = 1.25;
constexpr std::size_t quotaWindow = 4;  // after four missed questions, one never missed
constexpr std::size_t fewestForUsualTime = 10;
// A right press is slow beyond both of these, from the student's own times.
constexpr double slowTimesMedian = 2;
constexpr double slowSpreads = 4;        // spreads above the median: about one ordinary press in 30 000
constexpr double ninetiethPercentile = 0.9;
constexpr double ninetiethInSpreads = 1.2816; // where the 90th percentile of a normal law lies
constexpr int lettersPerGroup = 7;

// Name indices count from 1 in runs of seven, hence the subtraction: 1 to 7 give group 0, 8 to 14
// give group 1.
int accidentalGroup(int nameIndex)
{
    return (nameIndex - 1) / lettersPerGroup;
}

std::size_t phaseSlot(AnswerPhase phase)
{
    return phase == AnswerPhase::Keys ? 0 : 1;
}

} // namespace

// The order of the steps matters: the slots must exist before the replay looks tonics up, and the
// slow times must be known before judged compares presses with them. Shuffle and jitter draw from
// the same generator, so moving a draw changes the choices that a given seed leads to.
RevisionScheduler::RevisionScheduler(ScaleKind scaleKind, const KindHistory& history, std::uint64_t seed,
                                     std::array<bool, 2> levels)
    : scaleKind_(scaleKind)
    , random_(seed)
{
    if (levels[0])
        for (int drawn = 1; drawn <= easyCycleLength; ++drawn)
            candidates_.push_back(tonicIndexFor(scaleKind, false, drawn));
    if (levels[1])
        for (int drawn = 1; drawn <= hardCycleLength; ++drawn)
            candidates_.push_back(tonicIndexFor(scaleKind, true, drawn));
    std::vector<int> ranks(candidates_.size());
    std::iota(ranks.begin(), ranks.end(), 0);
    std::shuffle(ranks.begin(), ranks.end(), random_);
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        slots_.push_back(Slot{.tonicIndex = candidates_[i], .rank = ranks[i]});
    computeSlowTimes(history.recent);
    replay(history.recent);
    // The history's last question is over: the series' presses begin new ones.
    closeQuestion();
    // Sets the flag alone, without box or weakness, so a miss older than the recent presses counts
    // for the quota but does not bring the question back sooner. Tonics outside the chosen levels
    // have no slot and are passed over.
    for (const int tonic : history.everMissed)
        if (const std::optional<std::size_t> slot = slotOf(tonic))
            slots_[*slot].everMissed = true;
}

// Thinking times spread as a person's do, about log-normally above the
// sound that each press follows. The spread of the log times is read from
// their upper side, the 90th percentile, where slow presses lie; the upper
// tail of a sum of a fixed sound and a log-normal time is wider than its
// middle, so a spread read from the middle would be too narrow.
void RevisionScheduler::computeSlowTimes(std::span<const PastPress> history)
{
    std::array<std::array<std::vector<double>, lastDegree + 1>, 2> logTimes;
    // Wrong presses are left out, as the limit describes right answers only. Times below 1 ms are
    // raised to 1, because the logarithm of zero is not finite.
    for (const PastPress& press : history)
        if (press.right && press.degree >= firstAnsweredDegree && press.degree <= lastDegree)
            logTimes[phaseSlot(press.phase)][static_cast<std::size_t>(press.degree)].push_back(
                std::log(static_cast<double>(std::max<std::int64_t>(press.thinkingMs, 1))));
    // Takes the element at floor(share * size), capped at the last one: with ten values, 0.5 reads
    // the sixth smallest and 0.9 the largest. The values must not be empty. nth_element reorders
    // them in place, which does not disturb a later call, since each call selects afresh.
    const auto quantile = [](std::vector<double>& values, double share) {
        const auto at = values.begin()
                        + static_cast<std::ptrdiff_t>(std::min(values.size() - 1,
                                                               static_cast<std::size_t>(share * values.size())));
        std::nth_element(values.begin(), at, values.end());
        return *at;
    };
    for (std::size_t phase = 0; phase < logTimes.size(); ++phase) {
        for (std::size_t degree = 0; degree < logTimes[phase].size(); ++degree) {
            std::vector<double>& values = logTimes[phase][degree];
            // The limit stays empty here, and judged then counts no right press of this phase and
            // degree as slow.
            if (values.size() < fewestForUsualTime)
                continue;
            const double median = quantile(values, 0.5);
            const double spread = (quantile(values, ninetiethPercentile) - median) / ninetiethInSpreads;
            // In logarithms a factor becomes a sum. With a median of 2000 ms and a 90th percentile
            // of 3000 ms, the spread is 0.405 / 1.2816 = 0.316, four spreads are 1.265, and the
            // limit is about 7090 ms. For very even times the log of 2 takes over and the limit is
            // 4000 ms.
            const double beyond = std::max(std::log(slowTimesMedian), slowSpreads * spread);
            slowTimes_[phase][degree] = static_cast<std::int64_t>(std::exp(median + beyond));
        }
    }
}

// The history holds presses, not questions: a question begins where the
// series or the tonic changes, or where the degrees start again.
void RevisionScheduler::replay(std::span<const PastPress> history)
{
    for (const PastPress& press : history) {
        const std::optional<std::size_t> slot = slotOf(press.tonicIndex);
        if (!slot || press.degree < firstAnsweredDegree || press.degree > lastDegree)
            continue;
        // A repeated degree stays in the same question, so a wrong press and its correction count
        // together. Going from Keys to Names may restart at a lower degree; going back from Names
        // to Keys cannot happen within one question.
        const bool sameQuestion = open_ && open_->slot == *slot && open_->series == press.series
                                  && !(press.phase == AnswerPhase::Keys && open_->phase == AnswerPhase::Names)
                                  && !(press.phase == open_->phase && press.degree < open_->degree);
        if (!sameQuestion) {
            asked(*slot);
            // Must follow asked, which opens the question with series -1; otherwise the next press
            // would look like a new question.
            open_->series = press.series;
        }
        judged(*slot, press.phase, press.degree, press.expected, press.given, press.right, press.thinkingMs);
    }
}

std::optional<std::size_t> RevisionScheduler::slotOf(int tonicIndex) const
{
    const auto found = std::find(candidates_.begin(), candidates_.end(), tonicIndex);
    if (found == candidates_.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - candidates_.begin());
}

// The previous question is closed before the counter moves, so its weakness is dated without the
// new one. The first question gets number 0 and leaves questions_ at 1; while a question is open,
// questions_ is its number plus one.
void RevisionScheduler::asked(std::size_t slot)
{
    closeQuestion();
    Slot& asked = slots_[slot];
    asked.lastAsked = questions_;
    ++questions_;
    asked.jitter = std::uniform_real_distribution<double>(lowestJitter, highestJitter)(random_);
    recent_.push_back(slot);
    if (recent_.size() > quotaWindow)
        recent_.erase(recent_.begin());
    open_ = OpenQuestion{.slot = slot, .series = -1};
}

void RevisionScheduler::pressJudged(const JudgedPress& press)
{
    if (!open_ || press.scaleKind != scaleKind_ || slots_[open_->slot].tonicIndex != press.tonicIndex)
        return;
    judged(open_->slot, press.phase, press.degree, press.expected, press.given, press.right, press.thinkingMs);
}

// Needs an open question and a degree within slowTimes_, which it indexes. It changes the open
// question's sum and the rule weights, while the slot waits for closeQuestion.
void RevisionScheduler::judged(std::size_t slot, AnswerPhase phase, int degree, int expected, int given, bool right,
                               std::int64_t thinkingMs)
{
    open_->phase = phase;
    open_->degree = degree;
    if (right) {
        const std::optional<std::int64_t>& slow = slowTimes_[phaseSlot(phase)][static_cast<std::size_t>(degree)];
        // One slow press adds 0.5 and leaves the question short of a miss; a second brings it to
        // 1, which is one.
        if (slow && thinkingMs > *slow)
            open_->mistakes += slowPressWeight;
        return;
    }
    open_->mistakes += wrongPressWeight;
    const int tonic = slots_[slot].tonicIndex;
    const std::optional<Diagnosis> diagnosis = diagnoseMistake({scaleKind_, tonic, phase, degree, expected, given});
    if (!diagnosis)
        return;
    if (const auto scope = scopeOf(diagnosis->rule, degree, expectedName(tonic, scaleKind_, degree))) {
        Fading& fading = rules_[*scope];
        // The old weight is faded to now before the new date replaces its own. A rule at weight 1
        // from question count 10, broken again at 55, becomes 0.5 + 1 = 1.5. A scope seen for the
        // first time starts from zero.
        fading = {faded(fading) + wrongPressWeight, questions_};
    }
}

// Does nothing when no question is open, so nextTonic and asked can both call it without counting
// an answer twice.
void RevisionScheduler::closeQuestion()
{
    if (!open_)
        return;
    Slot& slot = slots_[open_->slot];
    const double mistakes = open_->mistakes;
    open_.reset();
    // Read before weaknessAt is overwritten, or the time since the last update would be lost and
    // the weight would not fade.
    const double weakness = faded({slot.weakness, slot.weaknessAt});
    slot.weaknessAt = questions_;
    if (mistakes >= missed) {
        slot.everMissed = true;
        slot.inFirstBox = true;
        slot.cleanInARow = 0;
        slot.weakness = weakness + mistakes;
    } else if (slot.inFirstBox) {
        slot.weakness = weakness + mistakes;
        // An answer with a single slow press still counts as clean. Its 0.5 is kept after the
        // first clean answer and wiped with the rest after the second.
        if (++slot.cleanInARow >= cleanAnswersToLeave) {
            slot.inFirstBox = false;
            slot.weakness = 0;
        }
    } else {
        slot.weakness = weakness + mistakes;
    }
}

// Degree 0 marks a scope that holds for the accidental at whichever degree it appears;
// ruleWeakness tells the two forms apart by it. No value means that the mistake weighs on its own
// question only.
std::optional<RevisionScheduler::RuleScope> RevisionScheduler::scopeOf(MistakeRule rule, int degree,
                                                                        int expectedNameIndex) const
{
    const int accidental = accidentalGroup(expectedNameIndex);
    switch (rule) {
    case MistakeRule::StepTooSmall:
    case MistakeRule::StepTooLarge:
    case MistakeRule::RaisedSeventhForgotten:
    case MistakeRule::RaisedSixthForgotten:
    case MistakeRule::DescendingRaised: return RuleScope{rule, degree, accidental};
    case MistakeRule::WrongSpelling: return RuleScope{rule, 0, accidental};
    case MistakeRule::LetterSkipped:
    case MistakeRule::LetterRepeated:
    case MistakeRule::KeyNotHigher:
    case MistakeRule::NoteSkipped: return std::nullopt;
    }
    return std::nullopt;
}

// Computes the weight on reading and stores nothing: a value of 1 reads 0.5 after 45 questions and
// 0.25 after 90.
double RevisionScheduler::faded(const Fading& fading) const
{
    return fading.value * std::exp2(-static_cast<double>(questions_ - fading.at) / halfLifeQuestions);
}

double RevisionScheduler::ruleWeakness(const Slot& slot) const
{
    double weakness = 0;
    for (const auto& [scope, fading] : rules_) {
        if (scope.degree != 0) {
            if (accidentalGroup(expectedName(slot.tonicIndex, scaleKind_, scope.degree)) == scope.accidental)
                weakness += faded(fading);
            continue;
        }
        int sharing = 0;
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree)
            sharing += accidentalGroup(expectedName(slot.tonicIndex, scaleKind_, degree)) == scope.accidental ? 1 : 0;
        // The product is a double before the division, so the share keeps its fraction.
        weakness += faded(fading) * sharing / (lastDegree - firstAnsweredDegree + 1);
    }
    return weakness;
}

// Gives the question number at which the slot should return. With 20 candidates, weakness 3 and
// jitter 1, the interval is 20 / 4 = 5, so a question last asked as number 12 is due at 17.
double RevisionScheduler::due(const Slot& slot) const
{
    const double weakness = std::min(faded({slot.weakness, slot.weaknessAt}) + ruleWeakness(slot), greatestWeakness);
    const double interval = static_cast<double>(slots_.size()) / (1 + weakness) * slot.jitter;
    return slot.lastAsked + std::max(interval, static_cast<double>(shortestGap));
}

std::vector<int> RevisionScheduler::firstBox() const
{
    std::vector<int> tonics;
    for (const Slot& slot : slots_)
        if (slot.inFirstBox)
            tonics.push_back(slot.tonicIndex);
    return tonics;
}

// Adds the same two parts as due but without its cap, so kinds whose weakness exceeds the cap can
// still be ranked.
double RevisionScheduler::weakestQuestion() const
{
    double weakest = 0;
    for (const Slot& slot : slots_)
        weakest = std::max(weakest, faded({slot.weakness, slot.weaknessAt}) + ruleWeakness(slot));
    return weakest;
}

ScaleKind weakestKind(const RevisionHistory& history, const std::array<bool, scaleKindCount>& kinds, ScaleKind usual,
                      std::array<bool, 2> levels)
{
    // The seed shuffles the order of first asking only, which weighs nothing here.
    constexpr std::uint64_t anySeed = 0;
    ScaleKind chosen = usual;
    double weakest = 0;
    for (const ScaleKind scaleKind : allScaleKinds) {
        const std::size_t slot = positionOf(scaleKind);
        if (!kinds[slot] || history.byKind[slot].recent.empty())
            continue;
        const double weakness = RevisionScheduler(scaleKind, history.byKind[slot], anySeed, levels).weakestQuestion();
        // The strict comparison keeps the first kind among equals, and the second condition lets
        // the usual kind displace an earlier one that it ties with.
        if (weakness > weakest || (weakness == weakest && weakness > 0 && scaleKind == usual)) {
            weakest = weakness;
            chosen = scaleKind;
        }
    }
    return chosen;
}

bool RevisionScheduler::quotaDue() const
{
    return recent_.size() >= quotaWindow
           && std::all_of(recent_.begin(), recent_.end(), [this](std::size_t slot) { return slots_[slot].everMissed; });
}

int RevisionScheduler::nextTonic()
{
    // Closing first lets a miss in the question just answered count for the quota and the first
    // box below.
    closeQuestion();
    std::vector<std::size_t> eligible;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot)
        if (recent_.empty() || slot != recent_.back())
            eligible.push_back(slot);
    if (quotaDue()) {
        std::vector<std::size_t> neverMissed;
        std::copy_if(eligible.begin(), eligible.end(), std::back_inserter(neverMissed),
                     [this](std::size_t slot) { return !slots_[slot].everMissed; });
        // When each eligible question has been missed before, the quota gives way and the full
        // list stands.
        if (!neverMissed.empty())
            eligible = std::move(neverMissed);
    }

    // The smallest key wins; the shuffled rank breaks ties.
    const auto choose = [this, &eligible](auto key, auto take) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        for (const std::size_t slot : eligible) {
            if (!take(slots_[slot]))
                continue;
            // Pairs compare by key first and then by rank; ranks are distinct, so the outcome does
            // not depend on the order of the slots.
            const auto ordered = std::make_pair(key(slots_[slot]), slots_[slot].rank);
            if (!best || ordered < std::make_pair(key(slots_[*best]), slots_[*best].rank))
                best = slot;
        }
        return best;
    };
    std::optional<std::size_t> chosen = choose([](const Slot& slot) { return static_cast<double>(slot.lastAsked); },
                                               [this](const Slot& slot) {
                                                   // A question missed as number 5 passes once
                                                   // questions_ reaches 7, so one other question,
                                                   // number 6, comes in between. The key lastAsked puts
                                                   // the longest waiting first.
                                                   return slot.inFirstBox && slot.lastAsked + firstBoxGap <= questions_;
                                               });
    if (!chosen)
        chosen = choose([](const Slot&) { return 0.0; }, [](const Slot& slot) { return slot.lastAsked < 0; });
    // Reached only when each eligible slot has been asked already, so due never works from the -1
    // of an unasked one.
    if (!chosen)
        chosen = choose([this](const Slot& slot) { return due(slot); }, [](const Slot&) { return true; });
    asked(*chosen);
    return slots_[*chosen].tonicIndex;
}

} // namespace solvane
