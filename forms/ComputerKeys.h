// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace solvane {

// The keyboard picture on the computer keyboard, by the keys' physical places
// so that every layout (AZERTY, QWERTY, ...) finds them in the same spot. Laid
// out like a piano: the lower octave's white keys (FA 53 to MI 64) on the
// bottom letter row, Z X C V B N M on a QWERTY keyboard, its black keys on the
// row above, S D F H J; the upper octave's white keys (FA 65 to MI 76) on the
// top letter row, Q W E R T Y U, its black keys on the digit row, 2 3 4 6 7.
//
// The MIDI note of a key press by its native scan code, or nothing for a key
// outside the layout. Native scan codes are those of the platform's key
// events: X11 and Wayland key codes (the Linux input code plus 8), PC scan
// codes on Windows.
[[nodiscard]] std::optional<int> pictureNoteForScanCode(std::uint32_t nativeScanCode);

// The keys held down, from their press to their release, and the time stamp
// of each key's last release. A key held down repeats its press, and the
// window system does not always mark the repeats as such: X with detectable
// auto-repeat sends presses only, and X without it sends each repeat as a
// release and a press that carry the same server time stamp, marked only when
// both reached the toolkit together. So a press is a repeat when its key is
// already down, or when it carries the time stamp of the key's last release,
// however late it is handed on.
//
// Keys are told apart by one number of the caller's choice (a native scan
// code, a toolkit key code); time stamps are the window system's milliseconds,
// 0 when it gave none (such a press is never taken for a release's repeat).
class KeysHeldDown {
public:
    // True for the press that puts the key down; false for its repeats.
    [[nodiscard]] bool press(std::uint32_t key, std::uint64_t timestamp);
    void release(std::uint32_t key, std::uint64_t timestamp);
    // Forgets every key, whose release may now go elsewhere.
    void forgetAll() { keys_.clear(); }

private:
    struct Key {
        std::uint32_t key = 0;
        bool down = false;
        std::uint64_t releasedAt = 0;
    };
    Key& entry(std::uint32_t key);

    std::vector<Key> keys_; // a hand holds few keys at once
};

} // namespace solvane
