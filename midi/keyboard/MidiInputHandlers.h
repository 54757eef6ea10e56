// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/SoundProblems.h"

#include <functional>
#include <string>

namespace solvane {

// A system MIDI output that appeared or went away while the program runs.
struct MidiOutputChange {
    enum class Kind { Appeared, Gone };
    Kind kind = Kind::Appeared;
    // As RtMidiPort and the sound system name the output ("Client:Port 128:0").
    std::string name;
};

// What the MIDI input tells its owner. Every handler runs on the input's own
// thread, one at a time, and must neither throw nor block for long; an empty
// handler is not called.
struct MidiInputHandlers {
    // A key was pressed on a MIDI source: a note-on with a velocity above 0.
    std::function<void(int note)> notePressed;
    std::function<void(const MidiOutputChange&)> outputChanged;
    // The sources listened to changed; MidiKeyboardInput::listenedSources()
    // already holds the new list.
    std::function<void()> sourcesChanged;
    // Something keeps a MIDI system from being listened to, or went wrong
    // since, in French; never shown to the student.
    ProblemReport problem;
};

} // namespace solvane
