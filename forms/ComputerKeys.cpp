// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/ComputerKeys.h"

#include <QtGlobal>

#include <algorithm>
#include <array>

namespace solvane {

namespace {

struct PlacedKey {
    std::uint32_t pcScanCode; // the key's place: its scan code on a PC keyboard (set 1)
    int note;
};

// Each black key sits on the key of the row above that straddles the two
// white keys it lies between, as on a piano; the rows' stagger leaves the
// keys between MI and FA and between SI and DO unused.
constexpr std::array<PlacedKey, 24> placedKeys{{
    {0x2C, 53}, {0x1F, 54}, {0x2D, 55}, {0x20, 56}, {0x2E, 57}, {0x21, 58}, {0x2F, 59}, // Z S X D C F V
    {0x30, 60}, {0x23, 61}, {0x31, 62}, {0x24, 63}, {0x32, 64},                         // B H N J M
    {0x10, 65}, {0x03, 66}, {0x11, 67}, {0x04, 68}, {0x12, 69}, {0x05, 70}, {0x13, 71}, // Q 2 W 3 E 4 R
    {0x14, 72}, {0x07, 73}, {0x15, 74}, {0x08, 75}, {0x16, 76},                         // T 6 Y 7 U
}};

// The PC scan code of a native one. For the keys of the layout, Linux input
// codes equal PC scan codes, and X11 and Wayland add 8 to them.
std::optional<std::uint32_t> pcScanCodeOf(std::uint32_t nativeScanCode)
{
#if defined(Q_OS_WIN)
    return nativeScanCode;
#elif defined(Q_OS_MACOS)
    // Key events on macOS carry no scan code: the layout is not available there.
    Q_UNUSED(nativeScanCode);
    return std::nullopt;
#else
    constexpr std::uint32_t xkbOffset = 8;
    if (nativeScanCode < xkbOffset)
        return std::nullopt;
    return nativeScanCode - xkbOffset;
#endif
}

} // namespace

std::optional<int> pictureNoteForScanCode(std::uint32_t nativeScanCode)
{
    const std::optional<std::uint32_t> place = pcScanCodeOf(nativeScanCode);
    if (!place)
        return std::nullopt;
    for (const PlacedKey& key : placedKeys)
        if (key.pcScanCode == *place)
            return key.note;
    return std::nullopt;
}

KeysHeldDown::Key& KeysHeldDown::entry(std::uint32_t key)
{
    const auto found = std::find_if(keys_.begin(), keys_.end(), [key](const Key& known) { return known.key == key; });
    if (found != keys_.end())
        return *found;
    return keys_.emplace_back(Key{.key = key});
}

bool KeysHeldDown::press(std::uint32_t key, std::uint64_t timestamp)
{
    Key& pressed = entry(key);
    const bool repeat = pressed.down || (timestamp != 0 && timestamp == pressed.releasedAt);
    pressed.down = true;
    return !repeat;
}

void KeysHeldDown::release(std::uint32_t key, std::uint64_t timestamp)
{
    Key& released = entry(key);
    released.down = false;
    released.releasedAt = timestamp;
}

} // namespace solvane
