// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/MusicTables.h"

#include "exercise/PictureGeometry.h"
#include "midi/ScaleTemplates.h"
#include "music/Scales.h"

#include <optional>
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
    checkDegree(degree);
    // Any tonic spells the same steps; middle C needs no sign.
    constexpr SpelledNote tonic{{Letter::C, Alteration::Natural}, 4};
    const auto scale = spelledScale(kind, tonic);
    return (*scale)[static_cast<std::size_t>(degree - tonicDegree)].midiNote().semitonesAbove(tonic.midiNote());
}

int nameOffsetOf(ScaleKind kind, int degree)
{
    checkDegree(degree);
    return fifthsFromTonic(kind)[static_cast<std::size_t>(degree - tonicDegree)];
}

int pitchOfIndex(int index)
{
    const std::optional<NoteName> name = NoteName::fromStoredIndex(index);
    if (!name)
        throw std::out_of_range("name index " + std::to_string(index) + " outside 1..35");
    // The tonics sound in the octave that begins at the picture's lowest key.
    const MidiNote lowest{KeyboardGeometry::lowestNote};
    return lowest.number + (name->pitchClass() - lowest.pitchClass() + semitonesPerOctave) % semitonesPerOctave;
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
