// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/ProgressCharts.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace solvane {

namespace {

// Draws the progress plots on plain widgets. The base widget clears itself to white and hands a
// smoothing painter to the chart, which lays out its content and paints it through the small
// helpers below. New data passes through a setter that stores it, raises the minimum height to
// suit and asks for a repaint. No placed geometry is kept between paints: each paint, and each
// tooltip, computes the layout again from the widget's size at that moment, so a resize has
// nothing to invalidate.
constexpr int frameMargin = 8;
constexpr QSize smallestSize(280, 170);
constexpr double fullMark = 20;
constexpr int markGridSteps = 4;
constexpr double msPerSecond = 1000;
constexpr std::size_t mostPointsWithDots = 200;
constexpr double dotRadius = 2.5;
constexpr double crossHalf = 3;
constexpr double valueLabelGap = 4;

const QColor gridColour(0xDD, 0xDD, 0xDD);
const QColor textColour(0x33, 0x33, 0x33);

double markOf(const SeriesSummary& series)
{
    return series.mark();
}

// The divisor is a double, so fractions survive: 2500 ms gives 2.5 s.
double thinkingSecondsOf(const SeriesSummary& series)
{
    return series.meanThinkingMs / msPerSecond;
}

// Crisp, unlike the dots: a small cross blurs into a grey speck when smoothed.
void paintCross(QPainter& painter, const QPointF& at, const QColor& colour)
{
    // Callers go on painting with smoothing on, so the pen and the render hint changed here must
    // be put back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 2));
    painter.drawLine(at + QPointF(-crossHalf, -crossHalf), at + QPointF(crossHalf, crossHalf));
    painter.drawLine(at + QPointF(-crossHalf, crossHalf), at + QPointF(crossHalf, -crossHalf));
    painter.restore();
}

void paintLegend(QPainter& painter, const Legend& legend)
{
    for (const PlacedLegendEntry& placed : legend.entries) {
        const QColor& colour = placed.entry.colour;
        switch (placed.entry.swatch) {
        case Swatch::square:
            painter.fillRect(placed.swatch, colour);
            break;
        case Swatch::line:
            painter.setPen(QPen(colour, 2));
            painter.drawLine(QPointF(placed.swatch.left(), placed.swatch.center().y()),
                             QPointF(placed.swatch.right(), placed.swatch.center().y()));
            break;
        case Swatch::cross:
            paintCross(painter, placed.swatch.center(), colour);
            break;
        }
        // The line swatch leaves its own colour in the pen, so the text colour is set for each
        // entry.
        painter.setPen(textColour);
        painter.drawText(placed.text, Qt::AlignVCenter | Qt::AlignLeft, placed.entry.text);
    }
}

// The horizontal lines of the marks, labelled at the left.
void paintValueAxis(QPainter& painter, const ValueAxis& axis, const QFontMetrics& metrics)
{
    const double labelHeight = metrics.height();
    for (const AxisTick& tick : axis.ticks) {
        painter.setPen(gridColour);
        painter.drawLine(QPointF(axis.plot.left(), tick.position), QPointF(axis.plot.right(), tick.position));
        painter.setPen(textColour);
        // Two pixels more than the measured text. With the plot starting at 50 and a text 12 wide,
        // the box is 14 wide and runs from 32 to 46, which leaves the gap of 4 before the plot.
        const double width = metrics.horizontalAdvance(tick.label) + 2;
        painter.drawText(QRectF(axis.plot.left() - valueLabelGap - width, tick.position - labelHeight / 2, width,
                                labelHeight),
                         Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
}

// Short upright marks under the plot at each day, week or month, labelled
// when there is room since the last label.
void paintTimeAxis(QPainter& painter, const TimeAxis& axis, double bottom, const QFontMetrics& metrics)
{
    const double labelTop = bottom + 2;
    // Far enough left that the first tick gets its label wherever it falls.
    double freeFrom = axis.plot.left() - 1e9;
    for (const AxisTick& tick : axis.ticks) {
        painter.setPen(gridColour);
        painter.drawLine(QPointF(tick.position, axis.plot.top()), QPointF(tick.position, axis.plot.bottom()));
        painter.setPen(textColour);
        painter.drawLine(QPointF(tick.position, bottom), QPointF(tick.position, bottom + 3));
        const double width = metrics.horizontalAdvance(tick.label) + 2;
        // Centred on the tick but kept within the plot's sides: with the plot ending at 500, a
        // label 40 wide for a tick at 495 starts at 460 instead of 475.
        const double left = std::clamp(tick.position - width / 2, axis.plot.left() - 2, axis.plot.right() - width);
        // The grid line and the short mark are already drawn, so a crowded tick loses only its
        // label. After a label from 100 to 140 the next may start at 144; a skipped one leaves
        // that limit where it was. This relies on ticks that come from left to right.
        if (left < freeFrom)
            continue;
        painter.drawText(QRectF(left, labelTop, width, metrics.height()), Qt::AlignCenter, tick.label);
        freeFrom = left + width + 4;
    }
}

// Each piece is a polyline of its own, so the gap between two pieces stays open. The pen and the
// empty brush remain set afterwards; whoever fills shapes next must choose a brush.
void paintLines(QPainter& painter, const std::vector<PlotLine>& lines, double width)
{
    painter.setBrush(Qt::NoBrush);
    for (const PlotLine& line : lines) {
        painter.setPen(QPen(line.colour, width));
        for (const QPolygonF& piece : line.pieces)
            painter.drawPolyline(piece);
    }
}

void paintNothingYet(QPainter& painter, const QRectF& area)
{
    painter.setPen(textColour);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Pas encore de série"));
}

} // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(smallestSize);
}

void ChartWidget::fitContentHeight(double contentHeight)
{
    // Rounded up, then both margins added: 200.3 becomes 201 + 16 = 217, while 100 gives 116 and
    // stays at 170. It starts from the constant, not the present minimum, so the height can come
    // down again when there is less to show.
    setMinimumHeight(std::max(smallestSize.height(), static_cast<int>(std::ceil(contentHeight)) + 2 * frameMargin));
}

double ChartWidget::smallestContentWidth() const
{
    // Taken from the minimum width, not the present one: 280 leaves 264. The height found for it
    // does not depend on how wide the window happens to be.
    return minimumWidth() - 2.0 * frameMargin;
}

QRectF ChartWidget::contentArea() const
{
    return QRectF(rect()).adjusted(frameMargin, frameMargin, -frameMargin, -frameMargin);
}

void ChartWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChart(painter);
}

SeriesChart::SeriesChart(SeriesChartSpec spec, QWidget* parent) : ChartWidget(parent), spec_(std::move(spec)) {}

void SeriesChart::setStudents(std::vector<StudentSeries> students)
{
    // The order matters: the spec is drawn from the new students, and the height from both. The
    // repaint is asked for explicitly because the minimum height may come out unchanged.
    students_ = std::move(students);
    spec_ = specFor(students_);
    fitContentHeight(seriesChartHeight(smallestContentWidth(), fontMetrics(), students_, spec_));
    update();
}

// By default the spec given at construction stays, whatever the students.
SeriesChartSpec SeriesChart::specFor(const std::vector<StudentSeries>& /*students*/) const
{
    return spec_;
}

SeriesChartLayout SeriesChart::layout() const
{
    return layoutSeriesChart(contentArea(), fontMetrics(), students_, spec_);
}

void SeriesChart::paintChart(QPainter& painter) const
{
    // A student may be listed without a series, so a list that is not empty can still have nothing
    // to plot.
    const bool anySeries = std::any_of(students_.begin(), students_.end(),
                                       [](const StudentSeries& student) { return !student.series.empty(); });
    if (!anySeries) {
        paintNothingYet(painter, contentArea());
        return;
    }
    const SeriesChartLayout placed = layout();
    const QFontMetrics metrics = fontMetrics();
    paintLegend(painter, placed.legend);
    paintValueAxis(painter, placed.values, metrics);
    paintTimeAxis(painter, placed.times, placed.values.plot.bottom(), metrics);

    // Where a trend is drawn the joining lines are thinner, so that the trend, 2 wide and painted
    // last, stands out over them.
    paintLines(painter, placed.lines, spec_.trend ? 0.8 : 1.5);
    // Counts the points of all students together; exactly 200 still get round dots.
    const bool dots = placed.points.size() <= mostPointsWithDots;
    // Without this the dots would be outlined in the last line's colour.
    painter.setPen(Qt::NoPen);
    for (const PlottedSeries& point : placed.points) {
        if (dots) {
            painter.setBrush(point.colour);
            painter.drawEllipse(point.at, dotRadius, dotRadius);
        } else {
            // A long history's points are specks; squares cost far less than round dots.
            painter.fillRect(QRectF(point.at.x() - 1, point.at.y() - 1, 2, 2), point.colour);
        }
    }
    // Pieces of a single series have no line: their dot alone shows them.
    if (!dots) {
        for (const PlotLine& line : placed.lines) {
            for (const QPolygonF& piece : line.pieces) {
                if (piece.size() == 1)
                    painter.fillRect(QRectF(piece.front().x() - 2, piece.front().y() - 2, 4, 4), line.colour);
            }
        }
    }
    for (const PlottedSeries& point : placed.abandoned)
        paintCross(painter, point.at, point.colour);
    paintLines(painter, placed.trends, 2);
}

// This axis does not adapt: specFor is not overridden, so it ends at 20 even when all marks are
// low.
MarkChart::MarkChart(QWidget* parent)
    : SeriesChart({&markOf, fullMark, markGridSteps, QString(), true, false}, parent)
{
}

// The top of 1 and the 5 steps only serve until the first setStudents, which takes both from
// specFor.
ThinkingChart::ThinkingChart(QWidget* parent)
    : SeriesChart({&thinkingSecondsOf, 1, 5, QStringLiteral(" s"), false, true}, parent)
{
}

// One top for all students, from the longest mean among them, so that their curves share a scale.
// Apart from the top and the steps, the values must match those of the constructor, since this
// spec replaces that one whole.
SeriesChartSpec ThinkingChart::specFor(const std::vector<StudentSeries>& students) const
{
    double longest = 0;
    for (const StudentSeries& student : students) {
        for (const SeriesSummary& series : student.series)
            longest = std::max(longest, thinkingSecondsOf(series));
    }
    const double top = roundAxisTop(longest);
    return {&thinkingSecondsOf, top, roundSteps(top), QStringLiteral(" s"), false, true};
}

void DegreeErrorChart::setData(const ProgressData& data)
{
    // Only the degrees are copied; the other fields of data_ keep their defaults. A layout that
    // came to need another field would have to have it copied here too.
    data_.degrees = data.degrees;
    fitContentHeight(degreeChartHeight(smallestContentWidth(), fontMetrics(), data_));
    update();
}

DegreeChartLayout DegreeErrorChart::layout() const
{
    return layoutDegreeChart(contentArea(), fontMetrics(), data_);
}

bool DegreeErrorChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const DegreeChartLayout placed = layout();
        // The bar points into the layout above, which must live until the tip is shown. Qt hides
        // the tip once the cursor leaves the given column, so the next column asks afresh.
        if (const DegreeBar* bar = placed.barAt(help->pos()))
            QToolTip::showText(help->globalPos(), describeBar(*bar), this, bar->column.toAlignedRect());
        else
            QToolTip::hideText();
        // Handled even when no bar is under the cursor, so the base class does not show a tip of
        // its own.
        return true;
    }
    return ChartWidget::event(event);
}

void DegreeErrorChart::paintChart(QPainter& painter) const
{
    const DegreeChartLayout placed = layout();
    if (placed.rows.empty()) {
        paintNothingYet(painter, contentArea());
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    paintLegend(painter, placed.legend);
    for (const DegreeRow& row : placed.rows) {
        painter.setPen(scaleKindColour(row.scaleKind));
        // Cut with an ellipsis to the row's width, so that a long name does not run into its
        // neighbour.
        painter.drawText(row.title, Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(kindName(row.scaleKind), Qt::ElideRight, static_cast<int>(row.title.width())));
        paintValueAxis(painter, row.axis, metrics);
        painter.setPen(textColour);
        for (const auto& [degree, where] : row.degreeLabels)
            painter.drawText(where, Qt::AlignCenter, QString::number(degree));
    }
    // Painted after the axes of all rows, so that the bars cover the grid lines.
    for (const DegreeBar& bar : placed.bars)
        painter.fillRect(bar.bar, bar.phase == AnswerPhase::Keys ? keysBarColour : namesBarColour);
}

} // namespace solvane
