// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where everything of a progress plot goes, computed apart from the painting:
// the widgets paint what these layouts place, and the tests read the same
// layouts to find, in the painted picture, the bar or the point of a known
// figure and the axis mark it must stand level with.

#include "history/ProgressData.h"

#include <QColor>
#include <QFontMetrics>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace solvane {

enum class Swatch { square, line, cross };

struct LegendEntry {
    QString text;
    QColor colour;
    Swatch swatch = Swatch::square;
};

struct PlacedLegendEntry {
    LegendEntry entry;
    QRectF swatch;
    QRectF text;
};

struct Legend {
    std::vector<PlacedLegendEntry> entries;
    double height = 0;
};

// The entries from the area's top-left corner, going to a new line when one
// would not fit.
[[nodiscard]] Legend placeLegend(const QRectF& area, const std::vector<LegendEntry>& entries,
                                 const QFontMetrics& metrics);

// A labelled mark of an axis: its value and where it stands (y for values, x for times).
struct AxisTick {
    double value = 0;
    double position = 0;
    QString label;
};

// Values from 0 to `top` up a plot, with a mark at each step.
struct ValueAxis {
    QRectF plot;
    double top = 1;
    std::vector<AxisTick> ticks;

    // Where a value stands; values outside 0..top are drawn at the edge.
    [[nodiscard]] double yOf(double value) const;
    // The mark of that value, if the axis has one.
    [[nodiscard]] const AxisTick* tickOf(double value) const;
};

// `steps` marks above 0, labelled with a French decimal comma and the unit.
[[nodiscard]] ValueAxis makeValueAxis(const QRectF& plot, double top, int steps, const QString& unit);

// Days on a count that runs through months and years ("day numbers"), with
// the time of day as the fraction: 2024-03-14T12:00 is 2460384.5.
[[nodiscard]] std::optional<double> dayNumberOf(const std::string& isoLocalTime);

enum class TimeStep { day, week, month, year };

// Time along a plot, from the start of the first day to the end of the last,
// marked at each day, each week (on Mondays), each month or each year,
// whichever is the finest whose labels fit.
struct TimeAxis {
    QRectF plot;
    double firstDay = 0;
    double lastDay = 1;
    TimeStep step = TimeStep::day;
    std::vector<AxisTick> ticks;
    // When the series are placed in their order: their times, earliest
    // first, one step apart along the axis; empty when placed by time.
    std::vector<double> inOrder;

    // Where a time stands; placed in order, a time between two series'
    // stands between them.
    [[nodiscard]] double xOf(double dayNumber) const;
};

[[nodiscard]] TimeAxis makeTimeAxis(const QRectF& plot, double firstDay, double lastDay, const QFontMetrics& metrics);

// Series shown within fewer days than this are placed in their order, one
// step apart, so that each is seen: on an axis of days, a day's series
// would stand on one another.
inline constexpr double daysPlacedInOrder = 3;

// The series' times (day numbers) placed in their order, each day marked
// at its first series where its label has room.
[[nodiscard]] TimeAxis makeOrderAxis(const QRectF& plot, std::vector<double> times, const QFontMetrics& metrics);

// Series that follow each other after this many days or more leave a gap in
// their line: a week went by without practice.
inline constexpr double daysThatLeaveAGap = 8;

// One student's series, named for the legend when several students are drawn together.
struct StudentSeries {
    QString name;
    std::vector<SeriesSummary> series;
};

// What a series chart shows of each series, and how.
struct SeriesChartSpec {
    double (*value)(const SeriesSummary& series) = nullptr;
    double top = 1;
    int steps = 1;
    QString unit;
    bool abandonedApart = false; // a strip of their own under the plot, off the value axis
    bool trend = false;          // a moving average, one line per line of points
};

struct PlottedSeries {
    QPointF at;
    QColor colour;
    std::size_t student = 0;
    std::size_t series = 0; // index in that student's series
};

// A line through the points of one scale kind, or one student: broken where a
// week went by without practice.
struct PlotLine {
    QString name;
    QColor colour;
    std::vector<QPolygonF> pieces;
};

struct SeriesChartLayout {
    Legend legend;
    ValueAxis values;
    TimeAxis times;
    std::vector<PlotLine> lines;
    std::vector<PlottedSeries> points;
    QRectF abandonedStrip; // empty when nothing is set apart
    std::vector<PlottedSeries> abandoned;
    std::vector<PlotLine> trends;
};

// With one student, a line per scale kind in the kind's colour; with several,
// a line per student in a colour of the student's, named in the legend.
[[nodiscard]] SeriesChartLayout layoutSeriesChart(const QRectF& area, const QFontMetrics& metrics,
                                                  const std::vector<StudentSeries>& students,
                                                  const SeriesChartSpec& spec);

// The least room between two marks of a value axis, so that their labels
// stay apart.
[[nodiscard]] double minimumValueStep(const QFontMetrics& metrics);

// The height that a chart's content needs at a width for its plots to keep
// that room between their marks, however many lines the legend takes and
// however many kinds share the degree chart.
[[nodiscard]] double seriesChartHeight(double width, const QFontMetrics& metrics,
                                       const std::vector<StudentSeries>& students, const SeriesChartSpec& spec);
[[nodiscard]] double degreeChartHeight(double width, const QFontMetrics& metrics, const ProgressData& data);

// One bar of the degree chart: the share of wrong presses at a degree.
struct DegreeBar {
    ScaleKind scaleKind = ScaleKind::Major;
    AnswerPhase phase = AnswerPhase::Keys;
    int degree = 2;
    DegreeTally tally;
    QRectF bar;    // its painted extent (no height at 0 %)
    QRectF column; // the full height of the plot above it, for pointing at
};

struct DegreeRow {
    ScaleKind scaleKind = ScaleKind::Major;
    QRectF title;
    ValueAxis axis; // 0, 50 and 100 %
    std::vector<std::pair<int, QRectF>> degreeLabels;
};

struct DegreeChartLayout {
    Legend legend;
    std::vector<DegreeRow> rows;
    std::vector<DegreeBar> bars;

    // The bar under a point, if any.
    [[nodiscard]] const DegreeBar* barAt(const QPointF& point) const;
};

inline const QColor keysBarColour{0x44, 0x44, 0x44};
inline const QColor namesBarColour{0xAA, 0xAA, 0xAA};

// One row per scale kind practised, the two bars of each degree side by side.
[[nodiscard]] DegreeChartLayout layoutDegreeChart(const QRectF& area, const QFontMetrics& metrics,
                                                  const ProgressData& data);

// "Majeure, degré 3, clavier : 50 % d'erreurs (1 sur 2)".
[[nodiscard]] QString describeBar(const DegreeBar& bar);

// The colour of a scale kind in every plot.
[[nodiscard]] QColor scaleKindColour(ScaleKind scaleKind);
// The colour of the n-th student drawn together with others.
[[nodiscard]] QColor studentColour(std::size_t student);
// "Majeure", "mineure harmonique"...: the menu caption without "Gamme ".
[[nodiscard]] QString kindName(ScaleKind scaleKind);

// The mean of each value with up to `window` - 1 values before it.
[[nodiscard]] std::vector<double> trailingMean(const std::vector<double>& values, std::size_t window);

// A round number at or above the value, for the top of an axis (1, 2, 5, 10, 20...).
[[nodiscard]] double roundAxisTop(double value);
// Steps of 1, 2 or 5 times a power of ten up to a top that roundAxisTop gave.
[[nodiscard]] int roundSteps(double top);

} // namespace solvane
