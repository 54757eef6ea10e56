// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace solvane {

// A scale as semitone offsets above its tonic, from 0 (the tonic) up to 12
// (its octave).
struct ScaleTemplate {
    static constexpr std::size_t longest = 13;

    std::string_view key;
    std::array<std::uint8_t, longest> offsetSlots;
    std::size_t length;

    [[nodiscard]] constexpr std::span<const std::uint8_t> offsets() const { return {offsetSlots.data(), length}; }
};

// The scales the player knows, searched in this order. The first four are the
// exercise's scale kinds 1 to 4.
inline constexpr std::array<ScaleTemplate, 17> scaleTemplates{{
    {"maj", {0, 2, 4, 5, 7, 9, 11, 12}, 8},
    {"harm", {0, 2, 3, 5, 7, 8, 11, 12}, 8},
    {"asc", {0, 2, 3, 5, 7, 9, 11, 12}, 8},
    {"desc", {0, 2, 3, 5, 7, 8, 10, 12}, 8},
    {"tons", {0, 2, 4, 6, 8, 10, 12}, 7},
    {"penta", {0, 2, 4, 7, 9, 12}, 6},
    {"mre", {0, 2, 3, 5, 7, 9, 10, 12}, 8},
    {"msol", {0, 2, 4, 5, 7, 9, 10, 12}, 8},
    {"mfa", {0, 2, 4, 6, 7, 9, 11, 12}, 8},
    {"mmi", {0, 1, 3, 5, 7, 8, 10, 12}, 8},
    {"majh", {0, 2, 4, 5, 7, 8, 11, 12}, 8},
    {"acou", {0, 2, 4, 6, 7, 9, 10, 12}, 8},
    {"lim2", {0, 1, 3, 4, 6, 7, 9, 10, 12}, 9},
    {"lim3", {0, 2, 3, 4, 6, 7, 8, 10, 11, 12}, 10},
    {"lim4", {0, 1, 2, 5, 6, 7, 8, 11, 12}, 9},
    {"lim5", {0, 1, 5, 6, 7, 11, 12}, 7},
    {"chrom", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13},
}};

// The offsets of the scale with exactly this key (letter case counts); empty
// when there is none.
[[nodiscard]] constexpr std::span<const std::uint8_t> scaleOffsets(std::string_view key)
{
    for (const ScaleTemplate& scale : scaleTemplates) {
        if (scale.key == key)
            return scale.offsets();
    }
    return {};
}

} // namespace solvane
