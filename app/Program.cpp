#include "app/Program.h"

#include "forms/WindowSwitch.h"

#include <QApplication>

namespace solvane {

Program::Program(Clock& clock, MidiOutputs& outputs, TMidi::NoDeviceNotice noDeviceNotice,
                 TForm1::ErrorReporter reportError, std::string midiTracePath)
    : Midi(clock, outputs, std::move(noDeviceNotice), std::move(midiTracePath))
    , Form1(clock, Midi, gate, std::move(reportError))
{
    centreOnScreen(Form1);
    Form1.show();
    centreOnScreen(Form2);
    Form1.setTheoryPage(&Form2);
    Form2.setMainWindow(&Form1);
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
    Midi.Shutdown();
}

} // namespace solvane
