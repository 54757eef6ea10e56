// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include "forms/WindowSwitch.h"
#include "platform/LocaleFormats.h"

#include <QApplication>

namespace solvane {

Program::Program(Clock& clock, MidiOutputs& outputs, MidiPlayer::NoDeviceNotice noDeviceNotice,
                 MainWindow::ErrorReporter reportError, Settings settings)
    : midi(clock, outputs, std::move(noDeviceNotice), settings.midiTracePath)
    , mainWindow(gate, std::move(reportError))
    , engine(clock, midi, mainWindow, LocaleFormats::user(), std::move(settings.resultsLog), settings.answerListener,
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
