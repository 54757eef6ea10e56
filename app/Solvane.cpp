// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/StudentAssignment.h"
#include "classroom/ClassFolderCopy.h"
#include "exercise/PracticeChoice.h"
#include "history/AccountPrivacy.h"
#include "history/HistoryExport.h"
#include "history/HistoryPath.h"
#include "history/HistoryRecorder.h"
#include "history/RevisionReader.h"
#include "midi/MidiPortRules.h"
#include "midi/OutputFollower.h"
#include "midi/SoundDiagnosis.h"
#include "midi/SoundProblems.h"
#include "midi/module/SoundModule.h"
#include "midi/module/SoundSystem.h"
#include "platform/Clock.h"
#include "platform/Configuration.h"
#include "platform/LocaleFormats.h"
#include "platform/Processes.h"
#include "platform/ResultsPath.h"
#include "toolkit/FrenchToolkit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString programTitle = QStringLiteral("Construction de gammes");
constexpr int usageError = 2;

// Where to trace MIDI messages: the program's own setting in the environment.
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

void logProblem(std::string_view problem)
{
    std::cerr << "solvane: " << problem << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const solvane::CommandLine commandLine = solvane::readCommandLine(arguments);
    using Action = solvane::CommandLine::Action;
    // Before anything reads or writes them: the account's answers are its own.
    if (commandLine.action == Action::exercise || commandLine.action == Action::revision
        || commandLine.action == Action::exportHistory)
        for (const std::string& said : solvane::keepPrivateToAccount(solvane::accountPrivateFolders()))
            logProblem(said);
    // The options that open no window are answered on the terminal.
    switch (commandLine.action) {
    case Action::exportHistory: return solvane::runHistoryExport(commandLine.argument);
    case Action::help: std::cout << solvane::helpText(); return EXIT_SUCCESS;
    case Action::version: std::cout << "solvane " << SOLVANE_VERSION << '\n'; return EXIT_SUCCESS;
    case Action::diagnostic:
        std::cout << solvane::describeSound(
            solvane::diagnoseSound(solvane::runningProgramFolder() + "/" + SOLVANE_SOUND_MODULE));
        return EXIT_SUCCESS;
    case Action::mistake: std::cerr << "solvane : " << commandLine.argument << '\n'; return usageError;
    case Action::exercise:
    case Action::revision: break;
    }

    // Why there is no sound is said once on stderr, from whichever part finds it.
    solvane::SoundProblems soundProblems;
    const auto reportSoundProblem = [&soundProblems](std::string_view problem) { soundProblems.say(problem); };
    // Asking the system for its MIDI and audio outputs takes as long as starting
    // the window toolkit: both go on at once, the asking on a thread of its own.
    solvane::SoundModule sound(solvane::runningProgramFolder() + "/" + SOLVANE_SOUND_MODULE,
                               solvane::machineMayHaveSound(), reportSoundProblem);

    // Every answer also goes to the history; a history that fails only logs.
    // The class folder, when the school set one, follows the history: it is
    // made before the recorder and goes after it, taking its last answers.
    const std::unique_ptr<solvane::ClassFolderCopy> classCopy = solvane::classFolderCopyFor(
        solvane::historyPath(), [](const std::string& line) { logProblem(line); });
    solvane::HistoryRecorderOptions historyOptions;
    if (classCopy)
        historyOptions.written = [&classCopy] { classCopy->historyWritten(); };
    solvane::HistoryRecorder history(solvane::historyPath(), historyOptions);

    // The kinds and levels the student may practise: their own choice, and
    // the class assignment's, which is read on a thread of its own.
    solvane::RealClock clock;
    const solvane::PersonalChoice choice = solvane::readPersonalChoice(logProblem);
    solvane::OpenedItems opened = choice.opened;
    std::unique_ptr<solvane::StudentAssignment> assignment;
    if (const std::optional<std::filesystem::path> classFolder = solvane::configuredClassFolder())
        assignment = std::make_unique<solvane::StudentAssignment>(
            solvane::StudentAssignment::Settings{*classFolder, solvane::historyPath(),
                                                 solvane::historyPath().parent_path() / "devoir.txt", choice.opened,
                                                 solvane::LocaleFormats::user().decimalSeparator(), logProblem,
                                                 !commandLine.scaleKind && !commandLine.hardLevel
                                                     && commandLine.action != Action::revision},
            clock, &history);
    // Only a kind or level that the student's own choice does not open waits
    // for the class folder, a little.
    if (!solvane::notOpenedProblem(commandLine, opened).empty() && assignment)
        opened = assignment->openedWithin(std::chrono::seconds(2));
    if (const std::string refusal = solvane::notOpenedProblem(commandLine, opened); !refusal.empty()) {
        std::cerr << "solvane : " << refusal << '\n';
        return usageError;
    }

    // A revision reads the history while the toolkit starts; the first
    // question waits for it, and so does the window when the history chooses
    // the kind. A normal series never reads it.
    std::optional<std::shared_future<solvane::RevisionHistory>> pastAnswers;
    std::optional<solvane::RevisionSettings> revision;
    if (commandLine.action == Action::revision) {
        pastAnswers =
            std::async(std::launch::async, [] { return solvane::readRevisionHistory(solvane::historyPath()); }).share();
        revision = solvane::RevisionSettings{[&pastAnswers] { return pastAnswers->get(); }, std::nullopt};
        // The kinds an assignment opens may hold the weakest points.
        if (!commandLine.scaleKind && assignment)
            opened = assignment->openedWithin(std::chrono::seconds(2));
        // The tonics of the level asked for, else of the levels the student
        // chose, else of both.
        if (commandLine.hardLevel)
            revision->levels = {!*commandLine.hardLevel, *commandLine.hardLevel};
        else if (choice.levelsChosen)
            revision->levels = opened.levels;
    }

    // Anything else on the command line is not read: the toolkit sees the program name only.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication application(toolkitArgc, argv);
    solvane::installFrenchToolkitTexts(application);
    // The font list is read while the outputs may still be counted: the
    // notice and the main window both need it, whichever comes.
    static_cast<void>(QFontDatabase::families());

    solvane::SeriesChoice first = solvane::firstSeries(commandLine, opened);
    // Without a kind asked for, a revision works on the weakest points.
    if (revision && !commandLine.scaleKind)
        first.scaleKind = solvane::weakestKind(pastAnswers->get(), opened.kinds, first.scaleKind, revision->levels);

    solvane::AnswerListener* listener = assignment ? static_cast<solvane::AnswerListener*>(assignment.get()) : &history;
    solvane::Program program(clock, sound, showNoDeviceNotice, showHandlerFailure,
                             {midiTracePath(), {solvane::resultsFolder(), solvane::resultsFile()}, listener,
                              std::move(revision), opened, first});
    if (assignment)
        assignment->attach(program.engine, program.mainWindow);
    // Outputs that come and go are followed on the window's thread, where the
    // notes are played; without a sound system nothing comes or goes.
    std::optional<solvane::OutputFollower> outputFollower;
    if (solvane::SoundSystem* system = sound.system())
        outputFollower.emplace(program.midi.port(), *system, reportSoundProblem,
                               solvane::configuredValue(solvane::configuredOutputSetting));
    // Keys played on a MIDI keyboard and outputs that come and go reach the
    // window's thread from the input's own; the input goes first, before
    // the follower and the window it hands them to.
    const solvane::KeyboardListening keyboard = sound.listen(
        {std::bind_front(&solvane::MainWindow::postPlayedNote, &program.mainWindow),
         [&program, &outputFollower](const solvane::MidiOutputChange& change) {
             QMetaObject::invokeMethod(
                 &program.mainWindow, [&outputFollower, change] { outputFollower->outputChanged(change); },
                 Qt::QueuedConnection);
         },
         {},
         reportSoundProblem});
    const int result = program.run();
    if (assignment)
        assignment->detach();
    return result;
}
