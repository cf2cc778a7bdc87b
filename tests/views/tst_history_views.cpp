#include "history_window.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <cmath>

using namespace kelvora::views;

class TestHistoryViews : public QObject {
    Q_OBJECT
private slots:
    void roundLengths_data();
    void roundLengths();
    void deviationMapHasEqualScaleAndCirclesOfTheFigures();
    void deviationMapShowsUnknownFiguresAsUnknown();
    void deviationPointsAreDrawnAgainOnlyForANewVersion();
    void signalCellsLieWhereTheirDirectionIs_data();
    void signalCellsLieWhereTheirDirectionIs();
    void signalCellsWithoutSamplesStayEmpty();
    void summaries_data();
    void summaries();
    void ttffRowsSayRunningTimedOutAndTheSummary();
    void windowHasItsTabsAndPassesMarkStart();
};

void TestHistoryViews::roundLengths_data() {
    QTest::addColumn<double>("atMost");
    QTest::addColumn<double>("length");
    QTest::newRow("exactly round") << 2.0 << 2.0;
    QTest::newRow("below five") << 4.9 << 2.0;
    QTest::newRow("centimetres") << 0.07 << 0.05;
    QTest::newRow("hundreds") << 130.0 << 100.0;
    QTest::newRow("nothing") << 0.0 << 0.0;
}

void TestHistoryViews::roundLengths() {
    QFETCH(double, atMost);
    QFETCH(double, length);
    QCOMPARE(RoundLength(atMost), length);
}

void TestHistoryViews::deviationMapHasEqualScaleAndCirclesOfTheFigures() {
    DeviationMap map;
    map.resize(900, 500);
    DeviationData data;
    data.points = {{3, 4, true}, {-1, 0, false}};
    data.figures.cep50 = 1.0;
    data.figures.cep95 = 4.0;
    data.figures.twoDrms = 3.0;
    map.SetData(data);
    const DeviationGeometry g = map.Geometry();
    QCOMPARE(g.map.width(), g.map.height());
    // The farthest fix is 5 m out and lies inside the square with a tenth to spare.
    QCOMPARE(g.pixelsPerMetre, g.map.width() / 2 / 5.5);
    QVERIFY(g.scaleBarPixels <= g.map.width() / 4);
    QVERIFY(g.scaleBarPixels > g.map.width() / 10);
    QCOMPARE(g.scaleBarPixels, g.scaleBarMetres * g.pixelsPerMetre);
    const auto circles = map.Circles();
    QCOMPARE(circles.size(), 3u);
    QCOMPARE(circles[0].first, QStringLiteral("CEP50"));
    QCOMPARE(circles[1].second, 4.0 * g.pixelsPerMetre);
    QCOMPARE(circles[2].second, 3.0 * g.pixelsPerMetre);
    // The map goes wider than tall: still square, still the same scale on both axes.
    map.resize(1400, 500);
    QCOMPARE(map.Geometry().map.width(), map.Geometry().map.height());
}

void TestHistoryViews::deviationMapShowsUnknownFiguresAsUnknown() {
    DeviationMap map;
    DeviationData data;
    data.figures.cep50 = 0.5;
    data.figures.meanOffset = 0.25;
    data.figures.fixes3D = 7;
    map.SetData(data);
    const QStringList lines = map.FigureLines();
    QVERIFY(lines.contains(QStringLiteral("CEP50: 0.50 m")));
    QVERIFY(lines.contains(QStringLiteral("CEP95: unknown")));
    QVERIFY(lines.contains(QStringLiteral("Mean offset: 0.25 m")));
    QVERIFY(lines.contains(QStringLiteral("Altitude mean: unknown")));
    QVERIFY(lines.contains(QStringLiteral("3D fixes: 7")));
    QCOMPARE(map.Circles().size(), 1u);
}

void TestHistoryViews::deviationPointsAreDrawnAgainOnlyForANewVersion() {
    DeviationMap map;
    map.resize(800, 500);
    DeviationData data;
    for (int i = 0; i < 86400; ++i)
        data.points.push_back(
            {std::sin(i * 0.1) * (i % 50) * 0.1, std::cos(i * 0.1) * (i % 50) * 0.1, i % 10 != 0});
    data.version = 1;
    map.SetData(data);
    map.grab();
    QCOMPARE(map.PointDrawings(), 1);
    map.SetData(data);
    map.grab();
    QCOMPARE(map.PointDrawings(), 1);
    data.version = 2;
    map.SetData(data);
    map.grab();
    QCOMPARE(map.PointDrawings(), 2);
    map.resize(800, 400);
    map.grab();
    QCOMPARE(map.PointDrawings(), 3);
}

void TestHistoryViews::signalCellsLieWhereTheirDirectionIs_data() {
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");
    QTest::addColumn<QPointF>("direction"); // unit vector on the screen, y down
    QTest::newRow("north, low") << 5.0 << 5.0 << QPointF(0, -1);
    QTest::newRow("east") << 95.0 << 15.0 << QPointF(1, 0);
    QTest::newRow("south") << 185.0 << 25.0 << QPointF(0, 1);
    QTest::newRow("west, high") << 275.0 << 75.0 << QPointF(-1, 0);
}

void TestHistoryViews::signalCellsLieWhereTheirDirectionIs() {
    QFETCH(double, azimuth);
    QFETCH(double, elevation);
    QFETCH(QPointF, direction);
    SignalMap map;
    map.resize(600, 450);
    SignalMapData data;
    data.meanSnr.assign(36 * 9, std::nullopt);
    map.SetData(data);
    const int a = int(azimuth / 10);
    const int e = int(elevation / 10);
    const QPointF inside = PolarPoint(map.Centre(), map.HorizonRadius(), elevation, azimuth);
    QVERIFY(map.CellPath(a, e).contains(inside));
    QVERIFY(!map.CellPath((a + 18) % 36, e).contains(inside));
    QVERIFY(!map.CellPath(a, (e + 3) % 9).contains(inside));
    const QPointF offset = inside - map.Centre();
    const double distance = map.HorizonRadius() * (90 - elevation) / 90;
    QVERIFY(std::abs(QPointF::dotProduct(offset, direction) - distance) < distance * 0.02);
}

void TestHistoryViews::signalCellsWithoutSamplesStayEmpty() {
    SignalMap map;
    SignalMapData data;
    data.azimuthCells = 4;
    data.elevationCells = 2;
    data.meanSnr = {0.0, std::nullopt, 25.0, 50.0, std::nullopt, 60.0, std::nullopt, 10.0};
    map.SetData(data);
    QCOMPARE(map.CellColour(0, 0), SignalColour(0));
    QVERIFY(map.CellColour(0, 0).has_value());
    QVERIFY(!map.CellColour(1, 0).has_value());
    QVERIFY(!map.CellColour(0, 1).has_value());
    QCOMPARE(map.CellColour(1, 1), SignalColour(SignalMap::kHighest));
    QVERIFY(!map.CellColour(4, 0).has_value());
    QVERIFY(SignalColour(0) != SignalColour(25));
    QVERIFY(SignalColour(25) != SignalColour(50));
    // Brighter for stronger signals, so the order survives in grey.
    QVERIFY(SignalColour(10).lightness() < SignalColour(40).lightness());

    data.meanSnr.pop_back();
    map.SetData(data);
    QVERIFY(!map.CellColour(0, 0).has_value());
}

void TestHistoryViews::summaries_data() {
    QTest::addColumn<std::vector<std::optional<double>>>("times");
    QTest::addColumn<TtffSummary>("summary");
    QTest::newRow("none known") << std::vector<std::optional<double>>{std::nullopt}
                                << TtffSummary{};
    QTest::newRow("odd count") << std::vector<std::optional<double>>{30.0, 10.0, 20.0}
                               << TtffSummary{10.0, 20.0, 30.0};
    QTest::newRow("even count, unknowns left out")
        << std::vector<std::optional<double>>{40.0, std::nullopt, 10.0, 20.0, 30.0}
        << TtffSummary{10.0, 25.0, 40.0};
}

void TestHistoryViews::summaries() {
    QFETCH(std::vector<std::optional<double>>, times);
    QFETCH(TtffSummary, summary);
    QCOMPARE(Summarise(times), summary);
}

void TestHistoryViews::ttffRowsSayRunningTimedOutAndTheSummary() {
    TtffTable table;
    table.SetTrials(
        {{QStringLiteral("<b>12:00:00</b>"), 31.5, 35.0, TtffTrial::State::Done},
         {QStringLiteral("12:10:00"), 40.0, std::nullopt, TtffTrial::State::TimedOut},
         {QStringLiteral("12:20:00"), std::nullopt, std::nullopt, TtffTrial::State::Running}});
    QCOMPARE(table.RowCount(), 6);
    QCOMPARE(table.CellText(0, 0), QStringLiteral("<b>12:00:00</b>"));
    QCOMPARE(table.CellText(0, 2), QStringLiteral("35.0 s"));
    QCOMPARE(table.CellText(1, 2), QStringLiteral("timed out"));
    QCOMPARE(table.CellText(2, 1), QStringLiteral("running"));
    QCOMPARE(table.CellText(3, 0), QStringLiteral("Minimum"));
    QCOMPARE(table.CellText(3, 1), QStringLiteral("31.5 s"));
    QCOMPARE(table.CellText(4, 1), QStringLiteral("35.8 s"));
    QCOMPARE(table.CellText(5, 2), QStringLiteral("35.0 s"));
    table.SetTrials({});
    QCOMPARE(table.RowCount(), 3);
    QCOMPARE(table.CellText(1, 1), QStringLiteral("unknown"));
}

void TestHistoryViews::windowHasItsTabsAndPassesMarkStart() {
    HistoryWindow window;
    QCOMPARE(window.objectName(), QStringLiteral("HistoryWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Receiver History"));
    QVERIFY(window.isWindow());
    QCOMPARE(window.Tabs()->count(), 4);
    QSignalSpy marks(&window, &HistoryWindow::markStartRequested);
    auto* button = window.findChild<QPushButton*>(QStringLiteral("TtffMarkStart"));
    QVERIFY(button);
    button->click();
    QCOMPARE(marks.count(), 1);
}

QTEST_MAIN(TestHistoryViews)
#include "tst_history_views.moc"
