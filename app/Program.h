#pragma once

#include "forms/InputGate.h"
#include "forms/Page02.h"
#include "forms/Unit1simplif.h"
#include "midi/Umidi2.h"

#include <memory>
#include <string>

namespace solvane {

class Clock;
class MidiOutputs;

// The program's parts in the order they come up: the MIDI output first (its
// notice before any window), then the main window, shown, then the theory
// page, hidden. Shutdown silences and closes the MIDI output once.
class Program {
public:
    Program(Clock& clock, MidiOutputs& outputs, TMidi::NoDeviceNotice noDeviceNotice,
            TForm1::ErrorReporter reportError, std::string midiTracePath = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Runs the message loop until the main window closes, then shuts down.
    int run();
    void shutdown();

    TMidi Midi;
    InputGate gate;
    TForm1 Form1;
    TForm2 Form2;
};

} // namespace solvane
