// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace solvane {

// The notes that the keyboard picture shows: FA 53 to MI 76.
inline constexpr int lowestPictureNote = 53;
inline constexpr int highestPictureNote = 76;

[[nodiscard]] constexpr bool onPicture(int note)
{
    return note >= lowestPictureNote && note <= highestPictureNote;
}

// Moves the notes of a real MIDI keyboard onto the keyboard picture by whole
// octaves, one question at a time. Until the question's first right key a
// played note goes to the octave nearest the key expected next; that right
// key fixes the shift, which then moves every later note of the question, so
// that a scale must still rise from the tonic in whatever octave it is played.
class OctaveShift {
public:
    // A new question: no shift yet.
    void reset();

    // Where a played note lands on the picture. Before a shift is fixed, a
    // note exactly six semitones from the expected key has two nearest
    // octaves: it goes to the lower one unless only the upper one is on the
    // picture (either way it is a wrong key). Once the shift is fixed the
    // result may lie off the picture (see onPicture()): a wrong key.
    [[nodiscard]] int toPicture(int played, int expectedNext) const;

    // The played note was judged right as pictureNote; the first such note of
    // a question fixes the shift. Throws std::invalid_argument when
    // toPicture() could not have moved the one to the other.
    void acceptRight(int played, int pictureNote);

    [[nodiscard]] bool fixed() const { return shift_.has_value(); }

private:
    std::optional<int> shift_; // semitones, a multiple of 12
};

} // namespace solvane
