// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/MusicTables.h"

#include "midi/ScaleTemplates.h"

#include <stdexcept>
#include <string>

namespace solvane {

const std::array<std::string_view, 36> noteNames{
    "",
    "FAbb", "DObb", "SOLbb", "REbb", "LAbb", "MIbb", "SIbb",
    "FAb", "DOb", "SOLb", "REb", "LAb", "MIb", "SIb",
    "FA", "DO", "SOL", "RE", "LA", "MI", "SI",
    "FA#", "DO#", "SOL#", "RE#", "LA#", "MI#", "SI#",
    "FAx", "DOx", "SOLx", "REx", "LAx", "MIx", "SIx",
};

namespace {

constexpr int degreesAnswered = lastDegree - firstAnsweredDegree + 1;

// By scale kind and degree 2..8; the kind's steps are its scale template.
constexpr std::array<std::array<int, degreesAnswered>, scaleKindCount> nameOffsets{{
    {2, 4, -1, 1, 3, 5, 0},
    {2, -3, -1, 1, -4, 5, 0},
    {2, -3, -1, 1, 3, 5, 0},
    {2, -3, -1, 1, -4, -2, 0},
}};

constexpr int semitonesPerOctave = 12;
constexpr int lowestKeyboardNote = 53; // FA, left edge of the keyboard picture
constexpr int fifthSemitones = 7;
constexpr int pitchOffset = 45; // makes index 15 (FA) land on 0 semitones above FA

// Tonic sets: the drawn number counts along the line of fifths from a base
// index. The hard sets take their flat keys first, then skip the easy keys by
// seven fifths to reach their sharp keys.
constexpr int majorEasyBase = 12;     // 1 -> MIb (13)
constexpr int minorEasyBase = 15;     // 1 -> DO (16)
constexpr int majorHardBase = 8;      // 1 -> DOb (9)
constexpr int minorHardBase = 11;     // 1 -> LAb (12)
constexpr int majorHardLastFlat = 12; // LAb
constexpr int minorHardLastFlat = 15; // FA
constexpr int fifthsToSharpKeys = 7;

void checkDegree(int degree)
{
    if (degree < firstAnsweredDegree || degree > lastDegree)
        throw std::out_of_range("degree " + std::to_string(degree) + " outside 2..8");
}

} // namespace

int stepOf(ScaleKind kind, int degree)
{
    const std::string_view key = scaleKey(kind);
    checkDegree(degree);
    // A template's offsets count from the tonic, degree 1.
    return scaleOffsets(key)[static_cast<std::size_t>(degree - 1)];
}

int nameOffsetOf(ScaleKind kind, int degree)
{
    checkDegree(degree);
    return nameOffsets[positionOf(kind)][static_cast<std::size_t>(degree - firstAnsweredDegree)];
}

int pitchOfIndex(int index)
{
    const int remainder = ((fifthSemitones * index - pitchOffset) % semitonesPerOctave + semitonesPerOctave)
                          % semitonesPerOctave;
    return lowestKeyboardNote + remainder;
}

int expectedKey(int tonicNote, ScaleKind kind, int degree)
{
    return tonicNote + stepOf(kind, degree);
}

int expectedName(int tonicIndex, ScaleKind kind, int degree)
{
    return tonicIndex + nameOffsetOf(kind, degree);
}

std::string_view scaleCaption(ScaleKind kind)
{
    static constexpr std::array<std::string_view, scaleKindCount> captions{
        "Gamme Majeure",
        "Gamme mineure harmonique",
        "Gamme mineure (mélodique ascendant)",
        "Gamme mineure (mélodique descendant)",
    };
    return captions[positionOf(kind)];
}

std::string_view scaleKey(ScaleKind kind)
{
    return scaleTemplates[positionOf(kind)].key;
}

int tonicIndexFor(ScaleKind kind, bool hardLevel, int drawn)
{
    const int cycleSize = hardLevel ? hardCycleLength : easyCycleLength;
    if (drawn < 1 || drawn > cycleSize)
        throw std::out_of_range("drawn number " + std::to_string(drawn) + " outside 1.."
                                + std::to_string(cycleSize));
    const bool major = !isMinor(kind);
    if (!hardLevel)
        return drawn + (major ? majorEasyBase : minorEasyBase);
    const int index = drawn + (major ? majorHardBase : minorHardBase);
    const int lastFlatKey = major ? majorHardLastFlat : minorHardLastFlat;
    return index > lastFlatKey ? index + fifthsToSharpKeys : index;
}

} // namespace solvane
