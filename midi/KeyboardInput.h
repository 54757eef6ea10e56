#pragma once

#include <string>
#include <vector>

namespace solvane {

// A MIDI input listening to the machine's keyboards (see MidiKeyboardInput);
// its handlers no longer run once it is gone.
class KeyboardInput {
public:
    virtual ~KeyboardInput() = default;
    // The sources listened to now.
    [[nodiscard]] virtual std::vector<std::string> listenedSources() const = 0;
    // Why a MIDI system is not listened to, one line each; never shown to the student.
    [[nodiscard]] virtual std::vector<std::string> problems() const = 0;
};

} // namespace solvane
