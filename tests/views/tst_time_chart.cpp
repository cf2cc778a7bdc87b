#include "time_chart.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWheelEvent>

using kelvora::gnss::FixDimension;
using kelvora::gnss::FixQuality;
using namespace kelvora::views;

namespace {

// `seconds` of 1 Hz samples from t = 0 with one series, and a fix per second.
TimeChartData run(int seconds) {
    TimeChartData data;
    ChartSeries snr{QStringLiteral("mean SNR"), {}, {}};
    for (int t = 0; t < seconds; ++t) {
        snr.samples.push_back({double(t), 30.0 + t % 10});
        data.fixes.push_back({double(t), FixDimension::ThreeD, FixQuality::Autonomous});
    }
    data.panels.push_back({QStringLiteral("dB-Hz"), {snr}});
    return data;
}

} // namespace

class TestTimeChart : public QObject {
    Q_OBJECT
private slots:
    void rangeChoosesTheWindow_data();
    void rangeChoosesTheWindow();
    void theWindowFollowsNewDataUnlessZoomed();
    void wheelZoomsAroundThePointerAndDragPans();
    void fixSpans_data();
    void fixSpans();
    void drawsWhatThinningGivesForItsWidth();
    void runsFollowNewDataAndTheWindow();
    void copiesItselfAsAnImage();
};

void TestTimeChart::rangeChoosesTheWindow_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("whole run") << int(TimeChart::Range::WholeRun) << 7200 << 0.0 << 7199.0;
    QTest::newRow("last hour") << int(TimeChart::Range::LastHour) << 7200 << 3599.0 << 7199.0;
    QTest::newRow("last 5 minutes")
        << int(TimeChart::Range::LastFiveMinutes) << 7200 << 6899.0 << 7199.0;
    QTest::newRow("last hour of a shorter run")
        << int(TimeChart::Range::LastHour) << 600 << -3001.0 << 599.0;
    QTest::newRow("whole run of one sample") << int(TimeChart::Range::WholeRun) << 1 << 0.0 << 5.0;
}

void TestTimeChart::rangeChoosesTheWindow() {
    QFETCH(int, range);
    QFETCH(int, seconds);
    QFETCH(double, from);
    QFETCH(double, to);
    TimeChart chart;
    chart.SetData(run(seconds));
    chart.SetRange(TimeChart::Range(range));
    QCOMPARE(chart.ShownFrom(), from);
    QCOMPARE(chart.ShownTo(), to);
}

void TestTimeChart::theWindowFollowsNewDataUnlessZoomed() {
    TimeChart chart;
    chart.SetRange(TimeChart::Range::LastFiveMinutes);
    chart.SetData(run(1000));
    QCOMPARE(chart.ShownTo(), 999.0);
    chart.SetData(run(1100));
    QCOMPARE(chart.ShownFrom(), 799.0);
    QCOMPARE(chart.ShownTo(), 1099.0);

    chart.PanBy(-100);
    chart.SetData(run(1200));
    QCOMPARE(chart.ShownFrom(), 699.0);
    QCOMPARE(chart.ShownTo(), 999.0);
    chart.ResetZoom();
    QCOMPARE(chart.ShownTo(), 1199.0);
}

void TestTimeChart::wheelZoomsAroundThePointerAndDragPans() {
    TimeChart chart;
    chart.resize(800, 500);
    chart.SetData(run(3600));
    const QRectF plot = chart.PanelRect(0);
    const QPointF at(plot.left() + plot.width() / 4, plot.center().y());
    const double timeAtPointer = chart.ShownFrom() + 0.25 * (chart.ShownTo() - chart.ShownFrom());

    QWheelEvent wheel(at, chart.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    const double span = chart.ShownTo() - chart.ShownFrom();
    QCOMPARE(span, 3599.0 * 0.8);
    QCOMPARE(chart.ShownFrom() + 0.25 * span, timeAtPointer);

    const double fromBefore = chart.ShownFrom();
    QTest::mousePress(&chart, Qt::LeftButton, {}, at.toPoint());
    QTest::mouseMove(&chart, (at + QPointF(plot.width() / 10, 0)).toPoint());
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, (at + QPointF(plot.width() / 10, 0)).toPoint());
    QVERIFY(std::abs(chart.ShownFrom() - (fromBefore - span / 10)) < span / 200);

    QTest::mouseDClick(&chart, Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(chart.ShownFrom(), 0.0);
    QCOMPARE(chart.ShownTo(), 3599.0);
}

void TestTimeChart::fixSpans_data() {
    QTest::addColumn<std::vector<FixSample>>("fixes");
    QTest::addColumn<std::vector<FixSpan>>("spans");
    const auto d3 = FixDimension::ThreeD;
    const auto d2 = FixDimension::TwoD;
    const auto a = FixQuality::Autonomous;
    const auto g = FixQuality::Dgps;
    QTest::newRow("equal samples merge")
        << std::vector<FixSample>{{0, d3, a}, {1, d3, a}, {2, d3, a}}
        << std::vector<FixSpan>{{0, 2, d3, a}};
    QTest::newRow("a change starts a span where it is")
        << std::vector<FixSample>{{0, d2, a}, {1, d3, a}, {2, d3, g}}
        << std::vector<FixSpan>{{0, 1, d2, a}, {1, 2, d3, a}, {2, 2, d3, g}};
    QTest::newRow("unknown stays unknown")
        << std::vector<FixSample>{{0, d3, a}, {1, std::nullopt, std::nullopt}, {2, d3, a}}
        << std::vector<FixSpan>{{0, 1, d3, a}, {1, 2, std::nullopt, std::nullopt}, {2, 2, d3, a}};
    QTest::newRow("missing time is not bridged")
        << std::vector<FixSample>{{0, d3, a}, {1, d3, a}, {60, d3, a}, {61, d3, a}}
        << std::vector<FixSpan>{{0, 1, d3, a}, {60, 61, d3, a}};
}

void TestTimeChart::fixSpans() {
    QFETCH(std::vector<FixSample>, fixes);
    QFETCH(std::vector<FixSpan>, spans);
    QCOMPARE(FixSpans(fixes, 2.5), spans);
}

void TestTimeChart::drawsWhatThinningGivesForItsWidth() {
    TimeChart chart;
    TimeChartData data = run(86400);
    data.panels[0].series[0].samples[40000].value.reset();
    chart.SetData(data);
    for (int width : {500, 1200}) {
        chart.resize(width, 400);
        const auto runs = chart.Runs(0, 0);
        QCOMPARE(runs.size(), 2u);
        const int columns = int(std::ceil(chart.PanelRect(0).width()));
        QVERIFY(runs[0].size() + runs[1].size() <= 4u * columns + 4);
        QCOMPARE(runs[0].back().x, 39999.0);
        QCOMPARE(runs[1].front().x, 40001.0);
    }
    const auto [low, high] = chart.ValueAxis(0);
    QCOMPARE(low, 0.0);
    QVERIFY(high >= 39.0);
}

// The thinned runs are kept between paints: each change of the data or of the window shown must
// still reach what is drawn.
void TestTimeChart::runsFollowNewDataAndTheWindow() {
    TimeChart chart;
    chart.resize(800, 400);
    TimeChartData data = run(3600);
    chart.SetData(data);
    QCOMPARE(chart.Runs(0, 0).front().front(), (PlotXY{0, 30}));

    for (SeriesSample& sample : data.panels[0].series[0].samples)
        *sample.value += 5;
    chart.SetData(data);
    QCOMPARE(chart.Runs(0, 0).front().front(), (PlotXY{0, 35}));

    chart.ZoomAt(0.1, 1800);
    QVERIFY(chart.Runs(0, 0).front().front().x >= chart.ShownFrom() - 1);
    QVERIFY(chart.Runs(0, 0).front().front().x > 1000);
    const double zoomedStart = chart.Runs(0, 0).front().front().x;

    chart.PanBy(60);
    QCOMPARE(chart.Runs(0, 0).front().front().x, zoomedStart + 60);
}

void TestTimeChart::copiesItselfAsAnImage() {
    TimeChart chart;
    chart.resize(640, 360);
    chart.SetData(run(600));
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QApplication::clipboard()->clear();
    QTest::keyClick(&chart, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(640, 360) * chart.devicePixelRatio());
}

QTEST_MAIN(TestTimeChart)
#include "tst_time_chart.moc"
