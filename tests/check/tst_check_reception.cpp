#include "commands.h"
#include "port_reception.h"

#include <QtTest>

using namespace kelvora;
using namespace kelvora::check;
using namespace std::chrono_literals;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Sentence(std::string_view body) {
    return Bytes(CompleteNmeaSentence(body));
}

constexpr std::string_view kGga =
    "$GPGGA,120000.00,5056.114,N,00657.238,E,1,08,0.9,53.2,M,47.1,M,,";

// An RDS group 0A of PI D3 92 (IEC 62106 block B: group type 0, version A), as the receiver
// frames it: 3F, blocks A to D high byte first, 3F.
const std::vector<std::uint8_t> kGroupFrame = {0x3F, 0xD3, 0x92, 0x05, 0x40,
                                               0xE0, 0xCD, 0x57, 0x44, 0x3F};
// The answer to a command: 3F 41 status, the five command bytes, frequency, flags, 3F.
const std::vector<std::uint8_t> kAnswerFrame = {0x3F, 0x41, 0x06, 0xFF, 0x56, 0x78,
                                                0x78, 0x56, 0x69, 0x03, 0x3F};

} // namespace

class TestCheckReception : public QObject {
    Q_OBJECT
private slots:
    void countsUnitsSplitAnywhere();
    void answersAreFramesButNoStation();
    void rateFollowsArrivals();
};

void TestCheckReception::countsUnitsSplitAnywhere() {
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 3; ++i) {
        const auto line = Sentence(kGga);
        stream.insert(stream.end(), line.begin(), line.end());
        stream.insert(stream.end(), kGroupFrame.begin(), kGroupFrame.end());
    }
    auto bad = Sentence(kGga);
    bad[bad.size() - 3] ^= 1; // a wrong checksum digit
    stream.insert(stream.end(), bad.begin(), bad.end());
    const auto gll = Sentence("$GPGLL,5056.114,N,00657.238,E,120000.00,A,A");
    stream.insert(stream.end(), gll.begin(), gll.end());

    // Every split point of the stream gives the same counts.
    for (std::size_t split : {std::size_t{1}, std::size_t{7}, std::size_t{64}, stream.size()}) {
        const TimePoint start = Clock::now();
        PortReception reception(start);
        for (std::size_t at = 0; at < stream.size(); at += split) {
            const std::size_t n = std::min(split, stream.size() - at);
            reception.Feed(std::span(stream).subspan(at, n), start + 1s);
        }
        const PortFigures f = reception.Figures(start + 2s, {});
        QCOMPARE(f.sentences[0].good, 3);
        QCOMPARE(f.sentences[0].bad, 1);
        QCOMPARE(f.lines, 5);
        QCOMPARE(f.frames, 3);
        QCOMPARE(f.bytes, stream.size());
        QCOMPARE(f.pi, std::optional<std::uint16_t>(0xD392));
        QCOMPARE(f.station, std::string("WDR2"));
        QCOMPARE(f.fix.dimension, gnss::FixDimension::ThreeD);
        QCOMPARE(FormatValue(FigureKind::Dimension, ValueOfFigure(f, "fix")), std::string("3d"));
        QCOMPARE(f.gnss.timeToFirstFix, std::optional(std::chrono::milliseconds(1000)));
        // Nothing more arrives: the fix the model reported at 1 s is stale by 10 s.
        const PortFigures later = reception.Figures(start + 10s, {});
        QCOMPARE(FormatValue(FigureKind::Dimension, ValueOfFigure(later, "fix")),
                 std::string("stale (9.0s old)"));
    }
}

void TestCheckReception::answersAreFramesButNoStation() {
    const TimePoint start = Clock::now();
    PortReception reception(start);
    reception.Feed(kAnswerFrame, start);
    const PortFigures f = reception.Figures(start, {});
    QCOMPARE(f.frames, 1);
    QVERIFY(!f.pi);
    QCOMPARE(f.tmc, 0);
}

void TestCheckReception::rateFollowsArrivals() {
    const TimePoint start = Clock::now();
    ArrivalRate rate;
    QCOMPARE(rate.PerSecond(start), 0.0);
    // Eleven sentences a second apart, each read a little late.
    for (int i = 0; i <= 10; ++i)
        rate.Add(start + i * 1s + (i % 2) * 3ms);
    QCOMPARE(rate.PerSecond(start + 10500ms), 1.0);
    // The receiver stops: the rate falls with the time since the first sentence.
    QCOMPARE(rate.PerSecond(start + 22s), 0.5);
}

QTEST_GUILESS_MAIN(TestCheckReception)
#include "tst_check_reception.moc"
