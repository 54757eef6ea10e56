// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include "forms/WindowSwitch.h"
#include "platform/LocaleFormats.h"

#include <QApplication>

namespace solvane {

namespace {

// How long a screen reader's call may wait while a note sounds: a reader
// that hears nothing for long says the program is hung.
constexpr std::chrono::milliseconds accessibilityAnswerSlice{10};

} // namespace

Program::Program(Clock& clock, MidiOutputs& outputs, MidiPlayer::NoDeviceNotice noDeviceNotice,
                 MainWindow::ErrorReporter reportError, Settings settings)
    : waits(clock, accessibilityAnswerSlice, [this] { gate.answerAccessibilityBus(); })
    , midi(waits, outputs, std::move(noDeviceNotice), settings.midiTracePath)
    , mainWindow(gate, std::move(reportError))
    , engine(waits, midi, mainWindow, LocaleFormats::user(), std::move(settings.resultsLog), settings.answerListener,
             std::move(settings.revision))
{
    mainWindow.openMenuItems(settings.opened);
    engine.start(settings.firstSeries);
    mainWindow.attach(engine);
    centreOnScreen(mainWindow);
    mainWindow.show();
    centreOnScreen(theoryPage);
    mainWindow.setTheoryPage(&theoryPage);
    theoryPage.setMainWindow(&mainWindow);
}

Program::~Program()
{
    shutdown();
}

int Program::run()
{
    const int result = QApplication::exec();
    shutdown();
    return result;
}

void Program::shutdown()
{
    midi.shutdown();
}

} // namespace solvane
