// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/Notes.h"
#include "music/ScaleKind.h"

#include <optional>
#include <vector>

namespace solvane {

// A key signature: so many sharps (fifths above C) or flats (fifths below),
// up to seven.
class KeySignature {
public:
    static constexpr int mostSigns = 7;

    [[nodiscard]] static constexpr std::optional<KeySignature> withFifths(int fifths)
    {
        if (fifths < -mostSigns || fifths > mostSigns)
            return std::nullopt;
        return KeySignature{fifths};
    }
    // The signature of the scale's key: the major key for the major scale,
    // the minor key (a minor third below its relative major) for the three
    // minor kinds.
    [[nodiscard]] static constexpr std::optional<KeySignature> ofScale(ScaleKind kind, NoteName tonic)
    {
        constexpr int relativeMajorFifths = 3;
        return withFifths(tonic.fifthsFromC() - (isMinor(kind) ? relativeMajorFifths : 0));
    }

    [[nodiscard]] constexpr int fifths() const { return fifths_; }
    [[nodiscard]] constexpr int signCount() const { return fifths_ < 0 ? -fifths_ : fifths_; }

    // The alteration the signature gives every note of that letter.
    [[nodiscard]] constexpr Alteration alterationOf(Letter letter) const
    {
        // The seven names of a major key lie along the line of fifths from
        // the one below its tonic (F for C) to six places above it (B).
        for (int place = fifths_ - 1; place <= fifths_ + 5; ++place) {
            const std::optional<NoteName> name = NoteName::atFifthsFromC(place);
            if (name && name->letter() == letter)
                return name->alteration();
        }
        return Alteration::Natural;
    }

    // The altered names in the order a signature writes them: F sharp, C
    // sharp, G sharp... or B flat, E flat, A flat...
    [[nodiscard]] std::vector<NoteName> signs() const
    {
        constexpr int firstSharp = 6; // F sharp
        constexpr int firstFlat = -2; // B flat
        std::vector<NoteName> names;
        for (int sign = 0; sign < signCount(); ++sign) {
            const int place = fifths_ > 0 ? firstSharp + sign : firstFlat - sign;
            names.push_back(*NoteName::atFifthsFromC(place));
        }
        return names;
    }

    friend constexpr bool operator==(KeySignature, KeySignature) = default;

private:
    constexpr explicit KeySignature(int fifths) : fifths_(fifths) {}

    int fifths_;
};

} // namespace solvane
