// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/ScaleKind.h"

#include <string_view>
#include <vector>

namespace solvane::testing {

// One tonic of a set, as the drawn number v = 1, 2, ... gives it.
struct Tonic {
    int index;
    std::string_view name;
    int note;
};

// The four tonic sets: scale kind (the major, or the harmonic minor for every minor kind) by level.
struct TonicSet {
    const char* name;
    ScaleKind scaleKind;
    bool hardLevel;
    std::vector<Tonic> tonics;
};

inline const std::vector<TonicSet>& tonicSets()
{
    static const std::vector<TonicSet> sets{
        {"MajorEasy", ScaleKind::Major, false,
         {{13, "MIb", 63}, {14, "SIb", 58}, {15, "FA", 53}, {16, "DO", 60}, {17, "SOL", 55}, {18, "RE", 62},
          {19, "LA", 57}}},
        {"MajorHard", ScaleKind::Major, true,
         {{9, "DOb", 59}, {10, "SOLb", 54}, {11, "REb", 61}, {12, "LAb", 56}, {20, "MI", 64}, {21, "SI", 59},
          {22, "FA#", 54}, {23, "DO#", 61}}},
        {"MinorEasy", ScaleKind::HarmonicMinor, false,
         {{16, "DO", 60}, {17, "SOL", 55}, {18, "RE", 62}, {19, "LA", 57}, {20, "MI", 64}, {21, "SI", 59},
          {22, "FA#", 54}}},
        {"MinorHard", ScaleKind::HarmonicMinor, true,
         {{12, "LAb", 56}, {13, "MIb", 63}, {14, "SIb", 58}, {15, "FA", 53}, {23, "DO#", 61}, {24, "SOL#", 56},
          {25, "RE#", 63}, {26, "LA#", 58}}},
    };
    return sets;
}

} // namespace solvane::testing
