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

// The receiver's frame of one RDS group.
std::vector<std::uint8_t> GroupFrame(std::uint16_t pi, std::uint16_t b, std::uint16_t c,
                                     std::uint16_t d) {
    std::vector<std::uint8_t> frame = {0x3F};
    for (std::uint16_t block : {pi, b, c, d}) {
        frame.push_back(static_cast<std::uint8_t>(block >> 8));
        frame.push_back(static_cast<std::uint8_t>(block & 0xFF));
    }
    frame.push_back(0x3F);
    return frame;
}

// Groups of PI D3 92 with TP and PTY 10 (IEC 62106 block B bits 10 and 9..5): "ps0".."ps3",
// the 0A segments of PS "WDR 2"; "rt-hi", a 2A RadioText "Hi" ended by 0x0D in its first
// segment; "rt0" and "rt2", two of the three 2A segments of "Hello world"; "odd", a single 0A
// group of PI D3 91.
std::vector<std::uint8_t> NamedGroup(const QString& name) {
    constexpr std::uint16_t kPi = 0xD392;
    constexpr std::uint16_t kGroup0A = 0x0540;
    constexpr std::uint16_t kGroup2A = 0x2540;
    if (name.startsWith("ps")) {
        constexpr std::array<std::uint16_t, 4> kPs = {0x5744, 0x5220, 0x3220, 0x2020};
        const int segment = name.mid(2).toInt();
        return GroupFrame(kPi, static_cast<std::uint16_t>(kGroup0A | segment), 0xE0CD,
                          kPs[static_cast<std::size_t>(segment)]);
    }
    if (name == "rt-hi")
        return GroupFrame(kPi, kGroup2A, 0x4869, 0x0D20);
    if (name == "rt0")
        return GroupFrame(kPi, kGroup2A, 0x4865, 0x6C6C);
    if (name == "rt2")
        return GroupFrame(kPi, kGroup2A | 2, 0x726C, 0x640D);
    return GroupFrame(0xD391, kGroup0A, 0xE0CD, 0x4549);
}

} // namespace

class TestCheckReception : public QObject {
    Q_OBJECT
private slots:
    void countsUnitsSplitAnywhere();
    void answersAreFramesButNoStation();
    void rdsFiguresJudgedWhileCurrent_data();
    void rdsFiguresJudgedWhileCurrent();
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

// Groups arrive at the given milliseconds after the start ("400 rt-hi"), and the figures are
// taken at `end`. A station is lost 3 s after its last group; received again, a figure is
// current once a group reported it anew.
void TestCheckReception::rdsFiguresJudgedWhileCurrent_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("pi");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("ps");
    QTest::addColumn<QString>("rt");
    const QStringList station = {"0 ps0", "100 ps1", "200 ps2", "300 ps3", "400 rt-hi"};
    QTest::newRow("received") << station << 1000 << "D392"
                              << "\"WDR2\""
                              << "\"WDR 2\""
                              << "\"Hi\"";
    QTest::newRow("silent for 2.9 s: still received") << station << 3300 << "D392"
                                                      << "\"WDR2\""
                                                      << "\"WDR 2\""
                                                      << "\"Hi\"";
    QTest::newRow("silent for 3 s: lost") << station << 3400 << "lost (3.0s ago)"
                                          << "lost (3.0s ago)"
                                          << "lost (3.0s ago)"
                                          << "lost (3.0s ago)";
    QTest::newRow("received again: PS until it comes") << (QStringList(station) << "10000 rt-hi"
                                                                                << "10100 rt-hi")
                                                       << 10500 << "D392"
                                                       << "\"WDR2\""
                                                       << "stale (10.2s old)"
                                                       << "\"Hi\"";
    QTest::newRow("one group after the silence confirms nothing")
        << (QStringList(station) << "10000 rt-hi") << 10500 << "lost (10.1s ago)"
        << "lost (10.1s ago)"
        << "lost (10.1s ago)"
        << "lost (10.1s ago)";
    QTest::newRow("RadioText with a segment missing")
        << QStringList{"0 ps0", "100 rt0", "200 rt2"} << 500 << "D392"
        << "\"WDR2\""
        << "unknown"
        << "incomplete";
    QTest::newRow("a single group of another PI renames nothing")
        << (QStringList(station) << "500 odd") << 600 << "D392"
        << "\"WDR2\""
        << "\"WDR 2\""
        << "\"Hi\"";
}

void TestCheckReception::rdsFiguresJudgedWhileCurrent() {
    QFETCH(QStringList, groups);
    QFETCH(int, end);
    const TimePoint start = Clock::now();
    PortReception reception(start);
    for (const QString& group : groups) {
        const QStringList parts = group.split(' ');
        reception.Feed(NamedGroup(parts[1]), start + std::chrono::milliseconds(parts[0].toInt()));
    }
    const PortFigures f = reception.Figures(start + std::chrono::milliseconds(end), {});
    const auto valueOf = [&f](const char* name) {
        return QString::fromStdString(FormatValue(*KindOfFigure(name), ValueOfFigure(f, name)));
    };
    QFETCH(QString, pi);
    QFETCH(QString, station);
    QFETCH(QString, ps);
    QFETCH(QString, rt);
    QCOMPARE(valueOf("pi"), pi);
    QCOMPARE(valueOf("station"), station);
    QCOMPARE(valueOf("ps"), ps);
    QCOMPARE(valueOf("rt"), rt);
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
