// The store: records keep their figures and their unknowns, thinning keeps time order and
// every cycle, ranges and the version a view follows, and the signal map's cells.

#include "history.h"
#include "history_test_support.h"

#include <QTest>

using namespace history_test;
using history::CycleRecord;
using history::History;

class HistoryStoreTest : public QObject {
    Q_OBJECT

private slots:
    void recordKeepsFiguresAndUnknowns();
    void recordCutsSignalsBeyondCapacity();
    void thinningHalvesTheOlderHalf();
    void rangesAndVersion();
    void signalMapMeansPerCell();
};

void HistoryStoreTest::recordKeepsFiguresAndUnknowns() {
    // A new record knows nothing: each getter gives an empty optional, not a zero.
    CycleRecord record;
    QVERIFY(!record.Latitude() && !record.Altitude() && !record.Speed() && !record.Pdop());
    QVERIFY(!record.UtcTime() && !record.UtcDate() && !record.UsedTotal() && !record.InViewTotal());
    QVERIFY(!record.Used(gnss::System::Gps) && !record.InView(gnss::System::Galileo));

    record.SetPosition(-33.8688197, 151.2092955);
    // Altitude is kept to hundredths of a metre, so -12.345 comes back as -12.35.
    record.SetAltitude(-12.345);
    record.SetSpeed(0.0);
    // An unknown HDOP sits beside a VDOP of zero, so the two must be stored differently.
    record.SetDops(1.94, std::nullopt, 0.0);
    record.SetCounts(gnss::System::Glonass, 0, 7);
    // Second 60 is the leap second that ended 2016; it must come back as 60 and not roll over into
    // the next day.
    record.SetUtc(gnss::UtcTime{23, 59, 60, 250},
                  std::chrono::year_month_day(std::chrono::year(2016) / 12 / 31));
    QCOMPARE(*record.Latitude(), -33.8688197);
    QCOMPARE(*record.Longitude(), 151.2092955);
    QCOMPARE(*record.Altitude(), -12.35);
    QCOMPARE(*record.Speed(), 0.0); // a known zero stays zero
    QCOMPARE(*record.Pdop(), 1.94);
    QVERIFY(!record.Hdop());
    QCOMPARE(*record.Vdop(), 0.0);
    QCOMPARE(*record.Used(gnss::System::Glonass), 0);
    QCOMPARE(*record.InView(gnss::System::Glonass), 7);
    // Counts are kept per system: setting GLONASS leaves GPS unknown.
    QVERIFY(!record.Used(gnss::System::Gps));
    QVERIFY(*record.UtcTime() == (gnss::UtcTime{23, 59, 60, 250}));
    QVERIFY(*record.UtcDate() == std::chrono::year_month_day(std::chrono::year(2016) / 12 / 31));

    // A latitude without a longitude, or out of range, is no position.
    record.SetPosition(47.0, std::nullopt);
    // A refused position also clears the valid one set earlier, so no stale coordinates remain in
    // the record.
    QVERIFY(!record.Latitude() && !record.HasPosition());
    record.SetPosition(91.0, 8.0);
    QVERIFY(!record.HasPosition());
}

void HistoryStoreTest::recordCutsSignalsBeyondCapacity() {
    CycleRecord record;
    gnss::SignalReport report;
    report.system = gnss::System::BeiDou;
    report.elevation = 45;
    // 359 does not fit into eight bits, so this also checks that the azimuth is stored without
    // wrapping.
    report.azimuth = 359;
    report.used = false;
    // 70 signals are offered and 64 kept. The first ones offered stay, whatever their SNR, so
    // index 63 holds satellite 64 and 65 to 70 are only counted as cut.
    for (int svid = 1; svid <= 70; ++svid) {
        report.svid = static_cast<std::uint8_t>(svid);
        record.AddSignal(report);
    }
    QCOMPARE(record.SignalCount(), CycleRecord::kMaxSignals);
    QCOMPARE(record.CutSignals(), 6);
    const auto& last = record.SignalAt(63);
    QCOMPARE(last.Svid(), 64);
    QVERIFY(last.System() == gnss::System::BeiDou);
    QCOMPARE(*last.Elevation(), 45);
    QCOMPARE(*last.Azimuth(), 359);
    // No SNR was set, which stays unknown, while the false set for used must come back as a known
    // false.
    QVERIFY(!last.Snr());
    QCOMPARE(*last.Used(), false);
}

void HistoryStoreTest::thinningHalvesTheOlderHalf() {
    History history(8);
    for (int i = 0; i < 8; ++i) {
        history.Append(NoFix(At(i * 1s)));
    }
    QCOMPARE(history.Thinnings(), 0u);
    // Filling the store to its capacity thins nothing; it is the append to a full store that makes
    // room first.
    history.Append(NoFix(At(8s)));
    // Older half 0..3 becomes 0 (with 1) and 2 (with 3); 4..7 stay; 8 is added.
    QCOMPARE(history.Thinnings(), 1u);
    std::vector<long> seconds;
    std::vector<std::uint32_t> cycles;
    for (const CycleRecord& record : history.Records()) {
        seconds.push_back(
            std::chrono::duration_cast<std::chrono::seconds>(record.Time().time_since_epoch())
                .count());
        cycles.push_back(record.Cycles());
    }
    // Four records became two, four stayed and one was added: seven in all. The earlier record of
    // each pair survives with its own time and takes over the cycles of the other, so the counts
    // still add up to nine.
    QCOMPARE(seconds, (std::vector<long>{0, 2, 4, 5, 6, 7, 8}));
    QCOMPARE(cycles, (std::vector<std::uint32_t>{2, 2, 1, 1, 1, 1, 1}));
    QCOMPARE(history.CyclesAppended(), 9u);

    // Many times over: the order holds, every cycle is still counted, capacity is kept.
    for (int i = 9; i < 1000; ++i) {
        // Later thinnings merge records that already stand for several cycles, so their counts
        // must be summed and not just set to two.
        history.Append(NoFix(At(i * 1s)));
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < history.Records().size(); ++i) {
        total += history.Records()[i].Cycles();
        if (i > 0) {
            QVERIFY(history.Records()[i - 1].Time() < history.Records()[i].Time());
        }
    }
    // 9 cycles from above and 991 from the loop.
    QCOMPARE(total, 1000u);
    QVERIFY(history.Records().size() <= 8);
    QCOMPARE(history.Capacity(), 8u);
    QCOMPARE(history.Records().back().Time(), At(999s));
    // Only the older half is merged, so the newest record still stands for one cycle.
    QCOMPARE(history.Records().back().Cycles(), 1u);
}

void HistoryStoreTest::rangesAndVersion() {
    History history(100);
    const std::uint64_t empty = history.Version();
    for (int i = 0; i < 10; ++i) {
        history.Append(NoFix(At(i * 1s)));
    }
    QCOMPARE(history.Version(), empty + 10);
    // The start is included and the end is not: 3, 4 and 5 s.
    QCOMPARE(history.Between(At(3s), At(6s)).size(), 3u);
    QCOMPARE(history.Between(At(3s), At(6s)).front().Time(), At(3s));
    // The limits need not fall on a record; only the one at 3 s lies between them.
    QCOMPARE(history.Between(At(2500ms), At(3500ms)).size(), 1u);
    QCOMPARE(history.Between(At(20s), At(30s)).size(), 0u);
    QCOMPARE(history.Between(At(-5s), At(100s)).size(), 10u);
    history.Reset();
    QCOMPARE(history.Records().size(), 0u);
    QCOMPARE(history.CyclesAppended(), 0u);
    // Reset moves the version on instead of starting it again, so a number seen before cannot come
    // to stand for other contents.
    QVERIFY(history.Version() > empty + 10);
}

void HistoryStoreTest::signalMapMeansPerCell() {
    // Builds a record with a single signal; only its direction and SNR matter to the map.
    const auto record = [](int azimuth, int elevation, std::optional<int> snr) {
        CycleRecord r;
        gnss::SignalReport report;
        report.azimuth = azimuth;
        report.elevation = elevation;
        report.snr = snr;
        r.AddSignal(report);
        return r;
    };
    History history(100);
    history.Append(record(5, 45, 40));
    history.Append(record(9, 49, 44));
    CycleRecord doubled = record(359, 90, 30);
    doubled.SetCycles(2);
    history.Append(doubled);
    history.Append(record(359, 89, 36));
    history.Append(record(100, 10, std::nullopt)); // not tracked: adds nothing
    const history::SignalMap& map = history.Signals();
    // Cells span 10 by 10 degrees. MeanAt takes degrees, Mean and Samples take cell indices.
    // Azimuths 5 and 9 at elevations 45 and 49 share cell (0, 4), so its mean is (40 + 44) / 2.
    QCOMPARE(*map.MeanAt(0, 40), 42.0);
    QCOMPARE(map.Samples(0, 4), 2u);
    // Elevation 90 counts in the top row: (30 * 2 + 36) / 3.
    QCOMPARE(*map.Mean(35, 8), 32.0);
    // A cell without samples has no mean, not a mean of zero.
    QVERIFY(!map.MeanAt(100, 10));
    QVERIFY(!map.MeanAt(10, 45)); // the next cell
    history.Reset();
    // The map is emptied together with the records.
    QVERIFY(!history.Signals().MeanAt(0, 40));
}

QTEST_APPLESS_MAIN(HistoryStoreTest)

#include "tst_history_store.moc"
