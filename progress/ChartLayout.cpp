// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/ChartLayout.h"

#include "exercise/MusicTables.h"
#include "history/HistoryTime.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace solvane {

namespace {

// Computes where the parts of two practice charts go, as rectangles, points, ticks and colours,
// and draws nothing. layoutSeriesChart() places the legend, gives the plot the room that remains,
// chooses a time axis and then sets out points, lines and trends. layoutDegreeChart() fills a grid
// with one small bar chart for each scale kind that has presses. The two height functions add up
// the same spaces as these layouts, so a change to a margin or a row must be made on both sides.
// Legend and layout share their helpers for kinds and colours so that they agree.
constexpr double legendLineHeight = 20;
constexpr double legendSwatch = 10;
constexpr double legendGap = 14;
constexpr double legendSpace = 6;
constexpr double valueLabelWidth = 42;
constexpr double rightMargin = 4;
constexpr double timeLabelHeight = 18;
constexpr double abandonedStripHeight = 12;
constexpr double pointInset = 6; // keeps the first and last points off the plot's edges
constexpr double millisecondsPerDay = 86400000;
constexpr double daysPerWeek = 7;
// A twelfth of 365.25 days. The averages only help to choose a step; the marks themselves follow
// the calendar.
constexpr double averageDaysPerMonth = 30.44;
constexpr double averageDaysPerYear = 365.25;
constexpr double timeLabelSpace = 12; // between two labels of the time axis
constexpr std::size_t trendWindow = 5;
constexpr double barShare = 0.36; // of a degree's slot, for each of its two bars
constexpr double rowTitleHeight = 16;
constexpr double rowGap = 4;
constexpr double degreeLabelHeight = 16;
constexpr double percent = 100;
constexpr int degreeValueSteps = 2; // 0, 50 and 100 %

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Day numbers are Julian days counted from local midnight, with the time of day as the fraction;
// rounding down drops the time.
QDate dateOfDayNumber(double dayNumber)
{
    return QDate::fromJulianDay(static_cast<qint64>(std::floor(dayNumber)));
}

// Gives the number of the date's midnight, so it undoes dateOfDayNumber() for whole days.
double dayNumberOfDate(const QDate& date)
{
    return static_cast<double>(date.toJulianDay());
}

// The first mark at or after `from`, and the next one after a mark.
QDate firstMark(TimeStep step, const QDate& from)
{
    switch (step) {
    case TimeStep::day:
        return from;
    case TimeStep::week:
        // Qt counts Monday as 1. From a Wednesday, (1 + 7 - 3) % 7 moves 5 days on to the next
        // Monday; from a Monday it moves 0.
        return from.addDays((Qt::Monday + 7 - from.dayOfWeek()) % 7);
    case TimeStep::month:
        // Going back to the 1st before adding the month gives 1 April for 10 March, and avoids the
        // clamping of a 31st in a shorter month.
        return from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1);
    case TimeStep::year:
        return from.dayOfYear() == 1 ? from : QDate(from.year() + 1, 1, 1);
    }
    return from;
}

// Expects a mark from firstMark(). Month and year marks are on the 1st, so adding a month or a
// year never has to shorten the day.
QDate nextMark(TimeStep step, const QDate& mark)
{
    switch (step) {
    case TimeStep::day:
        return mark.addDays(1);
    case TimeStep::week:
        return mark.addDays(7);
    case TimeStep::month:
        return mark.addMonths(1);
    case TimeStep::year:
        return mark.addYears(1);
    }
    return mark.addDays(1);
}

// The locale is fixed to French, so labels don't change with the system's language.
QString markLabel(TimeStep step, const QDate& mark)
{
    const QLocale french(QLocale::French, QLocale::France);
    switch (step) {
    case TimeStep::day:
        return french.toString(mark, QStringLiteral("dd/MM"));
    case TimeStep::week:
        return QStringLiteral("sem. ") + french.toString(mark, QStringLiteral("dd/MM"));
    case TimeStep::month:
        return french.toString(mark, QStringLiteral("MMM yyyy"));
    case TimeStep::year:
        return QString::number(mark.year());
    }
    return {};
}

// A length in days for comparing steps with the room on the axis, not for placing marks.
double daysPerStep(TimeStep step)
{
    switch (step) {
    case TimeStep::day:
        return 1;
    case TimeStep::week:
        return daysPerWeek;
    case TimeStep::month:
        return averageDaysPerMonth;
    case TimeStep::year:
        return averageDaysPerYear;
    }
    return 1;
}

// The widest label a step can have, measured on a sample.
double labelWidth(TimeStep step, const QFontMetrics& metrics)
{
    // The result already includes the blank between two labels, so callers compare it directly
    // with the distance between marks.
    return metrics.horizontalAdvance(markLabel(step, QDate(2024, 12, 30))) + timeLabelSpace;
}

// Splits points where a week or more went by without practice.
std::vector<QPolygonF> piecesOf(const std::vector<std::pair<double, QPointF>>& dayAndPoint)
{
    std::vector<QPolygonF> pieces;
    double previousDay = 0;
    for (const auto& [day, point] : dayAndPoint) {
        // Whole days are compared, not elapsed hours: 100.9 and 103.1 count as 3 days apart
        // although only 2.2 went by. The points must come in time order.
        if (pieces.empty() || std::floor(day) - std::floor(previousDay) >= daysThatLeaveAGap)
            pieces.emplace_back();
        pieces.back() << point;
        previousDay = day;
    }
    return pieces;
}

std::string_view phaseCaption(AnswerPhase phase)
{
    return phase == AnswerPhase::Keys ? "clavier" : "noms";
}

// The legend of a series chart: the kinds, or the students, then the marks
// of abandoned series and of the trend when the chart has them.
std::vector<LegendEntry> seriesLegendEntries(const std::vector<StudentSeries>& students, const SeriesChartSpec& spec)
{
    // With several students a colour stands for a student, with one it stands for a scale kind.
    // layoutSeriesChart() makes the same choice, and the two must stay alike.
    const bool byStudent = students.size() > 1;
    std::array<bool, scaleKindCount> kindsShown{};
    bool anyAbandoned = false;
    for (const StudentSeries& student : students) {
        for (const SeriesSummary& series : student.series) {
            // A series without a readable time gets no point in the chart, so its kind must not
            // reach the legend because of it.
            if (!dayNumberOf(series.lastPressAt))
                continue;
            kindsShown[positionOf(series.scaleKind)] = true;
            anyAbandoned = anyAbandoned || (spec.abandonedApart && series.abandoned());
        }
    }
    std::vector<LegendEntry> entries;
    if (byStudent) {
        // A student whose file held nothing keeps a colour but takes no room in the legend.
        for (std::size_t student = 0; student < students.size(); ++student) {
            if (!students[student].series.empty())
                entries.push_back({students[student].name, studentColour(student)});
        }
    } else {
        for (const ScaleKind kind : allScaleKinds) {
            if (kindsShown[positionOf(kind)])
                entries.push_back({kindName(kind), scaleKindColour(kind)});
        }
    }
    // seriesChartHeight() looks for this cross to know whether the strip of abandoned series needs
    // room.
    if (anyAbandoned)
        entries.push_back({QStringLiteral("abandonnée, sans note"), QColor(0x66, 0x66, 0x66), Swatch::cross});
    if (spec.trend) {
        entries.push_back({QStringLiteral("moyenne des %1 dernières séries").arg(trendWindow), QColor(0x22, 0x22, 0x22),
                           Swatch::line});
    }
    return entries;
}

// The kinds that the degree chart has a row for: those with a press at some degree.
std::vector<ScaleKind> kindsWithPresses(const ProgressData& data)
{
    // The kinds keep the order of allScaleKinds. One degree with a press in either phase is
    // enough, and the break keeps a kind from being listed twice.
    std::vector<ScaleKind> kinds;
    for (const ScaleKind kind : allScaleKinds) {
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            if (data.tally(kind, AnswerPhase::Keys, degree).presses + data.tally(kind, AnswerPhase::Names, degree).presses
                > 0) {
                kinds.push_back(kind);
                break;
            }
        }
    }
    return kinds;
}

const std::vector<LegendEntry>& degreeLegendEntries()
{
    static const std::vector<LegendEntry> entries{{QStringLiteral("clavier"), keysBarColour},
                                                  {QStringLiteral("noms"), namesBarColour}};
    return entries;
}

// Three or four kinds go two by two, so that each row keeps room for its three marks.
std::size_t degreeColumns(std::size_t kinds)
{
    return kinds > 2 ? 2 : 1;
}

} // namespace

double minimumValueStep(const QFontMetrics& metrics)
{
    // A label stands centred on its mark: one and a half lines of text apart,
    // two labels keep a blank between them.
    return 1.5 * metrics.height();
}

// Adds up what layoutSeriesChart() takes from its area. With text 16 high and 5 steps, the marks
// need 5 × 24 = 120, the space under the legend 6 and the time labels 18: 144 in all, plus the
// legend and, if there are abandoned series, 12 for their strip.
double seriesChartHeight(double width, const QFontMetrics& metrics, const std::vector<StudentSeries>& students,
                         const SeriesChartSpec& spec)
{
    const std::vector<LegendEntry> entries = seriesLegendEntries(students, spec);
    const bool anyAbandoned = std::any_of(entries.begin(), entries.end(),
                                          [](const LegendEntry& entry) { return entry.swatch == Swatch::cross; });
    // Only the width matters for the legend's height, so the rectangle's height of 1 is arbitrary.
    // The width must be the one the chart is laid out with, or the lines would wrap differently.
    const double legend = entries.empty() ? 0 : placeLegend(QRectF(0, 0, width, 1), entries, metrics).height;
    return legend + legendSpace + spec.steps * minimumValueStep(metrics) + timeLabelHeight
           + (anyAbandoned ? abandonedStripHeight : 0);
}

// Returns 0 when no kind has a press, the case in which layoutDegreeChart() gives an empty layout.
double degreeChartHeight(double width, const QFontMetrics& metrics, const ProgressData& data)
{
    const std::size_t kinds = kindsWithPresses(data).size();
    if (kinds == 0)
        return 0;
    // Rounds up, so that 3 kinds in 2 columns get (3 + 2 - 1) / 2 = 2 rows.
    const std::size_t rows = (kinds + degreeColumns(kinds) - 1) / degreeColumns(kinds);
    const double legend = placeLegend(QRectF(0, 0, width, 1), degreeLegendEntries(), metrics).height;
    // Half a text height is for the upper half of the 100 % label, which is centred on the plot's
    // top edge. With text 16 high, a row is 16 + 8 + 48 + 16 + 4 = 92.
    const double row = rowTitleHeight + metrics.height() / 2.0 + degreeValueSteps * minimumValueStep(metrics)
                       + degreeLabelHeight + rowGap;
    return legend + legendSpace + static_cast<double>(rows) * row;
}

// Sets entries from left to right and wraps like text. Without entries the legend is returned as
// it was built, before any line height is added.
Legend placeLegend(const QRectF& area, const std::vector<LegendEntry>& entries, const QFontMetrics& metrics)
{
    Legend legend;
    if (entries.empty())
        return legend;
    double x = area.left();
    double top = area.top();
    for (const LegendEntry& entry : entries) {
        const double textWidth = metrics.horizontalAdvance(entry.text) + 2;
        const double width = legendSwatch + 4 + textWidth;
        // An entry at the left edge is never wrapped, as even a too wide one would only leave a
        // blank line. In an area 200 wide, entries 90 wide start at 0 and 104; the third would
        // start at 208 and goes to the next line.
        if (x > area.left() && x + width > area.right()) {
            x = area.left();
            top += legendLineHeight;
        }
        const double middle = top + legendLineHeight / 2;
        legend.entries.push_back({entry, QRectF(x, middle - legendSwatch / 2, legendSwatch, legendSwatch),
                                  QRectF(x + legendSwatch + 4, top, textWidth, legendLineHeight)});
        x += width + legendGap;
    }
    // Counts the last line in full: two lines give 40, wherever the area starts.
    legend.height = top + legendLineHeight - area.top();
    return legend;
}

// Screen y grows downwards, hence the subtraction from the bottom. With a top of 20 and a plot 100
// high, 5 lies 25 above the bottom. Values outside the axis are held at its edges.
double ValueAxis::yOf(double value) const
{
    return plot.bottom() - plot.height() * std::clamp(value / top, 0.0, 1.0);
}

// Tick values come from a division, so they are compared with a tolerance relative to the axis's
// top. The pointer refers into ticks and lasts only as long as that vector is left unchanged.
const AxisTick* ValueAxis::tickOf(double value) const
{
    const auto found = std::find_if(ticks.begin(), ticks.end(),
                                    [&](const AxisTick& tick) { return std::abs(tick.value - value) < top * 1e-9; });
    return found == ticks.end() ? nullptr : &*found;
}

// Makes steps + 1 ticks, both ends included: a top of 20 in 5 steps gives 0, 4, 8, 12, 16 and 20.
// steps must be at least 1, as it divides.
ValueAxis makeValueAxis(const QRectF& plot, double top, int steps, const QString& unit)
{
    const QLocale french(QLocale::French, QLocale::France);
    // The plot and top are set before the loop because yOf() needs them to place the ticks.
    ValueAxis axis{plot, top, {}};
    for (int step = 0; step <= steps; ++step) {
        const double value = top * step / steps;
        axis.ticks.push_back({value, axis.yOf(value), french.toString(value, 'g', 3) + unit});
    }
    return axis;
}

// Noon gives the date's Julian day plus 0.5. Text that can't be parsed, or a date that doesn't
// exist, gives no number, and callers then leave the series out.
std::optional<double> dayNumberOf(const std::string& isoLocalTime)
{
    const std::optional<LocalDateTime> time = parseIsoLocalTime(isoLocalTime);
    if (!time)
        return std::nullopt;
    const QDate date(time->year, time->month, time->day);
    if (!date.isValid())
        return std::nullopt;
    return dayNumberOfDate(date) + static_cast<double>(time->millisecondsOfDay()) / millisecondsPerDay;
}

// Works in two ways: by rank when inOrder holds times, else in proportion to the days elapsed.
// Both keep the inset at each side and hold outside values at the ends.
double TimeAxis::xOf(double dayNumber) const
{
    const double width = plot.width() - 2 * pointInset;
    if (!inOrder.empty()) {
        // A single time goes to the middle; the spacing below would divide by 0 steps.
        if (inOrder.size() == 1)
            return plot.center().x();
        const auto after = std::lower_bound(inOrder.begin(), inOrder.end(), dayNumber);
        double place = static_cast<double>(after - inOrder.begin());
        // A time between two known ones is interpolated. With 10, 12 and 16 in order, 13 finds
        // rank 2 and moves back by (16 - 13) / (16 - 12) = 0.75, to 1.25.
        if (after != inOrder.begin() && after != inOrder.end() && *after != dayNumber)
            place -= (*after - dayNumber) / (*after - *(after - 1));
        const double steps = static_cast<double>(inOrder.size() - 1);
        return plot.left() + pointInset + width * std::clamp(place, 0.0, steps) / steps;
    }
    // The tiny minimum keeps an axis without length from dividing by 0.
    const double span = std::max(lastDay - firstDay, 1e-9);
    return plot.left() + pointInset + width * std::clamp((dayNumber - firstDay) / span, 0.0, 1.0);
}

// Spaces the moments evenly, whatever time lies between them, so series of the same day don't pile
// up. times must not be empty, as its first and last values are read.
TimeAxis makeOrderAxis(const QRectF& plot, std::vector<double> times, const QFontMetrics& metrics)
{
    std::sort(times.begin(), times.end());
    // Equal moments share one place. Removing them also keeps the differences that xOf() divides
    // by above 0.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // A braced list is evaluated from left to right, so front() and back() are read before times
    // is moved into the last member.
    TimeAxis axis{plot, std::floor(times.front()), std::floor(times.back()) + 1, TimeStep::day, {}, std::move(times)};
    const double room = labelWidth(TimeStep::day, metrics);
    double markedDay = -1;
    for (const double time : axis.inOrder) {
        if (std::floor(time) == markedDay)
            continue;
        // The day is noted before the check for room, so a day whose first label doesn't fit gets
        // none, rather than one at a later series of that day.
        markedDay = std::floor(time);
        const double x = axis.xOf(time);
        if (axis.ticks.empty() || x - axis.ticks.back().position >= room)
            axis.ticks.push_back({markedDay, x, markLabel(TimeStep::day, dateOfDayNumber(markedDay))});
    }
    return axis;
}

// The axis covers whole days: times from 100.4 to 102.9 give 100 to 103, thus 3 days. The extra
// day also keeps the division below from meeting 0 when both times are on one day.
TimeAxis makeTimeAxis(const QRectF& plot, double firstDay, double lastDay, const QFontMetrics& metrics)
{
    TimeAxis axis{plot, std::floor(firstDay), std::floor(lastDay) + 1, TimeStep::year, {}, {}};
    const double days = axis.lastDay - axis.firstDay;
    const double pixelsPerDay = (plot.width() - 2 * pointInset) / days;
    // Tries the finest step first and takes the first whose labels fit. At 10 pixels a day, a day
    // label 45 wide doesn't fit, then a week is tried with 70 pixels. The year set above remains
    // when nothing fits.
    for (const TimeStep step : {TimeStep::day, TimeStep::week, TimeStep::month, TimeStep::year}) {
        if (pixelsPerDay * daysPerStep(step) >= labelWidth(step, metrics)) {
            axis.step = step;
            break;
        }
    }
    const QDate last = dateOfDayNumber(axis.lastDay);
    // The axis ends on the midnight after the last day, and a mark that falls exactly there is
    // kept.
    for (QDate mark = firstMark(axis.step, dateOfDayNumber(axis.firstDay)); mark <= last;
         mark = nextMark(axis.step, mark)) {
        const double day = dayNumberOfDate(mark);
        axis.ticks.push_back({day, axis.xOf(day), markLabel(axis.step, mark)});
    }
    return axis;
}

SeriesChartLayout layoutSeriesChart(const QRectF& area, const QFontMetrics& metrics,
                                    const std::vector<StudentSeries>& students, const SeriesChartSpec& spec)
{
    SeriesChartLayout layout;
    const bool byStudent = students.size() > 1;

    // The series that have a readable time, with it.
    struct Dated {
        double day;
        std::size_t student;
        std::size_t series;
    };
    // One flat list for all students. The two indexes lead back to the series in the caller's
    // vector and are passed on with each point.
    std::vector<Dated> dated;
    bool anyAbandoned = false;
    for (std::size_t student = 0; student < students.size(); ++student) {
        const auto& list = students[student].series;
        for (std::size_t index = 0; index < list.size(); ++index) {
            const std::optional<double> day = dayNumberOf(list[index].lastPressAt);
            if (!day)
                continue;
            dated.push_back({*day, student, index});
            anyAbandoned = anyAbandoned || (spec.abandonedApart && list[index].abandoned());
        }
    }

    // The legend comes first because its height, which depends on how it wraps, decides where the
    // plot begins.
    const std::vector<LegendEntry> entries = seriesLegendEntries(students, spec);
    layout.legend = placeLegend(area, entries, metrics);

    const double stripHeight = anyAbandoned ? abandonedStripHeight : 0;
    const QRectF plot = area.adjusted(valueLabelWidth, layout.legend.height + legendSpace, -rightMargin,
                                      -timeLabelHeight - stripHeight);
    layout.values = makeValueAxis(plot, spec.top, spec.steps, spec.unit);
    // Under the dates, well apart from the marks of 0.
    if (anyAbandoned)
        layout.abandonedStrip = QRectF(plot.left(), plot.bottom() + timeLabelHeight, plot.width(), stripHeight);
    // Without any dated series the value axis still stands. Day 0 only gives the time axis a valid
    // range, and its ticks are cleared as they would show a meaningless date.
    if (dated.empty()) {
        layout.times = makeTimeAxis(plot, 0, 0, metrics);
        layout.times.ticks.clear();
        return layout;
    }
    // These are iterators into dated, so they must be used before the sort further down moves the
    // entries.
    const auto [earliest, latest] =
        std::minmax_element(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.day < b.day; });
    // Series close together are spaced by rank, as a calendar axis would crowd them; a longer span
    // uses true distances in time.
    if (latest->day - earliest->day < daysPlacedInOrder) {
        std::vector<double> times;
        times.reserve(dated.size());
        for (const Dated& entry : dated)
            times.push_back(entry.day);
        layout.times = makeOrderAxis(plot, std::move(times), metrics);
    } else {
        layout.times = makeTimeAxis(plot, earliest->day, latest->day, metrics);
    }

    // Lines: by student, or by kind for one student; each in time order.
    const std::size_t lineCount = byStudent ? students.size() : scaleKindCount;
    // The two tables share their line index: the points serve to draw the lines, the bare values
    // to compute the trend.
    std::vector<std::vector<std::pair<double, QPointF>>> linePoints(lineCount);
    std::vector<std::vector<std::pair<double, double>>> lineValues(lineCount);
    // Being stable, the sort leaves series of the same moment in the order of the students and of
    // their lists.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.day < b.day; });
    for (const Dated& entry : dated) {
        const SeriesSummary& series = students[entry.student].series[entry.series];
        const std::size_t line = byStudent ? entry.student : positionOf(series.scaleKind);
        const QColor colour = byStudent ? studentColour(entry.student) : scaleKindColour(series.scaleKind);
        const double x = layout.times.xOf(entry.day);
        // An abandoned series keeps its place in time but goes to the strip. The continue leaves
        // it out of both the lines and the averages.
        if (spec.abandonedApart && series.abandoned()) {
            layout.abandoned.push_back({QPointF(x, layout.abandonedStrip.center().y()), colour, entry.student,
                                        entry.series});
            continue;
        }
        const double value = spec.value(series);
        const QPointF at(x, layout.values.yOf(value));
        layout.points.push_back({at, colour, entry.student, entry.series});
        linePoints[line].emplace_back(entry.day, at);
        // The value is kept as it is, while yOf() holds the point inside the plot, so a value
        // above the top still counts in full in the trend.
        lineValues[line].emplace_back(entry.day, value);
    }
    for (std::size_t line = 0; line < lineCount; ++line) {
        if (linePoints[line].empty())
            continue;
        // For one student the line index is a kind's position, so this relies on allScaleKinds
        // being in the order of positionOf().
        const QString name = byStudent ? students[line].name : kindName(allScaleKinds[line]);
        const QColor colour = byStudent ? studentColour(line) : scaleKindColour(allScaleKinds[line]);
        layout.lines.push_back({name, colour, piecesOf(linePoints[line])});
    }
    if (spec.trend) {
        // One average per student: the kinds of one student share theirs.
        const std::size_t trendCount = byStudent ? students.size() : 1;
        std::vector<std::vector<std::pair<double, double>>> trendValues(trendCount);
        for (std::size_t line = 0; line < lineCount; ++line) {
            auto& into = trendValues[byStudent ? line : 0];
            // For one student this puts the kinds one after another, which breaks the time order;
            // the sort below restores it before the average is taken.
            into.insert(into.end(), lineValues[line].begin(), lineValues[line].end());
        }
        for (std::size_t trend = 0; trend < trendCount; ++trend) {
            auto& values = trendValues[trend];
            if (values.empty())
                continue;
            std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<double> plain;
            plain.reserve(values.size());
            for (const auto& [day, value] : values)
                plain.push_back(value);
            const std::vector<double> means = trailingMean(plain, trendWindow);
            std::vector<std::pair<double, QPointF>> points;
            points.reserve(values.size());
            // trailingMean() returns one mean for each value, so an index pairs each mean with its
            // own day.
            for (std::size_t index = 0; index < values.size(); ++index)
                points.emplace_back(values[index].first,
                                    QPointF(layout.times.xOf(values[index].first), layout.values.yOf(means[index])));
            // A student's trend is a darker shade of that student's colour. The single trend uses
            // the dark grey of the legend's trend entry and needs no name.
            const QColor colour = byStudent ? studentColour(trend).darker(160) : QColor(0x22, 0x22, 0x22);
            layout.trends.push_back({byStudent ? students[trend].name : QString(), colour, piecesOf(points)});
        }
    }
    return layout;
}

// Tests the full-height column instead of the drawn bar, so a very low bar can still be pointed
// at. The pointer refers into bars.
const DegreeBar* DegreeChartLayout::barAt(const QPointF& point) const
{
    const auto found =
        std::find_if(bars.begin(), bars.end(), [&](const DegreeBar& bar) { return bar.column.contains(point); });
    return found == bars.end() ? nullptr : &*found;
}

DegreeChartLayout layoutDegreeChart(const QRectF& area, const QFontMetrics& metrics, const ProgressData& data)
{
    DegreeChartLayout layout;
    const std::vector<ScaleKind> kinds = kindsWithPresses(data);
    if (kinds.empty())
        return layout;
    layout.legend = placeLegend(area, degreeLegendEntries(), metrics);
    const std::size_t columns = degreeColumns(kinds.size());
    // Rounds up as degreeChartHeight() does; both must find the same number of rows.
    const std::size_t rowCount = (kinds.size() + columns - 1) / columns;
    const QRectF cells = area.adjusted(0, layout.legend.height + legendSpace, 0, 0);
    const double cellWidth = cells.width() / static_cast<double>(columns);
    const double rowHeight = cells.height() / static_cast<double>(rowCount);
    constexpr int degreeCount = lastDegree - firstAnsweredDegree + 1;
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        const ScaleKind kind = kinds[index];
        // Kinds fill the grid row by row: with 2 columns, index 2 lands in column 0 of row 1. The
        // space for the value labels is taken from the left of each cell.
        const QRectF band(cells.left() + cellWidth * static_cast<double>(index % columns) + valueLabelWidth,
                          cells.top() + rowHeight * static_cast<double>(index / columns),
                          cellWidth - valueLabelWidth - rightMargin, rowHeight);
        const double slot = band.width() / degreeCount;
        // The half-height of a label above the 100 % mark, and the degrees under the plot.
        const double labelHalf = metrics.height() / 2.0;
        // Takes off the same parts that degreeChartHeight() adds for a row, leaving the rest of
        // the height to the marks.
        const QRectF plot = band.adjusted(0, rowTitleHeight + labelHalf, 0, -degreeLabelHeight - rowGap);
        // The title over the whole cell, its marks' labels included: the kinds' names are long.
        DegreeRow row{kind, QRectF(band.left() - valueLabelWidth, band.top(), band.width() + valueLabelWidth, rowTitleHeight),
                      makeValueAxis(plot, percent, degreeValueSteps, QStringLiteral(" %")), {}};
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            const double left = plot.left() + slot * (degree - firstAnsweredDegree);
            const double barWidth = slot * barShare;
            const double centre = left + slot / 2;
            // Both phases get a bar even without a press, so that pointing there finds one and
            // describeBar() can say that there was no answer.
            for (const AnswerPhase phase : {AnswerPhase::Keys, AnswerPhase::Names}) {
                const DegreeTally& tally = data.tally(kind, phase, degree);
                // The two bars meet at the slot's centre. In a slot 50 wide each is 18 wide, so
                // together they run from 7 to 43.
                const double x = phase == AnswerPhase::Keys ? centre - barWidth : centre;
                // The rate is a share of 1 and the axis counts in percent, so 0.25 becomes 25 and
                // fills a quarter of the plot's height.
                const double top = row.axis.yOf(tally.errorRate() * percent);
                layout.bars.push_back({kind, phase, degree, tally, QRectF(x, top, barWidth, plot.bottom() - top),
                                       QRectF(x, plot.top(), barWidth, plot.height())});
            }
            row.degreeLabels.emplace_back(degree, QRectF(left, plot.bottom() + 1, slot, degreeLabelHeight));
        }
        layout.rows.push_back(std::move(row));
    }
    return layout;
}

QString describeBar(const DegreeBar& bar)
{
    const QLocale french(QLocale::French, QLocale::France);
    QString kind = kindName(bar.scaleKind);
    // An empty name has no first character to change.
    if (!kind.isEmpty())
        kind[0] = kind[0].toUpper();
    const QString head = QStringLiteral("%1, degré %2, %3")
                             .arg(kind)
                             .arg(bar.degree)
                             .arg(fromUtf8(phaseCaption(bar.phase)));
    // Without presses there is no rate to quote, so the text says so instead of giving a
    // percentage.
    if (bar.tally.presses == 0)
        return head + QStringLiteral(" : aucune réponse");
    // All three texts go in at once. The percent sign before "d'erreurs" is no place marker, as no
    // digit follows it, and stays in the text.
    return head + QStringLiteral(" : %1 % d'erreurs (%2 sur %3)")
                      .arg(french.toString(bar.tally.errorRate() * percent, 'f', 0),
                           french.toString(static_cast<qlonglong>(bar.tally.wrong)),
                           french.toString(static_cast<qlonglong>(bar.tally.presses)));
}

// The colours are in the order of positionOf(). A kind added without a colour here would get an
// invalid default one.
QColor scaleKindColour(ScaleKind scaleKind)
{
    static const std::array<QColor, scaleKindCount> colours{QColor(0x1F, 0x77, 0xB4), QColor(0xE6, 0x6A, 0x00),
                                                            QColor(0x2C, 0xA0, 0x2C), QColor(0x94, 0x67, 0xBD)};
    return colours[positionOf(scaleKind)];
}

QColor studentColour(std::size_t student)
{
    // Hues a golden angle apart stay distinct however many students there are.
    constexpr double goldenAngle = 137.508;
    constexpr int saturation = 200;
    constexpr int brightness = 190;
    // Student 0 gets hue 210, student 1 gets 347, and student 2 gets 485.016 - 360, cut to 125.
    // The hue depends on the index alone, so a student's position must not change between legend
    // and chart.
    const int hue = static_cast<int>(std::fmod(210 + goldenAngle * static_cast<double>(student), 360.0));
    return QColor::fromHsv(hue, saturation, brightness);
}

// Drops the leading "Gamme " where the caption has it; a caption without it is returned whole.
QString kindName(ScaleKind scaleKind)
{
    const std::string_view caption = scaleCaption(scaleKind);
    const std::string_view prefix = "Gamme ";
    return fromUtf8(caption.starts_with(prefix) ? caption.substr(prefix.size()) : caption);
}

// Keeps a running sum instead of adding each window anew. The first means cover only the values
// there are: 2, 4, 6, 8 with a window of 3 give 2, 3, 4 and 6. The window must be at least 1, as
// it divides.
std::vector<double> trailingMean(const std::vector<double>& values, std::size_t window)
{
    std::vector<double> means;
    means.reserve(values.size());
    double sum = 0;
    for (std::size_t index = 0; index < values.size(); ++index) {
        sum += values[index];
        // Takes out the value that has just left the window, so the sum never covers more than
        // window values.
        if (index >= window)
            sum -= values[index - window];
        means.push_back(sum / static_cast<double>(std::min(index + 1, window)));
    }
    return means;
}

// Rounds up to 1, 2 or 5 times a power of ten: 37 tries 10 and 20, then gives 50, while 70 passes
// 50 and gives 100.
double roundAxisTop(double value)
{
    // Written as a negation so that NaN, like 0 and negative values, gives 1 and never reaches the
    // logarithm.
    if (!(value > 0))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    for (const double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * magnitude >= value)
            return multiple * magnitude;
    }
    return 10 * magnitude;
}

// Chooses steps that fall on round values for a top from roundAxisTop(): 20 in 4 steps of 5, 50 in
// 5 steps of 10, 10 in 5 steps of 2. The top must be above 0 for the logarithm.
int roundSteps(double top)
{
    const double leading = top / std::pow(10.0, std::floor(std::log10(top)));
    // Rounding to a whole number absorbs the small error that the power and the division can leave
    // in the leading digit.
    return std::lround(leading) == 2 ? 4 : 5;
}

} // namespace solvane
