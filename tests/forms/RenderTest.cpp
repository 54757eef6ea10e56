#include "FormsFixture.h"

#include <QDir>
#include <QImage>

namespace solvane::testing {
namespace {

const QRgb windowColour = qRgb(0xEF, 0xFF, 0xD7);
const QRgb titleColour = qRgb(0x0C, 0x01, 0xDE);
const QPoint image2Origin(66, 116);

class Render : public ProgramFixture {
protected:
    // Renders the window and keeps the picture in the build folder to look at.
    QImage renderTo(const QString& fileName)
    {
        const QImage picture = form().grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
        picture.save(QStringLiteral(SOLVANE_PICTURES_DIR "/") + fileName);
        return picture;
    }

    static QRgb at(const QImage& picture, QPoint point) { return picture.pixel(point) & 0xFFFFFFu; }
    static QRgb keyboardAt(const QImage& picture, int x, int y) { return at(picture, image2Origin + QPoint(x, y)); }
};

TEST_F(Render, StartUpShowsWindowColourTitleStripAndFrame)
{
    const QImage picture = renderTo(QStringLiteral("main-window-start.png"));
    ASSERT_EQ(picture.size(), QSize(640, 480));
    EXPECT_EQ(at(picture, {600, 150}), windowColour & 0xFFFFFFu);
    EXPECT_EQ(at(picture, {5, 6}), titleColour & 0xFFFFFFu);
    EXPECT_NE(at(picture, {2, 240}), windowColour & 0xFFFFFFu) << "the lowered frame's left line";
    EXPECT_NE(at(picture, {320, 2}), windowColour & 0xFFFFFFu) << "the lowered frame's top line";
    EXPECT_EQ(keyboardAt(picture, 0, 0), windowColour & 0xFFFFFFu) << "no keyboard before the first question";
}

TEST_F(Render, QuestionShowsTheKeyboardAndTheArrowOverTheTonic)
{
    click(form().BitBtn1);
    const int tonic = state().tonicNote;
    const QImage picture = renderTo(QStringLiteral("main-window-question.png"));

    const QRgb black = 0x000000u;
    const QRgb white = 0xFFFFFFu;
    EXPECT_EQ(keyboardAt(picture, 0, 0), black);
    EXPECT_EQ(keyboardAt(picture, 504, 108), black);
    EXPECT_EQ(keyboardAt(picture, 36, 90), black) << "first dividing line";
    EXPECT_EQ(keyboardAt(picture, 18, 90), white) << "FA's lower part";
    EXPECT_EQ(keyboardAt(picture, 30, 10), black) << "the FA sharp key";
    EXPECT_EQ(keyboardAt(picture, 505, 50), windowColour & 0xFFFFFFu) << "the strip beside the picture";

    const int tipX = image2Origin.x() + 21 * (tonic - 53) + 10;
    EXPECT_NE(at(picture, {tipX, 110}), windowColour & 0xFFFFFFu) << "the arrow's tip over the tonic";
    EXPECT_NE(at(picture, {tipX, 95}), windowColour & 0xFFFFFFu) << "the arrow's shaft";
    const int elsewhereX = image2Origin.x() + 21 * (tonic - 53 + (tonic < 60 ? 12 : -12)) + 10;
    EXPECT_EQ(at(picture, {elsewhereX, 100}), windowColour & 0xFFFFFFu) << "no arrow an octave away";
}

} // namespace
} // namespace solvane::testing
