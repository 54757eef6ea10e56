// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The plots of the progress window are painted with QPainter rather than
// drawn with Qt Charts: three plain plots (lines, bars, points with a trend)
// need a few dozen lines each, while Qt Charts would add a package
// (qt6-charts-dev), a library of several megabytes with its graphics-view
// machinery to every start, and a look of its own to tune. Painting also
// keeps the first frame of a long history fast: each plot holds only the few
// numbers it draws. Where things go is computed in ChartLayout.

#include "progress/ChartLayout.h"

#include <QWidget>

#include <vector>

namespace solvane {

// A plot that paints a white frame and its own content.
class ChartWidget : public QWidget {
public:
    explicit ChartWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The content, inside the frame's margins.
    virtual void paintChart(QPainter& painter) const = 0;
    // The frame's inside, where the content goes.
    [[nodiscard]] QRectF contentArea() const;
    // Grows the smallest height to what the content needs at the smallest
    // width (the legend wraps most there); never below the first smallest.
    void fitContentHeight(double contentHeight);
    [[nodiscard]] double smallestContentWidth() const;
};

// One point per series along time, for one student or for several together.
class SeriesChart : public ChartWidget {
public:
    explicit SeriesChart(SeriesChartSpec spec, QWidget* parent = nullptr);

    void setStudents(std::vector<StudentSeries> students);
    // Where everything goes at the widget's present size.
    [[nodiscard]] SeriesChartLayout layout() const;

protected:
    void paintChart(QPainter& painter) const override;
    // The axis' top for these series (the thinking times choose theirs).
    [[nodiscard]] virtual SeriesChartSpec specFor(const std::vector<StudentSeries>& students) const;

private:
    SeriesChartSpec spec_;
    std::vector<StudentSeries> students_;
};

// The mark of each series out of 20; abandoned series apart, without a mark.
class MarkChart final : public SeriesChart {
public:
    explicit MarkChart(QWidget* parent = nullptr);
};

// The mean thinking time of each series, and its moving average.
class ThinkingChart final : public SeriesChart {
public:
    explicit ThinkingChart(QWidget* parent = nullptr);

protected:
    [[nodiscard]] SeriesChartSpec specFor(const std::vector<StudentSeries>& students) const override;
};

// The share of wrong presses at each degree, keys and names apart, one row
// per scale kind practised; the figures of a bar on hover.
class DegreeErrorChart final : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    void setData(const ProgressData& data);
    [[nodiscard]] DegreeChartLayout layout() const;

protected:
    bool event(QEvent* event) override;
    void paintChart(QPainter& painter) const override;

private:
    ProgressData data_;
};

} // namespace solvane
