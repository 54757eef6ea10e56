// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ExerciseState.h"

#include "exercise/MusicTables.h"
#include "platform/Clock.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace solvane {

namespace {

// Does the bookkeeping of a series on an ExerciseState handed in by the caller, keeping nothing of
// its own between calls. Counts become a mark, question times become a mean, and both become the
// French lines of the panel. Tonics come from a shuffled order: shuffleTonics fills it with draws
// hashed from the clock, and takeNextTonic walks along it and refills it when a cycle ends. The
// order must therefore be filled before the first tonic is taken, and updateMark needs at least
// one answer and one question.
constexpr std::string_view questionsCaption = "Questions: ";
constexpr std::string_view rightCaption = "Justes : ";
constexpr std::string_view wrongCaption = "Fausses : ";
constexpr std::string_view abandonsCaption = "Abandons : ";
constexpr std::string_view thinkingCaption = "Réflexion moy.: ";
constexpr std::string_view thinkingUnit = " sec.";
constexpr std::string_view markCaption = "Note  :";
constexpr std::string_view averageCaption = "Moyenne  : ";

// The mean is cut to four characters, not rounded: a text of 12.57 becomes 12.5.
constexpr std::size_t thinkingLength = 4;

constexpr int fullMarks = 20;
constexpr long double secondsPerDay = 86400;
constexpr int secondsPerHour = 3600;
constexpr int secondsPerMinute = 60;

// Lies outside 1..40, the numbers a slot can hold, so a free slot is never mistaken for a filled
// one.
constexpr int emptySlot = 100;

// The draw is a hash of the seed (the mixing steps of splitmix64), so that each
// new millisecond gives an independent number: the shuffle then waits about a
// millisecond a number, where a plain congruential step would change its
// draw only every few milliseconds. The draw depends on the seed alone, so
// two draws at the same clock reading give the same number.
int drawFromSeed(std::int64_t millisecondsOfDay, int cycleSize)
{
    constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ULL;
    constexpr std::uint64_t firstMix = 0xBF58476D1CE4E5B9ULL;
    constexpr std::uint64_t secondMix = 0x94D049BB133111EBULL;
    constexpr int wordBits = 32;
    // Without the added constant, a seed of 0 would stay 0 through every xor and multiplication
    // below.
    std::uint64_t mixed = static_cast<std::uint64_t>(millisecondsOfDay) + golden;
    mixed = (mixed ^ (mixed >> 30)) * firstMix;
    mixed = (mixed ^ (mixed >> 27)) * secondMix;
    mixed ^= mixed >> 31;
    const std::uint64_t highWord = mixed >> wordBits;
    // Scales the high 32 bits to 1..cycleSize: with 12 slots, a high word of 2^31 gives 6, so the
    // draw is 7.
    return 1 + static_cast<int>((highWord * static_cast<std::uint64_t>(cycleSize)) >> wordBits);
}

int drawSlot(int cycleSize, Clock& clock)
{
    return drawFromSeed(clock.localNow().millisecondsOfDay(), cycleSize);
}

} // namespace

void resetSeries(ExerciseState& state)
{
    state.questionCount = 0;
    state.rightCount = 0;
    state.wrongCount = 0;
    state.abandonCount = 0;
    // 21 lies above fullMarks, so no computed mark can equal it.
    state.grade = noMark;
    state.thinkingTotal = 0;
    // The numbers in tonicOrder stay as they are; a new order takes a call of shuffleTonics.
    state.orderPos = 1;
}

PanelTexts panelTexts(const ExerciseState& state, std::string_view decimalSeparator)
{
    PanelTexts texts;
    texts.questions = std::string(questionsCaption) + std::to_string(state.questionCount);
    texts.right = std::string(rightCaption) + std::to_string(state.rightCount);
    texts.wrong = std::string(wrongCaption) + std::to_string(state.wrongCount);
    texts.abandons = std::string(abandonsCaption) + std::to_string(state.abandonCount);
    texts.thinking = std::string(thinkingCaption);
    texts.mark = std::string(markCaption);
    if (state.grade.value() != noMark)
        texts.mark += markText(state.grade.value(), decimalSeparator);
    return texts;
}

MarkTexts updateMark(ExerciseState& state, bool keyboardPhaseOpen, std::string_view decimalSeparator)
{
    const std::int64_t answers = static_cast<std::int64_t>(state.rightCount) + state.wrongCount + state.abandonCount;
    // Both counts are divisors further down. They are checked before the state changes, so a throw
    // leaves it untouched.
    if (answers <= 0)
        throw std::domain_error("no mark without an answer");
    if (state.questionCount <= 0)
        throw std::domain_error("no mean thinking time without a question");

    // An abandon weighs as much as a wrong answer: 7 right, 2 wrong and 1 abandoned give 140 / 10
    // = 14.
    const std::int64_t points = static_cast<std::int64_t>(fullMarks) * state.rightCount;
    state.grade = static_cast<long double>(points) / static_cast<long double>(answers);

    MarkTexts texts;
    texts.mark = std::string(averageCaption) + markText(state.grade.value(), decimalSeparator);

    if (!keyboardPhaseOpen) {
        // Reads answerEnd, which must be set before the call. From 86390 to 5 the difference is
        // -86385, and the added day makes it 15 seconds.
        long double duration = state.answerEnd.value() - state.questionStart.value();
        // Times are seconds since midnight: a question across midnight ends "before" it began.
        if (duration < 0)
            duration += secondsPerDay;
        state.thinkingTotal = state.thinkingTotal.value() + duration;
    }

    const long double meanThinking = state.thinkingTotal.value() / static_cast<long double>(state.questionCount);
    texts.thinking = std::string(thinkingCaption)
                     + firstCharacters(generalNumberText(meanThinking, decimalSeparator), thinkingLength)
                     + std::string(thinkingUnit);
    return texts;
}

long double secondsOfDay(const LocalDateTime& time)
{
    return static_cast<long double>(time.hour * secondsPerHour + time.minute * secondsPerMinute + time.second);
}

void shuffleTonics(ExerciseState& state, int cycleSize, Clock& clock)
{
    const int slots = static_cast<int>(state.tonicOrder.size()) - 1;
    if (cycleSize < 1 || cycleSize > slots)
        throw std::out_of_range("cycle of " + std::to_string(cycleSize) + " tonics does not fit the order");

    // Clears all 40 slots, not just the cycle's, so a shorter cycle leaves no numbers of a longer
    // one behind it.
    for (int slot = 1; slot <= slots; ++slot)
        state.tonicOrder[static_cast<std::size_t>(slot)] = emptySlot;

    int previousDraw = 0;
    for (int v = 1; v <= cycleSize; ++v) {
        int draw = drawSlot(cycleSize, clock);
        // Busy-waits on the clock until its reading gives another number.
        while (v > 1 && draw == previousDraw) {
            // The wait ends only when the clock's reading moves on. A cycle of one tonic never
            // gets here, since v stays at 1.
            clock.spinOnce();
            draw = drawSlot(cycleSize, clock);
        }
        previousDraw = draw;

        int slot = draw;
        // Successive draws differ, but an older draw can come back, so a taken slot passes the
        // number to the next free one, wrapping from cycleSize to 1. One is always free, as only v
        // - 1 slots are filled.
        while (state.tonicOrder[static_cast<std::size_t>(slot)] != emptySlot)
            slot = slot % cycleSize + 1;
        state.tonicOrder[static_cast<std::size_t>(slot)] = v;
    }
    state.orderPos = 1;
}

int takeNextTonic(ExerciseState& state, Clock& clock)
{
    // The order must have been shuffled for this same length: after a change to a longer cycle,
    // the slots past the old one still hold emptySlot.
    const int cycleSize = state.hardLevel ? hardCycleLength : easyCycleLength;
    if (state.orderPos < 1 || state.orderPos > cycleSize)
        throw std::out_of_range("order position " + std::to_string(state.orderPos) + " outside the cycle");

    const int drawn = state.tonicOrder[static_cast<std::size_t>(state.orderPos)];
    // Converted before any reshuffle, which overwrites the slot just read.
    state.tonicIndex = tonicIndexFor(state.scaleKind, state.hardLevel, drawn);
    ++state.orderPos;
    // The click that takes the last tonic of a cycle already shuffles the next one.
    if (state.orderPos > cycleSize) {
        state.orderPos = 1;
        shuffleTonics(state, cycleSize, clock);
    }
    return state.tonicIndex;
}

} // namespace solvane
