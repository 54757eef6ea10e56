// SPDX-License-Identifier: GPL-3.0-or-later
// The charts tested by what they show: from histories with known figures,
// each bar and point is found in the painted picture and must stand level
// with the axis mark of its value.
#include "ProgressWindowFixture.h"

#include "history/HistoryTime.h"
#include "progress/ChartLayout.h"

#include <QComboBox>
#include <QDate>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace solvane::test {
namespace {

// Sends presses with known figures through a recorder into a history file, opens the progress
// window on it and compares each chart's layout with the pixels it paints. The layout says where a
// mark belongs, extentOf and dotNear find the coloured pixels there, and the axis tick gives the
// height they must match. The fixtures finish writing and close the recorder before the window is
// shown. The last tests need no file or window: they pass hand-made series to the layout functions
// or to bare chart widgets.
constexpr ScaleKind major = ScaleKind::Major;
constexpr ScaleKind harmonicMinor = ScaleKind::HarmonicMinor;
constexpr int doIndex = 16; // DO in the note-name table
constexpr int doNote = 60;
// Where a bar's or a point's measured edge may stand from its computed place:
// antialiased edges and dots of 2.5 pixels.
constexpr double pixelTolerance = 2;

LocalDateTime on(int month, int day, int hour)
{
    return {2024, month, day, hour, 0, 0, 0};
}

// Writes presses as the exercise judges them, one question at a time.
class PressWriter {
public:
    // Starts the series at once, at the easy level. The writer never ends it: the caller sends
    // seriesFinished with figures that match the presses, or leaves the series open.
    PressWriter(AnswerListener& listener, ScaleKind scaleKind, LocalDateTime when, std::int64_t thinkingMs)
        : listener_(listener), scaleKind_(scaleKind), when_(when), thinkingMs_(thinkingMs)
    {
        listener_.seriesStarted(scaleKind, false);
    }

    // A press of the keys (phase Keys) or of the names at a degree.
    void press(AnswerPhase phase, int degree, bool right)
    {
        // The two phases are judged on different scales: a note number counted from doNote for the
        // keys, an index in the note-name table for the names. A wrong answer is one above the
        // expected value in either.
        const int expected = phase == AnswerPhase::Keys ? doNote + degree : doIndex;
        const int given = right ? expected : expected + 1;
        listener_.pressJudged({when_, scaleKind_, false, doIndex, phase, degree, expected, given, right, thinkingMs_});
        // Moves the next press one second on without carrying into the minutes, so a series that
        // starts at second 0 has room for 60 presses.
        ++when_.second;
    }

    // Every degree right in both phases, after the mistakes given (degree, phase) first.
    void wholeQuestion(const std::vector<std::pair<int, AnswerPhase>>& mistakes = {})
    {
        // The whole keyboard phase comes before the name phase. With seven degrees each, a
        // question without mistakes makes 14 right presses.
        for (const AnswerPhase phase : {AnswerPhase::Keys, AnswerPhase::Names}) {
            for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
                // The list is scanned in full for every degree, so an entry given three times
                // makes three wrong presses before the right one.
                for (const auto& [wrongDegree, wrongPhase] : mistakes) {
                    if (wrongDegree == degree && wrongPhase == phase)
                        press(phase, degree, false);
                }
                press(phase, degree, true);
            }
        }
    }

private:
    // A reference: the listener must outlive the writer.
    AnswerListener& listener_;
    ScaleKind scaleKind_;
    LocalDateTime when_;
    std::int64_t thinkingMs_;
};

// Where the pixels of one colour lie in part of a picture.
struct Extent {
    int top = 0;
    // The last row that holds the colour, not the one after it; tests add 1 to get the lower edge.
    int bottom = 0;
    QPointF centre;
    int count = 0;
};

// Counts exact matches only, so pixels blended at a smoothed edge are left out. The result is
// empty when no pixel matches or when the area lies outside the picture.
std::optional<Extent> extentOf(const QImage& picture, QColor colour, const QRect& within)
{
    const QRect area = within.intersected(picture.rect());
    // Top starts below the area and bottom above it, so the first match replaces both.
    Extent extent{area.bottom() + 1, area.top() - 1, {}, 0};
    double sumX = 0;
    double sumY = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The mask drops the alpha byte and compares red, green and blue only.
            if ((picture.pixel(x, y) & 0xFFFFFFu) != (colour.rgb() & 0xFFFFFFu))
                continue;
            extent.top = std::min(extent.top, y);
            extent.bottom = std::max(extent.bottom, y);
            // Half a pixel is added because a pixel's centre lies there: columns 10 to 12 average
            // to 11.5, the true middle of the span from 10 to 13.
            sumX += x + 0.5;
            sumY += y + 0.5;
            ++extent.count;
        }
    }
    // Also keeps the averages below from dividing by zero.
    if (extent.count == 0)
        return std::nullopt;
    extent.centre = QPointF(sumX / extent.count, sumY / extent.count);
    return extent;
}

// Pixels of a colour's hue, however pale (a smoothed line is drawn in
// shades of its colour): what a thin line leaves.
int tintedPixels(const QImage& picture, QColor colour, const QRect& within)
{
    constexpr int hueTolerance = 12;
    constexpr int leastSaturation = 30;
    int count = 0;
    const QRect area = within.intersected(picture.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = QColor::fromRgb(picture.pixel(x, y));
            const int hueDistance = std::abs(pixel.hsvHue() - colour.hsvHue());
            // Hue is a circle: 355 and 5 differ by 350 one way but 10 the other, which is within
            // the tolerance. The saturation test drops greys, whose hue Qt gives as -1.
            count += pixel.hsvSaturation() >= leastSaturation && std::min(hueDistance, 360 - hueDistance) <= hueTolerance;
        }
    }
    return count;
}

// Paints the widget into an image and converts it to RGB32, so that pixel values have one known
// format. The saved file is for people to look at; the checks use the returned image.
QImage pictureOf(QWidget* widget, const QString& fileName)
{
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
    picture.save(QStringLiteral(SOLVANE_PICTURES_DIR "/") + fileName);
    return picture;
}

// Where a series' dot must stand across: its time on the time axis.
double dayOf(const LocalDateTime& when)
{
    // The whole part of the result is the day's number. The optional is read without a test
    // because the text comes straight from isoLocalTime.
    return *dayNumberOf(isoLocalTime(when));
}

// The dot of a colour nearest to an x, within a few pixels of it.
std::optional<Extent> dotNear(const QImage& picture, QColor colour, double x, const QRectF& plot)
{
    constexpr int halfWidth = 4;
    // For x = 100.7 the columns searched are 96 to 104. The 4 extra pixels above and below the
    // plot keep a dot at the very top or bottom of the scale, such as 20/20, from being cut.
    const int left = static_cast<int>(std::floor(x)) - halfWidth;
    return extentOf(picture, colour,
                    QRect(left, static_cast<int>(plot.top()) - 4, 2 * halfWidth + 1, static_cast<int>(plot.height()) + 8));
}

// Three series of one student with known figures:
// - on Monday 4 March, a major series of one whole question and one key of
//   the next: keys at degree 3 wrong once, keys at degree 6 wrong three
//   times, names at degree 3 wrong once: 15 right, 5 wrong, 15/20; each press
//   thought over for 2 s;
// - an hour later, a harmonic minor series left after one wrong key at
//   degree 2 (abandoned: 0/20, 4 s);
// - sixteen days later, a major question with keys and names at degree 3
//   wrong once each: 14 right, 2 wrong, 17.5/20; 1 s.
// So at the major scale degree 2 is never wrong, degree 3 is wrong half the
// time in both phases, the keys at degree 6 are wrong 3 times in 5; the
// harmonic minor's keys at degree 2 are always wrong.
const LocalDateTime firstSeriesAt = on(3, 4, 17);
// An hour after the first series, yet still apart from it on the chart: tests look for each dot
// near its own x and by its kind's colour.
const LocalDateTime abandonedAt = on(3, 4, 18);
const LocalDateTime laterSeriesAt = on(3, 20, 17);

void recordKnownFigures(AnswerListener& listener)
{
    using enum AnswerPhase;
    {
        PressWriter first(listener, major, firstSeriesAt, 2000);
        first.wholeQuestion({{3, Keys}, {6, Keys}, {6, Keys}, {6, Keys}, {3, Names}});
        // Brings the right presses from 14 to 15. With the 5 mistakes that makes 20 × 15 / 20 =
        // 15, a value that has its own mark on the axis.
        first.press(Keys, 2, true);
        // The figures are written by hand and not counted from the presses, so a change to the
        // mistakes above must be made here too.
        listener.seriesFinished({firstSeriesAt, major, false, 2, 15, 5, 15.0L});
    }
    {
        PressWriter abandoned(listener, harmonicMinor, abandonedAt, 4000);
        abandoned.press(Keys, 2, false);
        listener.seriesFinished({abandonedAt, harmonicMinor, false, 1, 0, 1, 0.0L});
    }
    PressWriter later(listener, major, laterSeriesAt, 1000);
    later.wholeQuestion({{3, Keys}, {3, Names}});
    // Fourteen right out of 16 presses: 20 × 14 / 16 = 17.5.
    listener.seriesFinished({laterSeriesAt, major, false, 1, 14, 2, 17.5L});
}

class ProgressChartsTest : public ProgressWindowTest {
protected:
    void recordKnownFigures(const std::filesystem::path& file)
    {
        const auto recorder = makeRecorder(file);
        // Qualified because the member of the same name hides the free function; without test::
        // the name would find this method.
        test::recordKnownFigures(*recorder);
        // The recorder is then destroyed on return, so the window opens a history that nobody is
        // writing.
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }

    template <typename Chart>
    Chart* chart(const char* name)
    {
        auto* found = child<Chart>(name);
        // Only an EXPECT, since an ASSERT cannot be used in a function that returns a value. A
        // missing chart comes back as null, and callers check it before use.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

// The window over the known figures, shown.
class KnownFiguresTest : public ProgressChartsTest {
protected:
    void SetUp() override
    {
        // The history must be on disk before the window is shown, because the charts are drawn
        // from what it reads there.
        recordKnownFigures(database);
        showUserHistory();
        render(QStringLiteral("progress-window-known-figures.png"));
    }

    // The chart's own picture, kept beside the window's.
    QImage pictureOfChart(const char* name)
    {
        QWidget* shown = child<QWidget>(name);
        // A missing chart gives an empty image instead of a crash.
        return shown == nullptr ? QImage()
                                : pictureOf(shown, QString::fromLatin1(name) + QStringLiteral("-known-figures.png"));
    }
};

struct BarCase {
    const char* name;
    ScaleKind scaleKind;
    AnswerPhase phase;
    int degree;
    // Taken over all series of the kind together. For the keys at degree 3 of the major scale,
    // each series has one wrong and one right press: 2 of 4, so 0.5.
    double share; // of wrong presses, 0 to 1
};

TEST_F(KnownFiguresTest, EachBarHasTheHeightOfItsShareOnTheAxis)
{
    auto* degrees = chart<DegreeErrorChart>("degreeErrorChart");
    ASSERT_NE(degrees, nullptr);
    const QImage picture = pictureOfChart("degreeErrorChart");
    const DegreeChartLayout placed = degrees->layout();
    // Kinds without any press get no row.
    ASSERT_EQ(placed.rows.size(), 2u) << "a row for the major scale, one for the harmonic minor";

    using enum AnswerPhase;
    const BarCase cases[] = {
        {"MajorKeysDegree2NeverWrong", major, Keys, 2, 0.0},
        {"MajorNamesDegree2NeverWrong", major, Names, 2, 0.0},
        {"MajorKeysDegree3WrongHalfTheTime", major, Keys, 3, 0.5},
        {"MajorNamesDegree3WrongHalfTheTime", major, Names, 3, 0.5},
        {"MajorKeysDegree6ThreeTimesInFive", major, Keys, 6, 0.6},
        {"MajorNamesDegree6NeverWrong", major, Names, 6, 0.0},
        {"HarmonicMinorKeysDegree2AlwaysWrong", harmonicMinor, Keys, 2, 1.0},
        {"HarmonicMinorKeysDegree3NotPlayed", harmonicMinor, Keys, 3, 0.0},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = std::find_if(placed.rows.begin(), placed.rows.end(),
                                      [&](const DegreeRow& r) { return r.scaleKind == c.scaleKind; });
        ASSERT_NE(row, placed.rows.end());
        const AxisTick* zero = row->axis.tickOf(0);
        const AxisTick* half = row->axis.tickOf(50);
        const AxisTick* full = row->axis.tickOf(100);
        // tickOf gives a pointer that may be null, so the three marks are checked before their
        // labels and positions are read.
        ASSERT_TRUE(zero && half && full) << "the axis is marked at 0, 50 and 100 %";
        EXPECT_EQ(zero->label, QStringLiteral("0 %"));
        EXPECT_EQ(half->label, QStringLiteral("50 %"));
        EXPECT_EQ(full->label, QStringLiteral("100 %"));
        const auto bar = std::find_if(placed.bars.begin(), placed.bars.end(), [&](const DegreeBar& b) {
            return b.scaleKind == c.scaleKind && b.phase == c.phase && b.degree == c.degree;
        });
        ASSERT_NE(bar, placed.bars.end());
        // The bar's column, inside its antialiased sides, and a little below the axis.
        const QRect column = bar->column.toAlignedRect().adjusted(1, -3, -1, 3);
        // A full match of the bar's own colour is needed, and the phase decides which. The area
        // reaches 3 pixels beyond the bar at both ends, so a bar painted too tall or too low shows
        // up in the measured edges.
        const std::optional<Extent> painted =
            extentOf(picture, c.phase == Keys ? keysBarColour : namesBarColour, column);
        // A share of 0 covers both a degree that was never wrong and one that was never played.
        // Neither has a height to measure.
        if (c.share == 0) {
            EXPECT_FALSE(painted) << "no bar where nothing was wrong";
            continue;
        }
        ASSERT_TRUE(painted) << "a bar is painted";
        // Positions grow downwards, so the difference is negative. With 0 % at 200 and 100 % at
        // 100, a share of 0.6 gives 200 - 60 = 140.
        const double expectedTop = zero->position + c.share * (full->position - zero->position);
        EXPECT_NEAR(painted->top, expectedTop, pixelTolerance) << "the bar's top stands at its share on the axis";
        // The last painted row is inside the bar; adding 1 gives its lower edge, which must touch
        // the axis.
        EXPECT_NEAR(painted->bottom + 1, zero->position, pixelTolerance) << "the bar stands on 0 %";
        if (c.share == 0.5) {
            EXPECT_NEAR(painted->top, half->position, pixelTolerance) << "level with the mark of 50 %";
        }
    }
}

TEST_F(KnownFiguresTest, ABarTellsItsFiguresOnHover)
{
    auto* degrees = chart<DegreeErrorChart>("degreeErrorChart");
    ASSERT_NE(degrees, nullptr);
    const DegreeChartLayout placed = degrees->layout();
    const struct {
        const char* name;
        ScaleKind scaleKind;
        AnswerPhase phase;
        int degree;
        QString text;
    } cases[] = {
        {"HalfWrong", major, AnswerPhase::Keys, 3, QStringLiteral("Majeure, degré 3, clavier : 50 % d'erreurs (2 sur 4)")},
        {"NeverWrong", major, AnswerPhase::Names, 2, QStringLiteral("Majeure, degré 2, noms : 0 % d'erreurs (0 sur 2)")},
        {"NotPlayed", harmonicMinor, AnswerPhase::Names, 5,
         QStringLiteral("Mineure harmonique, degré 5, noms : aucune réponse")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bar = std::find_if(placed.bars.begin(), placed.bars.end(), [&](const DegreeBar& b) {
            return b.scaleKind == c.scaleKind && b.phase == c.phase && b.degree == c.degree;
        });
        ASSERT_NE(bar, placed.bars.end());
        const QPoint at = bar->column.center().toPoint();
        // Takes the place of a mouse at rest. sendEvent handles the event before it returns, so
        // the tooltip's text can be read on the next line.
        QHelpEvent hover(QEvent::ToolTip, at, degrees->mapToGlobal(at));
        QApplication::sendEvent(degrees, &hover);
        // Each case expects a different text, so a tooltip left from the case before cannot pass.
        // The conversion lets GoogleTest print the texts readably.
        EXPECT_EQ(QToolTip::text().toStdString(), c.text.toStdString());
    }
    // The centre of a legend text serves as a point that no bar covers; barAt answers it with
    // null.
    EXPECT_EQ(placed.barAt(placed.legend.entries.front().text.center()), nullptr) << "nothing away from the bars";
}

TEST_F(KnownFiguresTest, EachMarkStandsAtItsValueOnTheAxisAndAnAbandonedSeriesApart)
{
    auto* marks = chart<MarkChart>("markChart");
    ASSERT_NE(marks, nullptr);
    const QImage picture = pictureOfChart("markChart");
    const SeriesChartLayout placed = marks->layout();
    const AxisTick* fifteen = placed.values.tickOf(15);
    const AxisTick* twenty = placed.values.tickOf(20);
    ASSERT_TRUE(fifteen && twenty);
    EXPECT_EQ(fifteen->label, QStringLiteral("15"));

    const QRectF& plot = placed.values.plot;
    // The search starts from the series' own time, so a dot painted at another date is not found
    // at all. The height is then compared separately.
    const std::optional<Extent> first = dotNear(picture, scaleKindColour(major), placed.times.xOf(dayOf(firstSeriesAt)), plot);
    ASSERT_TRUE(first) << "the dot of the first series";
    EXPECT_NEAR(first->centre.y(), fifteen->position, pixelTolerance) << "15/20 stands at the mark of 15";
    const std::optional<Extent> later = dotNear(picture, scaleKindColour(major), placed.times.xOf(dayOf(laterSeriesAt)), plot);
    ASSERT_TRUE(later) << "the dot of the later series";
    EXPECT_NEAR(later->centre.y(), (fifteen->position + twenty->position) / 2, pixelTolerance)
        << "17.5/20 stands halfway between the marks of 15 and 20";

    // The harmonic minor has no other series in these figures, so its colour must be absent from
    // the whole plot.
    EXPECT_FALSE(extentOf(picture, scaleKindColour(harmonicMinor), plot.toAlignedRect()))
        << "the abandoned series has no mark in the plot";
    ASSERT_FALSE(placed.abandonedStrip.isEmpty());
    EXPECT_GT(placed.abandonedStrip.top(), plot.bottom()) << "it is set apart, under the plot";
    // The strip is widened by 2 pixels above and below so that the ends of the cross are not cut
    // off.
    const std::optional<Extent> cross = extentOf(picture, scaleKindColour(harmonicMinor),
                                                 placed.abandonedStrip.toAlignedRect().adjusted(0, -2, 0, 2));
    ASSERT_TRUE(cross) << "a cross marks it in its strip";
    // The strip shares the time axis of the plot, so the cross stands where the dot would have
    // been.
    EXPECT_NEAR(cross->centre.x(), placed.times.xOf(dayOf(abandonedAt)), pixelTolerance) << "at its time";
    EXPECT_TRUE(std::any_of(placed.legend.entries.begin(), placed.legend.entries.end(), [](const PlacedLegendEntry& e) {
        return e.entry.swatch == Swatch::cross && e.entry.text == QStringLiteral("abandonnée, sans note");
    }));
}

TEST_F(KnownFiguresTest, EachThinkingTimeStandsAtItsValueOnTheAxis)
{
    auto* thinking = chart<ThinkingChart>("thinkingChart");
    ASSERT_NE(thinking, nullptr);
    const QImage picture = pictureOfChart("thinkingChart");
    const SeriesChartLayout placed = thinking->layout();
    const struct {
        const char* name;
        LocalDateTime at;
        ScaleKind scaleKind;
        double seconds;
        const char* label;
    } cases[] = {
        {"TwoSeconds", firstSeriesAt, major, 2, "2 s"},
        {"FourSecondsOfTheAbandonedSeries", abandonedAt, harmonicMinor, 4, "4 s"},
        {"OneSecond", laterSeriesAt, major, 1, "1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The axis must hold a mark at exactly this value; otherwise tickOf gives null and the
        // case stops here.
        const AxisTick* tick = placed.values.tickOf(c.seconds);
        ASSERT_NE(tick, nullptr);
        EXPECT_EQ(tick->label, QString::fromUtf8(c.label));
        // All presses of a series share one thinking time, so their average is that time: 4000 ms
        // stands at 4 s. Unlike a mark, it is plotted for the abandoned series as well.
        const std::optional<Extent> dot =
            dotNear(picture, scaleKindColour(c.scaleKind), placed.times.xOf(dayOf(c.at)), placed.values.plot);
        ASSERT_TRUE(dot);
        EXPECT_NEAR(dot->centre.y(), tick->position, pixelTolerance);
    }
}

// Two students: Anne practises on 4, 5 and 6 March, then not for a week,
// then on 15 and 16 March; Bruno on 5 and 7 March. Every series is one
// whole question without a mistake (20/20).
const std::vector<LocalDateTime> anneDays{on(3, 4, 17), on(3, 5, 17), on(3, 6, 17), on(3, 15, 17), on(3, 16, 17)};
const std::vector<LocalDateTime> brunoDays{on(3, 5, 10), on(3, 7, 10)};

class TwoStudentsTest : public ProgressChartsTest {
protected:
    void recordDays(const std::filesystem::path& file, const std::vector<LocalDateTime>& days)
    {
        const auto recorder = makeRecorder(file);
        for (const LocalDateTime& day : days) {
            PressWriter series(*recorder, major, day, 1000);
            series.wholeQuestion();
            // One question without a mistake: 14 right, 0 wrong, 20/20. The figures fit
            // wholeQuestion only when it is called with no mistakes.
            recorder->seriesFinished({day, major, false, 1, 14, 0, 20.0L});
        }
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }

    std::filesystem::path anne = root.path() / "anne.sqlite";
    std::filesystem::path bruno = root.path() / "bruno.sqlite";
};

TEST_F(TwoStudentsTest, TimeRunsAlongTheAxisAndAWeekWithoutPracticeLeavesAGap)
{
    recordDays(anne, anneDays);
    showUserHistory();
    addFiles({anne});
    render(QStringLiteral("progress-window-gap.png"));
    auto* marks = chart<MarkChart>("markChart");
    ASSERT_NE(marks, nullptr);
    const QImage picture = pictureOf(marks, QStringLiteral("mark-chart-gap.png"));
    const SeriesChartLayout placed = marks->layout();

    // Marked by day or by week, each mark at its date.
    ASSERT_GE(placed.times.ticks.size(), 2u);
    EXPECT_TRUE(placed.times.step == TimeStep::day || placed.times.step == TimeStep::week);
    for (const AxisTick& tick : placed.times.ticks) {
        SCOPED_TRACE(tick.label.toStdString());
        // A mark's value is a whole Julian day number, so it converts straight to a date.
        const QDate date = QDate::fromJulianDay(static_cast<qint64>(tick.value));
        const QString dayMonth = date.toString(QStringLiteral("dd/MM"));
        EXPECT_TRUE(tick.label.endsWith(dayMonth));
        if (placed.times.step == TimeStep::week) {
            // Weekly marks must fall on Mondays, whatever the day of the first series.
            EXPECT_EQ(date.dayOfWeek(), Qt::Monday);
        }
    }
    // Times, not ranks: each day's series as far from the first as its date.
    const double firstX = placed.times.xOf(dayOf(anneDays.front()));
    // Both series are at 17:00 on consecutive days, so their distance is the width of exactly one
    // day.
    const double dayWidth = placed.times.xOf(dayOf(anneDays[1])) - firstX;
    ASSERT_GT(dayWidth, 3) << "a day has a width on the axis";
    for (const LocalDateTime& day : anneDays) {
        SCOPED_TRACE(day.day);
        const std::optional<Extent> dot = dotNear(picture, scaleKindColour(major), placed.times.xOf(dayOf(day)),
                                                  placed.values.plot);
        ASSERT_TRUE(dot);
        // The 15th must stand 11 day widths after the 4th. Spacing by rank would put it at 3.
        EXPECT_NEAR(dot->centre.x(), firstX + dayWidth * (day.day - anneDays.front().day), pixelTolerance);
        EXPECT_NEAR(dot->centre.y(), placed.values.tickOf(20)->position, pixelTolerance);
    }

    // One line, in two pieces: none across the nine days without practice.
    ASSERT_EQ(placed.lines.size(), 1u);
    EXPECT_EQ(placed.lines.front().pieces.size(), 2u);
    // The 5 pixels left out at each end keep the dots of the 6th and the 15th out of the area.
    const int gapLeft = static_cast<int>(placed.times.xOf(dayOf(anneDays[2]))) + 5;
    const int gapRight = static_cast<int>(placed.times.xOf(dayOf(anneDays[3]))) - 5;
    const QRect gap(gapLeft, static_cast<int>(placed.values.plot.top()), gapRight - gapLeft,
                    static_cast<int>(placed.values.plot.height()));
    // Hue is used here because a thin smoothed line may hold no pixel of its exact colour, and a
    // search for exact matches would then miss a line that is there.
    EXPECT_EQ(tintedPixels(picture, scaleKindColour(major), gap), 0) << "nothing drawn across the week without practice";
    // A column one pixel wide, midway between the first two dots, where only the joining line can
    // leave the colour. The area starts above the plot because 20/20 lies on its top edge.
    const int betweenFirstDays =
        static_cast<int>((placed.times.xOf(dayOf(anneDays[0])) + placed.times.xOf(dayOf(anneDays[1]))) / 2);
    EXPECT_GT(tintedPixels(picture, scaleKindColour(major),
                           QRect(betweenFirstDays, static_cast<int>(placed.values.plot.top()) - 2, 1,
                                 static_cast<int>(placed.values.plot.height()) + 4)),
              0)
        << "a line joins the days that follow each other";
}

TEST_F(TwoStudentsTest, StudentsTogetherHaveALineEachNamedInTheLegend)
{
    recordDays(anne, anneDays);
    recordDays(bruno, brunoDays);
    addFiles({anne, bruno});
    render(QStringLiteral("progress-window-students-together.png"));
    auto* choice = child<QComboBox>("studentChoice");
    // The view of all students together must be the one already chosen once two files are added;
    // the test does not choose it.
    ASSERT_EQ(choice->itemText(choice->currentIndex()), QStringLiteral("Tous les élèves ensemble"));

    for (const char* name : {"markChart", "thinkingChart"}) {
        SCOPED_TRACE(name);
        auto* plot = chart<SeriesChart>(name);
        ASSERT_NE(plot, nullptr);
        const QImage picture = pictureOf(plot, QString::fromLatin1(name) + QStringLiteral("-students-together.png"));
        const SeriesChartLayout placed = plot->layout();
        ASSERT_EQ(placed.lines.size(), 2u) << "one line per student";
        EXPECT_EQ(placed.lines[0].name, QStringLiteral("anne.sqlite"));
        EXPECT_EQ(placed.lines[1].name, QStringLiteral("bruno.sqlite"));
        EXPECT_NE(placed.lines[0].colour, placed.lines[1].colour);
        EXPECT_EQ(placed.lines[0].pieces.size(), 2u) << "Anne's week without practice";
        // Bruno's two days, the 5th and the 7th, have a single day between them, too little to
        // break the line.
        EXPECT_EQ(placed.lines[1].pieces.size(), 1u);
        for (std::size_t student = 0; student < 2; ++student) {
            const QColor colour = studentColour(student);
            // Looked up by colour, so the name found must belong to the same student as the line
            // of that colour.
            const auto entry = std::find_if(placed.legend.entries.begin(), placed.legend.entries.end(),
                                            [&](const PlacedLegendEntry& e) { return e.entry.colour == colour; });
            ASSERT_NE(entry, placed.legend.entries.end()) << "the student is in the legend";
            EXPECT_EQ(entry->entry.text, placed.lines[student].name);
            EXPECT_TRUE(extentOf(picture, colour, placed.values.plot.toAlignedRect())) << "the student's line is drawn";
        }
        // Compared as text: comparing the two char pointers would not be reliable.
        if (std::string_view(name) == "thinkingChart") {
            EXPECT_EQ(placed.trends.size(), 2u) << "a moving average per student";
        }
    }
}

TEST_F(ProgressChartsTest, TheUsersHistoryIsNamedAfterTheAccount)
{
    recordSmall(database);
    const std::filesystem::path other = root.path() / "bruno.sqlite";
    recordSmall(other);
    showUserHistory("Hélène Noël");
    addFiles({other});
    auto* choice = child<QComboBox>("studentChoice");
    // The two histories and the entry for all students together.
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->itemText(1), QStringLiteral("Hélène Noël"));
    EXPECT_EQ(choice->itemData(1, Qt::ToolTipRole).toString(), QString::fromStdString(database.string()))
        << "the file itself is named on hover";
    const SeriesChartLayout placed = chart<MarkChart>("markChart")->layout();
    ASSERT_FALSE(placed.legend.entries.empty());
    EXPECT_EQ(placed.legend.entries.front().entry.text, QStringLiteral("Hélène Noël"));
}

TEST(DegreeChartLayout, FourKindsKeepRoomForTheirThreeMarks)
{
    ProgressData data;
    // A single press at one degree is enough to give its kind a row.
    for (const ScaleKind kind : allScaleKinds)
        data.tally(kind, AnswerPhase::Keys, 2).presses = 1;
    const QFontMetrics metrics{QFont()};
    // About the chart's size in the window at its first size.
    const DegreeChartLayout placed = layoutDegreeChart(QRectF(0, 0, 450, 260), metrics, data);
    ASSERT_EQ(placed.rows.size(), 4u);
    for (std::size_t row = 0; row < placed.rows.size(); ++row) {
        SCOPED_TRACE(row);
        const ValueAxis& axis = placed.rows[row].axis;
        ASSERT_EQ(axis.ticks.size(), 3u);
        // The mark of 50 % stands above that of 0 %, so its position is the smaller number and the
        // difference is the room between the two labels.
        EXPECT_GE(axis.tickOf(0)->position - axis.tickOf(50)->position, metrics.height()) << "the labels do not overlap";
        EXPECT_GE(placed.rows[row].title.width(), metrics.horizontalAdvance(kindName(placed.rows[row].scaleKind)))
            << "the kind's name fits";
        // Starting after the current row compares each pair of plots once and never a plot with
        // itself.
        for (std::size_t other = row + 1; other < placed.rows.size(); ++other)
            EXPECT_FALSE(axis.plot.intersects(placed.rows[other].axis.plot));
    }
}

// With the four kinds and an abandoned series, the legends wrap most and the
// degree chart holds two rows: at the charts' smallest size every value axis
// still keeps its marks, and so their labels, apart.
TEST(ChartsAtTheirSmallestSize, FourKindsKeepTheMarksOfEveryAxisApart)
{
    StudentSeries student{QStringLiteral("Anne"), {}};
    ProgressData data;
    for (const ScaleKind kind : allScaleKinds) {
        // The stored numbers 1 to 4 give the series the dates 1 to 4 March and thinking times from
        // 2500 to 10000 ms, so the axis of times has a wide range to cover.
        student.series.push_back({"2024-03-0" + std::to_string(storedNumber(kind)) + "T10:00:00.000", kind, false, 20, 15,
                                  2500.0 * storedNumber(kind), 1});
        data.tally(kind, AnswerPhase::Keys, 2).presses = 2;
    }
    student.series.push_back({"2024-03-05T10:00:00.000", major, false, 3, 1, 900, 0});
    MarkChart marks;
    ThinkingChart thinking;
    DegreeErrorChart degrees;
    marks.setStudents({student});
    thinking.setStudents({student});
    degrees.setData(data);
    // The charts are never shown: their layout is taken from the size set here.
    for (QWidget* chart : std::initializer_list<QWidget*>{&marks, &thinking, &degrees})
        chart->resize(chart->minimumSize());

    // The hundredth of a pixel allows for rounding in the computed positions.
    const double least = minimumValueStep(marks.fontMetrics()) - 0.01;
    // Returns nothing, as ASSERT_GE requires, and a failed one leaves only this lambda: the axes
    // that follow are still checked.
    const auto checkAxis = [least](const ValueAxis& axis, const char* chart) {
        ASSERT_GE(axis.ticks.size(), 3u) << chart;
        // Begins at 1 to compare each mark with the one before. Values rise while positions fall,
        // so the earlier position is the greater.
        for (std::size_t tick = 1; tick < axis.ticks.size(); ++tick)
            EXPECT_GE(axis.ticks[tick - 1].position - axis.ticks[tick].position, least) << chart << ", mark " << tick;
    };
    checkAxis(marks.layout().values, "marks");
    checkAxis(thinking.layout().values, "thinking");
    const DegreeChartLayout degreeRows = degrees.layout();
    ASSERT_EQ(degreeRows.rows.size(), 4u);
    for (const DegreeRow& row : degreeRows.rows)
        checkAxis(row.axis, "degrees");
    EXPECT_GT(marks.layout().legend.entries.back().text.bottom(), 60) << "a legend of several lines";
}

TEST(SeriesChartLayout, ALineBreaksOnlyWhereAWholeWeekWentByWithoutPractice)
{
    struct Case {
        const char* name;
        const char* secondDay;
        std::size_t pieces;
    };
    const Case cases[] = {
        {"the next day", "2026-12-02T09:00:00.000", 1},
        {"six days without practice", "2026-12-08T09:00:00.000", 1},
        {"seven days without practice", "2026-12-09T09:00:00.000", 2},
    };
    const SeriesChartSpec marks{[](const SeriesSummary& series) { return series.mark(); }, 20, 4, QString()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first series is on 1 December. A return on the 8th leaves the 2nd to the 7th empty,
        // six days, and the line holds; a return on the 9th leaves seven, and it breaks in two.
        const StudentSeries student{QString(), {{"2026-12-01T18:00:00.000", ScaleKind::Major, false, 14, 14, 1000, 1},
                                                {c.secondDay, ScaleKind::Major, false, 14, 7, 1000, 1}}};
        const SeriesChartLayout placed = layoutSeriesChart(QRectF(0, 0, 450, 260), QFontMetrics{QFont()}, {student}, marks);
        ASSERT_EQ(placed.lines.size(), 1u);
        EXPECT_EQ(placed.lines.front().pieces.size(), c.pieces);
    }
}

// Series made within a few days stand in their order, each apart from the
// others, the days marked at their first series; over longer spans they
// stand at their times.
TEST(SeriesChartLayout, SeriesOfAFewDaysStandInTheirOrderEachSeen)
{
    struct Case {
        const char* name;
        std::vector<const char*> times; // as practised
        // Chooses between the two sets of checks: places by order, or places by time.
        bool inOrder;
        std::vector<QString> dayMarks; // only for series in order
    };
    const Case cases[] = {
        {"three series in six minutes",
         {"2026-12-14T17:00:00.000", "2026-12-14T17:03:00.000", "2026-12-14T17:06:00.000"},
         true,
         {QStringLiteral("14/12")}},
        {"one series in the morning, two in the evening",
         {"2026-12-14T08:00:00.000", "2026-12-14T19:00:00.000", "2026-12-14T19:02:00.000"},
         true,
         {QStringLiteral("14/12")}},
        {"an evening and the next morning",
         {"2026-12-14T19:00:00.000", "2026-12-14T19:04:00.000", "2026-12-15T08:00:00.000",
          "2026-12-15T08:05:00.000"},
         true,
         {QStringLiteral("14/12"), QStringLiteral("15/12")}},
        {"a week", {"2026-12-07T17:00:00.000", "2026-12-07T17:04:00.000", "2026-12-14T17:00:00.000"}, false, {}},
    };
    const SeriesChartSpec marks{[](const SeriesSummary& series) { return series.mark(); }, 20, 4, QString()};
    // Well apart for dots of 2.5 pixels.
    constexpr double apart = 20;
    const QFontMetrics metrics{QFont()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudentSeries student{QString(), {}};
        for (const char* time : c.times)
            student.series.push_back({time, ScaleKind::Major, false, 14, 14, 1000, 1});
        const SeriesChartLayout placed = layoutSeriesChart(QRectF(0, 0, 450, 260), metrics, {student}, marks);
        // Guards the indexing below, which uses the same index for a time and its point.
        ASSERT_EQ(placed.points.size(), c.times.size());
        std::vector<double> xs;
        for (const PlottedSeries& point : placed.points)
            xs.push_back(point.at.x());
        const QRectF& plot = placed.values.plot;
        if (c.inOrder) {
            for (std::size_t at = 1; at < xs.size(); ++at)
                EXPECT_GE(xs[at] - xs[at - 1], apart) << "series " << at << " stands apart after the one before";
            // With the next check, this makes the series spread over the whole width, not gather
            // at one side.
            EXPECT_LT(xs.front() - plot.left(), apart) << "the first series at the start";
            EXPECT_LT(plot.right() - xs.back(), apart) << "the last series at the end";
            std::vector<QString> labels;
            for (const AxisTick& tick : placed.times.ticks)
                labels.push_back(tick.label);
            // One mark for each day, not for each series: two evening and two morning series give
            // two labels.
            EXPECT_EQ(labels, c.dayMarks);
            // Each day's mark stands at its first series.
            for (const AxisTick& tick : placed.times.ticks) {
                // The times are listed in rising order, so the first match is the day's earliest
                // series. Its index is also that of its point.
                const auto first = std::find_if(c.times.begin(), c.times.end(), [&](const char* time) {
                    return std::floor(*dayNumberOf(time)) == tick.value;
                });
                ASSERT_NE(first, c.times.end());
                EXPECT_NEAR(tick.position, xs[static_cast<std::size_t>(first - c.times.begin())], 0.01);
            }
        } else {
            // Four minutes are less than a pixel of a week.
            EXPECT_LT(xs[1] - xs[0], 1);
            // The last series comes seven days after the others, so by time it must lie far to the
            // right; spacing by order would leave about half the width at most.
            EXPECT_GT(xs[2] - xs[1], plot.width() / 2);
        }
    }
}

} // namespace
} // namespace solvane::test
