// SPDX-License-Identifier: GPL-3.0-or-later
// class_student: a student's program answering one question on DO major
// through the exercise's engine (with a recording view and a recording MIDI
// port, on the virtual clock), with the history and the class folder wired
// as the program wires them: the history in $XDG_DATA_HOME, the class folder
// from the settings. Usage: class_student RESULTS_FOLDER WRONG_KEYS
// Prints what the history and the copy report, one line each; exits with 0
// once every press is in the class folder, 1 when some are not, 2 on misuse.
#include "../exercise/RecordingView.h"

#include "exercise/ExerciseEngine.h"
#include "classroom/ClassFolderCopy.h"
#include "history/HistoryPath.h"
#include "history/HistoryRecorder.h"
#include "midi/MidiPlayer.h"
#include "tests/support/RecordingPort.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::filesystem::path resultsFolder = argv[1];
    const int wrongKeys = std::atoi(argv[2]);
    constexpr std::chrono::seconds limit{20};
    constexpr int tonicDo = 16;
    constexpr int wrongKey = 63;

    std::mutex printing;
    const solvane::HistoryLog log = [&printing](const std::string& line) {
        const std::lock_guard lock(printing);
        std::cout << line << std::endl;
    };
    const std::unique_ptr<solvane::ClassFolderCopy> classCopy = solvane::classFolderCopyFor(solvane::historyPath(), log);
    if (!classCopy)
        return 1;
    solvane::HistoryRecorderOptions options;
    options.log = log;
    options.written = [&classCopy] { classCopy->historyWritten(); };
    auto history = std::make_unique<solvane::HistoryRecorder>(solvane::historyPath(), options);

    solvane::VirtualClock clock{solvane::LocalDateTime{2026, 12, 14, 10, 15, 42, 0}};
    solvane::RecordingOutputs outputs{clock};
    solvane::MidiPlayer midi{clock, outputs, [](std::string_view) {}};
    solvane::testing::RecordingView view;
    solvane::ExerciseEngine engine(clock, midi, view, solvane::LocaleFormats::named("C"),
                                   {resultsFolder, resultsFolder / "results.txt"}, history.get());
    engine.start();
    for (int attempt = 0; attempt < 7 && engine.state().tonicIndex != tonicDo; ++attempt)
        engine.askQuestion();
    if (engine.state().tonicIndex != tonicDo)
        return 2;
    for (int wrong = 0; wrong < wrongKeys; ++wrong)
        engine.pressKey(wrongKey);
    for (const int key : {62, 64, 65, 67, 69, 71, 72})
        engine.pressKey(key);
    for (const int name : {18, 20, 15, 17, 19, 21, 16})
        engine.pressName(name);
    engine.quit();
    if (!history->waitUntilWritten(limit))
        return 1;
    history.reset();
    return classCopy->waitUntilCopied(limit) ? 0 : 1;
}
