/*
 * Runs a scale exercise in two phases over one shared ExerciseState: first the keys of a scale are
 * clicked on a keyboard picture, then its notes are named on a grid. BitBtn1Click picks a tonic
 * and opens the keyboard phase; Image2MouseDown passes clicks to jugement, which opens the name
 * phase after degree 8, and FormMouseDown then passes clicks to jugement2. The constructor must
 * build widgets and menu before bindHandlers connects them and FormCreate fills them. Signals
 * reach the handlers through runHandler, which holds input back and reports a failed write of the
 * results.
 */
#include "forms/Unit1simplif.h"

#include "assets/Pictures.h"
#include "exercise/ClickMapping.h"
#include "exercise/MusicTables.h"
#include "exercise/ResultsLog.h"
#include "forms/InputGate.h"
#include "forms/WindowSwitch.h"
#include "forms/Widgets.h"
#include "midi/Umidi2.h"
#include "platform/Clock.h"
#include "platform/ResultsPath.h"

#include <QFrame>
#include <QMenu>
#include <QPushButton>

#include <chrono>
#include <stdexcept>

namespace solvane {

namespace {

const QColor windowColour(0xEF, 0xFF, 0xD7);
const QColor titleStripColour(0x0C, 0x01, 0xDE);
const QString comicSans = QStringLiteral("Comic Sans MS");
const QString msSansSerif = QStringLiteral("MS Sans Serif");

// The markers are 33 high, so they end at 83 + 33 = 116, the top edge of the keyboard picture.
constexpr int arrowTop = 83;
constexpr int answerRowTop = 252;
constexpr int answerButtonHeight = 25;
// Indexed by degree; slot 0 is a filler. With the widths below, the buttons form one row without
// overlap: degree 1 runs from 55 to 119, where degree 2 starts, and degree 2 ends at 183, one
// pixel short of degree 3 at 184.
constexpr std::array<int, 9> answerButtonLefts{0, 55, 119, 184, 249, 325, 390, 455, 520};
constexpr std::array<int, 9> answerButtonWidths{0, 64, 64, 64, 75, 64, 64, 64, 75};
// The menu opens this far above the "Paramètres" button.
constexpr int menuLift = 100;
constexpr int tonicDelayMs = 1000;
constexpr int tonicLengthMs = 500;
constexpr int rightKeyLengthMs = 500;
constexpr int freePlayLengthMs = 300;
constexpr int scaleNoteLengthMs = 300;
constexpr int beforeScaleMs = 500;
constexpr int exactShownMs = 1500;
constexpr int lastDegree = 8;
// One past lastDegree: the counter moves on after a right answer, so a right answer to degree 8
// leaves it at 9.
constexpr int phaseComplete = 9;

QString fromUtf8(std::string_view text)
{
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The results file could not be written: the handler that wanted the line stops.
class ResultsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// The clock, the MIDI object and the gate are kept by reference, so all three must outlive the
// window.
TForm1::TForm1(Clock& clock, TMidi& midi, InputGate& gate, ErrorReporter reportError)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , clock_(clock)
    , Midi(midi)
    , gate_(gate)
    , reportError_(std::move(reportError))
    , locale_(LocaleFormats::user())
{
    setObjectName(QStringLiteral("Form1"));
    setFixedSize(640, 480);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, windowColour);
    setPalette(colours);
    setAutoFillBackground(true);
    setFont(designFont(comicSans, 11));
    createComponents();
    createMenu();
    bindHandlers();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::createComponents()
{
    using Sizing = TLabel::Sizing;
    using Background = TLabel::Background;

    // The frame is created before the other children so that they are stacked above it and receive
    // their own clicks.
    Bevel3 = new QFrame(this);
    Bevel3->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel3->setGeometry(2, 2, 636, 476);

    const QFont smallBold = designFont(msSansSerif, 11, true);
    const QFont instruction = designFont(comicSans, 13, true);
    Label11 = new TLabel(this, {4, 3, 307, 13}, smallBold, Qt::white, Sizing::AutoSize, Background::Opaque,
                         titleStripColour);
    Label11->setCaption(QStringLiteral(" Programme de construction de gammes sur le clavier "));
    Label2 = new TLabel(this, {321, 8, 21, 13}, smallBold, Qt::blue, Sizing::AutoSize, Background::Transparent);
    Label1 = new TLabel(this, {394, 8, 39, 13}, smallBold, Qt::blue, Sizing::AutoSize, Background::Transparent);
    Label13 = new TLabel(this, {86, 22, 472, 22}, instruction, Qt::black, Sizing::Fixed, Background::Transparent);
    Label14 = new TLabel(this, {85, 43, 471, 23}, instruction, Qt::black, Sizing::Fixed, Background::Transparent);
    Label15 = new TLabel(this, {65, 62, 513, 22}, instruction, Qt::black, Sizing::Fixed, Background::Transparent);
    Label15->hide();
    Label12 = new TLabel(this, {32, 229, 570, 19}, instruction, Qt::black, Sizing::AutoSize, Background::Opaque,
                         windowColour);
    Label9 = new TLabel(this, {290, 400, 71, 24}, designFont(msSansSerif, 19, true), Qt::black, Sizing::AutoSize,
                        Background::Transparent);
    Label9->setCaption(QStringLiteral("EXACT"));
    Label9->hide();

    const auto panelLine = [&](int left, int top) {
        return new TLabel(this, {left, top, 39, 13}, smallBold, Qt::red, Sizing::AutoSize, Background::Opaque,
                          windowColour);
    };
    Label3 = panelLine(164, 423);
    Label4 = panelLine(164, 439);
    Label5 = panelLine(164, 455);
    Label6 = panelLine(319, 423);
    Label7 = panelLine(319, 439);
    Label8 = panelLine(319, 455);
    // Label6 and Label7 go on receiving captions from affiche and note while they are hidden.
    Label6->hide();
    Label7->hide();

    Image1 = new ImageControl(this, noteGridPicture());
    Image1->setGeometry(96, 279, 450, 121);
    Image2 = new ImageControl(this, keyboardPicture());
    Image2->setGeometry(66, 116, 506, 111);

    const QImage arrow = arrowGlyph();
    // All markers share one image and wait hidden at x = 0 until BitBtn1Click moves them over
    // their keys.
    for (int degree = 1; degree <= lastDegree; ++degree) {
        auto* marker = new FlatGlyphButton(this, arrow);
        marker->setGeometry(0, arrowTop, 25, 33);
        marker->hide();
        degreeArrows_[degree] = marker;
    }
    // The numbered members are second names for the widgets in the array, not widgets of their
    // own; the same holds for Button1 to Button8 below.
    SpeedButton1 = degreeArrows_[1];
    SpeedButton2 = degreeArrows_[2];
    SpeedButton3 = degreeArrows_[3];
    SpeedButton4 = degreeArrows_[4];
    SpeedButton5 = degreeArrows_[5];
    SpeedButton6 = degreeArrows_[6];
    SpeedButton7 = degreeArrows_[7];
    SpeedButton8 = degreeArrows_[8];

    BitBtn4 = new QPushButton(this);
    BitBtn4->setGeometry(16, 436, 38, 36);
    setButtonGlyph(*BitBtn4, loudspeakerGlyph());
    BitBtn1 = new QPushButton(this);
    BitBtn1->setGeometry(111, 436, 38, 36);
    setButtonGlyph(*BitBtn1, questionGlyph());
    BitBtn5 = new QPushButton(this);
    BitBtn5->setGeometry(596, 390, 34, 35);
    // The picture holds two square glyphs side by side, so its height is the side of each: the
    // left square becomes the normal icon, the right one the disabled icon.
    const QImage cross = crossGlyph();
    const int crossSide = cross.height();
    setButtonGlyph(*BitBtn5, cross.copy(0, 0, crossSide, crossSide), cross.copy(crossSide, 0, crossSide, crossSide));

    const QFont answerFont = designFont(comicSans, 13, true);
    for (int degree = 1; degree <= lastDegree; ++degree) {
        auto* button = new QPushButton(this);
        button->setGeometry(answerButtonLefts[degree], answerRowTop, answerButtonWidths[degree], answerButtonHeight);
        button->setFont(answerFont);
        answerButtons_[degree] = button;
    }
    Button1 = answerButtons_[1];
    Button2 = answerButtons_[2];
    Button3 = answerButtons_[3];
    Button4 = answerButtons_[4];
    Button5 = answerButtons_[5];
    Button6 = answerButtons_[6];
    Button7 = answerButtons_[7];
    Button8 = answerButtons_[8];

    Button11 = new QPushButton(QStringLiteral("Paramètres"), this);
    Button11->setGeometry(21, 404, 79, 25);
    Button10 = new QPushButton(QStringLiteral("Explications"), this);
    Button10->setGeometry(550, 444, 81, 25);

    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back. Hidden widgets are skipped when tabbing, which leaves only the command
    // buttons outside a question.
    QWidget::setTabOrder(BitBtn1, BitBtn4);
    QWidget::setTabOrder(BitBtn4, BitBtn5);
    QWidget::setTabOrder(BitBtn5, Button1);
    for (int degree = 1; degree < lastDegree; ++degree)
        QWidget::setTabOrder(answerButtons_[degree], answerButtons_[degree + 1]);
    QWidget::setTabOrder(Button8, Button10);
    QWidget::setTabOrder(Button10, Button11);
    BitBtn1->setFocus();
}

void TForm1::createMenu()
{
    PopupMenu1 = new QMenu(this);
    // The dash rows are ordinary enabled items with no handler bound to them, so choosing one
    // merely closes the menu.
    const QString dashes(41, QLatin1Char('-'));
    const auto item = [this](const QString& caption, bool enabled) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setEnabled(enabled);
        return action;
    };
    GammeMajeure1 = item(fromUtf8(scaleCaption(1)), true);
    // A disabled item cannot be triggered from the menu, so its handler, though bound, stays out
    // of the user's reach until the item is enabled.
    Gammemineureharmonique1 = item(fromUtf8(scaleCaption(2)), false);
    Gammemineuremlodiqueascendan1 = item(fromUtf8(scaleCaption(3)), false);
    Gammemineuremlodiquedescendant1 = item(fromUtf8(scaleCaption(4)), false);
    N1 = item(dashes, true);
    Facile1 = item(QStringLiteral("Facile"), true);
    Plusdifficile1 = item(QStringLiteral("Plus difficile"), false);
    N2 = item(dashes, true);
    Barmezro1 = item(QStringLiteral("Barème à zéro"), true);
}

template <typename Steps>
void TForm1::runHandler(Steps&& steps)
{
    // Declared outside the try block, so the scope is still open while reportError_ runs.
    // Exceptions of other types are not caught here.
    InputGate::HandlerScope scope(gate_);
    try {
        steps();
    } catch (const ResultsFileError& error) {
        reportError_(this, QString::fromUtf8(error.what()));
    }
}

void TForm1::bindHandlers()
{
    // The handler pointer is captured by value because the slot runs long after bind has returned.
    // The slot takes no arguments, so the checked flag that the signals carry is dropped. With
    // this as the context object, the connection ends with the form.
    const auto bind = [this](auto* sender, auto signal, void (TForm1::*handler)(), Qt::ConnectionType type) {
        connect(sender, signal, this, [this, handler] { runHandler([this, handler] { (this->*handler)(); }); },
                type);
    };
    const auto bindButton = [&](QPushButton* button, void (TForm1::*handler)()) {
        bind(button, &QPushButton::clicked, handler, Qt::DirectConnection);
    };
    // A menu item's handler runs from the event loop, once the menu has closed.
    const auto bindItem = [&](QAction* item, void (TForm1::*handler)()) {
        bind(item, &QAction::triggered, handler, Qt::QueuedConnection);
    };
    bindButton(BitBtn1, &TForm1::BitBtn1Click);
    bindButton(BitBtn4, &TForm1::BitBtn4Click);
    bindButton(BitBtn5, &TForm1::BitBtn5Click);
    bindButton(Button10, &TForm1::Button10Click);
    bindButton(Button11, &TForm1::Button11Click);
    bindItem(GammeMajeure1, &TForm1::GammeMajeure1Click);
    bindItem(Gammemineureharmonique1, &TForm1::Gammemineureharmonique1Click);
    bindItem(Gammemineuremlodiqueascendan1, &TForm1::Gammemineuremlodiqueascendan1Click);
    bindItem(Gammemineuremlodiquedescendant1, &TForm1::Gammemineuremlodiquedescendant1Click);
    bindItem(Facile1, &TForm1::Facile1Click);
    bindItem(Plusdifficile1, &TForm1::Plusdifficile1Click);
    bindItem(Barmezro1, &TForm1::Barmezro1Click);
    connect(Image2, &ImageControl::mouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                // Capturing by reference is enough here, since runHandler calls the steps before
                // it returns.
                runHandler([&] { Image2MouseDown(button, shift, x, y); });
            });
    // Despite its name, FormMouseDown receives the clicks on the name grid, not those on the form
    // itself.
    connect(Image1, &ImageControl::mouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                runHandler([&] { FormMouseDown(button, shift, x, y); });
            });
}

void TForm1::processPendingMessages()
{
    gate_.processPendingMessages();
}

void TForm1::pause(int milliseconds)
{
    clock_.sleepFor(std::chrono::milliseconds(milliseconds));
}

void TForm1::FormCreate()
{
    setFixedSize(640, 480);
    // The scale kind and Label1 have to change together: the judging reads the number, while the
    // instructions and the results line read the caption.
    state_.scaleKind = 1;
    Label1->setCaption(fromUtf8(scaleCaption(1)));
    state_.hardLevel = false;
    Label2->setCaption(QStringLiteral("Facile"));
    init();
    affiche();
    // The easy level passes 7 and the hard one 8, as in chooseLevel.
    permute(state_, 7, clock_);
    state_.orderPos = 1;
    BitBtn4->hide();
    Label15->hide();
    Label14->hide();
    Label13->hide();
    processPendingMessages();
}

void TForm1::clearQuestionArea()
{
    // Shared by init and BitBtn1Click, so that a reset and a new question both start from an empty
    // area. The instruction lines lose their text as well as being hidden.
    for (int degree = 1; degree <= lastDegree; ++degree)
        answerButtons_[degree]->hide();
    for (TLabel* line : {Label15, Label14, Label13}) {
        line->setCaption(QString());
        line->hide();
    }
    Image1->hide();
    SpeedButton1->hide();
    Image2->hide();
    Label12->hide();
    for (int degree = 2; degree <= lastDegree; ++degree)
        degreeArrows_[degree]->hide();
}

void TForm1::init()
{
    // The counters are reset first, so that affiche already shows the new series.
    resetSeries(state_);
    affiche();
    BitBtn1->setEnabled(true);
    BitBtn1->show();
    BitBtn4->hide();
    clearQuestionArea();
    processPendingMessages();
}

void TForm1::affiche()
{
    // Fills all six panel lines from the state. The last two, Label7 and Label8, are also written
    // by note, so whichever of the two methods runs last decides what they say.
    const PanelTexts texts = afficheTexts(state_, locale_.decimalSeparator());
    Label3->setCaption(fromUtf8(texts.questions));
    Label4->setCaption(fromUtf8(texts.right));
    Label5->setCaption(fromUtf8(texts.wrong));
    Label6->setCaption(fromUtf8(texts.abandons));
    Label7->setCaption(fromUtf8(texts.thinking));
    Label8->setCaption(fromUtf8(texts.mark));
}

void TForm1::note()
{
    const NoteTexts texts = noteUpdate(state_, locale_.decimalSeparator());
    Label8->setCaption(fromUtf8(texts.mark));
    Label7->setCaption(fromUtf8(texts.thinking));
}

void TForm1::maj()
{
    state_.clockNow = secondsOfDay(clock_.localNow());
}

void TForm1::BitBtn1Click()
{
    clearQuestionArea();
    processPendingMessages();

    // A question counts from the moment it is asked, not when it is completed. From here on,
    // quitting or changing scale or level writes a results line.
    ++state_.questionCount;
    affiche();

    // Hidden until jugement2 completes the question or init resets the series, so the button
    // cannot start a second question during the first.
    BitBtn1->hide();
    BitBtn4->setEnabled(true);
    BitBtn4->hide();

    state_.tonicIndex = takeNextTonic(state_, clock_);

    Label13->setCaption(QStringLiteral("Cliquez sur les touches qui correspondent"));
    Label13->show();
    Label14->setCaption(QStringLiteral("à la ") + Label1->caption() + QStringLiteral(" qui commence à la flèche."));
    Label14->show();
    Label15->setCaption(QStringLiteral("Commencez par le bas mais ne cliquez pas la première note ."));
    Label15->show();

    state_.tonicNote = pitchOfIndex(state_.tonicIndex);

    Image2->show();
    // The marker is a child of the form, not of the picture, so the picture's left edge goes into
    // the calculation.
    SpeedButton1->move(arrowLeft(Image2->x(), state_.tonicNote), arrowTop);
    SpeedButton1->show();
    for (int degree = 2; degree <= lastDegree; ++degree) {
        const int key = expectedKey(state_.tonicNote, state_.scaleKind, degree);
        // These markers are only put in place here; jugement shows each one when its key has been
        // found, so as not to give the answer away.
        degreeArrows_[degree]->move(arrowLeft(Image2->x(), key), arrowTop);
    }

    state_.keyboardPhase = true;
    // maj refreshes clockNow, so it has to run before the start time is copied from it.
    maj();
    state_.questionStart = state_.clockNow.value();
    // The tonic is given by the arrow and is not to be clicked, so the judging begins at degree 2.
    state_.degree = 2;

    // Lets the new question appear before the pause, as this handler does not return to the event
    // loop until it has finished.
    processPendingMessages();
    pause(tonicDelayMs);
    Midi.PlayNote(static_cast<std::uint8_t>(state_.tonicNote), tonicLengthMs);
}

void TForm1::Image2MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    processPendingMessages();
    // The coordinates are relative to the keyboard picture, not to the window.
    const int clicked = keyboardNoteAt(x, y);
    state_.clickedNote = clicked;
    processPendingMessages();
    // Outside the keyboard phase the keys simply sound. The keyboard stays visible while the notes
    // are being named, so it can be used then to try notes out.
    if (state_.keyboardPhase)
        jugement();
    else
        Midi.PlayNote(static_cast<std::uint8_t>(clicked), freePlayLengthMs);
}

void TForm1::playCurrentScale()
{
    Midi.PlayScale(scaleKey(state_.scaleKind), static_cast<std::uint8_t>(state_.tonicNote), scaleNoteLengthMs);
}

// A right answer: the mark line then reads "Note  :" with the mark.
void TForm1::answeredRight()
{
    ++state_.rightCount;
    // note runs before affiche, so affiche has the last word on the mark line; answeredWrong calls
    // them the other way round. A completed question comes through here 14 times: degrees 2 to 8
    // once as keys and once as names.
    note();
    affiche();
}

// A wrong answer: the mark line then reads "Moyenne  : " with the mark.
void TForm1::answeredWrong()
{
    ++state_.wrongCount;
    affiche();
    note();
    // Lets the panel show the new count before the failure sound starts.
    processPendingMessages();
    Midi.PlayFailure();
}

void TForm1::phaseEnded()
{
    // Runs at the end of both phases, so the end time of the name phase replaces that of the
    // keyboard phase. The time is stored before note and affiche so that they work from the
    // updated state.
    maj();
    state_.answerEnd = state_.clockNow.value();
    note();
    affiche();
}

void TForm1::jugement()
{
    if (!state_.keyboardPhase)
        return;
    const int expected = expectedKey(state_.tonicNote, state_.scaleKind, state_.degree);
    // A wrong key leaves the degree where it is: the same note is asked for again, and each
    // further miss adds to the wrong count.
    if (state_.clickedNote != expected) {
        answeredWrong();
        return;
    }

    answeredRight();
    Midi.PlayNote(static_cast<std::uint8_t>(expected), rightKeyLengthMs);
    // The marker has to be shown before the degree moves on, or the next answer would be revealed
    // instead.
    degreeArrows_[state_.degree]->show();
    processPendingMessages();
    ++state_.degree;
    if (state_.degree == phaseComplete) {
        // Ends the judging of keys, so that later clicks on the keyboard play freely.
        state_.keyboardPhase = false;
        phaseEnded();
        Midi.PlaySuccess();
        pause(beforeScaleMs);
        playCurrentScale();
        const QString tonicName = fromUtf8(noteNames[static_cast<std::size_t>(state_.tonicIndex)]);
        Label12->setCaption(QStringLiteral("La gamme commence sur un ") + tonicName
                            + QStringLiteral(". Trouvez les autres notes."));
        Label12->show();
        state_.namePhase = true;
        Image1->show();
        // The same counter serves the second phase and starts again at 2, because Button1 already
        // shows the tonic's name. The other buttons read "?" until jugement2 fills them in.
        state_.degree = 2;
        Button1->setText(tonicName);
        Button1->show();
        for (int degree = 2; degree <= lastDegree; ++degree) {
            answerButtons_[degree]->setText(QStringLiteral("?"));
            answerButtons_[degree]->show();
        }
    }
    processPendingMessages();
}

void TForm1::FormMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    if (!state_.namePhase)
        return;
    state_.clickedName = gridNameAt(x, y);
    jugement2();
}

void TForm1::jugement2()
{
    // Held-back input keeps judgements from nesting, so degree 9 is never judged;
    // the guard keeps the pattern lookup inside its seven fields regardless.
    if (!state_.namePhase || state_.degree > lastDegree)
        return;
    // Names are compared here rather than pitches, so the lookup starts from the tonic's index
    // where expectedKey starts from its pitch.
    const int expected = expectedName(state_.tonicIndex, state_.scaleKind, state_.degree);
    if (state_.clickedName != expected) {
        answeredWrong();
        return;
    }

    answeredRight();
    // The button is chosen before the degree is raised, so a right answer to degree 2 fills
    // Button2.
    QPushButton* answer = answerButtons_[state_.degree];
    answer->setText(fromUtf8(noteNames[static_cast<std::size_t>(expected)]));
    answer->show();
    ++state_.degree;
    Midi.PlaySuccess();
    if (state_.degree == phaseComplete) {
        Label9->show();
        // Without this, Label9 might not be painted before the work and the pause that follow,
        // after which it is hidden again.
        processPendingMessages();
        state_.namePhase = false;
        BitBtn4->show();
        BitBtn1->show();
        phaseEnded();
        processPendingMessages();
        pause(exactShownMs);
        Label9->hide();
    }
}

void TForm1::BitBtn4Click()
{
    // The scale would give the answer away during either phase. Afterwards it is played from the
    // tonic of the last question, which stays in the state.
    if (state_.keyboardPhase || state_.namePhase)
        return;
    playCurrentScale();
}

void TForm1::Sauveresul()
{
    SeriesFigures figures;
    // The caption and the counters must still be those of the finished series, so callers save
    // before they call init or change Label1.
    figures.scaleCaption = Label1->caption().toStdString();
    figures.hardLevel = state_.hardLevel;
    figures.questions = state_.questionCount;
    figures.right = state_.rightCount;
    figures.wrong = state_.wrongCount;
    figures.grade = state_.grade.value();
    const std::string line = seriesLine(figures, clock_.localNow(), locale_);
    // A returned value is the text of a failure. Only runHandler catches this exception, and
    // whatever the calling handler had left to do is skipped.
    if (const auto failure = appendResultsLine(resultsFolder(), resultsFile(), line))
        throw ResultsFileError(*failure);
}

void TForm1::BitBtn5Click()
{
    // A series without a question leaves no line. If the write fails, the exception skips close()
    // and the window stays open.
    if (state_.questionCount > 0)
        Sauveresul();
    close();
}

void TForm1::Button10Click()
{
    if (theoryPage_ != nullptr)
        switchWindow(*this, *theoryPage_);
}

void TForm1::Button11Click()
{
    // popup expects screen coordinates, hence the window's position plus the button's. With the
    // button at 404, the menu's top is asked for at 404 - 100 = 304 below the top of the window.
    PopupMenu1->popup(QPoint(x() + Button11->x(), y() + Button11->y() - menuLift));
}

void TForm1::chooseScaleKind(int scaleKind)
{
    // Saving comes first, while the counters and Label1 still describe the old series. If it
    // fails, the scale and the counters stay as they were.
    if (state_.questionCount > 0)
        Sauveresul();
    init();
    affiche();
    Label1->setCaption(fromUtf8(scaleCaption(scaleKind)));
    state_.scaleKind = scaleKind;
}

void TForm1::chooseLevel(bool hardLevel)
{
    if (state_.questionCount > 0)
        Sauveresul();
    init();
    affiche();
    state_.hardLevel = hardLevel;
    Label2->setCaption(hardLevel ? QStringLiteral("Difficile") : QStringLiteral("Facile"));
    // A change of level makes a new permutation, for which the size depends on the level; a change
    // of scale does not call permute.
    permute(state_, hardLevel ? 8 : 7, clock_);
}

void TForm1::GammeMajeure1Click()
{
    chooseScaleKind(1);
}

void TForm1::Gammemineureharmonique1Click()
{
    chooseScaleKind(2);
}

void TForm1::Gammemineuremlodiqueascendan1Click()
{
    chooseScaleKind(3);
}

void TForm1::Gammemineuremlodiquedescendant1Click()
{
    chooseScaleKind(4);
}

void TForm1::Facile1Click()
{
    chooseLevel(false);
}

void TForm1::Plusdifficile1Click()
{
    chooseLevel(true);
}

void TForm1::Barmezro1Click()
{
    // Starts the count again without calling Sauveresul, unlike a change of scale or level. The
    // scale and level captions are left alone.
    init();
    affiche();
}

} // namespace solvane
