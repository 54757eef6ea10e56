// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace solvane {

// The seven letter names, in the order of the staff's steps from C.
enum class Letter : std::uint8_t { C, D, E, F, G, A, B };

inline constexpr int lettersPerOctave = 7;
inline constexpr int semitonesPerOctave = 12;

// What a sign does to its letter, in semitones.
enum class Alteration : std::int8_t { DoubleFlat = -2, Flat = -1, Natural = 0, Sharp = 1, DoubleSharp = 2 };

[[nodiscard]] constexpr int semitonesOf(Alteration alteration) { return static_cast<int>(alteration); }

// A key of a MIDI instrument; 60 is middle C.
struct MidiNote {
    int number = 0;

    [[nodiscard]] constexpr MidiNote transposed(int semitones) const { return {number + semitones}; }
    [[nodiscard]] constexpr int semitonesAbove(MidiNote lower) const { return number - lower.number; }
    [[nodiscard]] constexpr int pitchClass() const
    {
        return (number % semitonesPerOctave + semitonesPerOctave) % semitonesPerOctave;
    }
    friend constexpr auto operator<=>(MidiNote, MidiNote) = default;
};

// A note's name without its octave: a letter and an alteration, from double
// flat to double sharp, 35 names in all.
class NoteName {
public:
    constexpr NoteName(Letter letter, Alteration alteration) : letter_(letter), alteration_(alteration) {}

    [[nodiscard]] constexpr Letter letter() const { return letter_; }
    [[nodiscard]] constexpr Alteration alteration() const { return alteration_; }

    // Place on the line of fifths counted from C: G is 1, F is -1, F sharp 6,
    // B flat -2. Names a fifth apart are one place apart, whatever their signs.
    [[nodiscard]] constexpr int fifthsFromC() const
    {
        return letterFifths[static_cast<std::size_t>(letter_)] + lettersPerOctave * semitonesOf(alteration_);
    }
    // The name at that place, when it needs no more than two signs.
    [[nodiscard]] static constexpr std::optional<NoteName> atFifthsFromC(int fifths)
    {
        if (fifths < lowestFifths || fifths > highestFifths)
            return std::nullopt;
        // F double flat, the lowest, is the first of seven letters by five signs.
        const int fromLowest = fifths - lowestFifths;
        const Letter letter = lettersAlongFifths[static_cast<std::size_t>(fromLowest % lettersPerOctave)];
        const auto alteration = static_cast<Alteration>(fromLowest / lettersPerOctave - 2);
        return NoteName{letter, alteration};
    }
    // The name that many fifths above (below when negative), when it has one.
    [[nodiscard]] constexpr std::optional<NoteName> movedByFifths(int fifths) const
    {
        return atFifthsFromC(fifthsFromC() + fifths);
    }

    // The number the stored files give a name: its place along the line of
    // fifths from F double flat (1) to B double sharp (35).
    [[nodiscard]] constexpr int storedIndex() const { return fifthsFromC() - lowestFifths + 1; }
    [[nodiscard]] static constexpr std::optional<NoteName> fromStoredIndex(int index)
    {
        return atFifthsFromC(index - 1 + lowestFifths);
    }

    // Semitones above the C below, 0..11: C flat is 11, B sharp 0.
    [[nodiscard]] constexpr int pitchClass() const
    {
        const int semitones = naturalSemitones[static_cast<std::size_t>(letter_)] + semitonesOf(alteration_);
        return (semitones % semitonesPerOctave + semitonesPerOctave) % semitonesPerOctave;
    }

    friend constexpr bool operator==(NoteName, NoteName) = default;

private:
    static constexpr std::array<int, lettersPerOctave> letterFifths{0, 2, 4, -1, 1, 3, 5};
    static constexpr std::array<Letter, lettersPerOctave> lettersAlongFifths{
        Letter::F, Letter::C, Letter::G, Letter::D, Letter::A, Letter::E, Letter::B};
    static constexpr std::array<int, lettersPerOctave> naturalSemitones{0, 2, 4, 5, 7, 9, 11};
    static constexpr int lowestFifths = -1 - 2 * lettersPerOctave;  // F double flat
    static constexpr int highestFifths = 5 + 2 * lettersPerOctave;  // B double sharp

    friend struct SpelledNote;

    Letter letter_;
    Alteration alteration_;
};

inline constexpr int noteNameCount = 35;

// A written note: its name and its octave, counted as musicians of the
// English-speaking world do (middle C is C4, and the B just below it B3, even
// when written B sharp).
struct SpelledNote {
    NoteName name;
    int octave = 4;

    [[nodiscard]] constexpr MidiNote midiNote() const
    {
        const int natural = NoteName::naturalSemitones[static_cast<std::size_t>(name.letter())];
        return {(octave + 1) * semitonesPerOctave + natural + semitonesOf(name.alteration())};
    }
    // Steps of the staff from C0: C4 is 28, D4 29; a sign does not move a note.
    [[nodiscard]] constexpr int staffStep() const
    {
        return octave * lettersPerOctave + static_cast<int>(name.letter());
    }
    friend constexpr bool operator==(SpelledNote, SpelledNote) = default;
};

// The name as the program writes it in French: "DO", "FA#", "SIb", "SOLx", "REbb".
[[nodiscard]] std::string frenchWrittenName(NoteName name);

} // namespace solvane
