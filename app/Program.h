// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/SessionEnd.h"
#include "exercise/ExerciseEngine.h"
#include "forms/InputGate.h"
#include "forms/MainWindow.h"
#include "forms/TheoryPage.h"
#include "midi/MidiPlayer.h"
#include "platform/Clock.h"

#include <optional>
#include <string>

namespace solvane {

class AnswerListener;
class MidiOutputs;

// The program's parts in the order they come up: the MIDI output first (its
// notice before any window), then the main window with the first series,
// shown, and the theory page, hidden. Shutdown silences and closes the MIDI
// output once. The end of the computer's session ends the series as the quit
// button does.
class Program {
public:
    struct Settings {
        std::string midiTracePath;
        ResultsLogPlace resultsLog;
        AnswerListener* answerListener = nullptr;
        // A revision series instead of the first normal one.
        std::optional<RevisionSettings> revision;
        // What the settings menu enables, and the series the run starts with.
        OpenedItems opened = OpenedItems::majorEasy();
        SeriesChoice firstSeries;
    };

    Program(Clock& clock, MidiOutputs& outputs, MidiPlayer::NoDeviceNotice noDeviceNotice,
            MainWindow::ErrorReporter reportError, Settings settings);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Runs the message loop until the main window closes, then shuts down.
    int run();
    void shutdown();

    // The waits of notes and pauses, during which the window still answers
    // screen readers.
    SlicedWaitClock waits;
    MidiPlayer midi;
    InputGate gate;
    MainWindow mainWindow;
    TheoryPage theoryPage;
    ExerciseEngine engine;
    SessionEnd sessionEnd{mainWindow};
};

} // namespace solvane
