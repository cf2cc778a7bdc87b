// The store allocates nothing per cycle, thinning included, and a full day fits in its
// stated memory: this binary counts every allocation (see counting_allocator.cpp) and reads
// its resident size from /proc/self/status.

#include "counting_allocator.h"
#include "history.h"
#include "history_test_support.h"

#include <QFile>
#include <QTest>

using namespace history_test;

namespace {

// Resident memory in bytes, VmRSS of /proc/self/status.
long ResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong() * 1024;
        }
    }
    return -1;
}

// A cycle with 40 satellites in view.
history::CycleRecord Cycle(int second) {
    history::CycleRecord record = Fix(At(second * 1s), second % 7, second % 5);
    gnss::SignalReport report;
    report.elevation = 30;
    report.azimuth = second % 360;
    report.snr = 40;
    for (int svid = 1; svid <= 40; ++svid) {
        report.svid = static_cast<std::uint8_t>(svid);
        record.AddSignal(report);
    }
    return record;
}

} // namespace

class HistoryAllocationsTest : public QObject {
    Q_OBJECT

private slots:
    void countingWorks();
    void dayFitsWithoutAllocating();
};

void HistoryAllocationsTest::countingWorks() {
    const long before = kelvora::test::CountedAllocations();
    void* memory = ::operator new(64);
    ::operator delete(memory);
    QCOMPARE(kelvora::test::CountedAllocations() - before, 1L);
}

void HistoryAllocationsTest::dayFitsWithoutAllocating() {
    const long residentBefore = ResidentBytes();
    QVERIFY(residentBefore > 0);
    history::History history;
    const long before = kelvora::test::CountedAllocations();
    for (int second = 0; second < static_cast<int>(history::History::kDayAtOneHertz); ++second) {
        history.Append(Cycle(second));
    }
    const long duringDay = kelvora::test::CountedAllocations() - before;
    const long residentFull = ResidentBytes();
    // Another six hours: one thinning and refilling.
    const long beforeThinning = kelvora::test::CountedAllocations();
    for (int second = 86'400; second < 86'400 + 6 * 3600; ++second) {
        history.Append(Cycle(second));
    }
    QCOMPARE(duringDay, 0L);
    QCOMPARE(kelvora::test::CountedAllocations() - beforeThinning, 0L);
    QCOMPARE(history.Thinnings(), 1u);
    QCOMPARE(history.CyclesAppended(), 86'400u + 6 * 3600u);

    const long grown = residentFull - residentBefore;
    qInfo("sizeof(CycleRecord) %zu bytes, store of a day %zu bytes, resident growth %ld bytes",
          sizeof(history::CycleRecord), sizeof(history::CycleRecord) * history.Capacity(), grown);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer's red zones and shadow memory add to what the store itself takes.
    QVERIFY2(grown <= 50'000'000, qPrintable(QString::number(grown)));
#endif
}

QTEST_APPLESS_MAIN(HistoryAllocationsTest)

#include "tst_history_allocations.moc"
