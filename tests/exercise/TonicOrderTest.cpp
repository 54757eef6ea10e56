// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ExerciseState.h"

#include "TonicSets.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace solvane {
namespace {

using testing::tonicSets;

// Checks the order in which tonics are asked. shuffleTonics fills the first slots of the state's
// order with the numbers 1 to the cycle's size, marks the others with this value and goes back to
// position 1. takeNextTonic then hands out one tonic per call and shuffles again after the last.
// The draws depend on the clock, so a virtual one makes them repeatable and shows by its elapsed
// time whether a shuffle took place.
constexpr int emptySlot = 100;
// Slots are counted from 1, so the last one is index 40 and index 0 is outside every cycle.
constexpr int slots = 40;

// Start times of the virtual clock, including one that crosses midnight
// while the shuffle waits.
const std::vector<LocalDateTime>& startTimes()
{
    // The last time is 3 ms before midnight. A cycle of 7 needs at least 6 ms of waiting, so its
    // shuffle ends on the next day.
    static const std::vector<LocalDateTime> times{
        {2024, 5, 17, 9, 30, 0, 0},
        {2024, 5, 17, 14, 7, 41, 123},
        {2024, 5, 17, 20, 15, 2, 777},
        {2024, 5, 17, 23, 59, 59, 997},
    };
    return times;
}

std::string timeName(const LocalDateTime& time)
{
    return std::to_string(time.hour) + ":" + std::to_string(time.minute) + ":" + std::to_string(time.second) + "."
           + std::to_string(time.millisecond);
}

std::vector<int> cycleOf(const ExerciseState& state, int cycleSize)
{
    // Skips index 0: a cycle of 7 gives slots 1 to 7.
    return {state.tonicOrder.begin() + 1, state.tonicOrder.begin() + 1 + cycleSize};
}

void expectShuffled(const ExerciseState& state, int cycleSize)
{
    // Sorts a copy, leaving the state's order as it was. Once sorted, the numbers must read 1, 2,
    // 3 and so on, which rules out both a repeat and a gap.
    std::vector<int> numbers = cycleOf(state, cycleSize);
    std::sort(numbers.begin(), numbers.end());
    for (int v = 1; v <= cycleSize; ++v)
        EXPECT_EQ(numbers[static_cast<std::size_t>(v - 1)], v);
    for (int slot = cycleSize + 1; slot <= slots; ++slot)
        EXPECT_EQ(state.tonicOrder[static_cast<std::size_t>(slot)], emptySlot) << "slot " << slot;
    EXPECT_EQ(state.orderPos, 1);
}

TEST(Permute, FillsTheCycleOnceEachAndMarksTheRestEmpty)
{
    for (const int cycleSize : {1, 2, 7, 8}) {
        for (const auto& start : startTimes()) {
            SCOPED_TRACE("cycle " + std::to_string(cycleSize) + " from " + timeName(start));
            VirtualClock clock(start);
            ExerciseState state;
            // Leftover values are put in beforehand, so the checks pass only if the shuffle
            // rewrites every slot from 1 to 40 and the position.
            state.tonicOrder.fill(5);
            state.orderPos = 6;
            shuffleTonics(state, cycleSize, clock);
            expectShuffled(state, cycleSize);
            // Every draw after the first waits for the clock to give another number.
            EXPECT_GE(clock.elapsedMs(), cycleSize - 1);
        }
    }
}

TEST(Permute, IsAFunctionOfTheClockReading)
{
    // Gathers the distinct orders over all start times. Equal readings must give equal orders, but
    // at least two of the four starts must differ, or the clock would play no part.
    std::set<std::vector<int>> orders;
    for (const auto& start : startTimes()) {
        SCOPED_TRACE(timeName(start));
        VirtualClock firstClock(start);
        VirtualClock secondClock(start);
        ExerciseState first;
        ExerciseState second;
        shuffleTonics(first, 7, firstClock);
        shuffleTonics(second, 7, secondClock);
        EXPECT_EQ(first.tonicOrder, second.tonicOrder);
        EXPECT_EQ(firstClock.elapsedMs(), secondClock.elapsedMs());
        orders.insert(cycleOf(first, 7));
    }
    EXPECT_GT(orders.size(), 1U) << "every start time gave the same order";
}

TEST(Permute, RejectsCyclesThatDoNotFitTheOrder)
{
    VirtualClock clock;
    ExerciseState state;
    // The sizes just outside the allowed range: 0 has nothing to draw and 41 is one more than the
    // slots.
    EXPECT_THROW(shuffleTonics(state, 0, clock), std::out_of_range);
    EXPECT_THROW(shuffleTonics(state, slots + 1, clock), std::out_of_range);
}

// A series set up as at start-up: the given scale kind and level, a fresh
// order, zero figures.
class TonicCycle : public ::testing::Test {
protected:
    void startSeries(ScaleKind scaleKind, bool hardLevel)
    {
        state.scaleKind = scaleKind;
        state.hardLevel = hardLevel;
        // Resetting keeps the order it finds, so the shuffle that follows is what gives the series
        // a new one.
        resetSeries(state);
        shuffleTonics(state, hardLevel ? 8 : 7, clock);
    }

    std::vector<int> expectedIndices(int cycleSize) const
    {
        // Compares major against minor rather than the exact kind, because the minor kinds share
        // their tonics. A set for the wanted pair must exist, as the result is used directly.
        const auto set = std::find_if(tonicSets().begin(), tonicSets().end(), [this](const auto& candidate) {
            return isMinor(candidate.scaleKind) == isMinor(state.scaleKind) && candidate.hardLevel == state.hardLevel;
        });
        std::vector<int> indices;
        for (int slot = 1; slot <= cycleSize; ++slot) {
            const int drawn = state.tonicOrder[static_cast<std::size_t>(slot)];
            // Drawn numbers start at 1 and the set's list at 0, so a drawn 3 means tonics[2].
            indices.push_back(set->tonics[static_cast<std::size_t>(drawn - 1)].index);
        }
        return indices;
    }

    VirtualClock clock{{2024, 9, 2, 10, 11, 12, 345}};
    ExerciseState state;
};

TEST_F(TonicCycle, EachTonicOfTheLevelOncePerCycleThenANewOrder)
{
    struct Case {
        const char* name;
        ScaleKind scaleKind;
        bool hardLevel;
        int cycleSize;
    };
    const std::vector<Case> cases{
        {"MajorEasy", ScaleKind::Major, false, 7},
        {"MajorHard", ScaleKind::Major, true, 8},
        {"HarmonicEasy", ScaleKind::HarmonicMinor, false, 7},
        {"DescendingHard", ScaleKind::MelodicMinorDescending, true, 8},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        startSeries(row.scaleKind, row.hardLevel);
        // Worked out before any question, because taking the last tonic replaces the order it is
        // read from.
        const std::vector<int> expected = expectedIndices(row.cycleSize);
        std::vector<int> taken;
        for (int question = 1; question <= row.cycleSize; ++question) {
            SCOPED_TRACE("question " + std::to_string(question));
            const auto before = clock.elapsedMs();
            const int index = takeNextTonic(state, clock);
            EXPECT_EQ(state.tonicIndex, index);
            taken.push_back(index);
            // Before the last question only the position moves, for example from 3 to 4 on the
            // third, and no time passes. On the last one the position returns to 1 and a shuffle
            // of 7 takes at least 6 ms.
            if (question < row.cycleSize) {
                EXPECT_EQ(state.orderPos, question + 1);
                EXPECT_EQ(clock.elapsedMs(), before) << "reshuffled before the cycle was used up";
            } else {
                EXPECT_EQ(state.orderPos, 1);
                EXPECT_GE(clock.elapsedMs(), before + row.cycleSize - 1) << "no reshuffle on the last tonic";
                expectShuffled(state, row.cycleSize);
            }
        }
        EXPECT_EQ(taken, expected);
        const std::set<int> distinct(taken.begin(), taken.end());
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(row.cycleSize));
    }
}

TEST_F(TonicCycle, SevenEasyMajorQuestionsGiveTheSevenEasyMajorTonics)
{
    startSeries(ScaleKind::Major, false);
    std::set<int> taken;
    for (int question = 1; question <= 7; ++question)
        taken.insert(takeNextTonic(state, clock));
    EXPECT_EQ(taken, (std::set<int>{13, 14, 15, 16, 17, 18, 19}));
}

TEST_F(TonicCycle, ResetMidCycleStartsAgainAtSlotOneOfTheSameOrder)
{
    startSeries(ScaleKind::Major, false);
    // A copy, so that it can be compared after the reset.
    const auto order = state.tonicOrder;
    const int first = takeNextTonic(state, clock);
    static_cast<void>(takeNextTonic(state, clock));
    static_cast<void>(takeNextTonic(state, clock));

    resetSeries(state);
    EXPECT_EQ(state.tonicOrder, order);
    EXPECT_EQ(takeNextTonic(state, clock), first);
    // One tonic was taken since the reset, so the position is 2 and not 4, as it would be had the
    // three earlier ones still counted.
    EXPECT_EQ(state.orderPos, 2);
}

TEST_F(TonicCycle, RefusesAPositionOutsideTheCycle)
{
    startSeries(ScaleKind::Major, false);
    // An easy cycle has 7 slots, so 8 is just past its end and 0 just before its start. Both must
    // throw rather than give a tonic from a slot outside the cycle.
    state.orderPos = 8;
    EXPECT_THROW(static_cast<void>(takeNextTonic(state, clock)), std::out_of_range);
    state.orderPos = 0;
    EXPECT_THROW(static_cast<void>(takeNextTonic(state, clock)), std::out_of_range);
}

} // namespace
} // namespace solvane
