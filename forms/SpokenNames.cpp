// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/SpokenNames.h"

#include "exercise/MusicTables.h"
#include "exercise/PictureGeometry.h"
#include "exercise/SaidNames.h"

#include <array>
#include <stdexcept>
#include <string>

namespace solvane {

namespace {

constexpr int semitonesPerOctave = 12;
constexpr int firstKey = KeyboardGeometry::lowestNote;
constexpr int lastKey = KeyboardGeometry::highestNote;

// From FA, the first key of each octave of the picture; a black key by both
// of its names, since it is as much the one as the other.
constexpr std::array<const char*, semitonesPerOctave> keyNames{
    "FA",     "FA dièse ou SOL bémol", "SOL", "SOL dièse ou LA bémol", "LA",     "LA dièse ou SI bémol",
    "SI",     "DO",                    "DO dièse ou RE bémol",         "RE",     "RE dièse ou MI bémol", "MI",
};
constexpr std::array<bool, semitonesPerOctave> blackKeys{
    false, true, false, true, false, true, false, false, true, false, true, false,
};

// The place of a note's sound in an octave of the picture, FA first.
int soundInOctave(int note)
{
    return ((note - firstKey) % semitonesPerOctave + semitonesPerOctave) % semitonesPerOctave;
}

int placeInOctave(int note)
{
    if (note < firstKey || note > lastKey)
        throw std::out_of_range("no key " + std::to_string(note) + " on the keyboard picture");
    return (note - firstKey) % semitonesPerOctave;
}

// ", octave 1" for the keys FA 53 to MI 64, ", octave 2" above.
QString spokenOctave(int note)
{
    return QStringLiteral(", octave ") + QString::number(1 + (note - firstKey) / semitonesPerOctave);
}

} // namespace

QString spokenSentence(const QString& written)
{
    return QString::fromStdString(sentenceAsSaid(written.toStdString()));
}

QString spokenNoteName(std::string_view writtenName)
{
    return QString::fromStdString(noteNameAsSaid(writtenName));
}

bool isBlackKey(int note)
{
    return blackKeys[static_cast<std::size_t>(placeInOctave(note))];
}

QString spokenKeyName(int note)
{
    return QString::fromUtf8(keyNames[static_cast<std::size_t>(placeInOctave(note))]) + spokenOctave(note);
}

QString spokenNoteOnKey(std::string_view writtenName, int note)
{
    placeInOctave(note);
    return spokenNoteName(writtenName) + spokenOctave(note);
}

QString spokenWrongPress(AnswerPhase phase, int given)
{
    const QString verdict = QStringLiteral("Faux : ");
    if (phase == AnswerPhase::Names) {
        if (given < 1 || given >= static_cast<int>(noteNames.size()))
            return verdict + QStringLiteral("aucun nom.");
        return verdict + spokenNoteName(noteNames[static_cast<std::size_t>(given)]) + QLatin1Char('.');
    }
    if (given < firstKey || given > lastKey)
        return verdict + QString::fromUtf8(keyNames[static_cast<std::size_t>(soundInOctave(given))])
               + QStringLiteral(", hors du clavier.");
    return verdict + spokenKeyName(given) + QLatin1Char('.');
}

} // namespace solvane
