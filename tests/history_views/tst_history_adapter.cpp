/*
 * Checks how history records, signal maps and TTFF trials are turned into the plain data that the
 * views draw. Each test builds its input in memory, passes it through the conversion under test
 * and compares the result with figures worked out by hand. A value the receiver did not give must
 * arrive as an empty optional, because a zero would be drawn as a real measurement. The tests
 * share no state, so they can run in any order.
 */
#include "history_test_support.h"
#include "history_views.h"

#include <QTest>
#include <array>

using namespace history_test;
using namespace kelvora;
using history_views::SatelliteKey;

namespace {

// All signals get the same direction, so tests differ only in satellite, SNR, use and signal
// number. The signal number tells apart several signals of one satellite. Numbers are narrowed to
// eight bits, so they must stay within 0 to 255.
gnss::SignalReport Signal(gnss::System system, int svid, std::optional<int> snr, bool used,
                          int signal = 1) {
    gnss::SignalReport report;
    report.system = system;
    report.svid = std::uint8_t(svid);
    report.signal = std::uint8_t(signal);
    report.elevation = 45;
    report.azimuth = 95;
    report.snr = snr;
    report.used = used;
    return report;
}

// Searches the panels in order and returns the first series of that name, or null. The pointer
// leads into data, which must outlive it. Of two series with the same name only the first can be
// found this way.
const views::ChartSeries* Find(const views::TimeChartData& data, const QString& name) {
    for (const views::ChartPanel& panel : data.panels)
        for (const views::ChartSeries& series : panel.series)
            if (series.name == name)
                return &series;
    return nullptr;
}

} // namespace

class TestHistoryAdapter : public QObject {
    Q_OBJECT
private slots:
    void strongestSatellitesByMeanSnrAndStrongestSignal();
    void chartSeriesKeepUnknownsAndTimes();
    void chartSnrSeriesFollowEachChosenSatellite();
    void deviationAroundMeanOrReference_data();
    void deviationAroundMeanOrReference();
    void signalMapCellsRowByElevation();
    void ttffTrialsInOrderWithOutcome();
};

void TestHistoryAdapter::strongestSatellitesByMeanSnrAndStrongestSignal() {
    std::vector<history::CycleRecord> records(2);
    records[0].AddSignal(Signal(gnss::System::Gps, 5, 30, true));
    // Within a record the strongest signal stands for the satellite: GPS 5 counts as 44. The mean
    // of its two signals would be 37 and would put it behind Galileo 5.
    records[0].AddSignal(Signal(gnss::System::Gps, 5, 44, true, 7)); // its second signal counts
    records[0].AddSignal(Signal(gnss::System::Galileo, 5, 40, true));
    records[0].AddSignal(Signal(gnss::System::Gps, 9, std::nullopt, false));
    records[1].AddSignal(Signal(gnss::System::Galileo, 5, 42, true));
    records[1].AddSignal(Signal(gnss::System::Gps, 12, 20, false));
    // Ranking: GPS 5 with 44, Galileo 5 with (40 + 42) / 2 = 41, GPS 12 with 20. GPS 5 is absent
    // from the second record, and that does not pull its mean down.
    const auto keys = history_views::StrongestSatellites(records, 2);
    QCOMPARE(keys.size(), std::size_t(2));
    QVERIFY((keys[0] == SatelliteKey{gnss::System::Gps, 5}));
    QVERIFY((keys[1] == SatelliteKey{gnss::System::Galileo, 5}));
    // Asking for more than there are gives a shorter list. GPS 9 never had an SNR and is left out,
    // which leaves three.
    QCOMPARE(history_views::StrongestSatellites(records, 9).size(), std::size_t(3));
}

void TestHistoryAdapter::chartSeriesKeepUnknownsAndTimes() {
    // The gap between 11 s and 13 s shows that sample times come from the records and not from
    // their index.
    std::vector<history::CycleRecord> records{NoFix(At(10s)), Fix(At(11s), 0, 0), NoFix(At(13s))};
    records[1].AddSignal(Signal(gnss::System::Gps, 5, 40, true));
    records[1].AddSignal(Signal(gnss::System::Gps, 6, 30, true));
    records[1].AddSignal(Signal(gnss::System::Gps, 7, 10, false));
    records[1].SetCounts(gnss::System::Gps, 2, 3);
    records[1].SetDops(2.5, 1.25, 2.0);
    const SatelliteKey gps5{gnss::System::Gps, 5};
    // A span over the single key; the key has to live until the call returns.
    const views::TimeChartData data = history_views::ChartDataOf(records, {&gps5, 1});

    const views::ChartSeries* snr = Find(data, "GPS 5");
    QVERIFY(snr);
    // One sample per record, even where the satellite was not seen, so that the line shows a gap
    // there. Times are seconds since the first record: 0, 1 and 3.
    QCOMPARE(snr->samples.size(), std::size_t(3));
    QCOMPARE(snr->samples[0].time, 0.0);
    QCOMPARE(snr->samples[2].time, 3.0);
    QVERIFY(!snr->samples[0].value);
    QCOMPARE(snr->samples[1].value, std::optional<double>(40));
    const views::ChartSeries* mean = Find(data, "Mean of used");
    QVERIFY(mean);
    // (40 + 30) / 2; with the unused signal it would be 26.7.
    QCOMPARE(mean->samples[1].value, std::optional<double>(35)); // the unused 10 left out
    QVERIFY(!mean->samples[0].value);
    QCOMPARE(Find(data, "GPS in view")->samples[1].value, std::optional<double>(3));
    QVERIFY(!Find(data, "GPS used")->samples[0].value); // unknown, not 0
    QVERIFY(!Find(data, "Galileo used"));               // a system never seen has no line
    QCOMPARE(Find(data, "HDOP")->samples[1].value, std::optional<double>(1.25));
    // The fix track also has an entry for each record, those without a fix included.
    QCOMPARE(data.fixes.size(), std::size_t(3));
    QCOMPARE(data.fixes[1].dimension, std::optional(gnss::FixDimension::ThreeD));
    QCOMPARE(data.fixes[0].dimension, std::optional(gnss::FixDimension::NoFix));
}

// Each SNR series follows its own satellite, told apart by system and number, at its strongest
// signal; a satellite chosen twice gets the same line twice, one never seen an unknown line.
void TestHistoryAdapter::chartSnrSeriesFollowEachChosenSatellite() {
    std::vector<history::CycleRecord> records{Fix(At(10s), 0, 0), Fix(At(11s), 0, 0)};
    records[0].AddSignal(Signal(gnss::System::Gps, 5, 30, true));
    records[0].AddSignal(Signal(gnss::System::Galileo, 5, 41, true));
    records[0].AddSignal(Signal(gnss::System::Gps, 5, 44, true, 8)); // GPS 5's second signal
    records[0].AddSignal(Signal(gnss::System::Gps, 6, 25, false));
    records[1].AddSignal(Signal(gnss::System::Gps, 6, 27, true));
    // The satellite is reported but has no SNR, which must give the same unknown sample as a
    // satellite that is absent.
    records[1].AddSignal(Signal(gnss::System::Gps, 5, std::nullopt, false));
    // Galileo 5, GPS 5 and BeiDou 5 share a number, so matching by number alone would mix up their
    // lines.
    const std::vector<SatelliteKey> chosen{{gnss::System::Galileo, 5},
                                           {gnss::System::Gps, 5},
                                           {gnss::System::Gps, 6},
                                           {gnss::System::Galileo, 5},
                                           {gnss::System::BeiDou, 5}};
    const views::TimeChartData data = history_views::ChartDataOf(records, chosen);
    // The first panel holds the SNR lines, the chosen satellites first and in the order chosen.
    // They are read by index here because the repeated Galileo 5 has the same name twice.
    const std::vector<views::ChartSeries>& series = data.panels.at(0).series;
    QCOMPARE(series.size(), chosen.size() + 1); // and the mean of the used
    // One row per chosen satellite, one column per cycle. GPS 5 shows 44, the stronger of 30 and
    // 44; GPS 6 shows its 25 although that signal was not used.
    const std::vector<std::array<std::optional<double>, 2>> expected{{41, std::nullopt},
                                                                     {44, std::nullopt},
                                                                     {25, 27},
                                                                     {41, std::nullopt},
                                                                     {std::nullopt, std::nullopt}};
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        QCOMPARE(series[k].samples.size(), std::size_t(2));
        for (std::size_t i = 0; i < 2; ++i)
            QVERIFY2(
                series[k].samples[i].value == expected[k][i],
                qPrintable(
                    QStringLiteral("series %1 (%2), cycle %3").arg(k).arg(series[k].name).arg(i)));
    }
    QCOMPARE(series[3].name, QStringLiteral("Galileo 5"));
}

void TestHistoryAdapter::deviationAroundMeanOrReference_data() {
    QTest::addColumn<bool>("withReference");
    QTest::addColumn<double>("firstEast");
    QTest::addColumn<bool>("offsetKnown");
    // The first fix lies 2 m west of the mean, hence -2. Seen from a reference 10 m west of the
    // point, the same fix is at -2 + 10 = 8 m east.
    QTest::newRow("around the mean") << false << -2.0 << false;
    QTest::newRow("around a reference 10 m west") << true << 8.0 << true;
}

void TestHistoryAdapter::deviationAroundMeanOrReference() {
    QFETCH(bool, withReference);
    QFETCH(double, firstEast);
    QFETCH(bool, offsetKnown);
    // 30 fixes alternating 2 m west and 2 m east of the point, and two cycles without a fix.
    std::vector<history::CycleRecord> records;
    for (int i = 0; i < 30; ++i)
        records.push_back(Fix(At(i * 1000ms), i % 2 ? 2.0 : -2.0, 0,
                              i < 10 ? gnss::FixDimension::TwoD : gnss::FixDimension::ThreeD));
    records.push_back(NoFix(At(30s)));
    std::optional<history::Reference> reference;
    if (withReference) {
        // Fix serves only to turn 10 m west into a latitude and longitude for the reference.
        const auto west = Fix(At(0ms), -10.0, 0);
        reference = history::Reference{*west.Latitude(), *west.Longitude(), std::nullopt};
    }
    // The version is handed through unchanged; 7 is an arbitrary value to recognise it by.
    const views::DeviationData data = history_views::DeviationDataOf(records, reference, 7);
    QCOMPARE(data.version, std::uint64_t(7));
    // The cycle without a fix gives no point.
    QCOMPARE(data.points.size(), std::size_t(30));
    // Records keep 1e-7 degree: under 1 cm.
    QVERIFY(std::abs(data.points[0].east - firstEast) < 0.01);
    QVERIFY(std::abs(data.points[0].north) < 0.01);
    QVERIFY(!data.points[0].threeD);
    QVERIFY(data.points[29].threeD);
    QCOMPARE(data.figures.fixes2D, std::size_t(10));
    QCOMPARE(data.figures.fixes3D, std::size_t(20));
    // 30 fixes are enough for the spread to be known; with fewer than 20 it would be left empty.
    QVERIFY(data.figures.cep50);
    QCOMPARE(data.figures.meanOffset.has_value(), offsetKnown);
    // 15 fixes on each side put the mean on the point itself. It is therefore 10 m from the
    // reference, and without a reference each fix is 2 m from the centre, which makes CEP50 2 m.
    if (offsetKnown)
        QVERIFY(std::abs(*data.figures.meanOffset - 10.0) < 0.01);
    else
        QVERIFY(std::abs(*data.figures.cep50 - 2.0) < 0.01);
}

void TestHistoryAdapter::signalMapCellsRowByElevation() {
    history::SignalMap map;
    history::CycleRecord record;
    record.AddSignal(Signal(gnss::System::Gps, 5, 40, true)); // azimuth 95, elevation 45
    map.Add(record);
    const views::SignalMapData data = history_views::SignalMapDataOf(map);
    QCOMPARE(data.azimuthCells, 36);
    QCOMPARE(data.elevationCells, 9);
    QCOMPARE(data.meanSnr.size(), std::size_t(36 * 9));
    // Cells are stored row by row, a row being one band of elevation with 36 azimuth cells.
    // Elevation 45 is row 4 and azimuth 95 column 9, so the index is 4 * 36 + 9 = 153.
    QCOMPARE(data.meanSnr[4 * 36 + 9], std::optional<double>(40));
    // The remaining 323 cells must be empty, not zero.
    QCOMPARE(std::count_if(data.meanSnr.begin(), data.meanSnr.end(),
                           [](const auto& cell) { return cell.has_value(); }),
             1);
}

void TestHistoryAdapter::ttffTrialsInOrderWithOutcome() {
    history::TtffTrials trials(60s);
    trials.MarkStart(At(0s), history::StartKind::Cold);
    // A fix counts only once the receiver has been seen without one after the mark, so this
    // observation has to come before the 2D and 3D ones.
    trials.Observe(gnss::FixDimension::NoFix, At(1s));
    trials.Observe(gnss::FixDimension::TwoD, At(20s));
    trials.Observe(gnss::FixDimension::ThreeD, At(32500ms));
    trials.MarkStart(At(40s), history::StartKind::Hot);
    // Marking a new start while the hot trial is still running abandons that trial, but it keeps
    // its row.
    trials.MarkStart(At(41s), history::StartKind::Manual);
    // 159 s after the mark at 41 s, beyond the limit of 60 s. The trial times out although it
    // never had a fix.
    trials.Observe(gnss::FixDimension::NoFix, At(200s));
    const auto rows = history_views::TtffTrialsOf(trials.Trials());
    QCOMPARE(rows.size(), std::size_t(3));
    // Rows keep the order of the marks and are numbered from 1.
    QCOMPARE(rows[0].start, QStringLiteral("1: cold"));
    QCOMPARE(rows[0].toTwoD, std::optional<double>(20.0));
    // Times are in seconds and keep their fraction: 32500 ms becomes 32.5.
    QCOMPARE(rows[0].toThreeD, std::optional<double>(32.5));
    QCOMPARE(rows[0].state, views::TtffTrial::State::Done);
    QCOMPARE(rows[1].start, QStringLiteral("2: hot (abandoned)"));
    QVERIFY(!rows[1].toThreeD);
    QCOMPARE(rows[2].state, views::TtffTrial::State::TimedOut);
}

QTEST_GUILESS_MAIN(TestHistoryAdapter)
#include "tst_history_adapter.moc"
