// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ProgressData.h"

#include "exercise/MusicTables.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace solvane {

namespace {

// Adds up practice results and puts them into French lines. Presses are tallied by scale kind,
// phase and degree, while mistakes and rules are counted in maps by key. Totals from several
// sources are joined by adding the counts and interleaving the series by time. The lists of most
// frequent mistakes and rules share one ranking function and differ only in how a key is put into
// words.
constexpr double fullMark = 20;
constexpr int semitonesPerTone = 2;
constexpr int semitonesPerOctave = 12;

std::size_t phaseSlot(AnswerPhase phase)
{
    return phase == AnswerPhase::Keys ? 0 : 1;
}

// A name from the table, or "?" for an index a foreign file may hold.
std::string nameOrUnknown(int index)
{
    // Index 0 is refused too, so the names start at 1. The check comes before the conversion to
    // size_t, which would turn a negative index into a huge one.
    if (index < 1 || index >= static_cast<int>(noteNames.size()))
        return "?";
    return std::string(noteNames[static_cast<std::size_t>(index)]);
}

// The sign gives the direction and the absolute value the size: 1 gives "un demi-ton trop haut",
// -2 gives "un ton trop bas", 5 gives "5 demi-tons trop haut".
std::string distanceInWords(int semitones)
{
    const int size = std::abs(semitones);
    std::string words;
    if (size == 1)
        words = "un demi-ton";
    else if (size == semitonesPerTone)
        words = "un ton";
    else if (size == semitonesPerOctave)
        words = "une octave";
    else
        words = std::to_string(size) + " demi-tons";
    return words + (semitones > 0 ? " trop haut" : " trop bas");
}

std::string timesInWords(std::int64_t count)
{
    return std::to_string(count) + " fois";
}

struct TallySlot {
    std::size_t kind;
    std::size_t phase;
    std::size_t degree;
};

// Both forms of tally() pass through here, so a degree out of range throws before it can index the
// array.
TallySlot tallySlot(ScaleKind scaleKind, AnswerPhase phase, int degree)
{
    if (degree < ProgressData::firstDegree || degree > ProgressData::lastDegree)
        throw std::out_of_range("no tally for degree " + std::to_string(degree));
    return {positionOf(scaleKind), phaseSlot(phase), static_cast<std::size_t>(degree)};
}

} // namespace

double SeriesSummary::mark() const
{
    // The share of right presses brought to a mark out of 20: 3 right of 4 gives 15. No presses
    // gives 0 and avoids a division by zero.
    return presses == 0 ? 0 : fullMark * static_cast<double>(rightPresses) / static_cast<double>(presses);
}

double DegreeTally::errorRate() const
{
    // A share from 0 to 1, not a percentage: 2 wrong of 8 gives 0.25.
    return presses == 0 ? 0 : static_cast<double>(wrong) / static_cast<double>(presses);
}

DegreeTally& ProgressData::tally(ScaleKind scaleKind, AnswerPhase phase, int degree)
{
    const TallySlot slot = tallySlot(scaleKind, phase, degree);
    return degrees[slot.kind][slot.phase][slot.degree];
}

const DegreeTally& ProgressData::tally(ScaleKind scaleKind, AnswerPhase phase, int degree) const
{
    const TallySlot slot = tallySlot(scaleKind, phase, degree);
    return degrees[slot.kind][slot.phase][slot.degree];
}

// Adds the other data to this one. Both lists of series must already be sorted by their last
// press, as std::merge requires; the result is sorted the same way, and at equal times this
// object's series come first.
void ProgressData::merge(const ProgressData& other)
{
    const auto byTime = [](const SeriesSummary& a, const SeriesSummary& b) { return a.lastPressAt < b.lastPressAt; };
    std::vector<SeriesSummary> joined;
    // A separate vector is needed, since std::merge must not write over the ranges it reads.
    joined.reserve(series.size() + other.series.size());
    std::merge(series.begin(), series.end(), other.series.begin(), other.series.end(), std::back_inserter(joined),
               byTime);
    series = std::move(joined);
    for (std::size_t kind = 0; kind < degrees.size(); ++kind) {
        for (std::size_t phase = 0; phase < degrees[kind].size(); ++phase) {
            for (std::size_t degree = 0; degree < degrees[kind][phase].size(); ++degree) {
                degrees[kind][phase][degree].presses += other.degrees[kind][phase][degree].presses;
                degrees[kind][phase][degree].wrong += other.degrees[kind][phase][degree].wrong;
            }
        }
    }
    // A key not yet in the map starts at 0, so new and known mistakes are added alike.
    for (const auto& [mistake, count] : other.mistakes)
        mistakes[mistake] += count;
    for (const auto& [rule, count] : other.rules)
        rules[rule] += count;
    presses += other.presses;
    unreadablePresses += other.unreadablePresses;
}

// The meaning of given depends on the phase: a name index for names, a signed distance in
// semitones for keys.
std::string describeMistake(const MistakeKey& mistake, std::int64_t count)
{
    const std::string expected = nameOrUnknown(mistake.expectedName);
    if (mistake.phase == AnswerPhase::Names)
        return expected + " nommé " + nameOrUnknown(mistake.given) + " : " + timesInWords(count);
    return expected + " joué " + distanceInWords(mistake.given) + " : " + timesInWords(count);
}

namespace {

// Most frequent first, up to the limit; stable on the map's order, so that
// equal counts always come out alike.
template <typename Key, typename Describe>
std::vector<std::string> mostFrequent(const std::map<Key, std::int64_t>& counts, std::size_t limit, Describe describe)
{
    std::vector<std::pair<Key, std::int64_t>> ranked(counts.begin(), counts.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // A limit above the number of entries keeps them all.
    ranked.resize(std::min(ranked.size(), limit));
    std::vector<std::string> lines;
    lines.reserve(ranked.size());
    for (const auto& [key, count] : ranked)
        lines.push_back(describe(key, count));
    return lines;
}

} // namespace

std::vector<std::string> mostFrequentMistakes(const ProgressData& data, std::size_t limit)
{
    return mostFrequent(data.mistakes, limit, describeMistake);
}

std::vector<std::string> mostFrequentRules(const ProgressData& data, std::size_t limit)
{
    return mostFrequent(data.rules, limit, [](const RuleKey& key, std::int64_t count) {
        // A rule counted without a kind still needs one for its caption, and takes Major.
        return ruleCaption(key.rule, key.scaleKind.value_or(ScaleKind::Major)) + " : " + timesInWords(count);
    });
}

void countRule(ProgressData& data, const PressToExplain& press, std::int64_t count)
{
    // A press for which no rule is found leaves the counts unchanged.
    const std::optional<Diagnosis> diagnosis = diagnoseMistake(press);
    if (!diagnosis)
        return;
    // The kind is kept only for rules that name it; the others are counted under one key for all
    // kinds, so that they are not split into several lines.
    data.rules[{diagnosis->rule, ruleNamesItsKind(diagnosis->rule) ? std::optional(press.scaleKind) : std::nullopt}] += count;
}

} // namespace solvane
