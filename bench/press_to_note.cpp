// From a mouse press reaching the keyboard control to the note-on handed to the
// MIDI port, on the real clock and the real main window (offscreen): for right
// keys of the keyboard phase and for free play after it.
//
// Usage: press_to_note_bench [questions]   (default 4, about 11 s a question)

#include "app/Program.h"
#include "exercise/MusicTables.h"
#include "forms/Widgets.h"
#include "midi/MidiPort.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// Keeps the time of every note-on it is handed.
class NoteOnClock final : public solvane::MidiPort {
public:
    explicit NoteOnClock(std::vector<SteadyTime>& noteOns)
        : noteOns_(noteOns)
    {
    }
    bool send(std::uint32_t packedMessage) override
    {
        if ((packedMessage & 0xF0u) == 0x90u)
            noteOns_.push_back(std::chrono::steady_clock::now());
        return true;
    }
    void close() override { }

private:
    std::vector<SteadyTime>& noteOns_;
};

class NoteOnOutputs final : public solvane::MidiOutputs {
public:
    int deviceCount() override { return 1; }
    Opened openMapper() override { return {std::make_unique<NoteOnClock>(noteOns), 0}; }
    std::vector<SteadyTime> noteOns;
};

void report(const char* what, std::vector<double> microseconds)
{
    std::sort(microseconds.begin(), microseconds.end());
    if (microseconds.empty())
        return;
    std::printf("%-28s %4zu presses  median %8.1f us  90%% %8.1f us  worst %8.1f us\n", what, microseconds.size(),
                microseconds[microseconds.size() / 2], microseconds[microseconds.size() * 9 / 10],
                microseconds.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const int questions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;

    solvane::RealClock clock;
    NoteOnOutputs outputs;
    solvane::Program program(clock, outputs, [](std::string_view) {}, [](QWidget*, const QString&) {});
    solvane::TForm1& form = program.Form1;

    // Presses the middle of a note's column in the upper band and returns the
    // time to its note-on.
    const auto pressNote = [&](int note) {
        const std::size_t first = outputs.noteOns.size();
        const SteadyTime pressed = std::chrono::steady_clock::now();
        QTest::mousePress(form.Image2, Qt::LeftButton, {}, QPoint(21 * (note - 53) + 10, 30));
        return std::chrono::duration<double, std::micro>(outputs.noteOns.at(first) - pressed).count();
    };

    std::vector<double> rightKeys;
    std::vector<double> freePlay;
    for (int question = 0; question < questions; ++question) {
        form.BitBtn1Click();
        const solvane::ExerciseState& state = form.exercise();
        for (int degree = 2; degree <= 8; ++degree)
            rightKeys.push_back(pressNote(solvane::expectedKey(state.tonicNote, state.scaleKind, degree)));
        for (int degree = 2; degree <= 8; ++degree)
            freePlay.push_back(pressNote(solvane::expectedKey(state.tonicNote, state.scaleKind, degree)));
    }
    report("right key (keyboard phase)", rightKeys);
    report("free play", freePlay);
    return 0;
}
