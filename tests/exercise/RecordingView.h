// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/ExerciseView.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace solvane::testing {

// Remembers what the engine shows, as a window would.
class RecordingView final : public ExerciseView {
public:
    // Only counted, since there is no real window whose messages could be handled.
    void processPendingMessages() override { ++pendingMessageCalls; }
    void showScaleCaption(std::string_view caption) override { scaleCaption = caption; }
    void showLevelCaption(std::string_view caption) override { levelCaption = caption; }
    void showPanelLine(PanelLine line, std::string_view text) override
    {
        // The line's value is used directly as an index, so it must lie between 0 and 5. The text
        // is copied, as a string_view may not outlive the call.
        panel[static_cast<std::size_t>(line)] = text;
    }
    void clearQuestionArea() override
    {
        // Resets only what belongs to a question's area. The panel, the captions, the explanation,
        // the exact mark and the arrows' notes and names keep their last values, so a test may
        // still see those of an earlier question.
        instructions = {};
        keyboardShown = false;
        gridShown = false;
        namePrompt.clear();
        arrowsShown.assign(9, false);
        answers.assign(9, std::string());
    }
    void showInstructions(const std::array<std::string_view, 3>& lines) override
    {
        for (std::size_t line = 0; line < lines.size(); ++line)
            instructions[line] = lines[line];
    }
    void showKeyboard() override { keyboardShown = true; }
    void placeArrow(int degree, int note, std::string_view name) override
    {
        // Placing an arrow does not show it: arrowsShown changes only through showArrow.
        arrowNotes[static_cast<std::size_t>(degree)] = note;
        arrowNames[static_cast<std::size_t>(degree)] = name;
    }
    void showArrow(int degree) override { arrowsShown[static_cast<std::size_t>(degree)] = true; }
    void showNamePrompt(std::string_view text) override { namePrompt = text; }
    void showNameGrid() override { gridShown = true; }
    void showAnswer(int degree, std::string_view text) override { answers[static_cast<std::size_t>(degree)] = text; }
    void setExactShown(bool shown) override
    {
        exactShown = shown;
        // Counts each call that shows the mark, even when it is already shown. Hiding it changes
        // the flag but not the count.
        if (shown)
            ++exactShownTimes;
    }
    void setQuestionButtonShown(bool shown) override { questionButtonShown = shown; }
    void setReplayButtonShown(bool shown) override { replayButtonShown = shown; }
    void showExplanation(std::string_view sentence) override { explanation = sentence; }
    void tellWrongPress(AnswerPhase phase, int given) override { wrongPressesTold.emplace_back(phase, given); }
    // Stores a copy of the whole panel, so lines rewritten later do not alter what was told
    // earlier.
    void tellQuestionFigures() override { figuresTold.push_back(panel); }
    void closeWindow() override { closed = true; }

    [[nodiscard]] const std::string& line(PanelLine which) const { return panel[static_cast<std::size_t>(which)]; }

    int pendingMessageCalls = 0;
    std::string scaleCaption;
    std::string levelCaption;
    std::array<std::string, 6> panel;
    std::array<std::string, 3> instructions;
    bool keyboardShown = false;
    bool gridShown = false;
    std::string namePrompt;
    std::array<int, 9> arrowNotes{};
    std::array<std::string, 9> arrowNames;
    // Sized from the start because showArrow writes by index and never grows it. Nine slots take
    // degrees 0 to 8 without shifting.
    std::vector<bool> arrowsShown = std::vector<bool>(9, false);
    std::vector<std::string> answers = std::vector<std::string>(9);
    bool exactShown = false;
    int exactShownTimes = 0;
    bool questionButtonShown = false;
    bool replayButtonShown = false;
    std::string explanation;
    // Grows with every wrong press told and is not emptied between questions.
    std::vector<std::pair<AnswerPhase, int>> wrongPressesTold;
    // The panel's lines each time the question's figures were told.
    std::vector<std::array<std::string, 6>> figuresTold;
    bool closed = false;
};

} // namespace solvane::testing
