#pragma once

#include "gnss_status.h"
#include "series_thinning.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvora::views {

// One line of a chart: its name in the legend (plain text), its colour (an invalid colour takes
// one of the chart's own), and its samples sorted by time.
struct ChartSeries {
    QString name;
    QColor colour;
    std::vector<SeriesSample> samples;
};

// Series that share a value axis, drawn in a strip of their own above the others' time axis.
struct ChartPanel {
    QString title;
    std::vector<ChartSeries> series;
};

// The fix of one reporting cycle; either part may be unknown.
struct FixSample {
    double time = 0;
    std::optional<gnss::FixDimension> dimension;
    std::optional<gnss::FixQuality> quality;
};

struct TimeChartData {
    std::vector<ChartPanel> panels;
    std::vector<FixSample> fixes;
    // Samples farther apart than this are not joined: the time between them is unknown.
    double joinWithin = 2.5;
};

// A stretch of equal fix samples, as the band under the panels draws it.
struct FixSpan {
    double from = 0;
    double to = 0;
    std::optional<gnss::FixDimension> dimension;
    std::optional<gnss::FixQuality> quality;
    friend bool operator==(const FixSpan&, const FixSpan&) = default;
};

// Consecutive samples with the same dimension and quality merged; a sample lasts until the next
// one when that comes within `joinWithin` seconds, else it ends where it is.
[[nodiscard]] std::vector<FixSpan> FixSpans(const std::vector<FixSample>& fixes, double joinWithin);

[[nodiscard]] QColor QualityColour(gnss::FixQuality quality);
[[nodiscard]] QColor DimensionColour(gnss::FixDimension dimension);

// Series over time in stacked panels with a band for the fix below: the last five minutes, the
// last hour or the whole run; the wheel zooms around the pointer, a drag pans, a double click or
// the context menu goes back to the chosen range. Ctrl+C and the context menu copy it as an
// image.
class TimeChart : public QWidget {
    Q_OBJECT
public:
    enum class Range { LastFiveMinutes, LastHour, WholeRun };

    explicit TimeChart(QWidget* parent = nullptr);

    void SetData(TimeChartData data);
    [[nodiscard]] const TimeChartData& Data() const { return data_; }

    void SetRange(Range range);
    [[nodiscard]] Range CurrentRange() const { return range_; }
    // Zooms by `factor` (below 1 zooms in) keeping the time `at` where it is on the screen.
    void ZoomAt(double factor, double at);
    void PanBy(double seconds);
    void ResetZoom();

    // The time window shown now, in seconds since the start of the run.
    [[nodiscard]] double ShownFrom() const { return shownFrom_; }
    [[nodiscard]] double ShownTo() const { return shownTo_; }
    // The rectangle that the panels' series are drawn in, and where a panel's strip lies.
    [[nodiscard]] QRectF PanelRect(std::size_t panel) const;
    // What a series is drawn as now: its runs thinned to the plot's pixel columns.
    [[nodiscard]] std::vector<PlotRun> Runs(std::size_t panel, std::size_t series) const;
    // The value axis of a panel now: from, to.
    [[nodiscard]] std::pair<double, double> ValueAxis(std::size_t panel) const;
    [[nodiscard]] QImage Image();

    [[nodiscard]] QSize sizeHint() const override { return {800, 500}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {320, 240}; }

signals:
    void rangeChanged(kelvora::views::TimeChart::Range range);

public slots:
    void CopyToClipboard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    [[nodiscard]] QRectF plotArea() const;
    [[nodiscard]] QRectF bandRect() const;
    [[nodiscard]] double runStart() const;
    [[nodiscard]] double runEnd() const;
    // Maps times to x and back for the plot area as it is now; taken once per paint, since
    // the plot area depends on font metrics that cost text shaping to find.
    struct TimeScale {
        double left = 0;
        double width = 1;
        double from = 0;
        double span = 1;
        [[nodiscard]] double X(double time) const { return left + (time - from) / span * width; }
        [[nodiscard]] double Time(double x) const { return from + (x - left) / width * span; }
    };
    [[nodiscard]] TimeScale timeScale() const;
    [[nodiscard]] int columns() const;
    // The runs of every series of `panel`, thinned again only when the data, the window shown or
    // the plot's width changed since the last time.
    [[nodiscard]] const std::vector<std::vector<PlotRun>>& panelRuns(std::size_t panel) const;
    [[nodiscard]] static std::pair<double, double>
    axisFor(const std::vector<std::vector<PlotRun>>& runs);
    [[nodiscard]] QColor seriesColour(std::size_t panel, std::size_t series) const;
    void applyRange();
    void paintPanel(QPainter& painter, std::size_t panel, const TimeScale& scale) const;
    void paintBand(QPainter& painter, const TimeScale& scale) const;
    void paintTimeAxis(QPainter& painter, const TimeScale& scale) const;

    struct ThinnedRuns {
        std::uint64_t dataVersion = 0;
        double from = 0;
        double to = 0;
        int columns = 0;
        std::vector<std::vector<std::vector<PlotRun>>> panels; // panel, series, run
    };

    TimeChartData data_;
    std::uint64_t dataVersion_ = 0;
    mutable std::optional<ThinnedRuns> thinned_;
    Range range_ = Range::WholeRun;
    bool zoomed_ = false;
    double shownFrom_ = 0;
    double shownTo_ = 1;
    std::optional<QPointF> dragFrom_;
};

} // namespace kelvora::views
