// The ALERT-C decoder is fed on the window's thread at up to 11.4 groups a second for days; it
// may not allocate per group. This binary counts every allocation (see counting_allocator.cpp).
#include "counting_allocator.h"
#include "decoder.h"
#include "tmc_groups.h"

#include <QTest>

using kelvora::alertc::Decoder;
using kelvora::alertc::TimePoint;

namespace {

// A round of what a TMC service sends: single-group and multi-group messages at 40 locations,
// repeated, replaced, one of them cancelled, a multi-group message with a lost group, tuning
// information and a subsequent group without its first.
std::vector<TmcGroup> ServiceRound(int round) {
    std::vector<TmcGroup> groups;
    const auto add = [&groups](const std::vector<TmcGroup>& more) {
        groups.insert(groups.end(), more.begin(), more.end());
    };
    for (std::uint16_t i = 0; i < 40; ++i) {
        const auto location = static_cast<std::uint16_t>(12001 + i);
        const auto event = static_cast<std::uint16_t>(round % 2 == 0 ? 101 : 108);
        if (i % 3 == 0) {
            add(MultiGroup(static_cast<std::uint8_t>(1 + i % 7), location, i % 2 == 1, 1, event,
                           {{9, 701}, {2, 4}, {11, 12020}, {4, 3}}));
        } else {
            add({SingleGroup(location, false, 2, event, 3),
                 SingleGroup(location, false, 2, event, 3)});
        }
    }
    std::vector<TmcGroup> lossy =
        MultiGroup(5, 12030, false, 0, 2, {{9, 701}, {10, 12020}, {11, 12001}, {5, 3}});
    lossy.erase(lossy.begin() + 2);
    add(lossy);
    add({SingleGroup(12002, false, 0, 2047, 0),
         {kBlockB8A | 0x10, 0x1234, 0x5678},
         {kBlockB8A | 6, 0x5000, 0x0000}});
    return groups;
}

} // namespace

class TestAlertCAlloc : public QObject {
    Q_OBJECT

private slots:
    void feedsWithoutAllocating();
};

void TestAlertCAlloc::feedsWithoutAllocating() {
    const SampleEvents events;
    std::vector<std::vector<TmcGroup>> rounds;
    for (int round = 0; round < 6; ++round) {
        rounds.push_back(ServiceRound(round));
    }
    Decoder decoder;
    decoder.SetEventList(events.Get());
    TimePoint at{};
    const auto feedRound = [&](const std::vector<TmcGroup>& groups) {
        for (const TmcGroup& group : groups) {
            decoder.Feed(group.b, group.c, group.d, at);
            at += kGroupInterval;
        }
    };
    feedRound(rounds[0]);

    // Between the two counter readings: the decoder's calls only, and no test macros.
    const long before = kelvora::test::CountedAllocations();
    for (std::size_t round = 1; round < rounds.size(); ++round) {
        feedRound(rounds[round]);
        decoder.Expire(at);
    }
    const long after = kelvora::test::CountedAllocations();

    QCOMPARE(after - before, 0L);
    // The stream exercised assembly and management.
    const auto& counts = decoder.Counts();
    QVERIFY2(counts.completeMessages > 50, qPrintable(QString::number(counts.completeMessages)));
    QVERIFY(counts.incompleteMessages >= 5);
    QVERIFY(counts.replaced > 100);
    QVERIFY(counts.cancelled >= 5);
    QVERIFY(counts.orphanGroups >= 5);
    QVERIFY(counts.tuningGroups >= 5);
    // One message per location, but the cancelled one.
    QCOMPARE(decoder.Messages().size(), std::size_t{39});
}

QTEST_APPLESS_MAIN(TestAlertCAlloc)
#include "tst_alert_c_alloc.moc"
