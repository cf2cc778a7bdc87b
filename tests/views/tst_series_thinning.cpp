#include "series_thinning.h"

#include <QTest>
#include <algorithm>
#include <cmath>

using kelvora::views::PlotRun;
using kelvora::views::PlotXY;
using kelvora::views::SeriesSample;
using kelvora::views::ThinForColumns;

namespace {

std::vector<SeriesSample> everySecond(int count, double (*value)(int)) {
    std::vector<SeriesSample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back({double(i), value(i)});
    return samples;
}

} // namespace

class TestSeriesThinning : public QObject {
    Q_OBJECT
private slots:
    void fewSamplesAreKeptAsTheyAre();
    void gapsSplitRuns_data();
    void gapsSplitRuns();
    void aDayKeepsEveryColumnsExtremes();
    void linesLeaveThroughTheWindowsEdges();
};

void TestSeriesThinning::fewSamplesAreKeptAsTheyAre() {
    const auto samples = everySecond(10, [](int i) { return i * 1.5; });
    const auto runs = ThinForColumns(samples, 0, 9, 100, 2);
    QCOMPARE(runs.size(), 1u);
    QCOMPARE(runs[0].size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        QCOMPARE(runs[0][i], (PlotXY{double(i), i * 1.5}));
}

void TestSeriesThinning::gapsSplitRuns_data() {
    QTest::addColumn<std::vector<double>>("times");
    QTest::addColumn<std::vector<bool>>("known");
    QTest::addColumn<std::vector<int>>("runSizes");
    QTest::newRow("all known, 1 s apart")
        << std::vector<double>{0, 1, 2, 3} << std::vector<bool>{1, 1, 1, 1} << std::vector<int>{4};
    QTest::newRow("unknown value in the middle")
        << std::vector<double>{0, 1, 2, 3, 4} << std::vector<bool>{1, 1, 0, 1, 1}
        << std::vector<int>{2, 2};
    QTest::newRow("missing time: 10 s without samples")
        << std::vector<double>{0, 1, 11, 12} << std::vector<bool>{1, 1, 1, 1}
        << std::vector<int>{2, 2};
    QTest::newRow("step of exactly the join limit joins")
        << std::vector<double>{0, 2, 4} << std::vector<bool>{1, 1, 1} << std::vector<int>{3};
    QTest::newRow("lone known sample between unknowns")
        << std::vector<double>{0, 1, 2} << std::vector<bool>{0, 1, 0} << std::vector<int>{1};
    QTest::newRow("nothing known")
        << std::vector<double>{0, 1, 2} << std::vector<bool>{0, 0, 0} << std::vector<int>{};
}

void TestSeriesThinning::gapsSplitRuns() {
    QFETCH(std::vector<double>, times);
    QFETCH(std::vector<bool>, known);
    QFETCH(std::vector<int>, runSizes);
    std::vector<SeriesSample> samples;
    for (std::size_t i = 0; i < times.size(); ++i)
        samples.push_back({times[i], known[i] ? std::optional<double>(5) : std::nullopt});
    const auto runs = ThinForColumns(samples, 0, times.back(), 1000, 2);
    std::vector<int> sizes;
    for (const PlotRun& run : runs)
        sizes.push_back(int(run.size()));
    QCOMPARE(sizes, runSizes);
}

// A day at 1 Hz over 800 columns: at most four points per column, and in each column the
// lowest and highest value of the samples that fall in it.
void TestSeriesThinning::aDayKeepsEveryColumnsExtremes() {
    const auto samples =
        everySecond(86400, [](int i) { return 30 + 10 * std::sin(i / 500.0) + (i % 7) * 0.3; });
    const int columns = 800;
    const auto runs = ThinForColumns(samples, 0, 86400, columns, 2);
    QCOMPARE(runs.size(), 1u);
    const PlotRun& run = runs[0];
    QVERIFY(run.size() <= 4u * columns);
    QVERIFY(std::is_sorted(run.begin(), run.end(),
                           [](const PlotXY& a, const PlotXY& b) { return a.x < b.x; }));
    const double perColumn = 86400.0 / columns;
    for (int column : {0, 1, 399, 799}) {
        double low = 1e9, high = -1e9, keptLow = 1e9, keptHigh = -1e9;
        for (const SeriesSample& s : samples)
            if (int(std::floor(s.time / perColumn)) == column) {
                low = std::min(low, *s.value);
                high = std::max(high, *s.value);
            }
        for (const PlotXY& p : run)
            if (int(std::floor(p.x / perColumn)) == column) {
                keptLow = std::min(keptLow, p.y);
                keptHigh = std::max(keptHigh, p.y);
            }
        QCOMPARE(keptLow, low);
        QCOMPARE(keptHigh, high);
    }
}

void TestSeriesThinning::linesLeaveThroughTheWindowsEdges() {
    const auto samples = everySecond(100, [](int i) { return double(i); });
    const auto runs = ThinForColumns(samples, 10.5, 20.5, 1000, 2);
    QCOMPARE(runs.size(), 1u);
    QCOMPARE(runs[0].front().x, 10.0);
    QCOMPARE(runs[0].back().x, 21.0);
    QCOMPARE(runs[0].size(), 12u);
}

QTEST_APPLESS_MAIN(TestSeriesThinning)
#include "tst_series_thinning.moc"
