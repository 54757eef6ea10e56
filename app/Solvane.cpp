#include "app/Program.h"
#include "midi/SystemOutputs.h"
#include "platform/Clock.h"
#include "platform/ResultsPath.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <string>

namespace {

const QString programTitle = QStringLiteral("Construction de gammes");

// The only setting read from the environment: where to trace MIDI messages.
std::string midiTracePath()
{
    const char* path = std::getenv("SOLVANE_MIDI_TRACE");
    return path != nullptr ? path : "";
}

void showNoDeviceNotice(std::string_view message)
{
    QMessageBox box(QMessageBox::NoIcon, programTitle,
                    QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())), QMessageBox::Ok);
    box.exec();
}

void showHandlerFailure(QWidget* window, const QString& message)
{
    QMessageBox::critical(window, programTitle, message);
}

} // namespace

int main(int argc, char** argv)
{
    // Asking the system for its MIDI and audio outputs takes as long as starting
    // the window toolkit: both go on at once.
    solvane::SystemOutputs outputs;
    outputs.startProbing();

    // The program takes no command line: the toolkit sees the program name only.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication application(toolkitArgc, argv);

    solvane::RealClock clock;
    solvane::Program program(clock, outputs, showNoDeviceNotice, showHandlerFailure,
                             {midiTracePath(), {solvane::resultsFolder(), solvane::resultsFile()}, nullptr});
    return program.run();
}
