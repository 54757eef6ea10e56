// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlacedKeys.h"

#include "forms/ComputerKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace solvane::testing {
namespace {

// Checks the two halves of playing from the computer keyboard: which scan codes give a note of the
// picture, and which presses count as new ones. The layout tests look up placed keys and then
// codes that must give no note. The KeysHeldDown tests replay presses and releases in order
// through one object, since each verdict depends on the moves before it.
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
    // Scan codes here are X11 key codes, and the letters name QWERTY places. The rows sit at the
    // edges and gaps of the layout, where a range one key too wide would show. Codes 0 and 7 lie
    // below the offset of 8: in unsigned arithmetic 7 - 8 wraps to 4294967295.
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

// A key event as the window system hands it on: which key, press or
// release, and its server time stamp (0: none given).
struct KeyMove {
    std::uint32_t key;
    bool press;
    std::uint64_t timestamp;
};

// A verdict is true for a new press and false for a repeat. Releases give none, so a row with four
// presses and three releases lists four verdicts.
struct HeldKeysCase {
    const char* name;
    std::vector<KeyMove> moves;
    std::vector<bool> pressesOfTheirOwn; // one verdict for each press, in order
};

TEST(KeysHeldDown, APressIsARepeatWhileItsKeyIsDownOrAtTheTimeStampOfItsRelease)
{
    constexpr std::uint32_t q = 24;
    constexpr std::uint32_t w = 25;
    // In the third row the release and press at 510 give false, while the press at 900, long after
    // the release at 570, gives true. In the fourth, W's release at 510 still counts after Q's at
    // the same time, yet Q pressed at 511 is new: one millisecond is enough. In the last, equal
    // stamps of 0 do not make a repeat, but a key still down does.
    const HeldKeysCase cases[] = {
        {"pressed and released twice", {{q, true, 10}, {q, false, 90}, {q, true, 300}, {q, false, 380}}, {true, true}},
        {"held, X with detectable auto-repeat: presses only",
         {{q, true, 10}, {q, true, 510}, {q, true, 550}, {q, false, 570}, {q, true, 900}},
         {true, false, false, true}},
        {"held, X without it: a release and a press at one time stamp",
         {{q, true, 10}, {q, false, 510}, {q, true, 510}, {q, false, 550}, {q, true, 550}, {q, false, 570},
          {q, true, 900}},
         {true, false, false, true}},
        {"a press at the time stamp of another key's release",
         {{q, true, 10}, {w, true, 20}, {w, false, 510}, {q, false, 510}, {w, true, 510}, {q, true, 511}},
         {true, true, false, true}},
        {"two keys held at once, each repeating",
         {{q, true, 10}, {w, true, 20}, {w, false, 520}, {w, true, 520}, {q, false, 560}, {q, true, 560},
          {w, false, 600}, {q, false, 610}, {w, true, 700}},
         {true, true, false, false, true}},
        {"no time stamps (synthetic events): never a release's repeat",
         {{q, true, 0}, {q, false, 0}, {q, true, 0}, {q, true, 0}, {q, false, 0}, {q, true, 0}},
         {true, true, false, true}},
    };
    for (const HeldKeysCase& heldCase : cases) {
        // A fresh object for each row keeps held keys and release times from leaking into the
        // next.
        KeysHeldDown keys;
        std::vector<bool> verdicts;
        for (const KeyMove& move : heldCase.moves) {
            if (move.press)
                verdicts.push_back(keys.press(move.key, move.timestamp));
            else
                keys.release(move.key, move.timestamp);
        }
        // Comparing whole vectors also catches a row whose verdict count does not match its
        // presses.
        EXPECT_EQ(verdicts, heldCase.pressesOfTheirOwn) << heldCase.name;
    }
}

TEST(KeysHeldDown, AKeyForgottenPlaysAgainThoughItsReleaseWentElsewhere)
{
    KeysHeldDown keys;
    ASSERT_TRUE(keys.press(24, 10));
    // Without this the key would still count as down, and the press at 900 would be taken for a
    // repeat.
    keys.forgetAll();
    EXPECT_TRUE(keys.press(24, 900));
}

} // namespace
} // namespace solvane::testing
