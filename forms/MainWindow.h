// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/ExerciseView.h"
#include "exercise/PracticeChoice.h"
#include "forms/ComputerKeys.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QPushButton;

namespace solvane {

class ExerciseEngine;
class FlatGlyphButton;
class InputGate;
class KeyboardPicture;
class NameGrid;
class SpokenAlert;
class TextLabel;

// The main window: the keyboard, the name grid, the answer row, the panel and
// the command buttons. It draws what the exercise engine tells it and hands
// the student's acts to the engine, one at a time. The keys of the computer
// keyboard that stand for the picture's keys play them wherever the focus is
// in the window.
class MainWindow : public QWidget, public ExerciseView {
    Q_OBJECT
public:
    // Shows a failure that an act could not deal with (the results file).
    using ErrorReporter = std::function<void(QWidget* window, const QString& message)>;

    MainWindow(InputGate& gate, ErrorReporter reportError);
    ~MainWindow() override;

    // Connects the controls to the engine's acts.
    void attach(ExerciseEngine& engine);
    // Hands a key pressed on a MIDI keyboard to the window's thread, where it
    // is judged like a click; may be called from any thread.
    void postPlayedNote(int note);
    // The computer's session ends: once the act under way has finished, the
    // series ends as by the quit button and the program ends, even when the
    // results line cannot be written (that failure is logged, not shown).
    void postSessionEnd();
    // The same at once, for when the event loop has already ended.
    void endSession();
    // Enables in the settings menu exactly the kinds and levels opened (at
    // first the major scale and the easy level alone).
    void openMenuItems(const OpenedItems& opened);
    // The class assignment in the window's lower right corner, which nothing
    // else takes: a few short lines, and the whole sentence for screen
    // readers; news makes it an alert. An empty text hides it.
    void showAssignment(std::string_view lines, std::string_view sentence, bool news);
    // A student's act is being handled: what the window's thread runs
    // meanwhile must not start another.
    [[nodiscard]] bool actUnderWay() const;
    // The window that the "Explications" button switches to.
    void setTheoryPage(QWidget* theoryPage) { theoryPage_ = theoryPage; }

    void processPendingMessages() override;
    void showScaleCaption(std::string_view caption) override;
    void showLevelCaption(std::string_view caption) override;
    void showPanelLine(PanelLine line, std::string_view text) override;
    void clearQuestionArea() override;
    void showInstructions(const std::array<std::string_view, 3>& lines) override;
    void showKeyboard() override;
    void placeArrow(int degree, int note, std::string_view name) override;
    void showArrow(int degree) override;
    void showNamePrompt(std::string_view text) override;
    void showNameGrid() override;
    void showAnswer(int degree, std::string_view text) override;
    void setExactShown(bool shown) override;
    void setQuestionButtonShown(bool shown) override;
    void setReplayButtonShown(bool shown) override;
    void showExplanation(std::string_view sentence) override;
    void tellWrongPress(AnswerPhase phase, int given) override;
    void tellQuestionFigures() override;
    void closeWindow() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void createComponents();
    void createPanel();
    void createMenu();
    void openSettingsMenu();
    void showTheoryPage();
    // The keys of the computer keyboard, for the student who presses F1.
    void showKeysHelp();
    void hideControl(QWidget& control);
    [[nodiscard]] bool focusIsFree() const;
    void describeQuestion();

    // Runs an act with input held back; a results file that cannot be written
    // is reported, any other failure logged, and the program goes on.
    template <typename Act>
    void runAct(Act&& act);

    InputGate& gate_;
    ErrorReporter reportError_;
    ExerciseEngine* engine_ = nullptr;
    QWidget* theoryPage_ = nullptr;
    // Whether the last key of the picture was played on the computer keyboard
    // rather than with the mouse: the name grid then takes the focus when it
    // appears, and only then shows its highlight.
    bool keysFromComputer_ = false;
    KeysHeldDown pictureKeysDown_;

    TextLabel* scaleLabel_ = nullptr;
    TextLabel* levelLabel_ = nullptr;
    std::array<TextLabel*, 3> instructionLines_{};
    TextLabel* namePrompt_ = nullptr;
    TextLabel* exactLabel_ = nullptr;
    // A revision series' explanation, under the name grid; never shown otherwise.
    TextLabel* explanationLine_ = nullptr;
    // The verdict of a wrong press, for screen readers; nothing shows.
    SpokenAlert* wrongPressAlert_ = nullptr;
    // The panel's figures at the end of a question, for screen readers.
    SpokenAlert* figuresNotice_ = nullptr;
    std::array<TextLabel*, 6> panelLines_{}; // by PanelLine
    // The class assignment; hidden when there is none.
    TextLabel* assignmentBox_ = nullptr;
    NameGrid* nameGrid_ = nullptr;
    KeyboardPicture* keyboardPicture_ = nullptr;
    // The arrows and answer buttons by scale degree, 1 (the tonic) to 8.
    std::array<FlatGlyphButton*, 9> degreeArrows_{};
    // What each arrow will be called once it shows.
    std::array<QString, 9> arrowNames_;
    std::array<QPushButton*, 9> answerButtons_{};
    QPushButton* questionButton_ = nullptr;
    QPushButton* replayButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* theoryButton_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    std::array<QAction*, scaleKindCount> kindItems_{}; // by scale kind, at positionOf
    std::array<QAction*, 2> levelItems_{};              // easy, hard
};

} // namespace solvane
