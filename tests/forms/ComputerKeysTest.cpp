#include "PlacedKeys.h"

#include "forms/ComputerKeys.h"

#include <gtest/gtest.h>

#include <optional>

namespace solvane::testing {
namespace {

TEST(ComputerKeys, EachOfTheTwentyFourPlacesPlaysItsKeyOfThePicture)
{
    for (const PlacedKey& key : placedKeys)
        EXPECT_EQ(pictureNoteForScanCode(key.scanCode), std::optional<int>(key.note)) << "key " << key.label;
}

TEST(ComputerKeys, KeysOutsideTheLayoutPlayNothing)
{
    struct Unplaced {
        const char* name;
        std::uint32_t scanCode;
    };
    const Unplaced unplaced[] = {
        {"no scan code (synthetic event)", 0},
        {"below the X11 offset", 7},
        {"Escape", keyCode::escape},
        {"Tab", keyCode::tab},
        {"Return", keyCode::returnKey},
        {"Space", keyCode::space},
        {"keypad Enter", keyCode::keypadEnter},
        {"Up", keyCode::up},
        {"Left", keyCode::left},
        {"Right", keyCode::right},
        {"Down", keyCode::down},
        {"1, left of FA sharp", 10},
        {"5, between SI and DO", 14},
        {"8, right of RE sharp", 17},
        {"I, right of MI", 31},
        {"A, left of FA sharp", 38},
        {"G, between SI and DO", 42},
        {"K, right of RE sharp", 45},
        {"comma, right of MI", 59},
        {"left Shift", 50},
        {"a far code", 0xFFFF'FFFF},
    };
    for (const Unplaced& key : unplaced)
        EXPECT_EQ(pictureNoteForScanCode(key.scanCode), std::nullopt) << key.name;
}

} // namespace
} // namespace solvane::testing
