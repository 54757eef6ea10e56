#include "exercise/MusicTables.h"

#include <charconv>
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

const std::array<std::string_view, 5> stepPatterns{
    "",
    "02040507091112",
    "02030507081112",
    "02030507091112",
    "02030507081012",
};

const std::array<std::string_view, 5> namePatterns{
    "",
    "0204-101030500",
    "02-3-101-40500",
    "02-3-101030500",
    "02-3-101-4-200",
};

namespace {

constexpr int firstDegree = 2;
constexpr int lastDegree = 8;
constexpr int fieldWidth = 2;
constexpr int semitonesPerOctave = 12;
constexpr int lowestKeyboardNote = 53; // FA, left edge of the keyboard picture
constexpr int fifthSemitones = 7;
constexpr int pitchOffset = 45; // makes index 15 (FA) land on 0 semitones above FA

constexpr int easyCycle = 7;
constexpr int hardCycle = 8;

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

void checkScaleKind(int scaleKind)
{
    if (scaleKind < firstScaleKind || scaleKind > lastScaleKind)
        throw std::out_of_range("scale kind " + std::to_string(scaleKind) + " outside 1..4");
}

} // namespace

int patternField(std::string_view row, int degree)
{
    if (degree < firstDegree || degree > lastDegree)
        throw std::out_of_range("degree " + std::to_string(degree) + " outside 2..8");
    const auto start = static_cast<std::size_t>(fieldWidth * (degree - firstDegree));
    if (row.size() < start + fieldWidth)
        throw std::invalid_argument("pattern row \"" + std::string(row) + "\" has no field for degree "
                                    + std::to_string(degree));
    const std::string_view field = row.substr(start, fieldWidth);
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size())
        throw std::invalid_argument("pattern field \"" + std::string(field) + "\" is not a number");
    return value;
}

int pitchOfIndex(int index)
{
    const int remainder = ((fifthSemitones * index - pitchOffset) % semitonesPerOctave + semitonesPerOctave)
                          % semitonesPerOctave;
    return lowestKeyboardNote + remainder;
}

int expectedKey(int tonicNote, int scaleKind, int degree)
{
    checkScaleKind(scaleKind);
    return tonicNote + patternField(stepPatterns[static_cast<std::size_t>(scaleKind)], degree);
}

int expectedName(int tonicIndex, int scaleKind, int degree)
{
    checkScaleKind(scaleKind);
    return tonicIndex + patternField(namePatterns[static_cast<std::size_t>(scaleKind)], degree);
}

std::string_view scaleCaption(int scaleKind)
{
    static constexpr std::array<std::string_view, 5> captions{
        "",
        "Gamme Majeure",
        "Gamme mineure harmonique",
        "Gamme mineure (mélodique ascendant)",
        "Gamme mineure (mélodique descendant)",
    };
    checkScaleKind(scaleKind);
    return captions[static_cast<std::size_t>(scaleKind)];
}

std::string_view scaleKey(int scaleKind)
{
    static constexpr std::array<std::string_view, 5> keys{"", "maj", "harm", "asc", "desc"};
    checkScaleKind(scaleKind);
    return keys[static_cast<std::size_t>(scaleKind)];
}

int tonicIndexFor(int scaleKind, bool hardLevel, int drawn)
{
    checkScaleKind(scaleKind);
    const int cycleSize = hardLevel ? hardCycle : easyCycle;
    if (drawn < 1 || drawn > cycleSize)
        throw std::out_of_range("drawn number " + std::to_string(drawn) + " outside 1.."
                                + std::to_string(cycleSize));
    const bool major = scaleKind == 1;
    if (!hardLevel)
        return drawn + (major ? majorEasyBase : minorEasyBase);
    const int index = drawn + (major ? majorHardBase : minorHardBase);
    const int lastFlatKey = major ? majorHardLastFlat : minorHardLastFlat;
    return index > lastFlatKey ? index + fifthsToSharpKeys : index;
}

} // namespace solvane
