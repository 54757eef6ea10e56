// SPDX-License-Identifier: GPL-3.0-or-later
// From a key played on a MIDI keyboard to the note-on of the judged sound at
// the program's MIDI port, through a private JACK server (dummy driver): the
// real MIDI input, the real main window (offscreen) and the engine judging
// each right key of a question played an octave above the picture. Counted
// from the period in which the source wrote the note into its JACK port, and
// from the call that hands the note to the source (which waits for its next
// period as well).
//
// Usage: played_to_sound_bench [questions] [period frames]   (default 4 questions, 64 frames)

#include "StampingOutputs.h"
#include "Summary.h"

#include "app/Program.h"
#include "exercise/MusicTables.h"
#include "midi/keyboard/MidiKeyboardInput.h"
#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "tests/midi/DefaultJackServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using solvane::jacktesting::DefaultJackServer;
using solvane::jacktesting::JackMidiSource;
using solvane::jacktesting::listensTo;
using solvane::jacktesting::PrivateJackServer;

constexpr int defaultQuestions = 4;
constexpr int defaultPeriodFrames = 64;
constexpr int octave = 12;
constexpr std::chrono::seconds giveUp{20};
// A server without real-time scheduling on a busy machine drops a period's
// events now and then (JACK logs an xrun): such a note is played again, and
// counted apart.
constexpr std::chrono::seconds lostAfter{2};
constexpr int attempts = 5;

void report(const char* what, const std::vector<double>& microseconds)
{
    const bench::Summary summary = bench::summarise(microseconds);
    std::printf("%-44s %4zu notes  median %8.1f us  best %8.1f  90%% %8.1f  worst %8.1f\n", what, microseconds.size(),
                summary.median, summary.best, summary.ninetieth, summary.worst);
}

bool isNoteOn(const bench::Stamp& stamp)
{
    return solvane::startsSound(stamp.message);
}

// Runs the window's events, waking for each, until the port has a note-on
// after `first` or the timeout has passed.
std::optional<bench::SteadyTime> waitForNoteOn(const bench::StampingOutputs& outputs, std::size_t first,
                                               std::chrono::seconds timeout)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeout);
    while (true) {
        const auto noteOn = std::find_if(outputs.stamps.begin() + static_cast<std::ptrdiff_t>(first),
                                         outputs.stamps.end(), isNoteOn);
        if (noteOn != outputs.stamps.end())
            return noteOn->time;
        if (!deadline.isActive())
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int questions = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultQuestions;
    const int periodFrames = argc > 2 ? std::max(16, std::atoi(argv[2])) : defaultPeriodFrames;
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);

    DefaultJackServer jack;
    if (const std::string why = jack.prepare("solvane-bench-played-" + std::to_string(::getpid()), periodFrames);
        !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    PrivateJackServer& server = jack.server();
    if (!server.start()) {
        std::fprintf(stderr, "the JACK server %s did not start\n", server.name().c_str());
        return 1;
    }
    std::printf("JACK period %d frames at %d Hz (%.2f ms)\n", periodFrames, PrivateJackServer::sampleRate,
                1000.0 * periodFrames / PrivateJackServer::sampleRate);

    // Put together as the program does, with a port that stamps what reaches it.
    solvane::RealClock clock;
    bench::StampingOutputs outputs;
    const std::filesystem::path resultsFolder = std::filesystem::temp_directory_path() / "played_to_sound_bench";
    std::filesystem::create_directories(resultsFolder);
    solvane::Program program(clock, outputs, [](std::string_view) {}, [](QWidget*, const QString&) {},
                             {{}, {resultsFolder, resultsFolder / "results.txt"}, nullptr, std::nullopt});
    const auto listening = solvane::MidiKeyboardInput::start({[&program](int note) { program.mainWindow.postPlayedNote(note); }, {}, {}, {}});
    const solvane::MidiKeyboardInput& input = *listening;
    JackMidiSource piano(server.name(), "Piano", "out");
    if (!piano.ready()) {
        std::fprintf(stderr, "no source: %s\n", piano.problem().c_str());
        return 1;
    }
    const auto giveUpAt = Clock::now() + giveUp;
    while (!listensTo(input, piano.fullPortName()) && Clock::now() < giveUpAt)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!listensTo(input, piano.fullPortName())) {
        std::fprintf(stderr, "the input did not listen to the source\n");
        return 1;
    }

    std::vector<double> fromCall;
    std::vector<double> fromPeriod;
    int lost = 0;
    for (int question = 0; question < questions; ++question) {
        program.engine.askQuestion();
        const solvane::ExerciseState& state = program.engine.state();
        for (int degree = 2; degree <= 8; ++degree) {
            const auto note = static_cast<std::uint8_t>(
                solvane::expectedKey(state.tonicNote, state.scaleKind, degree) + octave);
            std::optional<bench::SteadyTime> sounded;
            for (int attempt = 0; attempt < attempts && !sounded; ++attempt) {
                const std::size_t first = outputs.stamps.size();
                const Clock::time_point called = Clock::now();
                piano.send({solvane::noteOnStatus, note, 90});
                sounded = waitForNoteOn(outputs, first, lostAfter);
                if (!sounded) {
                    ++lost;
                    continue;
                }
                fromCall.push_back(bench::microseconds(called, *sounded));
                fromPeriod.push_back(bench::microseconds(piano.lastWritten(), *sounded));
            }
            if (!sounded) {
                std::fprintf(stderr, "the played note %d gave no sound\n", note);
                return 1;
            }
            piano.send({solvane::noteOnStatus, note, 0});
        }
        if (program.engine.phase() != solvane::Phase::Names) {
            std::fprintf(stderr, "the played scale was not judged right\n");
            return 1;
        }
    }
    report("played note-on: send call -> judged note-on", fromCall);
    report("played note-on: source's period -> judged note-on", fromPeriod);
    std::printf("notes played again after JACK dropped them: %d\n", lost);
    return 0;
}
