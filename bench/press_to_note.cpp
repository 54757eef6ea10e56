// SPDX-License-Identifier: GPL-3.0-or-later
// From a mouse press reaching the keyboard control to the note-on handed to the
// MIDI port, on the real clock and the real main window (offscreen): for right
// keys of the keyboard phase and for free play after it.
//
// Usage: press_to_note_bench [questions]   (default 4, about 11 s a question)

#include "StampingOutputs.h"
#include "Summary.h"

#include "app/Program.h"
#include "exercise/MusicTables.h"
#include "forms/Widgets.h"
#include "midi/ShortMessage.h"
#include "platform/ResultsPath.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using bench::SteadyTime;


void report(const char* what, const std::vector<double>& microseconds)
{
    if (microseconds.empty())
        return;
    const bench::Summary summary = bench::summarise(microseconds);
    std::printf("%-28s %4zu presses  median %8.1f us  90%% %8.1f us  worst %8.1f us\n", what, microseconds.size(),
                summary.median, summary.ninetieth, summary.worst);
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const int questions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;

    solvane::RealClock clock;
    bench::StampingOutputs outputs;
    solvane::Program program(clock, outputs, [](std::string_view) {}, [](QWidget*, const QString&) {},
                             {{}, {solvane::resultsFolder(), solvane::resultsFile()}, nullptr, std::nullopt});
    auto* keyboard = program.mainWindow.findChild<QWidget*>(QStringLiteral("keyboardPicture"));
    if (keyboard == nullptr)
        throw std::runtime_error("the main window has no keyboard picture");

    // Presses the middle of a note's column in the upper band and returns the
    // time to its note-on.
    const auto pressNote = [&](int note) {
        const std::size_t first = outputs.stamps.size();
        const SteadyTime pressed = std::chrono::steady_clock::now();
        QTest::mousePress(keyboard, Qt::LeftButton, {}, QPoint(21 * (note - 53) + 10, 30));
        const auto noteOn = std::find_if(outputs.stamps.begin() + static_cast<std::ptrdiff_t>(first), outputs.stamps.end(),
                                         [](const bench::Stamp& stamp) {
                                             return (solvane::statusOf(stamp.message) & solvane::statusTypeMask)
                                                 == solvane::noteOnStatus;
                                         });
        if (noteOn == outputs.stamps.end())
            throw std::runtime_error("a press on the keyboard sent no note-on");
        return bench::microseconds(pressed, noteOn->time);
    };

    std::vector<double> rightKeys;
    std::vector<double> freePlay;
    for (int question = 0; question < questions; ++question) {
        program.engine.askQuestion();
        const solvane::ExerciseState& state = program.engine.state();
        for (int degree = 2; degree <= 8; ++degree)
            rightKeys.push_back(pressNote(solvane::expectedKey(state.tonicNote, state.scaleKind, degree)));
        for (int degree = 2; degree <= 8; ++degree)
            freePlay.push_back(pressNote(solvane::expectedKey(state.tonicNote, state.scaleKind, degree)));
    }
    report("right key (keyboard phase)", rightKeys);
    report("free play", freePlay);
    return 0;
}
