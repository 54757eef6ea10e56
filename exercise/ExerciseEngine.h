// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"
#include "exercise/ExerciseState.h"
#include "exercise/OctaveShift.h"
#include "exercise/PracticeChoice.h"
#include "exercise/RevisionScheduler.h"
#include "platform/LocaleFormats.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

namespace solvane {

class Clock;
class ExerciseView;
class MidiPlayer;

// Where a question stands.
enum class Phase { NoQuestion, Keys, Names, Answered };

// The results file could not be written: the act that wanted the line stops
// there, and the window reports the message.
class ResultsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the series lines go.
struct ResultsLogPlace {
    std::filesystem::path folder;
    std::filesystem::path file;
};

// A revision series: its tonics are chosen from the student's history.
struct RevisionSettings {
    // Reads the history; called once, when the first question is asked (the
    // program reads it meanwhile on another thread).
    std::function<RevisionHistory()> readHistory;
    // Seeds the choice of tonics; nothing (as in the program): the clock's
    // date and time of the first question, to the millisecond.
    std::optional<std::uint64_t> seed;
    // The levels (easy, hard) whose tonics are drawn from, one at least.
    std::array<bool, 2> levels{true, true};
};

// The scale exercise: owns the series under way and is driven by the
// student's acts. It sounds through the MIDI player, waits on the clock, and
// tells its view what to show.
class ExerciseEngine {
public:
    ExerciseEngine(Clock& clock, MidiPlayer& midi, ExerciseView& view, LocaleFormats locale,
                   ResultsLogPlace resultsLog, AnswerListener* listener = nullptr,
                   std::optional<RevisionSettings> revision = std::nullopt);

    // The first series, of the kind and level given (by default the major
    // scale, easy level), with a fresh tonic order; with revision settings, a
    // revision series of that kind instead, until a level is chosen.
    void start(SeriesChoice first = {});

    // The student's acts. Those that end a series throw ResultsFileError when
    // its line cannot be written, before anything else changes.
    void askQuestion();
    // A key of the picture, by MIDI note: judged in the keyboard phase,
    // played for a moment otherwise.
    void pressKey(int note);
    // A key played on a MIDI keyboard, by its MIDI note: in the keyboard phase
    // moved onto the picture by whole octaves (see OctaveShift) and judged as
    // a press of that key; otherwise sounded at its own pitch for a moment.
    void playNote(int played);
    // A name of the grid, by index 1..35: judged in the name phase only.
    void pressName(int index);
    void replay();
    void chooseScaleKind(ScaleKind scaleKind);
    void chooseLevel(bool hardLevel);
    void resetMarks();
    // Called when a question is asked, before anything else: the program
    // brings what it follows (the class assignment) up to date there.
    void setQuestionHook(std::function<void()> hook) { questionHook_ = std::move(hook); }
    // The class assignment in force; nothing for none. A question of a
    // normal series of its kinds and levels counts for it, the question under
    // way too when it appears during one, and its presses from then on and
    // its series' end carry its id.
    void setAssignment(std::optional<AssignmentInForce> assignment);
    // Writes the series line when a question was asked, then closes the window.
    void quit();
    // The computer's session ends (log-out, shutdown, a signal to end): the
    // series ends as by quit(), except that the window closes even when its
    // line cannot be written; the ResultsFileError comes after the closing.
    // Does nothing once the program has quit.
    void endSession();

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] const ExerciseState& state() const { return state_; }
    [[nodiscard]] bool revising() const { return revision_.has_value(); }

private:
    void beginSeries();
    void announceSeries();
    void showPanel();
    void showMark();
    void readClock();
    void judgeKey(int note);
    void judgeName(int index);
    void answeredRight();
    void answeredWrong();
    void phaseEnded();
    void openNamePhase();
    void finishQuestion();
    void saveSeriesLine();
    void playCurrentScale();
    void pause(int milliseconds);
    void pauseAnswering(int milliseconds);
    // When a press came, for the history of answers.
    struct PressMoment {
        LocalDateTime when;
        std::int64_t elapsedMs = 0;
    };
    [[nodiscard]] PressMoment pressMoment() const;
    // Tells the listener, after the press's sound, how it was judged.
    void report(const PressMoment& moment, AnswerPhase phase, int degree, int expected, int given, bool right);
    [[nodiscard]] int revisionTonic();
    // In a revision series, says why a press is wrong, or hides what was said.
    void explain(AnswerPhase phase, int expected, int given);
    void hideExplanation();

    struct Revision {
        RevisionSettings settings;
        // Read when the first question is asked; its error stays set when it
        // could not be read.
        std::optional<RevisionHistory> history;
        std::array<std::optional<RevisionScheduler>, scaleKindCount> schedulers;
        bool explanationShown = false;
    };

    Clock& clock_;
    MidiPlayer& midi_;
    ExerciseView& view_;
    LocaleFormats locale_;
    ResultsLogPlace resultsLog_;
    AnswerListener* listener_;
    ExerciseState state_;
    Phase phase_ = Phase::NoQuestion;
    bool programEnded_ = false;
    // How far the notes of a MIDI keyboard are moved onto the picture.
    OctaveShift octaveShift_;
    // When the question was asked or its last judged press came, for the
    // thinking time of the next press.
    std::int64_t lastPressMs_ = 0;
    // Present while the series is a revision series.
    std::optional<Revision> revision_;
    std::function<void()> questionHook_;
    std::optional<AssignmentInForce> assignment_;
    // The assignment the current question counts for; empty for none.
    std::string questionAssignment_;
};

} // namespace solvane
