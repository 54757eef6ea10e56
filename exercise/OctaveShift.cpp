// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/OctaveShift.h"

#include <stdexcept>
#include <string>

namespace solvane {

namespace {

constexpr int octave = 12;
constexpr int halfOctave = 6;

// Remainder in 0..11 whatever the sign of the dividend.
constexpr int semitonesAboveOctave(int interval)
{
    return ((interval % octave) + octave) % octave;
}

} // namespace

void OctaveShift::reset()
{
    shift_.reset();
}

int OctaveShift::toPicture(int played, int expectedNext) const
{
    if (shift_)
        return played + *shift_;
    const int above = semitonesAboveOctave(expectedNext - played);
    const int lower = expectedNext - above; // same pitch class as played, at or below the expected key
    if (above < halfOctave)
        return lower;
    if (above > halfOctave)
        return lower + octave;
    return onPicture(lower) || !onPicture(lower + octave) ? lower : lower + octave;
}

void OctaveShift::acceptRight(int played, int pictureNote)
{
    const int shift = pictureNote - played;
    if (semitonesAboveOctave(shift) != 0 || (shift_ && *shift_ != shift))
        throw std::invalid_argument("the played note " + std::to_string(played) + " was not moved to "
                                    + std::to_string(pictureNote));
    shift_ = shift;
}

} // namespace solvane
