#include "progress/ProgressCharts.h"

#include "exercise/MusicTables.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace solvane {

namespace {

constexpr int frameMargin = 8;
constexpr int valueLabelWidth = 38;
constexpr int legendLineHeight = 20;
constexpr int legendSpace = 6;
constexpr int pointInset = 6; // keeps the first and last points inside the plot
constexpr int bottomLabelHeight = 18;
constexpr int legendSwatch = 10;
constexpr int legendGap = 14;
constexpr double fullMark = 20;
constexpr int markGridSteps = 4;
constexpr std::size_t trendWindow = 5;
constexpr std::size_t mostPointsWithDots = 200;
constexpr double dotRadius = 2.5;
constexpr double barShare = 0.36; // of a degree's slot, for each of its two bars
constexpr int degreeCount = lastDegree - firstAnsweredDegree + 1;

const QColor gridColour(0xDD, 0xDD, 0xDD);
const QColor textColour(0x33, 0x33, 0x33);
const QColor trendColour(0x22, 0x22, 0x22);

// "Majeure", "mineure harmonique"...: the menu caption without "Gamme ".
QString kindName(int scaleKind)
{
    const std::string_view caption = scaleCaption(scaleKind);
    const std::string_view prefix = "Gamme ";
    const std::string_view name = caption.starts_with(prefix) ? caption.substr(prefix.size()) : caption;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Paints the entries from the area's top-left corner, going to a new line
// when one would not fit; returns the height used.
int paintLegend(QPainter& painter, const QRect& area, const std::vector<LegendEntry>& entries)
{
    const QFontMetrics metrics = painter.fontMetrics();
    int x = area.left();
    int top = area.top();
    for (const LegendEntry& entry : entries) {
        const int width = legendSwatch + 4 + metrics.horizontalAdvance(entry.text);
        if (x > area.left() && x + width > area.right()) {
            x = area.left();
            top += legendLineHeight;
        }
        const int middle = top + legendLineHeight / 2;
        if (entry.line) {
            painter.setPen(QPen(entry.colour, 2));
            painter.drawLine(x, middle, x + legendSwatch, middle);
        } else {
            painter.fillRect(QRect(x, middle - legendSwatch / 2, legendSwatch, legendSwatch), entry.colour);
        }
        painter.setPen(textColour);
        painter.drawText(QRect(x + legendSwatch + 4, top, width, legendLineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         entry.text);
        x += width + legendGap;
    }
    return top + legendLineHeight - area.top();
}

// Horizontal lines from 0 to `top` in `steps` steps, labelled at the left
// (with a French decimal comma); the bottom line unlabelled when asked.
void paintValueGrid(QPainter& painter, const QRect& plot, double top, int steps, const QString& unit,
                    bool labelBottom = true)
{
    const QLocale french(QLocale::French, QLocale::France);
    for (int step = 0; step <= steps; ++step) {
        const double value = top * step / steps;
        const int y = plot.bottom() - static_cast<int>(std::lround(plot.height() * static_cast<double>(step) / steps));
        painter.setPen(gridColour);
        painter.drawLine(plot.left(), y, plot.right(), y);
        if (step == 0 && !labelBottom)
            continue;
        painter.setPen(textColour);
        painter.drawText(QRect(plot.left() - valueLabelWidth, y - 8, valueLabelWidth - 4, 16),
                         Qt::AlignRight | Qt::AlignVCenter, french.toString(value, 'g', 3) + unit);
    }
}

// Steps of 1, 2 or 5 times a power of ten up to a top that roundAxisTop gave.
int roundSteps(double top)
{
    const double leading = top / std::pow(10.0, std::floor(std::log10(top)));
    return std::lround(leading) == 2 ? 4 : 5;
}

// Where the i-th of n values along the plot goes.
double xOf(const QRect& plot, std::size_t index, std::size_t count)
{
    if (count <= 1)
        return plot.center().x();
    const double width = plot.width() - 2 * pointInset;
    return plot.left() + pointInset + width * static_cast<double>(index) / static_cast<double>(count - 1);
}

double yOf(const QRect& plot, double value, double top)
{
    return plot.bottom() - plot.height() * std::clamp(value / top, 0.0, 1.0);
}

void paintNothingYet(QPainter& painter, const QRect& area)
{
    painter.setPen(textColour);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Pas encore de série"));
}

} // namespace

QColor scaleKindColour(int scaleKind)
{
    static const std::array<QColor, 5> colours{QColor(Qt::gray), QColor(0x1F, 0x77, 0xB4), QColor(0xE6, 0x6A, 0x00),
                                               QColor(0x2C, 0xA0, 0x2C), QColor(0x94, 0x67, 0xBD)};
    return colours[static_cast<std::size_t>(std::clamp(scaleKind, 0, lastScaleKind))];
}

QString shortDate(const std::string& isoTime)
{
    // "YYYY-MM-DD..." → "DD/MM/YYYY"
    if (isoTime.size() < 10)
        return QString::fromStdString(isoTime);
    return QString::fromStdString(isoTime.substr(8, 2) + "/" + isoTime.substr(5, 2) + "/" + isoTime.substr(0, 4));
}

std::vector<double> trailingMean(const std::vector<double>& values, std::size_t window)
{
    std::vector<double> means;
    means.reserve(values.size());
    double sum = 0;
    for (std::size_t index = 0; index < values.size(); ++index) {
        sum += values[index];
        if (index >= window)
            sum -= values[index - window];
        means.push_back(sum / static_cast<double>(std::min(index + 1, window)));
    }
    return means;
}

double roundAxisTop(double value)
{
    if (!(value > 0))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    for (const double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * magnitude >= value)
            return multiple * magnitude;
    }
    return 10 * magnitude;
}

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent)
{
    constexpr QSize smallest(280, 170);
    setMinimumSize(smallest);
}

void ChartWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChart(painter, rect().adjusted(frameMargin, frameMargin, -frameMargin, -frameMargin));
}

void SeriesChart::setData(const ProgressData& data)
{
    points_.clear();
    points_.reserve(data.series.size());
    for (const SeriesSummary& series : data.series)
        points_.push_back({series.scaleKind, valueOf(series)});
    update();
}

QRect SeriesChart::paintAxes(QPainter& painter, const QRect& area, double top, int steps, const QString& unit,
                             const std::vector<LegendEntry>& more) const
{
    std::vector<int> kinds;
    for (const Point& point : points_)
        kinds.push_back(point.scaleKind);
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    std::vector<LegendEntry> legend;
    for (const int kind : kinds)
        legend.push_back({kindName(kind), scaleKindColour(kind)});
    legend.insert(legend.end(), more.begin(), more.end());
    const int legendHeight = paintLegend(painter, area, legend);
    const QRect plot = area.adjusted(valueLabelWidth, legendHeight + legendSpace, -4, -bottomLabelHeight);
    paintValueGrid(painter, plot, top, steps, unit);
    return plot;
}

double MarkChart::valueOf(const SeriesSummary& series) const
{
    return series.mark();
}

void MarkChart::setData(const ProgressData& data)
{
    firstDate_ = data.series.empty() ? QString() : shortDate(data.series.front().lastPressAt);
    lastDate_ = data.series.empty() ? QString() : shortDate(data.series.back().lastPressAt);
    SeriesChart::setData(data);
}

void MarkChart::paintChart(QPainter& painter, const QRect& area) const
{
    const std::vector<Point>& marks = points();
    if (marks.empty()) {
        paintNothingYet(painter, area);
        return;
    }
    const QRect plot = paintAxes(painter, area, fullMark, markGridSteps, {}, {});
    const bool dots = marks.size() <= mostPointsWithDots;
    for (int kind = firstScaleKind; kind <= lastScaleKind; ++kind) {
        QPolygonF line;
        for (std::size_t index = 0; index < marks.size(); ++index) {
            if (marks[index].scaleKind == kind)
                line << QPointF(xOf(plot, index, marks.size()), yOf(plot, marks[index].value, fullMark));
        }
        painter.setPen(QPen(scaleKindColour(kind), 1.5));
        painter.drawPolyline(line);
        if (dots) {
            painter.setBrush(scaleKindColour(kind));
            for (const QPointF& point : line)
                painter.drawEllipse(point, dotRadius, dotRadius);
            painter.setBrush(Qt::NoBrush);
        }
    }
    painter.setPen(textColour);
    const QRect dates(plot.left(), plot.bottom() + 2, plot.width(), bottomLabelHeight);
    painter.drawText(dates, Qt::AlignLeft | Qt::AlignVCenter, firstDate_);
    painter.drawText(dates, Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("%1 séries").arg(static_cast<qulonglong>(marks.size())));
    painter.drawText(dates, Qt::AlignRight | Qt::AlignVCenter, lastDate_);
}

void DegreeErrorChart::setData(const ProgressData& data)
{
    degrees_ = data.degrees;
    kindsPractised_.clear();
    for (int kind = firstScaleKind; kind <= lastScaleKind; ++kind) {
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            if (data.tally(kind, AnswerPhase::Keys, degree).presses + data.tally(kind, AnswerPhase::Names, degree).presses
                > 0) {
                kindsPractised_.push_back(kind);
                break;
            }
        }
    }
    update();
}

void DegreeErrorChart::paintChart(QPainter& painter, const QRect& area) const
{
    if (kindsPractised_.empty()) {
        paintNothingYet(painter, area);
        return;
    }
    const QColor keysColour(0x44, 0x44, 0x44);
    const QColor namesColour(0xAA, 0xAA, 0xAA);
    const int legendHeight =
        paintLegend(painter, area, {{QStringLiteral("clavier"), keysColour}, {QStringLiteral("noms"), namesColour}});

    const auto rateAt = [&](std::size_t kind, std::size_t phase, int degree) {
        return degrees_[kind][phase][static_cast<std::size_t>(degree)].errorRate();
    };
    double highest = 0;
    for (const int kind : kindsPractised_) {
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree)
            highest = std::max({highest, rateAt(static_cast<std::size_t>(kind), 0, degree),
                                rateAt(static_cast<std::size_t>(kind), 1, degree)});
    }
    const double top = std::min(1.0, roundAxisTop(highest));

    const QRect rows = area.adjusted(valueLabelWidth, legendHeight + legendSpace, -4, 0);
    const int rowHeight = rows.height() / static_cast<int>(kindsPractised_.size());
    const double slot = rows.width() / static_cast<double>(degreeCount);
    for (std::size_t row = 0; row < kindsPractised_.size(); ++row) {
        const int kind = kindsPractised_[row];
        const QRect band(rows.left(), rows.top() + static_cast<int>(row) * rowHeight, rows.width(), rowHeight);
        const QRect plot = band.adjusted(0, 16, 0, -bottomLabelHeight);
        painter.setPen(scaleKindColour(kind));
        painter.drawText(QRect(band.left(), band.top(), band.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                         kindName(kind));
        paintValueGrid(painter, plot, top * 100, 1, QStringLiteral(" %"), false);
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            const double left = plot.left() + slot * (degree - firstAnsweredDegree);
            const double barWidth = slot * barShare;
            const double centre = left + slot / 2;
            for (std::size_t phase = 0; phase < 2; ++phase) {
                const double rate = rateAt(static_cast<std::size_t>(kind), phase, degree);
                const double y = yOf(plot, rate, top);
                const double x = phase == 0 ? centre - barWidth : centre;
                painter.fillRect(QRectF(x, y, barWidth, plot.bottom() - y), phase == 0 ? keysColour : namesColour);
            }
            painter.setPen(textColour);
            painter.drawText(QRectF(left, plot.bottom() + 1, slot, bottomLabelHeight - 2), Qt::AlignCenter,
                             QString::number(degree));
        }
    }
}

double ThinkingChart::valueOf(const SeriesSummary& series) const
{
    constexpr double msPerSecond = 1000;
    return series.meanThinkingMs / msPerSecond;
}

void ThinkingChart::setData(const ProgressData& data)
{
    SeriesChart::setData(data);
    std::vector<double> seconds;
    seconds.reserve(points().size());
    for (const Point& point : points())
        seconds.push_back(point.value);
    trend_ = trailingMean(seconds, trendWindow);
}

void ThinkingChart::paintChart(QPainter& painter, const QRect& area) const
{
    const std::vector<Point>& times = points();
    if (times.empty()) {
        paintNothingYet(painter, area);
        return;
    }
    const double top = roundAxisTop(std::max_element(times.begin(), times.end(), [](const Point& a, const Point& b) {
                                        return a.value < b.value;
                                    })->value);
    const QRect plot =
        paintAxes(painter, area, top, roundSteps(top), QStringLiteral(" s"),
                  {{QStringLiteral("moyenne des %1 dernières séries").arg(trendWindow), trendColour, true}});

    const bool dots = times.size() <= mostPointsWithDots;
    painter.setPen(Qt::NoPen);
    for (std::size_t index = 0; index < times.size(); ++index) {
        const QPointF at(xOf(plot, index, times.size()), yOf(plot, times[index].value, top));
        const QColor colour = scaleKindColour(times[index].scaleKind);
        if (dots) {
            painter.setBrush(colour);
            painter.drawEllipse(at, dotRadius, dotRadius);
        } else {
            // A long history's points are specks; squares cost far less than round dots.
            painter.fillRect(QRectF(at.x() - 1, at.y() - 1, 2, 2), colour);
        }
    }
    painter.setBrush(Qt::NoBrush);
    QPolygonF trend;
    for (std::size_t index = 0; index < trend_.size(); ++index)
        trend << QPointF(xOf(plot, index, trend_.size()), yOf(plot, trend_[index], top));
    painter.setPen(QPen(trendColour, 2));
    painter.drawPolyline(trend);
}

} // namespace solvane
