// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyboardFixture.h"

#include "assets/Pictures.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace solvane::testing {
namespace {

// Sends typed, held and clicked input to the program's windows and checks where the focus goes,
// how often a held key acts, which notes are sent and how the focus is drawn. A question passes
// through the phases Keys, Names and Answered in that order, so tests of the name grid first play
// the scale. How that scale was played, by mouse or computer keys, decides whether the grid takes
// the focus. Results are read from the exercise state, the recorded MIDI messages and grabbed
// pictures. Message checks compare with a count taken just before the act, so earlier notes don't
// matter.
QString resultsPathIn(const QTemporaryDir& home)
{
    return home.filePath(QStringLiteral("Ardenza/Résultats.txt"));
}

// A null entry means that no widget had the focus at that stop. It becomes "(none)", so a lost
// focus shows in the compared list instead of being dereferenced.
QStringList focusNames(const std::vector<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* widget : widgets)
        names << (widget == nullptr ? QStringLiteral("(none)") : widget->objectName());
    return names;
}

// --- Buttons and the focus ---

enum class AskingKey { Return, Space, KeypadEnter };

// The result becomes part of a GoogleTest parameter name, so it must be unique and hold only
// letters, digits or underscores. The throw is reached only by a value outside the enumerators.
std::string askingKeyName(AskingKey key)
{
    switch (key) {
    case AskingKey::Return:
        return "Return";
    case AskingKey::Space:
        return "Space";
    case AskingKey::KeypadEnter:
        return "KeypadEnter";
    }
    throw std::invalid_argument("no such key");
}

using Repeats = KeyboardFixture::Repeats;

// Appended to the key's name in the combined suite, giving for example "SpaceMarked", so these
// texts must also stay unique and free of spaces and punctuation.
std::string repeatsName(Repeats repeats)
{
    switch (repeats) {
    case Repeats::Marked:
        return "Marked";
    case Repeats::UnmarkedPresses:
        return "UnmarkedPresses";
    case Repeats::UnmarkedPairs:
        return "UnmarkedReleaseAndPressPairs";
    }
    throw std::invalid_argument("no such repeats");
}

// Shared by the suites for held choosing keys and held picture keys. A new way of repeating must
// be added here to be run in both.
const auto everyWayOfRepeating = ::testing::Values(Repeats::Marked, Repeats::UnmarkedPresses, Repeats::UnmarkedPairs);

class FreshWindow : public KeyboardFixture, public ::testing::WithParamInterface<AskingKey> {
protected:
    static void typeAskingKey()
    {
        switch (GetParam()) {
        case AskingKey::Return:
            typeReturn();
            break;
        case AskingKey::Space:
            typeSpace();
            break;
        case AskingKey::KeypadEnter:
            // Qt reports the keypad's Enter as Key_Enter with the keypad modifier, not as
            // Key_Return, so code that handles only Key_Return would miss it.
            typeKey(Qt::Key_Enter, keyCode::keypadEnter, {}, Qt::KeypadModifier);
            break;
        }
    }
};

TEST_P(FreshWindow, KeyOnTheQuestionButtonAsksTheFirstQuestion)
{
    // The rest of the test relies on a fresh window starting with the focus on the question
    // button: the key is sent without setting the focus first.
    ASSERT_EQ(focused(), questionButton());
    typeAskingKey();
    EXPECT_EQ(state().questionCount, 1);
    EXPECT_TRUE(inPhase(Phase::Keys));
    EXPECT_TRUE(keyboard()->isVisible());
}

TEST_P(FreshWindow, OnceTheQuestionStartsTheKeyboardHasTheFocusAndTheSameKeyQuitsNothing)
{
    typeAskingKey();
    EXPECT_EQ(focused(), keyboard());
    EXPECT_NE(focused(), quitButton());

    // The second press lands on the keyboard picture, not on a button. If the focus had moved on
    // to the quit button instead, this press would close the window and the checks below would
    // fail.
    typeAskingKey();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(state().questionCount, 1);
    EXPECT_TRUE(inPhase(Phase::Keys));
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("Ardenza"))).exists()) << "no series line was written";
}

INSTANTIATE_TEST_SUITE_P(ReturnSpaceAndEnter, FreshWindow,
                         ::testing::Values(AskingKey::Return, AskingKey::Space, AskingKey::KeypadEnter),
                         [](const ::testing::TestParamInfo<AskingKey>& info) { return askingKeyName(info.param); });

using Focus = KeyboardFixture;

TEST_F(Focus, ReturnHeldDownAsksOneQuestion)
{
    // The first press moves the focus away from the question button, so this also covers repeats
    // that arrive after the focus has changed.
    holdKey(Qt::Key_Return, keyCode::returnKey, 3);
    EXPECT_EQ(state().questionCount, 1);
}

TEST_F(Focus, AfterKeysPlayedOnTheComputerTheGridTakesTheFocusThenTheQuestionButtonAtTheEnd)
{
    typeReturn();
    // The scale is finished from the computer keyboard, so the grid takes the focus by itself and
    // the names can follow without Tab or the mouse.
    playAllKeysOnComputer();
    EXPECT_EQ(focused(), grid());
    nameAllDegrees();
    EXPECT_EQ(focused(), questionButton());
    typeReturn();
    EXPECT_EQ(state().questionCount, 2);
}

TEST_F(Focus, AfterKeysClickedTheKeyboardKeepsTheFocusAndTheGridLooksAsBefore)
{
    click(questionButton());
    // Degrees 2 to 7 are typed and only degree 8 is clicked. This shows that the last key decides:
    // one click at the end is enough to leave the focus on the keyboard picture.
    for (int degree = 2; degree <= 7; ++degree)
        typePictureKey(expectedKey(state().tonicNote, ScaleKind::Major, degree));
    pressKey(expectedKey(state().tonicNote, ScaleKind::Major, 8)); // the last key with the mouse
    ASSERT_TRUE(inPhase(Phase::Names));
    EXPECT_EQ(focused(), keyboard());
    // Both pictures are brought to RGB32 because QImage's comparison also looks at the format.
    // With the same format, a difference can only come from what is drawn.
    const QImage picture = noteGridPicture().copy(0, 0, 450, 121).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grid()->grab().toImage().convertToFormat(QImage::Format_RGB32), picture);
    nameAllDegrees();
    EXPECT_EQ(focused(), questionButton());
}

TEST_F(Focus, ReturnOnTheFocusedButtonsOfBothWindowsActsAsAClick)
{
    theoryButton()->setFocus();
    typeReturn();
    TheoryPage& page = program->theoryPage;
    ASSERT_TRUE(page.isVisible());
    EXPECT_FALSE(window().isVisible());
    // The window just shown is made active before its focus is read. The same is done on the way
    // back, before the settings button is given the focus.
    activate(page);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("backButton"));

    typeReturn();
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(page.isVisible());

    activate(window());
    settingsButton()->setFocus();
    typeReturn();
    EXPECT_TRUE(settingsMenu()->isVisible());
    settingsMenu()->hide();
}

TEST_F(Focus, TabVisitsTheVisibleControlsInTheirOrder)
{
    // Types Tab the given number of times and notes the focus after each one. It doesn't reset the
    // focus, so the caller decides where the round starts.
    const auto tabRound = [](int stops) {
        std::vector<QWidget*> visited;
        for (int stop = 0; stop < stops; ++stop) {
            typeTab();
            visited.push_back(focused());
        }
        return focusNames(visited);
    };
    // The round starts on the question button, and four stops lead back to it, so this is the
    // whole circle. The keyboard picture is missing because it isn't visible before the first
    // question.
    EXPECT_EQ(tabRound(4), (QStringList{"quitButton", "theoryButton", "settingsButton", "questionButton"}))
        << "before the first question";

    click(questionButton());
    findAllKeys();
    // Starting on the quit button makes the fifth stop the quit button again, which closes the
    // circle. An answer place that took the focus would push the later names along and break the
    // comparison.
    quitButton()->setFocus();
    EXPECT_EQ(tabRound(5), (QStringList{"keyboardPicture", "nameGrid", "theoryButton", "settingsButton", "quitButton"}))
        << "in the name phase: the answer places only show the answers";
}

TEST_F(Focus, HidingTheFocusedReplayButtonLeavesTheFocusOffTheOtherButtons)
{
    click(questionButton());
    findAllKeys();
    nameAllDegrees();
    // Qt passes the focus of a widget being hidden to another one in the tab chain. Here that
    // could be a button, where the next Return or Space would click it, so the keyboard picture is
    // expected instead.
    replayButton()->setFocus();
    click(questionButton());
    EXPECT_EQ(focused(), keyboard());
}

// Return and Space held on a button or the name grid, repeating in each way
// a window system repeats.
class HeldChoosingKey : public KeyboardFixture,
                        public ::testing::WithParamInterface<std::tuple<AskingKey, Repeats>> {
protected:
    // Space carries its text as a real key press would, while Return is sent without any. Keys
    // other than Space are held as Return, so adding KeypadEnter to the suite's values would need
    // a branch of its own here.
    void holdChoosingKey(int repeats)
    {
        const auto [key, style] = GetParam();
        if (key == AskingKey::Space)
            holdKey(Qt::Key_Space, keyCode::space, repeats, style, QStringLiteral(" "));
        else
            holdKey(Qt::Key_Return, keyCode::returnKey, repeats, style);
    }
};

// Joins both parts of the parameter, for example "ReturnUnmarkedPresses". The two lists of names
// have no repeats, so each of the six pairs gets its own test name.
std::string heldChoosingKeyName(const ::testing::TestParamInfo<std::tuple<AskingKey, Repeats>>& info)
{
    return askingKeyName(std::get<0>(info.param)) + repeatsName(std::get<1>(info.param));
}

TEST_P(HeldChoosingKey, OnTheQuestionButtonAsksOneQuestion)
{
    holdChoosingKey(3);
    EXPECT_EQ(state().questionCount, 1);
    EXPECT_EQ(state().wrongCount, 0);
}

TEST_P(HeldChoosingKey, OnTheReplayButtonWhichKeepsTheFocusReplaysOnce)
{
    click(questionButton());
    findAllKeys();
    nameAllDegrees();
    replayButton()->setFocus();
    std::size_t before = outputs.messages().size();
    typeKey(Qt::Key_Return, keyCode::returnKey);
    const std::size_t oneReplay = outputs.messages().size() - before;
    // One plain press gives the number of messages in a replay. It must be above zero, or the
    // comparisons below would also hold if nothing were played at all.
    ASSERT_GT(oneReplay, 0U) << "a replay plays the scale";

    before = outputs.messages().size();
    holdChoosingKey(50);
    EXPECT_EQ(focused(), replayButton());
    EXPECT_EQ(outputs.messages().size() - before, oneReplay) << "two seconds held, one replay";
    // The count in "before" is deliberately not taken again, so the two holds together must give
    // twice one replay. This proves that the first hold ended with its release.
    holdChoosingKey(3);
    EXPECT_EQ(outputs.messages().size() - before, 2 * oneReplay) << "released, the key replays again";
}

TEST_P(HeldChoosingKey, OnTheNameGridChoosesOnce)
{
    startQuestionOn(16); // DO
    playAllKeysOnComputer();
    ASSERT_EQ(focused(), grid());
    // The highlight starts on FA and the columns run FA, DO, SOL, RE, LA, MI, SI, so three steps
    // to the right reach RE, degree 2 of DO major.
    for (int step = 0; step < 3; ++step)
        typeKey(Qt::Key_Right, keyCode::right); // RE
    holdChoosingKey(50);
    EXPECT_EQ(state().degree, 3);
    EXPECT_EQ(state().wrongCount, 0) << "RE again would be wrong for degree 3";
    // The highlight stays on RE while degree 3 asks for MI, so a new choice must count as wrong.
    // One wrong answer, not several, shows both that the key works again and that its repeats are
    // still ignored.
    holdChoosingKey(3);
    EXPECT_EQ(state().wrongCount, 1) << "released, the key chooses again";
}

// Two keys times three ways of repeating make six runs of each test in the suite.
INSTANTIATE_TEST_SUITE_P(ReturnAndSpace, HeldChoosingKey,
                         ::testing::Combine(::testing::Values(AskingKey::Return, AskingKey::Space),
                                            everyWayOfRepeating),
                         heldChoosingKeyName);

// --- The picture's keys ---

using PictureKeys = KeyboardFixture;

TEST_F(PictureKeys, BeforeTheFirstQuestionAKeyPlaysItsNoteForThreeHundredMilliseconds)
{
    ASSERT_FALSE(keyboard()->isVisible());
    const std::size_t before = outputs.messages().size();
    // The time is read before the key is typed, since the test's clock moves on while the note
    // sounds. The note-on is expected at this very time and the note-off 300 ms later.
    const std::int64_t at = clock.elapsedMs();
    typePictureKey(66);
    const std::vector<RecordedMessage> expected{{at, noteOn(66)}, {at + 300, noteOff(66)}};
    EXPECT_EQ(messagesSince(before), expected);
    EXPECT_EQ(state().questionCount, 0);
}

TEST_F(PictureKeys, TheKeyPlaysWhereverTheFocusIs)
{
    const std::array<QWidget*, 4> holders{settingsButton(), theoryButton(), quitButton(), questionButton()};
    for (QWidget* holder : holders) {
        holder->setFocus();
        const std::size_t before = outputs.messages().size();
        typePictureKey(53);
        // Two messages are one note-on and one note-off. Together with the question count and the
        // menu checked at the end, they show that the key sounded without also clicking the
        // focused button.
        EXPECT_EQ(messagesSince(before).size(), 2U) << holder->objectName().toStdString();
        EXPECT_TRUE(window().isVisible());
    }
    EXPECT_FALSE(settingsMenu()->isVisible());
    EXPECT_EQ(state().questionCount, 0);
}

TEST_F(PictureKeys, TheKeyIsChosenByItsPlaceNotByItsLetter)
{
    // On an AZERTY keyboard the key in Q's place types A.
    const std::size_t before = outputs.messages().size();
    // Code 24 is the place of Q and belongs to note 65 in placedKeys. The letter sent is A, so a
    // lookup by letter could not give the expected note.
    typeKey(Qt::Key_A, 24, QStringLiteral("a"));
    ASSERT_EQ(messagesSince(before).size(), 2U);
    EXPECT_EQ(messagesSince(before)[0].message, noteOn(65));
}

TEST_F(PictureKeys, KeysWithCommandModifiersPlayNothing)
{
    const std::size_t before = outputs.messages().size();
    // The same place without a modifier plays note 65, so it is the modifier that keeps these two
    // silent.
    typeKey(Qt::Key_Q, 24, {}, Qt::ControlModifier);
    typeKey(Qt::Key_Q, 24, {}, Qt::AltModifier);
    EXPECT_EQ(messagesSince(before).size(), 0U);
}

class HeldPictureKey : public KeyboardFixture, public ::testing::WithParamInterface<Repeats> {};

TEST_P(HeldPictureKey, IsOnePressUntilItsRelease)
{
    click(questionButton());
    const int second = expectedKey(state().tonicNote, ScaleKind::Major, 2);
    const std::size_t before = outputs.messages().size();
    // The right key moves the exercise on to degree 3. If a repeat were judged as a new press,
    // degree 2's note would be wrong there and wrongCount would rise.
    holdKey(qwertyKeyOf(second), scanCodeOf(second), 5, GetParam());
    EXPECT_EQ(state().degree, 3);
    EXPECT_EQ(state().rightCount, 1);
    EXPECT_EQ(state().wrongCount, 0);
    EXPECT_EQ(messagesSince(before).size(), 2U) << "one note, no repeats";

    // One semitone above the tonic is not in a major scale, whose steps lie 0, 2, 4, 5, 7, 9, 11
    // and 12 semitones up. The key is therefore wrong whichever tonic was drawn, and the degree
    // stays at 3.
    const int wrong = state().tonicNote + 1;
    holdKey(qwertyKeyOf(wrong), scanCodeOf(wrong), 50, GetParam());
    EXPECT_EQ(state().wrongCount, 1) << "two seconds held";
    typePictureKey(wrong);
    EXPECT_EQ(state().wrongCount, 2) << "released, the key plays again";
    holdKey(qwertyKeyOf(wrong), scanCodeOf(wrong), 3, GetParam());
    EXPECT_EQ(state().wrongCount, 3) << "and can be held again";
}

INSTANTIATE_TEST_SUITE_P(Repeats, HeldPictureKey, everyWayOfRepeating,
                         [](const ::testing::TestParamInfo<Repeats>& info) { return repeatsName(info.param); });

TEST_F(PictureKeys, AKeyWhoseReleaseWentToAnotherWindowPlaysAgain)
{
    const std::size_t before = outputs.messages().size();
    // Only the press is sent. Its release never reaches this window, as when the user lets go
    // after another window has opened.
    sendKey(QEvent::KeyPress, Qt::Key_Q, scanCodeOf(65));
    settle();
    click(theoryButton());
    activate(program->theoryPage);
    typeReturn(); // the back button
    activate(window());
    typePictureKey(65);
    // Each note is an on and an off, so two notes make four messages. If 65 were still taken as
    // held, the second typing would pass for a repeat and the count would stay at two.
    EXPECT_EQ(messagesSince(before).size(), 4U) << "two notes";
}

TEST_F(PictureKeys, SpaceReturnTabEscapeAndArrowsOnTheKeyboardPlayNothing)
{
    click(questionButton());
    ASSERT_EQ(focused(), keyboard());
    struct OtherKey {
        const char* name;
        Qt::Key key;
        std::uint32_t scanCode;
    };
    const OtherKey others[] = {
        {"Space", Qt::Key_Space, keyCode::space},    {"Return", Qt::Key_Return, keyCode::returnKey},
        {"Escape", Qt::Key_Escape, keyCode::escape}, {"Left", Qt::Key_Left, keyCode::left},
        {"Right", Qt::Key_Right, keyCode::right},    {"Up", Qt::Key_Up, keyCode::up},
        {"Down", Qt::Key_Down, keyCode::down},       {"Tab", Qt::Key_Tab, keyCode::tab},
    };
    // A copy of the state, so later changes to the exercise can be compared with it.
    const ExerciseState before = state();
    const std::size_t messagesBefore = outputs.messages().size();
    for (const OtherKey& other : others) {
        // The focus is set back for each key, because a key such as Tab can move it and the next
        // one would then be tested on another widget.
        keyboard()->setFocus();
        typeKey(other.key, other.scanCode);
        EXPECT_EQ(outputs.messages().size(), messagesBefore) << other.name;
        EXPECT_EQ(state().degree, before.degree) << other.name;
        EXPECT_EQ(state().wrongCount, before.wrongCount) << other.name;
    }
    EXPECT_TRUE(window().isVisible());
}

TEST_F(PictureKeys, KeysPressedWhileANoteSoundsAreJudgedAfterwardsInOrder)
{
    startQuestionOn(16); // DO
    // A note sounds for 300 ms, so 200 ms from now falls in the middle of the RE typed below.
    const std::int64_t during = clock.elapsedMs() + 200;
    // The hook can be called many times during one wait. "done" lives in the lambda, hence
    // "mutable", and makes it post the keys only once.
    clock.setWaitHook([this, during, done = false](std::int64_t nowMs) mutable {
        if (done || nowMs < during)
            return;
        done = true;
        // postEvent queues the events and takes ownership of them, while sending them directly
        // would run the key handling inside the wait. In order, MI is right for degree 3, DO is
        // wrong for degree 4 and FA is right for it, which leaves degree 5 with three right and
        // one wrong.
        for (int note : {64, 60, 65})
            QCoreApplication::postEvent(focused(), keyEvent(QEvent::KeyPress, qwertyKeyOf(note), scanCodeOf(note)));
    });
    typePictureKey(62);
    clock.setWaitHook({});
    EXPECT_EQ(state().degree, 5) << "RE, then MI, the wrong DO and FA, one after the other";
    EXPECT_EQ(state().rightCount, 3);
    EXPECT_EQ(state().wrongCount, 1);
}

TEST_F(PictureKeys, TheTheoryPagesTextTakesTheKeysAsText)
{
    click(theoryButton());
    TheoryPage& page = program->theoryPage;
    activate(page);
    auto* theoryText = child<QPlainTextEdit>(page, QStringLiteral("theoryText"));
    theoryText->setFocus();
    // With the cursor at the end, the typed letter becomes the last character, which is what the
    // check looks at.
    theoryText->moveCursor(QTextCursor::End);
    const std::size_t before = outputs.messages().size();
    // This is the place of note 53, which plays in the main window even while a button has the
    // focus. In the theory page's text it must only write its letter.
    typeKey(Qt::Key_Z, scanCodeOf(53), QStringLiteral("z"));
    EXPECT_TRUE(theoryText->toPlainText().endsWith(QLatin1Char('z')));
    EXPECT_EQ(outputs.messages().size(), before);
}

// --- The names from the keyboard ---
// The keyboard picture as drawn, and how many of its pixels the focus mark
// changes: a red frame 2 pixels wide over the picture's edges.
TEST_F(Focus, TheKeyboardPictureIsMarkedOnlyWhileTheComputerKeyboardIsUsed)
{
    const QImage picture = keyboardPicture().convertToFormat(QImage::Format_RGB32);
    // Counts the pixels that differ from the plain picture, split into red ones in the outer 2
    // pixels and all others. A result of {0, 0} therefore means that the picture is drawn
    // unchanged.
    const auto markedPixels = [&] {
        const QImage drawn = keyboard()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int inFrame = 0;
        int elsewhere = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (drawn.pixel(x, y) == picture.pixel(x, y))
                    continue;
                const bool frame = !picture.rect().adjusted(2, 2, -2, -2).contains(x, y);
                ((frame && (drawn.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u) ? inFrame : elsewhere) += 1;
            }
        }
        return std::pair{inFrame, elsewhere};
    };
    const std::pair unmarked{0, 0};
    // The top and bottom strips are 505 wide and 2 high, 2020 pixels. The sides are 2 wide and 109
    // - 4 high, so the corners aren't counted twice, and add 420. The frame has 2440 pixels, and
    // nothing else may differ.
    const std::pair marked{2 * 505 * 2 + 2 * (109 - 4) * 2, 0};

    click(questionButton());
    ASSERT_EQ(focused(), keyboard());
    EXPECT_EQ(markedPixels(), unmarked) << "asked with the mouse";
    pressKey(expectedKey(state().tonicNote, ScaleKind::Major, 2));
    EXPECT_EQ(markedPixels(), unmarked) << "played with the mouse";
    typePictureKey(expectedKey(state().tonicNote, ScaleKind::Major, 3));
    EXPECT_EQ(markedPixels(), marked) << "played on the computer keyboard";
    pressKey(expectedKey(state().tonicNote, ScaleKind::Major, 4));
    EXPECT_EQ(markedPixels(), unmarked) << "the mouse again";
    // The mark needs both the focus on the picture and the computer keyboard as the last means
    // used. Here a key is typed, but the focus is on a button.
    settingsButton()->setFocus();
    typeKey(Qt::Key_Shift, 50);
    EXPECT_EQ(markedPixels(), unmarked) << "without the focus";
}

TEST_F(Focus, AQuestionAskedWithReturnMarksTheKeyboardPicture)
{
    typeReturn();
    ASSERT_EQ(focused(), keyboard());
    const QImage drawn = keyboard()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn.pixel(0, 0) & 0xFFFFFFu, 0xFF0000u);
    // The picture is 109 pixels high, so row 108 is its last and lies in the frame, while row 100
    // is well inside it.
    EXPECT_EQ(drawn.pixel(250, 108) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(drawn.pixel(250, 100) & 0xFFFFFFu, 0xFFFFFFu) << "a white key inside the frame";
}

class GridKeys : public KeyboardFixture {
protected:
    // The base fixture is set up first, since the calls after it use the window. A failed
    // assertion here keeps the test body from running, so the tests can rely on the grid having
    // the focus.
    void SetUp() override
    {
        KeyboardFixture::SetUp();
        // This 16 is not a cell number of the grid: counted in cells, DO is 15 and 16 is SOL.
        startQuestionOn(16); // DO
        playAllKeysOnComputer();
        ASSERT_EQ(focused(), grid());
    }

    QImage gridPicture() { return grid()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Masks out the alpha byte, which is 0xFF in an RGB32 picture, so the result can be compared
    // with a plain colour such as 0xFF0000.
    static QRgb at(const QImage& picture, QPoint point) { return picture.pixel(point) & 0xFFFFFFu; }
};

TEST_F(GridKeys, ArrowsMoveTheHighlightFromFaAndStopAtTheEdges)
{
    // Cells in reading order: 0 is FAx at the top left, 14 FA, 34 SIbb.
    struct Move {
        const char* name;
        Qt::Key key;
        std::uint32_t scanCode;
        int times;
        int cellAfter;
    };
    // The moves build on one another, so their order matters. With seven cells to a row, right
    // adds 1 and down adds 7: from 14, two steps right give 16 and one up gives 9. Counts such as
    // 9 go past the edge on purpose, to show that the highlight stops there and doesn't wrap
    // round.
    const Move moves[] = {
        {"FA is in the first column", Qt::Key_Left, keyCode::left, 1, 14},
        {"to SOL", Qt::Key_Right, keyCode::right, 2, 16},
        {"to SOL#", Qt::Key_Up, keyCode::up, 1, 9},
        {"to SOLx, the top row", Qt::Key_Up, keyCode::up, 3, 2},
        {"to SIx, the last column", Qt::Key_Right, keyCode::right, 9, 6},
        {"to SIbb, the bottom row", Qt::Key_Down, keyCode::down, 9, 34},
    };
    EXPECT_EQ(nameGrid()->highlightedCell(), 14) << "the name phase starts on FA";
    for (const Move& move : moves) {
        for (int time = 0; time < move.times; ++time)
            typeKey(move.key, move.scanCode);
        EXPECT_EQ(nameGrid()->highlightedCell(), move.cellAfter) << move.name;
    }
    EXPECT_EQ(state().wrongCount, 0) << "moving chooses nothing";
}

TEST_F(GridKeys, ReturnEnterAndSpaceChooseTheHighlightedName)
{
    typeKey(Qt::Key_Right, keyCode::right);
    typeKey(Qt::Key_Right, keyCode::right);
    typeKey(Qt::Key_Right, keyCode::right); // RE, degree 2 of DO major
    typeReturn();
    EXPECT_EQ(state().degree, 3);
    typeKey(Qt::Key_Right, keyCode::right);
    typeKey(Qt::Key_Right, keyCode::right); // MI
    typeKey(Qt::Key_Enter, keyCode::keypadEnter, {}, Qt::KeypadModifier);
    EXPECT_EQ(state().degree, 4);
    // The highlight stays where the last name was chosen, here MI. Five steps left pass LA, RE,
    // SOL and DO and end on FA, degree 4.
    for (int step = 0; step < 5; ++step)
        typeKey(Qt::Key_Left, keyCode::left); // FA
    typeSpace();
    EXPECT_EQ(state().degree, 5);
    EXPECT_EQ(state().wrongCount, 0);
    // Seven right keys, degrees 2 to 8, were played in SetUp, and three names were chosen here.
    EXPECT_EQ(state().rightCount, 7 + 3);
}

TEST_F(GridKeys, AChoosingKeyHeldDownChoosesOnce)
{
    for (int step = 0; step < 3; ++step)
        typeKey(Qt::Key_Right, keyCode::right); // RE
    holdKey(Qt::Key_Return, keyCode::returnKey, 3);
    EXPECT_EQ(state().degree, 3);
    EXPECT_EQ(state().wrongCount, 0) << "RE again would be wrong for degree 3";
}

TEST_F(GridKeys, WithoutTheFocusTheGridIsDrawnExactlyAsItsPicture)
{
    const QImage picture = noteGridPicture().copy(0, 0, 450, 121).convertToFormat(QImage::Format_RGB32);
    // Playing the scale left the focus on the grid, so it has to be moved away before the grid is
    // compared with its plain picture.
    settingsButton()->setFocus();
    EXPECT_EQ(gridPicture(), picture);
}

TEST_F(GridKeys, WithTheFocusARedFrameInsideTheHighlightedFaceIsAllThatDiffers)
{
    const QImage picture = noteGridPicture().copy(0, 0, 450, 121).convertToFormat(QImage::Format_RGB32);
    // The faces are 62 x 22 pixels after the 2 pixels of their cell's lines;
    // the frame is 2 pixels wide: 320 pixels.
    const auto frameDifferences = [&](QRect face) {
        const QImage drawn = gridPicture();
        int inFrame = 0;
        int elsewhere = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) == picture.pixel(x, y))
                    continue;
                const bool frame = face.contains(x, y) && !face.adjusted(2, 2, -2, -2).contains(x, y);
                const bool red = at(drawn, {x, y}) == 0xFF0000u;
                (frame && red ? inFrame : elsewhere) += 1;
            }
        }
        return std::pair{inFrame, elsewhere};
    };
    // Cells are 64 pixels apart across and 24 down. FA is in column 0 of row 2, so its face starts
    // at x = 2 and y = 2 + 2 x 24 = 50; DO, one column on, starts at x = 66.
    EXPECT_EQ(frameDifferences(QRect(2, 50, 62, 22)), (std::pair{320, 0})) << "on FA";
    typeKey(Qt::Key_Right, keyCode::right);
    // That nothing differs elsewhere also proves that the frame on FA was taken away when the
    // highlight moved.
    EXPECT_EQ(frameDifferences(QRect(66, 50, 62, 22)), (std::pair{320, 0})) << "on DO";
}

// --- A whole question ---

enum class Hands { Mouse, Keys };

// The student's acts, made with the mouse or with the computer keyboard only.
class WholeQuestionBy : public KeyboardFixture, public ::testing::WithParamInterface<Hands> {
protected:
    static bool byKeys() { return GetParam() == Hands::Keys; }

    void ask()
    {
        if (byKeys())
            typeReturn();
        else
            click(questionButton());
    }

    void playKey(int note)
    {
        if (byKeys())
            typePictureKey(note);
        else
            pressKey(note);
    }

    void chooseName(int index)
    {
        if (byKeys())
            chooseNameWithKeys(index);
        else
            pressName(index);
    }

    // From the keyboard: from the question button to the replay button, then the quit button.
    void quit()
    {
        if (!byKeys()) {
            click(quitButton());
            return;
        }
        // A failed assertion returns from this method only, not from the test that called it. The
        // starting point is checked because the two Tabs lead to the quit button only from here.
        ASSERT_EQ(focused(), questionButton());
        typeTab();
        typeTab();
        ASSERT_EQ(focused(), quitButton());
        typeReturn();
    }
};

TEST_P(WholeQuestionBy, OneQuestionWithASlipInEachPhaseWritesTheSameSeriesLine)
{
    ask();
    ASSERT_TRUE(inPhase(Phase::Keys));
    // The tonic is drawn by the program, so the right keys and names are worked out from it
    // instead of being fixed numbers.
    const int tonic = state().tonicNote;
    const int tonicIndex = state().tonicIndex;
    // Degree 2 is asked first, so the tonic is a slip. The degree doesn't move on, and the loop
    // below still starts at 2.
    playKey(tonic); // the tonic itself: wrong
    for (int degree = 2; degree <= 8; ++degree)
        playKey(expectedKey(tonic, ScaleKind::Major, degree));
    ASSERT_TRUE(inPhase(Phase::Names));
    chooseName(expectedName(tonicIndex, ScaleKind::Major, 3)); // degree 3's name for degree 2: wrong
    for (int degree = 2; degree <= 8; ++degree)
        chooseName(expectedName(tonicIndex, ScaleKind::Major, degree));
    ASSERT_TRUE(inPhase(Phase::Answered));
    // Degree 8 is the tonic an octave higher, so its answer must bear the same name as degree 1.
    EXPECT_EQ(answerButton(8)->text(), answerButton(1)->text());
    quit();

    EXPECT_FALSE(window().isVisible());
    QFile results(resultsPathIn(home));
    ASSERT_TRUE(results.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return at the end of the line, which is why
    // the pattern below ends in \r. The series line is the second one, hence at least two are
    // needed.
    const QList<QByteArray> lines = results.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // The mark is 20 x 14 / 16, with the locale's decimal separator.
    const QRegularExpression expected(QStringLiteral(" Construction de gammes sur le clavier Gamme Majeure  Facile , "
                                                     "Questions: 1, Justes: 14, Fausses: 2, Note: 17[.,]5\r$"));
    // Seven keys and seven names make the 14 right answers, and one slip in each phase makes the 2
    // wrong ones. The pattern isn't tied to the start of the line, so whatever stands before the
    // exercise's title is left open.
    EXPECT_TRUE(expected.match(QString::fromLatin1(lines[1])).hasMatch()) << lines[1].toStdString();
}

// Both runs are held to the same pattern, so the line may not depend on which hands did the work.
INSTANTIATE_TEST_SUITE_P(MouseOrKeys, WholeQuestionBy, ::testing::Values(Hands::Mouse, Hands::Keys),
                         [](const ::testing::TestParamInfo<Hands>& info) {
                             return std::string(info.param == Hands::Keys ? "Keys" : "Mouse");
                         });

} // namespace
} // namespace solvane::testing
