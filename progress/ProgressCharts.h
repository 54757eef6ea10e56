#pragma once

// The plots of the progress window are painted with QPainter rather than
// drawn with Qt Charts: three plain plots (lines, bars, points with a trend)
// need a few dozen lines each, while Qt Charts would add a package
// (qt6-charts-dev), a library of several megabytes with its graphics-view
// machinery to every start, and a look of its own to tune. Painting also
// keeps the first frame of a long history fast: each plot holds only the few
// numbers it draws.

#include "history/ProgressData.h"

#include <QWidget>

#include <array>
#include <string>
#include <vector>

namespace solvane {

// One entry of a plot's legend.
struct LegendEntry {
    QString text;
    QColor colour;
    bool line = false; // a line sample instead of a square
};

// A plot that paints a white frame and its own content.
class ChartWidget : public QWidget {
public:
    explicit ChartWidget(QWidget* parent = nullptr);

    virtual void setData(const ProgressData& data) = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The content, inside the frame's margins.
    virtual void paintChart(QPainter& painter, const QRect& area) const = 0;
};

// One value per series, from the oldest series to the latest, coloured by scale kind.
class SeriesChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    void setData(const ProgressData& data) override;

protected:
    struct Point {
        int scaleKind;
        double value;
    };

    [[nodiscard]] virtual double valueOf(const SeriesSummary& series) const = 0;
    // Paints the legend of the kinds shown and then `more`, and the value grid;
    // returns where the points go.
    QRect paintAxes(QPainter& painter, const QRect& area, double top, int steps, const QString& unit,
                    const std::vector<LegendEntry>& more) const;
    [[nodiscard]] const std::vector<Point>& points() const { return points_; }

private:
    std::vector<Point> points_;
};

// The mark of each series, one line per scale kind, between the first and last dates.
class MarkChart final : public SeriesChart {
public:
    using SeriesChart::SeriesChart;
    void setData(const ProgressData& data) override;

protected:
    [[nodiscard]] double valueOf(const SeriesSummary& series) const override;
    void paintChart(QPainter& painter, const QRect& area) const override;

private:
    QString firstDate_;
    QString lastDate_;
};

// The share of wrong presses at each degree, keys and names apart, one row
// per scale kind practised.
class DegreeErrorChart final : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    void setData(const ProgressData& data) override;

protected:
    void paintChart(QPainter& painter, const QRect& area) const override;

private:
    ProgressData::DegreeTallies degrees_{};
    std::vector<int> kindsPractised_;
};

// The mean thinking time of each series, and its moving average.
class ThinkingChart final : public SeriesChart {
public:
    using SeriesChart::SeriesChart;
    void setData(const ProgressData& data) override;

protected:
    [[nodiscard]] double valueOf(const SeriesSummary& series) const override;
    void paintChart(QPainter& painter, const QRect& area) const override;

private:
    std::vector<double> trend_;
};

// The colour of a scale kind in every plot.
[[nodiscard]] QColor scaleKindColour(int scaleKind);

// "14/03/2024" from an ISO 8601 local time.
[[nodiscard]] QString shortDate(const std::string& isoTime);

// The mean of each value with up to `window` - 1 values before it.
[[nodiscard]] std::vector<double> trailingMean(const std::vector<double>& values, std::size_t window);

// A round number at or above the value, for the top of an axis (1, 2, 5, 10, 20...).
[[nodiscard]] double roundAxisTop(double value);

} // namespace solvane
