// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"

#include <array>
#include <string_view>

namespace solvane {

// The six lines of the statistics panel.
enum class PanelLine { Questions, Right, Wrong, Abandons, Thinking, Mark };

// What the exercise shows. The main window draws it with its widgets; tests
// record it. Texts are UTF-8. Degrees count from 1 (the tonic) to 8.
class ExerciseView {
public:
    virtual ~ExerciseView() = default;

    // Brings the screen up to date and runs pending events other than input;
    // input that arrives meanwhile waits until the act under way has returned,
    // so that judgements never nest.
    virtual void processPendingMessages() = 0;

    virtual void showScaleCaption(std::string_view caption) = 0;
    virtual void showLevelCaption(std::string_view caption) = 0;
    virtual void showPanelLine(PanelLine line, std::string_view text) = 0;

    // Hides the answer row, the instruction lines (emptied), the name grid, the
    // keyboard, the name-phase prompt and the arrows.
    virtual void clearQuestionArea() = 0;
    virtual void showInstructions(const std::array<std::string_view, 3>& lines) = 0;
    virtual void showKeyboard() = 0;
    // Moves the degree's arrow over a key of the keyboard, without showing it;
    // the name is the note as the scale spells it ("SIb"), told only once shown.
    virtual void placeArrow(int degree, int note, std::string_view name) = 0;
    virtual void showArrow(int degree) = 0;
    virtual void showNamePrompt(std::string_view text) = 0;
    virtual void showNameGrid() = 0;
    // Writes a text into the degree's answer button and shows it.
    virtual void showAnswer(int degree, std::string_view text) = 0;
    virtual void setExactShown(bool shown) = 0;
    virtual void setQuestionButtonShown(bool shown) = 0;
    virtual void setReplayButtonShown(bool shown) = 0;
    // A revision series' line for the student: why the last press was wrong,
    // or that the history could not be read. An empty text hides it; a normal
    // series never shows it.
    virtual void showExplanation(std::string_view sentence) = 0;
    // A wrong press, told to those who do not see the panel: the key (a MIDI
    // note) or the name (an index 1..35) pressed. Nothing changes on screen.
    virtual void tellWrongPress(AnswerPhase phase, int given) = 0;
    // Every name of the question is found and the panel shows its figures:
    // told, once, to those who do not see the panel.
    virtual void tellQuestionFigures() = 0;
    // The series is over: the program ends.
    virtual void closeWindow() = 0;
};

} // namespace solvane
