// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/MainWindow.h"

#include "assets/Pictures.h"
#include "exercise/ClickMapping.h"
#include "exercise/ExerciseEngine.h"
#include "exercise/MusicTables.h"
#include "exercise/PictureGeometry.h"
#include "forms/Accessibility.h"
#include "forms/ComputerKeys.h"
#include "forms/InputGate.h"
#include "forms/KeysHelp.h"
#include "forms/PlayedNoteEvent.h"
#include "forms/SessionEndEvent.h"
#include "forms/NameGrid.h"
#include "forms/SpokenNames.h"
#include "forms/WindowSwitch.h"
#include "forms/Widgets.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>

#include <exception>
#include <optional>
#include <vector>

// Builds the main window from controls at fixed pixel places and passes what the student does to
// the exercise engine. Clicks, computer keys and posted notes go through runAct, which marks a
// handler as running on the input gate and keeps exceptions from leaving it. The other methods
// change what the window shows and, alongside, what a screen reader is told. The engine is handed
// over by attach after construction, so the code that can run earlier checks engine_ for null.
Q_LOGGING_CATEGORY(mainWindowLog, "solvane.window")

namespace solvane {

namespace {

const QColor windowColour(0xEF, 0xFF, 0xD7);
const QColor titleStripColour(0x0C, 0x01, 0xDE);
const QString comicSans = QStringLiteral("Comic Sans MS");
const QString msSansSerif = QStringLiteral("MS Sans Serif");

// The arrows are 33 high, so from 83 they end at 116, exactly where the keyboard picture begins.
// Moving one means moving the other.
constexpr int arrowTop = 83;
constexpr int answerRowTop = 252;
constexpr int answerButtonHeight = 25;
// Indexed by degree, so slot 0 is a filler and has no button. Left edge plus width gives the next
// button's place: degree 4 starts at 249 and is 75 wide, ending at 324, and degree 5 starts at
// 325. Both tables must have a slot for each degree up to lastDegree.
constexpr std::array<int, 9> answerButtonLefts{0, 55, 119, 184, 249, 325, 390, 455, 520};
constexpr std::array<int, 9> answerButtonWidths{0, 64, 64, 64, 75, 64, 64, 64, 75};
// The menu opens this far above the "Paramètres" button.
constexpr int menuLift = 100;
// Keys held with these are commands, never the picture's keys.
constexpr Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

QString fromUtf8(std::string_view text)
{
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// numbered("answerButton", 3) gives "answerButton3".
QString numbered(const char* role, int number)
{
    return QString::fromLatin1(role) + QString::number(number);
}

// What a screen reader says of a degree's arrow and of its answer button.
QString arrowName(int degree, const QString& noteOnKey)
{
    const QString marks = degree == 1 ? QStringLiteral("Flèche de la tonique : ")
                                      : QStringLiteral("Flèche du degré ") + QString::number(degree) + QStringLiteral(" : ");
    return marks + noteOnKey;
}

QString answerName(int degree, std::string_view text)
{
    // Degree 1 is called the tonic and the others go by number: degree 3 with the text "?" is read
    // as "Degré 3 : à trouver". The question mark is replaced because it would say little when
    // read aloud.
    const QString place = degree == 1 ? QStringLiteral("Tonique : ")
                                      : QStringLiteral("Degré ") + QString::number(degree) + QStringLiteral(" : ");
    return place + (text == "?" ? QStringLiteral("à trouver") : spokenNoteName(text));
}

} // namespace

MainWindow::MainWindow(InputGate& gate, ErrorReporter reportError)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , gate_(gate)
    , reportError_(std::move(reportError))
{
    setObjectName(QStringLiteral("mainWindow"));
    // The children are placed by absolute pixels and no layout moves them, so the window keeps one
    // size.
    setFixedSize(640, 480);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, windowColour);
    setPalette(colours);
    setAutoFillBackground(true);
    setFont(designFont(comicSans, 11));
    // The name that the task bar, the window switcher and screen readers give it.
    setWindowTitle(QStringLiteral("Construction de gammes"));
    installAccessibleControls();
    // Has to come before the application's event filter is installed at the end: eventFilter uses
    // keyboardPicture_ without a null check.
    createComponents();
    createMenu();
    letKeysPressButtons(*this);
    // Tells the keyboard picture whether the student uses the mouse or the keyboard.
    QCoreApplication::instance()->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // Done before the base class destroys the child widgets, so that no event reaches eventFilter
    // while keyboardPicture_ is going away. The application object must still exist at this point.
    QCoreApplication::instance()->removeEventFilter(this);
}

// Creates the controls and sets their places, names and Tab order. Of two overlapping siblings the
// one created later lies on top, so the order of creation matters: the frame comes first, beneath
// the rest. The answer buttons, the grid and the keyboard are not hidden here; clearQuestionArea
// does that.
void MainWindow::createComponents()
{
    using Sizing = TextLabel::Sizing;
    using Background = TextLabel::Background;

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(2, 2, 636, 476);

    const QFont smallBold = designFont(msSansSerif, 11, true);
    const QFont instruction = designFont(comicSans, 13, true);
    auto* titleStrip = new TextLabel(this, {4, 3, 307, 13}, smallBold, Qt::white, Sizing::AutoSize,
                                     Background::Opaque, titleStripColour);
    titleStrip->setObjectName(QStringLiteral("titleStrip"));
    titleStrip->setCaption(QStringLiteral(" Programme de construction de gammes sur le clavier "));
    levelLabel_ = new TextLabel(this, {321, 8, 21, 13}, smallBold, Qt::blue, Sizing::AutoSize, Background::Transparent);
    levelLabel_->setObjectName(QStringLiteral("levelLabel"));
    scaleLabel_ = new TextLabel(this, {394, 8, 39, 13}, smallBold, Qt::blue, Sizing::AutoSize, Background::Transparent);
    scaleLabel_->setObjectName(QStringLiteral("scaleLabel"));
    const std::array<QRect, 3> instructionPlaces{{{86, 22, 472, 22}, {85, 43, 471, 23}, {65, 62, 513, 22}}};
    for (std::size_t line = 0; line < instructionLines_.size(); ++line) {
        instructionLines_[line] = new TextLabel(this, instructionPlaces[line], instruction, Qt::black, Sizing::Fixed,
                                                Background::Transparent);
        instructionLines_[line]->setObjectName(numbered("instructionLine", static_cast<int>(line) + 1));
    }
    // Stays hidden until showInstructions, which shows all three lines.
    instructionLines_[2]->hide();
    namePrompt_ = new TextLabel(this, {32, 229, 570, 19}, instruction, Qt::black, Sizing::AutoSize,
                                Background::Opaque, windowColour);
    namePrompt_->setObjectName(QStringLiteral("namePrompt"));
    exactLabel_ = new AlertLabel(this, {290, 400, 71, 24}, designFont(msSansSerif, 19, true), Qt::black,
                                 Sizing::AutoSize, Background::Transparent);
    exactLabel_->setObjectName(QStringLiteral("exactLabel"));
    exactLabel_->setCaption(QStringLiteral("EXACT"));
    exactLabel_->hide();
    // Between the grid and the panel, a few pixels clear of the grid, where
    // "EXACT" shows only after a right press, which hides the explanation.
    explanationLine_ = new AlertLabel(this, {104, 404, 488, 19}, designFont(msSansSerif, 12), Qt::blue,
                                      Sizing::Fixed, Background::Transparent);
    explanationLine_->setObjectName(QStringLiteral("explanationLine"));
    explanationLine_->setWordWrap(true);
    explanationLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    explanationLine_->hide();
    wrongPressAlert_ = new SpokenAlert(this);
    wrongPressAlert_->setObjectName(QStringLiteral("wrongPressAlert"));
    figuresNotice_ = new SpokenAlert(this, SpokenAlert::Urgency::Polite);
    figuresNotice_->setObjectName(QStringLiteral("figuresNotice"));

    createPanel();

    // Right of the panel, left of "Explications": nothing else is there.
    assignmentBox_ = new TextLabel(this, {410, 423, 136, 50}, designFont(msSansSerif, 10), Qt::darkGreen,
                                   Sizing::Fixed, Background::Transparent);
    assignmentBox_->setObjectName(QStringLiteral("assignmentBox"));
    assignmentBox_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    assignmentBox_->hide();

    nameGrid_ = new NameGrid(this, noteGridPicture());
    nameGrid_->setObjectName(QStringLiteral("nameGrid"));
    nameGrid_->setGeometry(96, 279, NameGridGeometry::controlWidth, NameGridGeometry::controlHeight);
    nameGrid_->setAccessibleName(QStringLiteral("Noms des notes"));
    keyboardPicture_ = new KeyboardPicture(this, keyboardPicture());
    keyboardPicture_->setObjectName(QStringLiteral("keyboardPicture"));
    keyboardPicture_->setGeometry(66, 116, KeyboardGeometry::controlWidth, KeyboardGeometry::controlHeight);
    keyboardPicture_->setAccessibleName(QStringLiteral("Clavier"));

    const QImage arrow = arrowGlyph();
    for (int degree = 1; degree <= lastDegree; ++degree) {
        auto* marker = new FlatGlyphButton(this, arrow);
        marker->setObjectName(numbered("degreeArrow", degree));
        // The left edge of 0 is provisional: placeArrow moves the arrow over its key before it is
        // shown.
        marker->setGeometry(0, arrowTop, 25, 33);
        marker->hide();
        degreeArrows_[static_cast<std::size_t>(degree)] = marker;
    }

    replayButton_ = new QPushButton(this);
    replayButton_->setObjectName(QStringLiteral("replayButton"));
    replayButton_->setGeometry(16, 436, 38, 36);
    replayButton_->setAccessibleName(QStringLiteral("Réécouter la gamme"));
    setButtonGlyph(*replayButton_, loudspeakerGlyph());
    questionButton_ = new QPushButton(this);
    questionButton_->setObjectName(QStringLiteral("questionButton"));
    questionButton_->setGeometry(111, 436, 38, 36);
    questionButton_->setAccessibleName(QStringLiteral("Nouvelle question"));
    setButtonGlyph(*questionButton_, questionGlyph());
    quitButton_ = new QPushButton(this);
    quitButton_->setObjectName(QStringLiteral("quitButton"));
    quitButton_->setGeometry(596, 390, 34, 35);
    quitButton_->setAccessibleName(QStringLiteral("Quitter"));
    const QImage cross = crossGlyph();
    // The cross picture holds two square glyphs side by side, each as wide as the picture is high.
    // With a height of 16, the first would be cut at x = 0 and the second at x = 16.
    const int crossSide = cross.height();
    setButtonGlyph(*quitButton_, cross.copy(0, 0, crossSide, crossSide), cross.copy(crossSide, 0, crossSide, crossSide));

    const QFont answerFont = designFont(comicSans, 13, true);
    for (int degree = 1; degree <= lastDegree; ++degree) {
        const auto slot = static_cast<std::size_t>(degree);
        auto* button = new QPushButton(this);
        button->setObjectName(numbered("answerButton", degree));
        button->setGeometry(answerButtonLefts[slot], answerRowTop, answerButtonWidths[slot], answerButtonHeight);
        button->setFont(answerFont);
        // They only show the answers: a click still focuses one, as before,
        // but Tab passes them by; screen readers read them all the same.
        button->setFocusPolicy(Qt::ClickFocus);
        answerButtons_[slot] = button;
    }

    settingsButton_ = new QPushButton(QStringLiteral("Paramètres"), this);
    settingsButton_->setObjectName(QStringLiteral("settingsButton"));
    settingsButton_->setGeometry(21, 404, 79, 25);
    theoryButton_ = new QPushButton(QStringLiteral("Explications"), this);
    theoryButton_->setObjectName(QStringLiteral("theoryButton"));
    theoryButton_->setGeometry(550, 444, 81, 25);

    // The buttons in their order, the keyboard and the grid where they stand
    // on the screen, above and below the answer row.
    const std::vector<QWidget*> tabOrder{questionButton_, replayButton_, quitButton_,     keyboardPicture_,
                                         nameGrid_,       theoryButton_, settingsButton_};
    // Each call puts one widget right after the one before it, so the pairs must be linked from
    // first to last. To change the Tab order, change the vector.
    for (std::size_t stop = 1; stop < tabOrder.size(); ++stop)
        QWidget::setTabOrder(tabOrder[stop - 1], tabOrder[stop]);
    // With the focus here from the start, the first question can be asked from the keyboard
    // without pressing Tab.
    questionButton_->setFocus();

    // The menu, the theory page and the help can open without an engine, so they are connected
    // here; the controls that need one wait for attach.
    connect(settingsButton_, &QPushButton::clicked, this, [this] { runAct([this] { openSettingsMenu(); }); });
    connect(theoryButton_, &QPushButton::clicked, this, [this] { runAct([this] { showTheoryPage(); }); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { runAct([this] { showKeysHelp(); }); });
}

// Makes the six lines of figures in two columns, at x = 164 and x = 319, with rows 16 pixels
// apart. A label's slot in panelLines_ is its PanelLine value, so reordering the enumeration means
// reordering the table below.
void MainWindow::createPanel()
{
    struct Place {
        const char* name;
        int left;
        int top;
    };
    // In the order of PanelLine.
    constexpr std::array<Place, 6> places{{{"questionsLine", 164, 423},
                                           {"rightLine", 164, 439},
                                           {"wrongLine", 164, 455},
                                           {"abandonsLine", 319, 423},
                                           {"thinkingLine", 319, 439},
                                           {"markLine", 319, 455}}};
    const QFont smallBold = designFont(msSansSerif, 11, true);
    for (std::size_t line = 0; line < places.size(); ++line) {
        // The width of 39 is only a start: the label is created with AutoSize, for captions of
        // varying length.
        auto* label = new TextLabel(this, {places[line].left, places[line].top, 39, 13}, smallBold, Qt::red,
                                    TextLabel::Sizing::AutoSize, TextLabel::Background::Opaque, windowColour);
        label->setObjectName(QString::fromLatin1(places[line].name));
        panelLines_[line] = label;
    }
    // The abandons and the mean thinking time are kept but never shown.
    panelLines_[static_cast<std::size_t>(PanelLine::Abandons)]->hide();
    panelLines_[static_cast<std::size_t>(PanelLine::Thinking)]->hide();
}

// Fills the settings menu. Only the major scale, the easy level and the reset of the marks can be
// chosen at first; openMenuItems later sets which kinds and levels are open.
void MainWindow::createMenu()
{
    settingsMenu_ = new SettingsMenu(this);
    settingsMenu_->setObjectName(QStringLiteral("settingsMenu"));
    settingsMenu_->setAccessibleName(QStringLiteral("Paramètres"));
    const QString dashes(41, QLatin1Char('-'));
    // Adds one line to the menu. An empty act makes it a row of dashes that is connected to
    // nothing; otherwise choosing the item runs the act on the engine.
    const auto item = [this](const char* name, const QString& caption, bool enabled,
                             std::function<void(ExerciseEngine&)> act) -> QAction* {
        QAction* action = act ? new QAction(caption, settingsMenu_) : new DashItem(caption, settingsMenu_);
        settingsMenu_->addAction(action);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        if (act) {
            // An item's act runs from the event loop, once the menu has closed.
            connect(
                action, &QAction::triggered, this,
                [this, act] {
                    // The menu exists before attach is called, so the engine is checked when the
                    // item is chosen, not when it is made. Taking act by reference is enough,
                    // because runAct calls it before returning.
                    runAct([this, &act] {
                        if (engine_ != nullptr)
                            act(*engine_);
                    });
                },
                Qt::QueuedConnection);
        }
        return action;
    };
    const auto kind = [](ScaleKind scaleKind) { return [scaleKind](ExerciseEngine& engine) { engine.chooseScaleKind(scaleKind); }; };
    const auto level = [](bool hard) { return [hard](ExerciseEngine& engine) { engine.chooseLevel(hard); }; };
    // The slots must follow positionOf(kind), by which openMenuItems finds an item again. An item
    // in the wrong slot would be opened for another scale.
    kindItems_[0] = item("majorItem", fromUtf8(scaleCaption(ScaleKind::Major)), true, kind(ScaleKind::Major));
    kindItems_[1] = item("harmonicMinorItem", fromUtf8(scaleCaption(ScaleKind::HarmonicMinor)), false, kind(ScaleKind::HarmonicMinor));
    kindItems_[2] = item("melodicAscendingItem", fromUtf8(scaleCaption(ScaleKind::MelodicMinorAscending)), false, kind(ScaleKind::MelodicMinorAscending));
    kindItems_[3] = item("melodicDescendingItem", fromUtf8(scaleCaption(ScaleKind::MelodicMinorDescending)), false, kind(ScaleKind::MelodicMinorDescending));
    item("firstSeparatorItem", dashes, true, {});
    // Slot 0 is the easy level and slot 1 the hard one, as openMenuItems expects.
    levelItems_[0] = item("easyItem", QStringLiteral("Facile"), true, level(false));
    levelItems_[1] = item("hardItem", QStringLiteral("Plus difficile"), false, level(true));
    item("secondSeparatorItem", dashes, true, {});
    item("resetMarksItem", QStringLiteral("Barème à zéro"), true, [](ExerciseEngine& engine) { engine.resetMarks(); });
}

void MainWindow::openMenuItems(const OpenedItems& opened)
{
    // Each item is set from the opened state, whatever it was before, so this can close an item as
    // well as open it.
    for (const ScaleKind kind : allScaleKinds)
        kindItems_[positionOf(kind)]->setEnabled(opened.opensKind(kind));
    for (const bool hard : {false, true})
        levelItems_[hard ? 1 : 0]->setEnabled(opened.opensLevel(hard));
}

// Connects the controls that need the engine. The engine is not owned, and must live as long as
// these controls can be used. Call this once: a second call would connect each control again, and
// one click would then act twice.
void MainWindow::attach(ExerciseEngine& engine)
{
    engine_ = &engine;
    connect(questionButton_, &QPushButton::clicked, this, [this] { runAct([this] { engine_->askQuestion(); }); });
    connect(replayButton_, &QPushButton::clicked, this, [this] { runAct([this] { engine_->replay(); }); });
    connect(quitButton_, &QPushButton::clicked, this, [this] { runAct([this] { engine_->quit(); }); });
    // The press is turned from picture coordinates into a note. The flag is cleared before the
    // act, so that a showNameGrid called during it already knows that the mouse is in use and
    // leaves the focus alone.
    connect(keyboardPicture_, &ImageControl::mouseDown, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        keysFromComputer_ = false;
        runAct([this, x, y] { engine_->pressKey(keyboardNoteAt(x, y)); });
    });
    connect(nameGrid_, &ImageControl::mouseDown, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        runAct([this, x, y] { engine_->pressName(gridNameAt(x, y)); });
    });
    // A name chosen in the grid arrives as an index, with no coordinates to convert, and joins the
    // mouse's path at pressName.
    connect(nameGrid_, &NameGrid::nameChosen, this, [this](int index) { runAct([this, index] { engine_->pressName(index); }); });
}

// Posting returns at once and leaves the event to Qt, which deletes it after delivery; event()
// plays the note later from the event loop. The input gate counts it as user input, so a note that
// arrives while an act processes pending messages waits its turn.
void MainWindow::postPlayedNote(int note)
{
    QCoreApplication::postEvent(this, new PlayedNoteEvent(note));
}

// Sees the events of the whole application, so a key or click in another of its windows counts
// too. It only observes: the event goes on to its receiver. A double click is listed because Qt
// sends it in place of the second press.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        keyboardPicture_->setKeyboardInUse(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        keyboardPicture_->setKeyboardInUse(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Goes through the event queue, so the session does not end in the middle of an act that is
// processing pending messages: the gate holds the event back, then delivers it even if the window
// is hidden by then.
void MainWindow::postSessionEnd()
{
    QCoreApplication::postEvent(this, new SessionEndEvent);
}

// Does not use runAct, which may call reportError_: at the end of the session an exception is only
// written to the log. With no engine attached there is nothing to end, and the caller still goes
// on to quit.
void MainWindow::endSession()
{
    if (engine_ == nullptr)
        return;
    InputGate::HandlerScope scope(gate_);
    try {
        engine_->endSession();
    } catch (const std::exception& error) {
        qCCritical(mainWindowLog).noquote() << QString::fromUtf8(error.what());
    }
}

// Handles the two events that the window posts to itself and leaves the rest to QWidget. A
// deactivation is noted in passing and still reaches the base class.
bool MainWindow::event(QEvent* event)
{
    // The releases of keys held now go to another window.
    if (event->type() == QEvent::WindowDeactivate)
        pictureKeysDown_.forgetAll();
    if (event->type() == SessionEndEvent::eventType()) {
        // The engine finishes the session before the event loop is told to stop.
        endSession();
        // The theory page may be the window on screen.
        QCoreApplication::quit();
        return true;
    }
    if (event->type() != PlayedNoteEvent::eventType())
        return QWidget::event(event);
    // Like a click, a played key does nothing while the window is hidden
    // behind the theory page.
    if (engine_ != nullptr && isVisible()) {
        const int note = static_cast<PlayedNoteEvent*>(event)->note();
        runAct([this, note] { engine_->playNote(note); });
    }
    // The note counts as handled even when it was ignored, so it goes no further.
    return true;
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Shift is not among the command modifiers, so a shifted key still plays. The native scan code
    // is used, not the character, which changes with the layout.
    const std::optional<int> note = (event->modifiers() & commandModifiers) ? std::nullopt
                                                                             : pictureNoteForScanCode(event->nativeScanCode());
    // Keys outside the picture's layout, commands, and any key pressed before attach take the
    // usual path.
    if (!note || engine_ == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key held down plays once.
    const bool putDown = pictureKeysDown_.press(event->nativeScanCode(), event->timestamp());
    // press() is called before this test, so the key is recorded as down even when the toolkit
    // marks the event as a repeat. Either sign of a repeat is enough to ignore it.
    if (!putDown || event->isAutoRepeat())
        return;
    // Set before the act, as showNameGrid may run during it and reads this flag to decide whether
    // the names should take the focus.
    keysFromComputer_ = true;
    runAct([this, played = *note] { engine_->pressKey(played); });
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    // A repeat's release, where the window system pairs each repeat with one,
    // does not lift the key.
    if (!event->isAutoRepeat())
        pictureKeysDown_.release(event->nativeScanCode(), event->timestamp());
    QWidget::keyReleaseEvent(event);
}

// Runs one act of the student's. While it runs, the gate's depth is above 0, so input held back
// meanwhile cannot start another act inside this one. If acts do nest, the depth goes from 2 to 1
// when the inner one ends, and the held input waits for the outer one.
template <typename Act>
void MainWindow::runAct(Act&& act)
{
    // Declared outside the try block, so the handler still counts as running while a catch block
    // reports the error. Only then does its destructor schedule the held input.
    InputGate::HandlerScope scope(gate_);
    // Nothing may leave an event handler: the toolkit cannot unwind through it.
    try {
        act();
    } catch (const ResultsFileError& error) {
        // A failure of the results file is told to the student; other exceptions only go to the
        // log. This catch must stay ahead of the general one.
        reportError_(this, QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        qCCritical(mainWindowLog) << "une action de l'élève a échoué :" << error.what();
    } catch (...) {
        qCCritical(mainWindowLog) << "une action de l'élève a échoué sur une erreur inconnue";
    }
}

void MainWindow::openSettingsMenu()
{
    // popup() takes screen coordinates and returns at once, so the act is over before an item is
    // chosen, and the item then starts its own. The window has no frame, so adding its position to
    // the button's is enough: with the window at (100, 50), the menu opens at (100 + 21, 50 + 404
    // - 100) = (121, 354).
    settingsMenu_->popup(QPoint(x() + settingsButton_->x(), y() + settingsButton_->y() - menuLift));
}

// The help opens beside the window, which goes on answering, and closes with
// its button or Escape.
void MainWindow::showKeysHelp()
{
    auto* help = new QMessageBox(QMessageBox::NoIcon, keysHelpTitle(), keysHelpText(), QMessageBox::Ok, this);
    help->setObjectName(QStringLiteral("keysHelp"));
    // Each call makes a new box, which deletes itself on closing.
    help->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns without waiting for the answer, unlike exec(), so the act ends while the box
    // is still up and the gate does not stay busy.
    help->open();
}

void MainWindow::showTheoryPage()
{
    // Without a theory page the button does nothing.
    if (theoryPage_ != nullptr)
        switchWindow(*this, *theoryPage_);
}

// For use inside an act, to bring the screen up to date. Input held back here is handed on after
// the outermost handler ends, not when this returns.
void MainWindow::processPendingMessages()
{
    gate_.processPendingMessages();
}

void MainWindow::showScaleCaption(std::string_view caption)
{
    scaleLabel_->setCaption(fromUtf8(caption));
}

void MainWindow::showLevelCaption(std::string_view caption)
{
    levelLabel_->setCaption(fromUtf8(caption));
}

void MainWindow::showPanelLine(PanelLine line, std::string_view text)
{
    // The text is set even on the two lines that stay hidden.
    panelLines_[static_cast<std::size_t>(line)]->setCaption(fromUtf8(text));
}

// Hides a control. When it holds the focus, the window keeps the focus
// itself: Qt would pass it on to the next button, which would then take a
// Space or Return meant for the hidden control.
void MainWindow::hideControl(QWidget& control)
{
    // The focus is moved before hide(), since hiding is the moment when Qt would pass it on.
    if (focusWidget() == &control)
        setFocus(Qt::OtherFocusReason);
    control.hide();
}

// No control holds the focus, as after a focused control was hidden.
bool MainWindow::focusIsFree() const
{
    const QWidget* focus = focusWidget();
    return focus == nullptr || focus == this;
}

// Takes the whole question off the window. Controls that can hold the focus go through
// hideControl, the rest are simply hidden. Spoken names and descriptions are emptied too, so that
// a screen reader finds nothing of the old question. The question and replay buttons, "EXACT", the
// explanation and the assignment are left as they are.
void MainWindow::clearQuestionArea()
{
    // Starts at 1 because slot 0 has no button.
    for (std::size_t degree = 1; degree < answerButtons_.size(); ++degree)
        hideControl(*answerButtons_[degree]);
    for (auto line = instructionLines_.rbegin(); line != instructionLines_.rend(); ++line) {
        (*line)->setCaption(QString());
        (*line)->hide();
    }
    hideControl(*nameGrid_);
    nameGrid_->setAccessibleDescription(QString());
    wrongPressAlert_->withdraw();
    figuresNotice_->withdraw();
    degreeArrows_[1]->hide();
    degreeArrows_[1]->setAccessibleName(QString());
    hideControl(*keyboardPicture_);
    keyboardPicture_->setAccessibleDescription(QString());
    namePrompt_->hide();
    for (std::size_t degree = 2; degree < degreeArrows_.size(); ++degree) {
        degreeArrows_[degree]->hide();
        degreeArrows_[degree]->setAccessibleName(QString());
    }
}

// Shows all three lines, even those with an empty text. Call it before showArrow(1), which
// composes the spoken question from these captions.
void MainWindow::showInstructions(const std::array<std::string_view, 3>& lines)
{
    for (std::size_t line = 0; line < lines.size(); ++line) {
        instructionLines_[line]->setCaption(fromUtf8(lines[line]));
        instructionLines_[line]->show();
    }
}

// Takes the focus only when no control has it, so a student who has moved to another button stays
// there. For the keyboard to receive the focus from the question button, that button must be
// hidden first.
void MainWindow::showKeyboard()
{
    keyboardPicture_->show();
    // The question button has just gone: the keyboard takes its focus.
    if (focusIsFree())
        keyboardPicture_->setFocus(Qt::OtherFocusReason);
}

// Puts the arrow over its key and keeps its spoken name aside, without showing either. It has to
// come before showArrow for the same degree, which would otherwise use the name kept from an
// earlier question.
void MainWindow::placeArrow(int degree, int note, std::string_view name)
{
    const auto slot = static_cast<std::size_t>(degree);
    // The keyboard's left edge is passed in because the arrows are placed in the window, not
    // inside the picture.
    degreeArrows_[slot]->move(arrowLeft(keyboardPicture_->x(), note), arrowTop);
    arrowNames_[slot] = arrowName(degree, spokenNoteOnKey(name, note));
}

// An arrow is named when it shows, never before: a screen reader would
// otherwise read the answers off the hidden arrows.
void MainWindow::showArrow(int degree)
{
    const auto slot = static_cast<std::size_t>(degree);
    degreeArrows_[slot]->setAccessibleName(arrowNames_[slot]);
    degreeArrows_[slot]->show();
    // The tonic's arrow completes the question. Its accessible name must already be set, as
    // describeQuestion reads it back from the arrow.
    if (degree == 1)
        describeQuestion();
}

// The keyboard's description tells a screen reader the question: the
// instructions and the tonic's key. Setting it announces the change.
void MainWindow::describeQuestion()
{
    // The parts are the instructions that are not empty, the tonic's arrow and the keys to use,
    // joined by spaces into one text.
    QStringList parts;
    for (const TextLabel* line : instructionLines_)
        if (!line->caption().isEmpty())
            parts << spokenSentence(line->caption().trimmed());
    parts << degreeArrows_[1]->accessibleName() + QLatin1Char('.') << keyboardKeysSentence();
    keyboardPicture_->setAccessibleDescription(parts.join(QLatin1Char(' ')));
}

void MainWindow::showNamePrompt(std::string_view text)
{
    namePrompt_->setCaption(fromUtf8(text));
    namePrompt_->show();
    // The prompt is a separate label, so its words are also put in the grid's description, for a
    // screen reader that stands on the grid.
    nameGrid_->setAccessibleDescription(spokenSentence(namePrompt_->caption()) + QLatin1Char(' ') + gridKeysSentence());
}

void MainWindow::showNameGrid()
{
    // Reset while the grid is still hidden, so that the last question's highlight is not seen
    // again.
    nameGrid_->resetHighlight();
    nameGrid_->show();
    // A student at the computer keyboard goes on with the names there.
    if (keysFromComputer_ && focusWidget() == keyboardPicture_)
        nameGrid_->setFocus(Qt::OtherFocusReason);
}

// Fills and shows the button of one degree, which must be at least 1. Calling it again replaces
// both the text and the spoken name, so a "?" can give way to the note's name.
void MainWindow::showAnswer(int degree, std::string_view text)
{
    QPushButton* answer = answerButtons_[static_cast<std::size_t>(degree)];
    answer->setText(fromUtf8(text));
    answer->setAccessibleName(answerName(degree, text));
    answer->show();
}

void MainWindow::setExactShown(bool shown)
{
    exactLabel_->setVisible(shown);
}

// Takes the focus only when the button was hidden; a second call with true leaves the focus where
// the student put it. isHidden() is used because isVisible() would also be false whenever the
// window itself is off the screen.
void MainWindow::setQuestionButtonShown(bool shown)
{
    if (!shown) {
        hideControl(*questionButton_);
        return;
    }
    // Back at the end of a question, it takes the focus, so that Return or
    // Space asks the next one.
    if (questionButton_->isHidden()) {
        questionButton_->show();
        questionButton_->setFocus(Qt::OtherFocusReason);
    }
}

// Shown again, this button does not take the focus, unlike the question button.
void MainWindow::setReplayButtonShown(bool shown)
{
    if (shown)
        replayButton_->show();
    else
        hideControl(*replayButton_);
}

// True from the start of an act until its scope ends, the reporting of its errors included.
bool MainWindow::actUnderWay() const
{
    return gate_.handlerDepth() > 0;
}

// Shows the assignment's lines in the box, with the full sentence as its tool tip and spoken name.
// Empty lines hide the box.
void MainWindow::showAssignment(std::string_view lines, std::string_view sentence, bool news)
{
    if (lines.empty()) {
        assignmentBox_->hide();
        return;
    }
    const QString caption = fromUtf8(lines);
    // The same lines shown again are passed over, so that a screen reader does not repeat them;
    // news is announced even when the lines have not changed.
    if (assignmentBox_->isVisible() && assignmentBox_->text() == caption && !news)
        return;
    assignmentBox_->setCaption(caption);
    assignmentBox_->setAccessibleName(fromUtf8(sentence));
    assignmentBox_->setToolTip(fromUtf8(sentence));
    assignmentBox_->show();
    // Sent last, when the box is visible and carries its new name, since a reader may ask for both
    // on receiving it. News is an alert, anything else a mere change of name.
    QAccessibleEvent changed(assignmentBox_, news ? QAccessible::Alert : QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void MainWindow::showExplanation(std::string_view sentence)
{
    if (sentence.empty()) {
        explanationLine_->hide();
        return;
    }
    // The caption is set and the line shown before the alert below, so that the alert finds the
    // new sentence.
    explanationLine_->setCaption(fromUtf8(sentence));
    explanationLine_->show();
    // Shown again with a new sentence, it is news again for a screen reader.
    QAccessibleEvent alert(explanationLine_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void MainWindow::tellWrongPress(AnswerPhase phase, int given)
{
    // The announcement stands until clearQuestionArea withdraws it.
    wrongPressAlert_->announce(spokenWrongPress(phase, given));
}

// The panel's lines as they show, one after the other; the mark is out of 20.
void MainWindow::tellQuestionFigures()
{
    // The figures are read back from the labels, so showPanelLine must have set them before this
    // is called.
    QStringList figures;
    // The two hidden lines are left out. Runs of spaces are reduced to one, and a colon that
    // touches its figure gets a space: "A :5" becomes "A : 5".
    for (const PanelLine line : {PanelLine::Questions, PanelLine::Right, PanelLine::Wrong, PanelLine::Mark})
        figures << panelLines_[static_cast<std::size_t>(line)]->caption().simplified().replace(
            QRegularExpression(QStringLiteral(":(?=\\S)")), QStringLiteral(": "));
    // The mark is the last entry because PanelLine::Mark ends the list above; another line added
    // after it would receive the suffix instead.
    QString& mark = figures.back();
    // The emptiness test comes first, as back() needs a character. The suffix is added only after
    // a digit: a line ending in "15" is read as "15 sur 20", while one with no figure stays as it
    // is.
    if (!mark.isEmpty() && mark.back().isDigit())
        mark += QStringLiteral(" sur 20");
    figuresNotice_->announce(figures.join(QStringLiteral(", ")) + QLatin1Char('.'));
}

void MainWindow::closeWindow()
{
    close();
}

} // namespace solvane
