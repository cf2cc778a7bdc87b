// Position statistics against hand-computed figures and against a Gaussian sample whose
// figures are known, availability, and what thinning does to them.

#include "history.h"
#include "history_test_support.h"
#include "statistics.h"

#include <QTest>

#include <random>
#include <vector>

using namespace history_test;
using history::CycleRecord;
using history::Reference;

class HistoryStatisticsTest : public QObject {
    Q_OBJECT

private slots:
    void tangentPlane_data();
    void tangentPlane();
    void handComputedFigures();
    void tooFewFixesLeaveSpreadUnknown();
    void gaussianSampleMatchesRayleigh();
    void availabilityWeighsCycles();
    void thinnedDayKeepsItsFigures();
};

void HistoryStatisticsTest::tangentPlane_data() {
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("dLatitude");
    QTest::addColumn<double>("dLongitude");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("north");
    // One minute of arc: along the meridian from 45 degrees the arc of the meridian radius of
    // curvature M, integrated: 1852.199 m (M = 6,367,381.8 m at 45 degrees); along the equator
    // a * pi / 10800 = 1855.325 m.
    QTest::newRow("1' north at 45 deg") << 45.0 << 1.0 / 60 << 0.0 << 0.0 << 1852.199;
    QTest::newRow("1' east on the equator") << 0.0 << 0.0 << 1.0 / 60 << 1855.325 << 0.0;
    QTest::newRow("1' west on the equator") << 0.0 << 0.0 << -1.0 / 60 << -1855.325 << 0.0;
    QTest::newRow("same point") << 47.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void HistoryStatisticsTest::tangentPlane() {
    QFETCH(double, latitude);
    QFETCH(double, dLatitude);
    QFETCH(double, dLongitude);
    QFETCH(double, east);
    QFETCH(double, north);
    const auto point = history::ToEastNorth(Reference{latitude, 10.0, std::nullopt},
                                            latitude + dLatitude, 10.0 + dLongitude);
    QVERIFY2(std::abs(point.east - east) < 0.01, qPrintable(QString::number(point.east, 'f', 4)));
    QVERIFY2(std::abs(point.north - north) < 0.01,
             qPrintable(QString::number(point.north, 'f', 4)));
}

// Twenty fixes at 1..20 m from the reference in turning directions, the first of them 2D, one
// record without a fix that must not count, and one record that stands for two cycles.
void HistoryStatisticsTest::handComputedFigures() {
    std::vector<CycleRecord> records;
    for (int k = 1; k <= 19; ++k) {
        const double angle = k * 0.7;
        records.push_back(Fix(At(k * 1s), k * std::sin(angle), k * std::cos(angle),
                              k == 1 ? gnss::FixDimension::TwoD : gnss::FixDimension::ThreeD,
                              400.0 + k));
    }
    records.push_back(NoFix(At(20s)));
    CycleRecord doubled = Fix(At(21s), 20.0, 0.0, gnss::FixDimension::ThreeD, 420.0);
    doubled.SetCycles(2);
    records.push_back(doubled);

    const auto stats =
        history::PositionStatisticsOf(records, Reference{kLatitude, kLongitude, std::nullopt});
    QCOMPARE(stats.fixes2d, 1u);
    QCOMPARE(stats.fixes3d, 20u);
    // 21 cycles: half is 10.5, so the 11th distance; 95 % is 19.95, the 20th (the doubled 20 m).
    QVERIFY(std::abs(*stats.cep50 - 11.0) < 0.01);
    QVERIFY(std::abs(*stats.cep95 - 20.0) < 0.01);
    // 2 * sqrt((sum k^2, k = 1..19, + 2 * 400) / 21) = 2 * sqrt((2470 + 800) / 21) = 24.9571
    QVERIFY2(std::abs(*stats.twoDrms - 24.9571) < 0.01,
             qPrintable(QString::number(*stats.twoDrms)));
    // The 3D fixes' altitudes 402..419 and 420 twice: 20 cycles, mean (7389 + 840) / 20.
    QVERIFY(std::abs(*stats.altitudeMean - 411.45) < 0.01);
    // 2.5 % of 20 is 0.5: the lowest; 97.5 % is 19.5: the doubled 420.
    QVERIFY(std::abs(*stats.altitudeLow - 402.0) < 0.01);
    QVERIFY(std::abs(*stats.altitudeHigh - 420.0) < 0.01);
    QVERIFY(stats.meanOffset && stats.meanBearing);
    const auto mean = history::ToEastNorth(Reference{kLatitude, kLongitude, std::nullopt},
                                           stats.mean->latitude, stats.mean->longitude);
    QVERIFY(std::abs(*stats.meanOffset - std::hypot(mean.east, mean.north)) < 1e-6);
}

void HistoryStatisticsTest::tooFewFixesLeaveSpreadUnknown() {
    std::vector<CycleRecord> records;
    for (int k = 0; k < 19; ++k) {
        records.push_back(Fix(At(k * 1s), 1.0, 0.0));
        records.push_back(NoFix(At(k * 1s + 500ms)));
    }
    const auto few = history::PositionStatisticsOf(records);
    QCOMPARE(few.fixes3d, 19u);
    QVERIFY(few.mean.has_value());
    QVERIFY(!few.cep50 && !few.cep95 && !few.twoDrms && !few.altitudeMean);
    QVERIFY(!few.meanOffset); // no reference given

    const auto none = history::PositionStatisticsOf(std::span<const CycleRecord>());
    QVERIFY(!none.mean && !none.cep50);
    QCOMPARE(none.fixes2d + none.fixes3d, 0u);

    records.push_back(Fix(At(30s), 1.0, 0.0));
    QVERIFY(history::PositionStatisticsOf(records).cep50.has_value());
}

// A circular normal distribution: distances from the centre follow Rayleigh's law, whose
// share p lies within sigma * sqrt(-2 ln(1 - p)): 1.1774 sigma for 50 %, 2.4477 sigma for
// 95 %; the mean squared distance is 2 sigma^2, so 2DRMS = 2 sqrt(2) sigma = 2.8284 sigma.
// With 20,000 fixes the sampling error of these is well under 1 %; 2 % is allowed.
void HistoryStatisticsTest::gaussianSampleMatchesRayleigh() {
    constexpr double kSigma = 3.0;
    std::mt19937 random(20240611);
    std::normal_distribution<double> normal(0.0, kSigma);
    std::vector<CycleRecord> records;
    for (int i = 0; i < 20'000; ++i) {
        records.push_back(Fix(At(i * 1s), normal(random), normal(random)));
    }
    const Reference truth{kLatitude, kLongitude, std::nullopt};
    for (const auto& stats :
         {history::PositionStatisticsOf(records, truth), history::PositionStatisticsOf(records)}) {
        QVERIFY2(std::abs(*stats.cep50 / kSigma - 1.1774) < 0.02 * 1.1774,
                 qPrintable(QString::number(*stats.cep50 / kSigma)));
        QVERIFY2(std::abs(*stats.cep95 / kSigma - 2.4477) < 0.02 * 2.4477,
                 qPrintable(QString::number(*stats.cep95 / kSigma)));
        QVERIFY2(std::abs(*stats.twoDrms / kSigma - 2.8284) < 0.02 * 2.8284,
                 qPrintable(QString::number(*stats.twoDrms / kSigma)));
    }
    // The mean of 20,000 draws lies within a few sigma / sqrt(n) = 2 cm of the truth.
    QVERIFY(*history::PositionStatisticsOf(records, truth).meanOffset < 0.1);
}

void HistoryStatisticsTest::availabilityWeighsCycles() {
    std::vector<CycleRecord> records = {Fix(At(0s), 0, 0), NoFix(At(1s)),
                                        Fix(At(2s), 0, 0, gnss::FixDimension::TwoD),
                                        Fix(At(3s), 0, 0)};
    records[1].SetCycles(4); // 7 cycles: 2 with 3D, 1 with 2D, 4 without
    const auto availability = history::AvailabilityOf(records);
    QCOMPARE(availability.cycles, 7u);
    QCOMPARE(*availability.threeD, 2.0 / 7.0);
    QCOMPARE(*availability.twoDOrBetter, 3.0 / 7.0);
    QVERIFY(!history::AvailabilityOf(std::span<const CycleRecord>()).threeD);
}

// A day of Gaussian fixes with a slow wander, once in a store large enough for all of it and
// once in one half that size, which thins it four times (its oldest records stand for 16
// cycles each). The thinned CEP and 2DRMS stay within 3 % of the full ones (measured: under
// 0.5 %), the cycle counts are exact, and the 3D share is off by at most the rate of the
// single lost cycles (one in 49 here; measured 96.75 % against 98.00 %).
void HistoryStatisticsTest::thinnedDayKeepsItsFigures() {
    constexpr int kCycles = 86'400;
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0.0, 2.0);
    history::History full(kCycles);
    history::History thinned(kCycles / 2);
    for (int i = 0; i < kCycles; ++i) {
        const double wander = 3.0 * std::sin(i / 3600.0);
        const CycleRecord record = i % 50 == 0
                                       ? NoFix(At(i * 1s))
                                       : Fix(At(i * 1s), wander + normal(random), normal(random));
        full.Append(record);
        thinned.Append(record);
    }
    QCOMPARE(thinned.Thinnings(), 4u);
    QCOMPARE(full.Thinnings(), 0u);
    const auto a = history::PositionStatisticsOf(full.Records());
    const auto b = history::PositionStatisticsOf(thinned.Records());
    QCOMPARE(history::AvailabilityOf(thinned.Records()).cycles, std::uint64_t{kCycles});
    for (const auto& [name, x, y] :
         {std::tuple{"cep50", *a.cep50, *b.cep50}, std::tuple{"cep95", *a.cep95, *b.cep95},
          std::tuple{"2drms", *a.twoDrms, *b.twoDrms}}) {
        qInfo("%s: %.4f m thinned, %.4f m full", name, y, x);
        QVERIFY2(std::abs(y - x) < 0.03 * x,
                 qPrintable(QStringLiteral("%1: %2 thinned, %3 full").arg(name).arg(y).arg(x)));
    }
    const double thinnedShare = *history::AvailabilityOf(thinned.Records()).threeD;
    const double fullShare = *history::AvailabilityOf(full.Records()).threeD;
    qInfo("3D share: %.4f thinned, %.4f full", thinnedShare, fullShare);
    // Single lost cycles alias with the halving: the share is off by up to the loss rate.
    QVERIFY(std::abs(thinnedShare - fullShare) < 0.02);
}

QTEST_APPLESS_MAIN(HistoryStatisticsTest)

#include "tst_history_statistics.moc"
