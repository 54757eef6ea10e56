// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>

namespace solvane::testing {
namespace {

// Follows the program from its opening to its shutdown, with a MIDI device and without one: the
// windows shown, the messages sent, the notice given, and the visit to the theory page and back.
// The two helpers build the sixteen all-notes-off messages, one for each channel, and strip the
// times from recorded messages so that the two lists can be compared. Without a device the same
// exercise must run with the same waits, and the program's trace stands in for the output's
// record.
std::vector<std::uint32_t> allNotesOffMessages()
{
    std::vector<std::uint32_t> messages;
    // The low byte is the control change status with the channel in it, the next byte the
    // all-notes-off controller 0x7B: 0x7BB0 for the first channel, 0x7BBF for the last.
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        messages.push_back(0x7BB0u + channel);
    return messages;
}

// Keeps values and order only, since the moment of sending does not matter to these tests.
std::vector<std::uint32_t> messageValues(const std::vector<RecordedMessage>& recorded)
{
    std::vector<std::uint32_t> values;
    for (const RecordedMessage& message : recorded)
        values.push_back(message.message);
    return values;
}

class StartupWithDevice : public ProgramFixture {};

class StartupWithoutDevice : public ProgramFixture {
protected:
    // Starts the program with no MIDI output to open.
    StartupWithoutDevice()
        : ProgramFixture(0)
    {
    }
};

TEST_F(StartupWithDevice, MainWindowIsShownFramelessCentredAndTheTheoryPageHidden)
{
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window().size(), QSize(640, 480));
    EXPECT_EQ(window().geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    EXPECT_FALSE(program->theoryPage.isVisible());
    EXPECT_TRUE(program->theoryPage.windowFlags().testFlag(Qt::FramelessWindowHint));
    // hasFocus also needs the window to be active, which a test display may not grant; focusWidget
    // holds without it.
    EXPECT_TRUE(questionButton()->hasFocus() || window().focusWidget() == questionButton());
}

TEST_F(StartupWithDevice, OutputIsSilencedWhenOpenedAndOnceAtShutdown)
{
    EXPECT_EQ(messageValues(outputs.messages()), allNotesOffMessages());
    click(quitButton());
    EXPECT_FALSE(window().isVisible());
    // Counted after quitting, so that only what shutdown sends is compared.
    const std::size_t beforeShutdown = outputs.messages().size();
    program->shutdown();
    // The second call must add nothing: sixteen messages in all and one close.
    program->shutdown();
    EXPECT_EQ(messageValues(messagesSince(beforeShutdown)), allNotesOffMessages());
    const auto& events = outputs.events();
    const auto closes = std::count_if(events.begin(), events.end(),
                                      [](const RecordedEvent& event) { return event.kind == RecordedEvent::Kind::Close; });
    EXPECT_EQ(closes, 1);
}

TEST_F(StartupWithoutDevice, OneNoticeBeforeAnyWindowThenTheExerciseRunsSilently)
{
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices.front(), "Aucun instrument MIDI n'a été trouvé");
    // The count of windows was taken when the notice came, so zero shows that it came first.
    EXPECT_EQ(windowsAtNotice, 0);
    EXPECT_TRUE(window().isVisible());

    const std::int64_t clickedAt = clock.elapsedMs();
    click(questionButton());
    EXPECT_TRUE(inPhase(Phase::Keys));
    // One second before the tonic and half a second for its length, even though nothing sounds.
    EXPECT_EQ(clock.elapsedMs() - clickedAt, 1500) << "the question's waits still take place";
    pressKey(expectedKey(state().tonicNote, state().scaleKind, 2));
    EXPECT_EQ(state().rightCount, 1);
    EXPECT_TRUE(outputs.messages().empty());

    program->shutdown();
    EXPECT_EQ(notices.size(), 1U);
    const auto trace = traceLines();
    // Also keeps the index below from going under zero, since sizes are unsigned.
    ASSERT_GE(trace.size(), 16U);
    for (std::size_t channel = 0; channel < 16; ++channel) {
        const std::string& line = trace[trace.size() - 16 + channel];
        // The trace's last sixteen lines are the shutdown messages. The part after the first space
        // is the value in lower-case hex, such as "7bb0".
        EXPECT_EQ(line.substr(line.find(' ') + 1), QString::number(0x7BB0 + channel, 16).toStdString());
    }
}

TEST_F(StartupWithDevice, SwitchingToTheTheoryPageAndBackKeepsTheQuestion)
{
    click(questionButton());
    const int tonic = state().tonicNote;
    pressKey(expectedKey(tonic, ScaleKind::Major, 2));
    // Kept to show that the visit leaves the mark as it was.
    const QString panel = label("markLine")->text();

    click(theoryButton());
    EXPECT_TRUE(program->theoryPage.isVisible());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(program->theoryPage.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());

    click(child<QPushButton>(program->theoryPage, QStringLiteral("backButton")));
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(program->theoryPage.isVisible());
    EXPECT_EQ(state().tonicNote, tonic);
    EXPECT_EQ(state().degree, 3);
    EXPECT_TRUE(arrow(2)->isVisible());
    EXPECT_EQ(label("markLine")->text(), panel);

    pressKey(expectedKey(tonic, ScaleKind::Major, 3));
    EXPECT_EQ(state().degree, 4) << "the question goes on after the visit";
}

TEST_F(StartupWithDevice, TheoryPageKeepsTypedTextAndTabStaysOnItsTwoControls)
{
    click(theoryButton());
    TheoryPage& page = program->theoryPage;
    auto* theoryText = child<QPlainTextEdit>(page, QStringLiteral("theoryText"));
    auto* backButton = child<QPushButton>(page, QStringLiteral("backButton"));
    theoryText->moveCursor(QTextCursor::End);
    QTest::keyClicks(theoryText, "abc");
    click(backButton);
    click(theoryButton());
    // The page is hidden, not rebuilt, between visits, so the typed letters are still there.
    EXPECT_TRUE(theoryText->toPlainText().endsWith(QStringLiteral("abc")));

    backButton->setFocus();
    QTest::keyClick(backButton, Qt::Key_Tab);
    EXPECT_EQ(page.focusWidget(), theoryText);
    // A plain text editor takes Tab as a character by default; here it must move the focus on, so
    // the keyboard can leave the memo.
    QTest::keyClick(theoryText, Qt::Key_Tab);
    EXPECT_EQ(page.focusWidget(), backButton);
}

TEST_F(StartupWithDevice, TheoryTextHasItsTwentyThreeLinesExactly)
{
    // Splitting keeps empty parts, so blank lines count towards the 23 and hold their indexes.
    const QStringList lines = child<QPlainTextEdit>(program->theoryPage, QStringLiteral("theoryText"))->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 23);
    EXPECT_EQ(lines[0], QStringLiteral("La gamme Majeure est constituée de"));
    EXPECT_EQ(lines[2], QStringLiteral("(comme dans DO  RE  MI  FA  SOL  LA  SI  DO)."));
    // The trailing space belongs to the text and must not be trimmed.
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("de ")));
    EXPECT_TRUE(lines[8].endsWith(QStringLiteral("trouver ")));
    EXPECT_EQ(lines[11], QString(51, QLatin1Char('_')));
    EXPECT_EQ(lines[14], QStringLiteral("LA  SI  DO  RE  MI  FA SOL#  LA"));
    EXPECT_EQ(lines[16], QStringLiteral("1,  1/2, 1, 1, 1/2, 1 et demi (seconde augmentée!!!!) et 1/2."));
    EXPECT_EQ(lines[18], QString(51, QLatin1Char('_')));
    EXPECT_EQ(lines[22], QStringLiteral("montent et descendent!"));
    // Indexes count from zero; the message adds one to give the line as a reader counts it.
    for (int empty : {7, 10, 12, 17, 19})
        EXPECT_TRUE(lines[empty].isEmpty()) << "line " << empty + 1;
}

TEST_F(StartupWithDevice, QuittingWithoutAQuestionClosesWithoutTouchingTheResultsFolder)
{
    click(quitButton());
    EXPECT_FALSE(window().isVisible());
    // The folder itself must be absent, which shows that quitting without a question does not even
    // prepare a place for the results.
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("Ardenza"))).exists());
}

} // namespace
} // namespace solvane::testing
