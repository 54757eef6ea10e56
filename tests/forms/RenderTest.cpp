// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include "Explanations.h"

#include "forms/SpokenNames.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QImage>

namespace solvane::testing {
namespace {

// Draws whole windows into pictures and probes chosen pixels to check what the user would see:
// colours, frames, keyboard, arrows, grid and the line of explanation. A test brings the program
// to a state with clicks and key presses, grabs the window, then compares pixels with an exact
// colour, or only with the background where it is enough that something is drawn. Text is checked
// by counting pixels in an area. The revision tests run the same helpers on a program opened with
// revision settings.
const QRgb windowColour = qRgb(0xEF, 0xFF, 0xD7);
const QRgb titleColour = qRgb(0x0C, 0x01, 0xDE);
// Top left corner of the keyboard picture in window coordinates; keyboardAt adds it to its points.
const QPoint image2Origin(66, 116);

class Render : public ProgramFixture {
protected:
    // Renders the window and keeps the picture in the build folder to look at.
    QImage renderTo(const QString& fileName) { return renderTo(window(), fileName); }

    // Takes any window, so the theory page can be drawn as well as the main one. The fixed 32-bit
    // format makes pixel reads alike whatever format the grab has.
    static QImage renderTo(QWidget& window, const QString& fileName)
    {
        const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
        picture.save(QStringLiteral(SOLVANE_PICTURES_DIR "/") + fileName);
        return picture;
    }

    // Clears the alpha byte, which qRgb fills with 0xFF: the window colour 0xFFEFFFD7 becomes
    // 0xEFFFD7. Expected colours built with qRgb need the same mask, or no comparison could match.
    static QRgb at(const QImage& picture, QPoint point) { return picture.pixel(point) & 0xFFFFFFu; }
    static QRgb keyboardAt(const QImage& picture, int x, int y) { return at(picture, image2Origin + QPoint(x, y)); }
};

TEST_F(Render, StartUpShowsWindowColourTitleStripAndFrame)
{
    const QImage picture = renderTo(QStringLiteral("main-window-start.png"));
    // Stops the test on another size, because the points below are only meaningful in a 640 by 480
    // picture.
    ASSERT_EQ(picture.size(), QSize(640, 480));
    EXPECT_EQ(at(picture, {600, 150}), windowColour & 0xFFFFFFu);
    EXPECT_EQ(at(picture, {5, 6}), titleColour & 0xFFFFFFu);
    EXPECT_NE(at(picture, {2, 240}), windowColour & 0xFFFFFFu) << "the lowered frame's left line";
    EXPECT_NE(at(picture, {320, 2}), windowColour & 0xFFFFFFu) << "the lowered frame's top line";
    EXPECT_EQ(keyboardAt(picture, 0, 0), windowColour & 0xFFFFFFu) << "no keyboard before the first question";
}

TEST_F(Render, QuestionShowsTheKeyboardAndTheArrowOverTheTonic)
{
    click(questionButton());
    const int tonic = state().tonicNote;
    const QImage picture = renderTo(QStringLiteral("main-window-question.png"));

    const QRgb black = 0x000000u;
    const QRgb white = 0xFFFFFFu;
    EXPECT_EQ(keyboardAt(picture, 0, 0), black);
    // Column 504 is still part of the picture, being 24 semitones of 21 pixels from its left edge;
    // column 505, probed below, already shows the window.
    EXPECT_EQ(keyboardAt(picture, 504, 108), black);
    EXPECT_EQ(keyboardAt(picture, 36, 90), black) << "first dividing line";
    EXPECT_EQ(keyboardAt(picture, 18, 90), white) << "FA's lower part";
    EXPECT_EQ(keyboardAt(picture, 30, 10), black) << "the FA sharp key";
    EXPECT_EQ(keyboardAt(picture, 505, 50), windowColour & 0xFFFFFFu) << "the strip beside the picture";

    // Note 53 is the leftmost key, each semitone is 21 pixels wide and 10 more reach its middle.
    // For tonic 60 this gives 66 + 147 + 10 = 223.
    const int tipX = image2Origin.x() + 21 * (tonic - 53) + 10;
    EXPECT_NE(at(picture, {tipX, 110}), windowColour & 0xFFFFFFu) << "the arrow's tip over the tonic";
    EXPECT_NE(at(picture, {tipX, 95}), windowColour & 0xFFFFFFu) << "the arrow's shaft";
    const int elsewhereX = image2Origin.x() + 21 * (tonic - 53 + (tonic < 60 ? 12 : -12)) + 10;
    EXPECT_EQ(at(picture, {elsewhereX, 100}), windowColour & 0xFFFFFFu) << "no arrow an octave away";
}

TEST_F(Render, FinishedQuestionShowsTheGridAndTheAnswerRow)
{
    click(questionButton());
    // Both steps are needed to finish the question: first the keys of the scale, then the names of
    // its degrees.
    findAllKeys();
    nameAllDegrees();
    const QImage picture = renderTo(QStringLiteral("main-window-finished.png"));
    const QPoint gridOrigin(96, 279);
    EXPECT_EQ(at(picture, gridOrigin), qRgb(0x9C, 0xCE, 0x9C) & 0xFFFFFFu) << "the grid's frame";
    EXPECT_EQ(at(picture, gridOrigin + QPoint(1, 1)), 0x000000u) << "the grid's outer line";
    EXPECT_EQ(at(picture, gridOrigin + QPoint(30, 20)), qRgb(0xCE, 0xCE, 0xFF) & 0xFFFFFFu) << "a cell's face";
    EXPECT_EQ(at(picture, gridOrigin + QPoint(30, 121)), windowColour & 0xFFFFFFu)
        << "the grid's last row is cut off by its control";
    EXPECT_NE(at(picture, {55 + 2, 252 + 12}), windowColour & 0xFFFFFFu) << "the first answer button";
    EXPECT_NE(at(picture, {520 + 70, 252 + 12}), windowColour & 0xFFFFFFu) << "the last answer button";
}

TEST_F(Render, TheoryPageShowsItsColourTextAndBackArrow)
{
    click(theoryButton());
    TheoryPage& page = program->theoryPage;
    const QImage picture = renderTo(page, QStringLiteral("theory-page.png"));
    ASSERT_EQ(picture.size(), QSize(640, 480));
    const QRgb pageColour = qRgb(0xD2, 0xFF, 0xEA) & 0xFFFFFFu;
    EXPECT_EQ(at(picture, {620, 20}), pageColour);
    EXPECT_NE(at(picture, {2, 240}), pageColour) << "the lowered frame";
    EXPECT_NE(at(picture, {100, 100}), pageColour) << "the memo's face";
    // Where the strokes fall depends on the font, so dark pixels are counted over the memo's 551
    // by 384 area instead of probing single points.
    int darkInMemo = 0;
    for (int y = 29; y < 29 + 384; ++y)
        for (int x = 44; x < 44 + 551; ++x)
            darkInMemo += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(darkInMemo, 2000) << "the theory text";
    const QRect backButton(5, 439, 45, 35);
    int greyInButton = 0;
    // QRect's bottom and right are the last row and column inside it, here 473 and 49, so the
    // loops must include them.
    for (int y = backButton.top(); y <= backButton.bottom(); ++y)
        for (int x = backButton.left(); x <= backButton.right(); ++x)
            greyInButton += (at(picture, {x, y}) == 0xEDEDEDu) ? 1 : 0;
    EXPECT_GT(greyInButton, 50) << "the back arrow's light grey body";
}

// A revision series writes its explanation between the grid and the panel,
// as an alert; a normal series never shows it.
class RevisionRender : public Render {
protected:
    // Set in the constructor, which GoogleTest runs before SetUp, so that the base fixture finds
    // the settings when it starts the program. The history supplied is empty.
    RevisionRender() { revision = RevisionSettings{[] { return RevisionHistory{}; }, 1}; }
};

TEST_F(RevisionRender, AWrongKeyIsExplainedUnderTheGridUntilTheNextPress)
{
    EXPECT_EQ(child<QLabel>(QStringLiteral("levelLabel"))->text(), QStringLiteral("Révision"));
    click(questionButton());
    // The question starts above the tonic, so pressing the tonic itself is a sure mistake
    // whichever tonic was drawn.
    pressKey(state().tonicNote);
    auto* line = child<QLabel>(QStringLiteral("explanationLine"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("La gamme monte : la touche suivante est au-dessus de ")));
    QAccessibleInterface* readout = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->role(), QAccessible::AlertMessage);
    // A screen reader gets the spoken form of the sentence, not the short note names written on
    // the screen.
    EXPECT_EQ(readout->text(QAccessible::Name), spokenSentence(line->text()));
    const QImage picture = renderTo(QStringLiteral("main-window-explanation.png"));
    int written = 0;
    for (int x = 104; x < 592; ++x)
        for (int y = 400; y < 423; ++y)
            written += at(picture, {x, y}) != (windowColour & 0xFFFFFFu) ? 1 : 0;
    EXPECT_GT(written, 300) << "the sentence under the grid";
    // The bottom of a QRect is the last row inside it, so the three rows checked start one below.
    const int gridBottom = grid()->geometry().bottom();
    int touchingTheGrid = 0;
    for (int x = 104; x < 592; ++x)
        for (int y = gridBottom + 1; y <= gridBottom + 3; ++y)
            touchingTheGrid += at(picture, {x, y}) != (windowColour & 0xFFFFFFu) ? 1 : 0;
    EXPECT_EQ(touchingTheGrid, 0) << "three blank rows between the grid and the sentence";
    EXPECT_GE(line->font().pixelSize(), 12) << "as large as the panel's text";
    EXPECT_LE(line->geometry().bottom(), 422) << "clear of the panel";

    // The wrong key did not move the question on, so the second degree is still the one expected;
    // the right key hides the sentence.
    pressKey(expectedKey(state().tonicNote, state().scaleKind, 2));
    EXPECT_FALSE(line->isVisible());
}

// Every explanation fits on the one line there is between the grid and the panel.
TEST_F(RevisionRender, EveryExplanationFitsOnItsLine)
{
    const auto* line = child<QLabel>(QStringLiteral("explanationLine"));
    // Measured with the label's own font, so a change of font or of label width is caught here for
    // every sentence.
    const QFontMetrics metrics(line->font());
    for (const std::string& sentence : everyExplanation())
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(sentence)), line->width()) << sentence;
}

TEST_F(Render, ANormalSeriesExplainsNothing)
{
    // The same mistake as in the revision test, on the plain fixture: the label exists but stays
    // hidden.
    click(questionButton());
    pressKey(state().tonicNote);
    EXPECT_FALSE(child<QLabel>(QStringLiteral("explanationLine"))->isVisible());
}

} // namespace
} // namespace solvane::testing
