/*
 * Ties the widgets of the exercise window to the state they display. The components and their
 * handlers are public, while the judging, the panel updates and the ExerciseState itself stay
 * private and are open to outsiders only through a const view. Signals reach the handlers through
 * runHandler; a handler called directly runs without its input hold and error report. The window
 * creates its own widgets but borrows its services and the theory page, which must be set before
 * Button10 has any effect.
 */
#pragma once

#include "exercise/ExerciseState.h"
#include "platform/LocaleFormats.h"

#include <QWidget>

#include <array>
#include <functional>

class QMenu;
class QAction;
class QFrame;
class QPushButton;

namespace solvane {

// The header needs these types only for pointers and references, so declaring them is enough; code
// that uses their members has to include their headers.
class Clock;
class ImageControl;
class FlatGlyphButton;
class InputGate;
class TLabel;
class TMidi;

// The main window: the keyboard, the name grid, the answer row, the panel and
// the command buttons, with the exercise's handlers.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Shows a failure that a handler could not deal with (the results file).
    using ErrorReporter = std::function<void(QWidget* window, const QString& message)>;

    TForm1(Clock& clock, TMidi& midi, InputGate& gate, ErrorReporter reportError);
    ~TForm1() override;

    // The window that Button10 switches to.
    void setTheoryPage(QWidget* theoryPage) { theoryPage_ = theoryPage; }

    // The reference follows the live state: it changes as questions are answered and is valid only
    // as long as the window.
    [[nodiscard]] const ExerciseState& exercise() const { return state_; }

    // Components, by their designer names.
    QFrame* Bevel3 = nullptr;
    // The constructor fills in all the component pointers. Each widget belongs to its Qt parent
    // and is deleted with it, so none may be deleted through these members.
    TLabel* Label11 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    // Label6 and Label7 are kept up to date but hidden by createComponents.
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TLabel* Label12 = nullptr;
    TLabel* Label13 = nullptr;
    TLabel* Label14 = nullptr;
    TLabel* Label15 = nullptr;
    ImageControl* Image1 = nullptr;
    ImageControl* Image2 = nullptr;
    // SpeedButton1 to SpeedButton8 point to the same widgets as degreeArrows_[1] to
    // degreeArrows_[8]; replacing one without the other would split them.
    FlatGlyphButton* SpeedButton1 = nullptr;
    FlatGlyphButton* SpeedButton2 = nullptr;
    FlatGlyphButton* SpeedButton3 = nullptr;
    FlatGlyphButton* SpeedButton4 = nullptr;
    FlatGlyphButton* SpeedButton5 = nullptr;
    FlatGlyphButton* SpeedButton6 = nullptr;
    FlatGlyphButton* SpeedButton7 = nullptr;
    FlatGlyphButton* SpeedButton8 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* GammeMajeure1 = nullptr;
    QAction* Gammemineureharmonique1 = nullptr;
    QAction* Gammemineuremlodiqueascendan1 = nullptr;
    QAction* Gammemineuremlodiquedescendant1 = nullptr;
    // N1 and N2 are rows of dashes that divide the menu; no handler is bound to them.
    QAction* N1 = nullptr;
    QAction* Facile1 = nullptr;
    QAction* Plusdifficile1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Barmezro1 = nullptr;

    // Handlers.
    void BitBtn1Click();
    // x and y count from the top left corner of the clicked picture. The button and the modifiers
    // are ignored, so any mouse button gives an answer.
    void Image2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void BitBtn4Click();
    void BitBtn5Click();
    void Button10Click();
    void Button11Click();
    void GammeMajeure1Click();
    void Gammemineureharmonique1Click();
    void Gammemineuremlodiqueascendan1Click();
    void Gammemineuremlodiquedescendant1Click();
    void Facile1Click();
    void Plusdifficile1Click();
    void Barmezro1Click();

private:
    void createComponents();
    void createMenu();
    void bindHandlers();

    void FormCreate();
    void init();
    void affiche();
    void note();
    void maj();
    void jugement();
    void jugement2();
    void answeredRight();
    void answeredWrong();
    void phaseEnded();
    // Throws when the results line cannot be written, so it should be reached only from code
    // running inside runHandler.
    void Sauveresul();
    void chooseScaleKind(int scaleKind);
    void chooseLevel(bool hardLevel);
    void clearQuestionArea();
    void playCurrentScale();
    void processPendingMessages();
    void pause(int milliseconds);

    // Runs a handler with input held back and its failure reported.
    template <typename Steps>
    void runHandler(Steps&& steps);

    // Borrowed from the caller and used by the handlers throughout the window's life.
    Clock& clock_;
    TMidi& Midi;
    InputGate& gate_;
    ErrorReporter reportError_;
    LocaleFormats locale_;
    ExerciseState state_;
    // Not owned; Button10Click does nothing while it is null.
    QWidget* theoryPage_ = nullptr;
    // The arrows and answer buttons by scale degree, 1 (the tonic) to 8.
    std::array<FlatGlyphButton*, 9> degreeArrows_{};
    // Slot 0 stays null in both arrays, so that a degree can be used as the index without
    // subtracting one.
    std::array<QPushButton*, 9> answerButtons_{};
};

} // namespace solvane
