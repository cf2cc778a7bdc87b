// The status model is fed on the window's thread at about 11 groups a second for days; it may
// not allocate per group. This binary counts every allocation (see counting_allocator.cpp) and
// feeds a realistic stream after a warm-up.
#include "counting_allocator.h"
#include "rds_status.h"
#include "reception_quality.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <vector>

using kelvora::rds::Clock;
using kelvora::rds::Group;
using kelvora::rds::Model;
using kelvora::rds::TimePoint;

namespace {

// IEC 62106 block B head: group type code, version, TP set, PTY 10.
std::uint16_t BlockB(int type, bool versionB, int low) {
    return static_cast<std::uint16_t>(type << 12 | (versionB ? 1 << 11 : 0) | 1 << 10 | 10 << 5 |
                                      low);
}

std::uint16_t Pair(std::string_view text, std::size_t at) {
    const auto byte = [&text](std::size_t index) {
        return index < text.size() ? static_cast<std::uint8_t>(text[index]) : std::uint8_t{0x20};
    };
    return static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
}

// One minute of what a station sends, as a receiver passes it on: rounds of PS with an AF
// method A list and the DI flags, a RadioText in 2A (the text and its A/B flag alternate per
// round) tagged by RT+, clock time, the TMC announcement with both system-information variants,
// the slow labelling codes, PTYN, the long PS, other networks, TMC and other groups; the PS
// changes half-way, one PS segment arrives corrupted, and a second station comes in at the
// end. `round` moves the clock time and picks the first text.
std::vector<Group> StationMinute(int round) {
    constexpr std::array<std::string_view, 2> kTexts = {
        "1LIVE - Hier spielt die Musik\r", "1LIVE Plan B: die besten neuen Songs, jeden Abend\r"};
    constexpr std::array<std::uint16_t, 4> kAfPairs = {0xE781, 0xBCB5, 0xAEA2, 0xBAB4};
    std::vector<Group> groups;
    const auto add = [&groups](std::uint16_t pi, std::uint16_t b, std::uint16_t c,
                               std::uint16_t d) {
        groups.push_back({pi, b, c, d});
    };
    for (int cycle = 0; cycle < 12; ++cycle) {
        const std::string_view ps = cycle < 6 ? "EINSLIVE" : "NEWS    ";
        for (int segment = 0; segment < 4; ++segment) {
            const bool corrupted = cycle == 3 && segment == 1;
            const int di = segment % 3 == 0 ? 0x04 : 0; // stereo, dynamic PTY
            add(0xD391, BlockB(0, false, 0x18 | di | segment),
                kAfPairs[static_cast<std::size_t>(segment)],
                corrupted ? 0x4E24 : Pair(ps, static_cast<std::size_t>(segment) * 2));
        }
        const std::string_view text = kTexts[static_cast<std::size_t>((round + cycle) % 2)];
        const int flag = (round + cycle) % 2 == 0 ? 0 : 0x10;
        for (int segment = 0; segment < 16 && segment * 4 < static_cast<int>(text.size());
             ++segment) {
            const auto at = static_cast<std::size_t>(segment) * 4;
            add(0xD391, BlockB(2, false, flag | segment), Pair(text, at), Pair(text, at + 2));
        }
        add(0xD391, BlockB(3, false, 0x10), cycle % 2 == 0 ? 0x0066 : 0x6A00, 0xCD46);
        add(0xD391, BlockB(3, false, 0x16), 0x0000, 0x4BD7);
        // RT+: the item toggles with the text; title "1LIVE" at 0..4, a second tag at 8..11.
        add(0xD391, BlockB(11, false, 0x08 | ((round + cycle) % 2 == 0 ? 0 : 0x10)), 0x2008,
            0x2103);
        add(0xD391, BlockB(1, false, 0x00), cycle % 2 == 0 ? 0x00E0 : 0x3008, 0x9394);
        const std::string_view ptyn = "Charts  ";
        add(0xD391, BlockB(10, false, cycle % 2), Pair(ptyn, cycle % 2 * 4),
            Pair(ptyn, cycle % 2 * 4 + 2));
        const std::string_view longPs = "1LIVE \xE2\x9D\xA4 Radio\r";
        add(0xD391, BlockB(15, false, cycle % 4), Pair(longPs, cycle % 4 * 4),
            Pair(longPs, cycle % 4 * 4 + 2));
        // Other networks: WDR 2 (D392) and WDR 4 (D394) in turn, PS, AF, PTY and TA; and 14B.
        const auto other = static_cast<std::uint16_t>(cycle % 2 == 0 ? 0xD392 : 0xD394);
        const std::array<std::uint16_t, 6> eon = {Pair("WDR 2   ", 0),
                                                  Pair("WDR 2   ", 2),
                                                  Pair("WDR 2   ", 4),
                                                  Pair("WDR 2   ", 6),
                                                  0xE369,
                                                  10 << 11 | 1};
        const auto variant = static_cast<std::size_t>(cycle % 6);
        add(0xD391, BlockB(14, false, 0x10 | (variant == 5 ? 13 : static_cast<int>(variant))),
            eon[variant], other);
        add(0xD391, BlockB(14, true, 0x10 | (cycle == 7 ? 0x08 : 0)), 0xD391, 0xD392);
        add(0xD391, BlockB(15, true, 0x18), 0x0000, BlockB(15, true, 0x18));
        if (cycle == 1) {
            // 4A: MJD 60379, 06:00 UTC plus `round` minutes, offset -5 h.
            const auto minute = static_cast<std::uint16_t>(round % 60);
            add(0xD391, BlockB(4, false, 1), 0xD7B6,
                static_cast<std::uint16_t>(0x6000 | minute << 6 | 0x2A));
        }
    }
    add(0xD392, BlockB(0, true, 0x08), 0xD392, 0x5744);
    return groups;
}

} // namespace

class TestRdsAlloc : public QObject {
    Q_OBJECT

private slots:
    void countsAllocations();
    void feedsWithoutAllocating();
    void measuresQualityWithoutAllocating();
};

// The counter sees what allocates: text made for a view, longer than a short string, does.
void TestRdsAlloc::countsAllocations() {
    std::array<std::uint8_t, kelvora::rds::kRadioText2ALength> radioText{};
    radioText.fill('A');
    const long before = kelvora::test::CountedAllocations();
    const std::string text = kelvora::rds::BytesToUtf8(radioText);
    const long after = kelvora::test::CountedAllocations();

    QCOMPARE(text.size(), radioText.size());
    QVERIFY(after > before);
}

void TestRdsAlloc::feedsWithoutAllocating() {
    std::vector<Group> stream;
    for (int round = 0; round < 3; ++round) {
        const std::vector<Group> minute = StationMinute(round);
        stream.insert(stream.end(), minute.begin(), minute.end());
    }
    Model model;
    const TimePoint start = Clock::now();
    const auto at = [&start](std::size_t index) {
        return start + std::chrono::milliseconds{88} * static_cast<std::int64_t>(index);
    };
    const std::size_t warmUp = StationMinute(0).size();
    for (std::size_t index = 0; index < warmUp; ++index) {
        model.Feed(stream[index], at(index));
    }

    // Between the two counter readings: the model's calls only, as a view makes them after
    // each group, and no test macros.
    std::size_t changedGroups = 0;
    std::size_t wholeStatus = 0;
    double highestRate = 0.0;
    double highestTextRate = 0.0;
    const long before = kelvora::test::CountedAllocations();
    for (std::size_t index = warmUp; index < stream.size(); ++index) {
        const std::uint64_t generation = model.Generation();
        model.Feed(stream[index], at(index));
        changedGroups += model.Generation() != generation ? 1 : 0;
        const bool whole = model.Ps().Known() && model.Text().Complete() &&
                           model.AfList().size() == 7 && model.OdaList().size() == 2 &&
                           model.Tmc().service.has_value() && model.ClockTime().has_value() &&
                           model.Ecc() && model.Language() && model.Pin() && model.Ptyn().Known() &&
                           model.LongPs().Complete() && model.OtherNetworks().size() == 2 &&
                           model.Di() && model.RtPlusItem(kelvora::rds::kRtPlusTitle).has_value();
        wholeStatus += whole ? 1 : 0;
        highestRate = std::max(highestRate, model.GroupsPerSecond(at(index)));
        highestTextRate = std::max(highestTextRate, model.GroupsPerSecond(4, at(index)));
    }
    model.Clear();
    const long after = kelvora::test::CountedAllocations();

    QCOMPARE(after - before, 0L);
    // The stream was realistic: fed at 11.4 groups a second, and it built a whole status and
    // changed it again and again.
    QVERIFY2(stream.size() - warmUp > 300, qPrintable(QString::number(stream.size() - warmUp)));
    QVERIFY2(highestRate > 10.0 && highestRate < 12.5, qPrintable(QString::number(highestRate)));
    QVERIFY2(highestTextRate > 3.0, qPrintable(QString::number(highestTextRate)));
    QVERIFY2(wholeStatus > 10, qPrintable(QString::number(wholeStatus)));
    QVERIFY2(changedGroups > 50, qPrintable(QString::number(changedGroups)));
}

// The reception quality is fed beside the model with every group, and asked at every refresh.
void TestRdsAlloc::measuresQualityWithoutAllocating() {
    std::vector<Group> stream;
    for (int round = 0; round < 3; ++round) {
        const std::vector<Group> minute = StationMinute(round);
        stream.insert(stream.end(), minute.begin(), minute.end());
    }
    Model model;
    kelvora::rds::ReceptionQuality quality;
    const TimePoint start = Clock::now();
    const auto at = [&start](std::size_t index) {
        return start + std::chrono::milliseconds{88} * static_cast<std::int64_t>(index);
    };

    double highestShare = 0.0;
    const long before = kelvora::test::CountedAllocations();
    for (std::size_t index = 0; index < stream.size(); ++index) {
        model.Feed(stream[index], at(index));
        quality.Feed(stream[index], model, at(index));
        highestShare = std::max(highestShare, quality.Share(at(index)).value_or(0.0));
    }
    const bool whole = quality.PsTime().has_value() && quality.RadioTextTime().has_value();
    quality.TunerChanged();
    const long after = kelvora::test::CountedAllocations();

    QCOMPARE(after - before, 0L);
    QVERIFY(whole);
    // The stream was measured: the share became known, and the station's PS and RadioText
    // arrived whole before the tuner change.
    QVERIFY2(highestShare > 0.9, qPrintable(QString::number(highestShare)));
}

QTEST_APPLESS_MAIN(TestRdsAlloc)
#include "tst_rds_alloc.moc"
