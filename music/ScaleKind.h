// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace solvane {

// The four scales the exercise asks. Their numbers are those of the stored
// files (the history's columns, the class files, the settings) and of the
// settings menu's order.
enum class ScaleKind : std::uint8_t {
    Major = 1,
    HarmonicMinor = 2,
    MelodicMinorAscending = 3,
    MelodicMinorDescending = 4,
};

inline constexpr std::array<ScaleKind, 4> allScaleKinds{
    ScaleKind::Major,
    ScaleKind::HarmonicMinor,
    ScaleKind::MelodicMinorAscending,
    ScaleKind::MelodicMinorDescending,
};
inline constexpr std::size_t scaleKindCount = allScaleKinds.size();

// The kind's number in stored files, 1..4.
[[nodiscard]] constexpr int storedNumber(ScaleKind kind) { return static_cast<int>(kind); }

// The kind a stored number stands for; none outside 1..4.
[[nodiscard]] constexpr std::optional<ScaleKind> scaleKindFromStored(int number)
{
    for (ScaleKind kind : allScaleKinds) {
        if (storedNumber(kind) == number)
            return kind;
    }
    return std::nullopt;
}

// Where the kind stands in allScaleKinds, to index tables kept per kind.
[[nodiscard]] constexpr std::size_t positionOf(ScaleKind kind) { return static_cast<std::size_t>(storedNumber(kind) - 1); }

// The three minor kinds share the minor key's signature and tonics.
[[nodiscard]] constexpr bool isMinor(ScaleKind kind) { return kind != ScaleKind::Major; }

} // namespace solvane
