// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace solvane::testing {

// The computer keys of the keyboard picture, named as a QWERTY keyboard
// labels them, with their X11 key codes (the Linux input code plus 8), which
// Qt gives as native scan codes on Linux.
struct PlacedKey {
    const char* label;
    std::uint32_t scanCode;
    int note;
};

inline constexpr std::array<PlacedKey, 24> placedKeys{{
    {"Z", 52, 53}, {"S", 39, 54}, {"X", 53, 55}, {"D", 40, 56}, {"C", 54, 57}, {"F", 41, 58},
    {"V", 55, 59}, {"B", 56, 60}, {"H", 43, 61}, {"N", 57, 62}, {"J", 44, 63}, {"M", 58, 64},
    {"Q", 24, 65}, {"2", 11, 66}, {"W", 25, 67}, {"3", 12, 68}, {"E", 26, 69}, {"4", 13, 70},
    {"R", 27, 71}, {"T", 28, 72}, {"6", 15, 73}, {"Y", 29, 74}, {"7", 16, 75}, {"U", 30, 76},
}};

inline std::uint32_t scanCodeOf(int note)
{
    for (const PlacedKey& key : placedKeys)
        if (key.note == note)
            return key.scanCode;
    throw std::out_of_range("no computer key for note " + std::to_string(note));
}

// X11 key codes of keys that keep their usual meaning.
namespace keyCode {
inline constexpr std::uint32_t escape = 9;
inline constexpr std::uint32_t tab = 23;
inline constexpr std::uint32_t returnKey = 36;
inline constexpr std::uint32_t space = 65;
inline constexpr std::uint32_t keypadEnter = 104;
inline constexpr std::uint32_t up = 111;
inline constexpr std::uint32_t left = 113;
inline constexpr std::uint32_t right = 114;
inline constexpr std::uint32_t down = 116;
} // namespace keyCode

} // namespace solvane::testing
