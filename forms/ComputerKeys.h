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

// The computer keys held down, by native scan code, from their press to their
// release. A key held down repeats its press, and the window system does not
// always mark the repeats as such (X with detectable auto-repeat does not):
// a press of a key that is already down is a repeat, whatever its flag says.
class KeysHeldDown {
public:
    // True for the press that puts the key down; false while it is held.
    [[nodiscard]] bool press(std::uint32_t nativeScanCode);
    void release(std::uint32_t nativeScanCode);
    // Forgets every key, whose release may now go to another window.
    void forgetAll() { down_.clear(); }

private:
    std::vector<std::uint32_t> down_; // a hand holds few keys at once
};

} // namespace solvane
