#include "forms/SpokenNames.h"

#include "exercise/PictureGeometry.h"

#include <array>
#include <stdexcept>
#include <string>

namespace solvane {

namespace {

struct Accidental {
    std::string_view written;
    const char* spoken;
};

// The longest signs first, so that "bb" is not read as "b".
constexpr std::array<Accidental, 4> accidentals{{
    {"bb", " double bémol"},
    {"b", " bémol"},
    {"#", " dièse"},
    {"x", " double dièse"},
}};

constexpr int semitonesPerOctave = 12;
constexpr int firstKey = KeyboardGeometry::lowestNote;
constexpr int lastKey = KeyboardGeometry::highestNote;

// From FA, the first key of each octave of the picture.
constexpr std::array<const char*, semitonesPerOctave> keyNames{
    "FA", "FA dièse", "SOL", "SOL dièse", "LA", "LA dièse", "SI", "DO", "DO dièse", "RE", "RE dièse", "MI",
};
constexpr std::array<bool, semitonesPerOctave> blackKeys{
    false, true, false, true, false, true, false, false, true, false, true, false,
};

int placeInOctave(int note)
{
    if (note < firstKey || note > lastKey)
        throw std::out_of_range("no key " + std::to_string(note) + " on the keyboard picture");
    return (note - firstKey) % semitonesPerOctave;
}

} // namespace

QString spokenNoteName(std::string_view writtenName)
{
    for (const Accidental& accidental : accidentals) {
        if (writtenName.size() > accidental.written.size() && writtenName.ends_with(accidental.written)) {
            const std::string_view letters = writtenName.substr(0, writtenName.size() - accidental.written.size());
            return QString::fromUtf8(letters.data(), static_cast<qsizetype>(letters.size()))
                   + QString::fromUtf8(accidental.spoken);
        }
    }
    return QString::fromUtf8(writtenName.data(), static_cast<qsizetype>(writtenName.size()));
}

bool isBlackKey(int note)
{
    return blackKeys[static_cast<std::size_t>(placeInOctave(note))];
}

QString spokenKeyName(int note)
{
    const int octave = 1 + (note - firstKey) / semitonesPerOctave;
    return QString::fromUtf8(keyNames[static_cast<std::size_t>(placeInOctave(note))])
           + QStringLiteral(", octave ") + QString::number(octave);
}

} // namespace solvane
