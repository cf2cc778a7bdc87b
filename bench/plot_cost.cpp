// What one repaint of a day of 1 Hz data costs with each way of drawing it: the views' own
// QPainter widgets, Qt Charts and QCustomPlot, each rendered into a QImage. Run it with
// QT_QPA_PLATFORM=offscreen; it prints key=value lines of median milliseconds.

#include "deviation_map.h"
#include "time_chart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#ifdef KELVORA_BENCH_QT_CHARTS
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#endif
#ifdef KELVORA_BENCH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

namespace {

constexpr int kSeconds = 86400;
constexpr int kSeries = 4;
constexpr int kRuns = 7;
const QSize kChartSize(1000, 500);

double medianMs(const std::function<void()>& once) {
    once(); // the first paint lays out and warms caches
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        once();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::vector<std::vector<double>> dayOfSeries() {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1.5);
    std::vector<std::vector<double>> series(kSeries);
    for (int s = 0; s < kSeries; ++s)
        for (int t = 0; t < kSeconds; ++t)
            series[s].push_back(25 + 5 * s + 6 * std::sin(t / (900.0 + 300 * s)) + noise(random));
    return series;
}

std::vector<QPointF> dayOfFixes() {
    std::mt19937 random(11);
    std::normal_distribution<double> metres(0, 1.8);
    std::vector<QPointF> fixes;
    for (int t = 0; t < kSeconds; ++t)
        fixes.emplace_back(metres(random), metres(random));
    return fixes;
}

void print(const char* key, double ms) {
    std::printf("%s=%.2f\n", key, ms);
}

void measureViews(const std::vector<std::vector<double>>& series,
                  const std::vector<QPointF>& fixes) {
    using namespace kelvora::views;
    TimeChartData data;
    data.panels.resize(1);
    for (int s = 0; s < kSeries; ++s) {
        ChartSeries line{QStringLiteral("series %1").arg(s), {}, {}};
        for (int t = 0; t < kSeconds; ++t)
            line.samples.push_back({double(t), series[s][t]});
        data.panels[0].series.push_back(std::move(line));
    }
    TimeChart chart;
    chart.resize(kChartSize);
    chart.SetData(data);
    QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
    print("qpainter.chart.thinned_ms", medianMs([&] { chart.render(&image); }));
    // A new sample each second: the series are handed over again (moved in, copied beforehand)
    // and thinned again.
    std::vector<TimeChartData> copies(kRuns + 1, data);
    print("qpainter.chart.new_data_ms", medianMs([&] {
              chart.SetData(std::move(copies.back()));
              copies.pop_back();
              chart.render(&image);
          }));

    print("qpainter.chart.every_point_ms", medianMs([&] {
              QPainter painter(&image);
              painter.setRenderHint(QPainter::Antialiasing);
              for (int s = 0; s < kSeries; ++s) {
                  QPolygonF line;
                  line.reserve(kSeconds);
                  for (int t = 0; t < kSeconds; ++t)
                      line << QPointF(t * kChartSize.width() / double(kSeconds),
                                      kChartSize.height() - series[s][t] * 8);
                  painter.drawPolyline(line);
              }
          }));

    DeviationMap map;
    map.resize(800, 500);
    DeviationData deviation;
    for (const QPointF& fix : fixes)
        deviation.points.push_back({fix.x(), fix.y(), true});
    QImage mapImage(map.size(), QImage::Format_ARGB32_Premultiplied);
    std::uint64_t version = 0;
    print("qpainter.scatter.new_data_ms", medianMs([&] {
              deviation.version = ++version;
              map.SetData(deviation);
              map.render(&mapImage);
          }));
    print("qpainter.scatter.repaint_ms", medianMs([&] { map.render(&mapImage); }));
}

#ifdef KELVORA_BENCH_QT_CHARTS
void measureQtCharts(const std::vector<std::vector<double>>& series,
                     const std::vector<QPointF>& fixes) {
    QChart* chart = new QChart;
    for (int s = 0; s < kSeries; ++s) {
        auto* line = new QLineSeries;
        QList<QPointF> points;
        for (int t = 0; t < kSeconds; ++t)
            points.append(QPointF(t, series[s][t]));
        line->replace(points);
        chart->addSeries(line);
    }
    chart->createDefaultAxes();
    QChartView view(chart);
    view.resize(kChartSize);
    QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
    print("qtcharts.chart_ms", medianMs([&] { view.QWidget::render(&image); }));

    QChart* scatterChart = new QChart;
    auto* scatter = new QScatterSeries;
    scatter->setMarkerSize(3);
    scatter->replace(QList<QPointF>(fixes.begin(), fixes.end()));
    scatterChart->addSeries(scatter);
    scatterChart->createDefaultAxes();
    QChartView scatterView(scatterChart);
    scatterView.resize(800, 500);
    QImage scatterImage(QSize(800, 500), QImage::Format_ARGB32_Premultiplied);
    print("qtcharts.scatter_ms", medianMs([&] { scatterView.QWidget::render(&scatterImage); }));
}
#endif

#ifdef KELVORA_BENCH_QCUSTOMPLOT
void measureQCustomPlot(const std::vector<std::vector<double>>& series,
                        const std::vector<QPointF>& fixes) {
    QCustomPlot plot;
    plot.resize(kChartSize);
    QVector<double> keys(kSeconds);
    for (int t = 0; t < kSeconds; ++t)
        keys[t] = t;
    for (int s = 0; s < kSeries; ++s) {
        QCPGraph* graph = plot.addGraph();
        graph->setData(keys, QVector<double>(series[s].begin(), series[s].end()), true);
        graph->setAdaptiveSampling(true);
    }
    plot.rescaleAxes();
    QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
    print("qcustomplot.chart_ms", medianMs([&] {
              plot.replot(QCustomPlot::rpImmediateRefresh);
              plot.render(&image);
          }));

    QCustomPlot scatterPlot;
    scatterPlot.resize(800, 500);
    QCPGraph* graph = scatterPlot.addGraph();
    QVector<double> east, north;
    for (const QPointF& fix : fixes) {
        east.append(fix.x());
        north.append(fix.y());
    }
    graph->setData(east, north);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
    scatterPlot.rescaleAxes();
    QImage scatterImage(QSize(800, 500), QImage::Format_ARGB32_Premultiplied);
    print("qcustomplot.scatter_ms", medianMs([&] {
              scatterPlot.replot(QCustomPlot::rpImmediateRefresh);
              scatterPlot.render(&scatterImage);
          }));
}
#endif

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto series = dayOfSeries();
    const auto fixes = dayOfFixes();
    measureViews(series, fixes);
#ifdef KELVORA_BENCH_QT_CHARTS
    measureQtCharts(series, fixes);
#endif
#ifdef KELVORA_BENCH_QCUSTOMPLOT
    measureQCustomPlot(series, fixes);
#endif
    return 0;
}
