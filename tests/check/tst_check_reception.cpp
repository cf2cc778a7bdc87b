#include "commands.h"
#include "expectation.h"
#include "port_reception.h"

#include <QtTest>

#include <random>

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

// A station D3 92 beyond basic tuning, one group every 100 ms from 0, as "B C D" in hex (IEC
// 62106 block B: type code in bits 15..12, version in bit 11, TP, PTY 10): ECC E0 and a PIN in
// 1A, PTYN "Rock" in 10A, the long PS "WDR 2 ❤" (UTF-8, E2 9D A4) in 15A, RadioText "Hit by
// Band" with RT+ (announced in 3A for 11A) tagging "Hit" as title and "Band" as artist, and
// one other network, D3 93, in 14B.
const QStringList kStationBeyondBasics = {"1540 00E0 9394", "A540 526F 636B", "A541 2020 2020",
                                          "F540 5744 5220", "F541 3220 E29D", "F542 A40D 2020",
                                          "3556 0000 4BD7", "2540 4869 7420", "2541 6279 2042",
                                          "2542 616E 640D", "B548 2004 20E3", "ED58 D392 D393"};

// The groups "ms B C D" of PI D3 92, each as the receiver frames it.
void FeedTimed(PortReception& reception, const QStringList& groups, TimePoint start) {
    for (const QString& group : groups) {
        const QStringList parts = group.split(' ');
        const auto word = [&parts](int index) {
            return static_cast<std::uint16_t>(parts[index].toUInt(nullptr, 16));
        };
        reception.Feed(GroupFrame(0xD392, word(1), word(2), word(3)),
                       start + std::chrono::milliseconds(parts[0].toInt()));
    }
}

QStringList TimedFrom(int ms, const QStringList& groups) {
    QStringList timed;
    for (const QString& group : groups) {
        timed << QString::number(ms) + " " + group;
        ms += 100;
    }
    return timed;
}

// The outcome of an expression over the figures, as "held 9.0/s" or "failed unknown".
QString Judged(const PortFigures& f, const QString& expression) {
    const ParsedExpectation parsed = ParseExpectation(expression.toStdString());
    if (!parsed.expectation)
        return QString::fromStdString(parsed.error);
    const Outcome outcome = Evaluate(*parsed.expectation, f);
    return (outcome.held ? "held " : "failed ") + QString::fromStdString(outcome.value);
}

// A 1 Hz receiver's second k, as sentences and the milliseconds after the start at which
// they are read: GGA and RMC with the time tag of second k, then within 100 ms a burst of
// `gsa` GSA and of 9 GSV when k is a multiple of gsvEvery. Every other second is read 30 ms
// late, as a reader that gathers bytes reads them.
struct Timed {
    int ms;
    std::string sentence;
};

std::vector<Timed> Cycle(int k, int gsa, int gsvEvery) {
    const int at = k * 1000 + (k % 2) * 30;
    char time[16];
    std::snprintf(time, sizeof time, "1200%02d.00", k % 60);
    std::vector<Timed> out = {
        {at, CompleteNmeaSentence(std::string("$GPGGA,") + time +
                                  ",5056.114,N,00657.238,E,1,08,0.9,53.2,M,47.1,M,,")},
        {at, CompleteNmeaSentence(std::string("$GPRMC,") + time +
                                  ",A,5056.114,N,00657.238,E,0.0,0.0,040526,,,A")}};
    for (int i = 0; i < gsa; ++i)
        out.push_back(
            {at + 10 + i, CompleteNmeaSentence("$GNGSA,A,3,01,02,03,,,,,,,,,,1.6,0.9,1.3")});
    if (gsvEvery > 0 && k % gsvEvery == 0) {
        for (int i = 1; i <= 9; ++i)
            out.push_back(
                {at + 20 + i * 8,
                 CompleteNmeaSentence("$GPGSV,9," + std::to_string(i) +
                                      ",33,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45")});
    }
    return out;
}

} // namespace

class TestCheckReception : public QObject {
    Q_OBJECT
private slots:
    void countsUnitsSplitAnywhere();
    void answersAreFramesButNoStation();
    void ratesOverWholeCycles_data();
    void ratesOverWholeCycles();
    void cleanStreamOnlyWhenEveryUnitIsSound_data();
    void cleanStreamOnlyWhenEveryUnitIsSound();
    void rdsFiguresJudgedWhileCurrent_data();
    void rdsFiguresJudgedWhileCurrent();
    void rdsQualityKnownOnceMeasured_data();
    void rdsQualityKnownOnceMeasured();
    void stationFiguresBeyondBasics_data();
    void stationFiguresBeyondBasics();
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

// Bursty 1 Hz timelines of `seconds` cycles, judged at `end` milliseconds. A rate counts only
// whole reporting cycles, so bursts at a cycle's start weigh as much as they should; before
// two whole cycles it is unknown and fails every comparison.
void TestCheckReception::ratesOverWholeCycles_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("gsvEvery");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("judged");
    const QString tooEarly = "failed unknown (fewer than two reporting cycles)";
    QTest::newRow("1 s: GSA burst") << 1 << 1 << 999 << "gsa.rate<=100" << tooEarly;
    QTest::newRow("1 s: GSV burst") << 1 << 1 << 999 << "gsv.rate>=0" << tooEarly;
    QTest::newRow("0.26 s of a set of 9 GSV every 10 s")
        << 1 << 10 << 260 << "gsv.rate>=9" << tooEarly;
    QTest::newRow("3 s: two whole cycles") << 3 << 1 << 2500 << "gsa.rate==3"
                                           << "held 3.0/s";
    QTest::newRow("10 s: GSV at equality <=") << 10 << 1 << 9990 << "gsv.rate<=9"
                                              << "held 9.0/s";
    QTest::newRow("10 s: GSV at equality >=") << 10 << 1 << 9990 << "gsv.rate>=9"
                                              << "held 9.0/s";
    QTest::newRow("10 s: GSA") << 10 << 1 << 9990 << "gsa.rate==3"
                               << "held 3.0/s";
    QTest::newRow("10 s: GGA") << 10 << 1 << 9990 << "gga.rate==1"
                               << "held 1.0/s";
    QTest::newRow("10 s: 9 GSV every 10 s is no 9/s") << 10 << 10 << 9990 << "gsv.rate>=9"
                                                      << "failed 1.0/s";
    QTest::newRow("stopped 2 s ago: still the receiver's rate") << 10 << 1 << 11000 << "gsv.rate>=9"
                                                                << "held 9.0/s";
    QTest::newRow("stopped 10 s ago: the rate falls") << 10 << 1 << 20000 << "gsv.rate>=9"
                                                      << "failed 4.5/s";
    QTest::newRow("no time tag at all: no rate") << 0 << 1 << 9990 << "gsv.rate>=0" << tooEarly;
    // The same timelines tell the satellites in view only while GSV sets come.
    QTest::newRow("in view from the GSV sets") << 10 << 1 << 9990 << "sats.view==4"
                                               << "held 4";
    QTest::newRow("no GSV: in view unknown, not 0") << 3 << 0 << 2500 << "sats.view==0"
                                                    << "failed unknown";
    QTest::newRow("GSV stopped 12.9 s ago: stale") << 10 << 1 << 22000 << "sats.gps.view>=0"
                                                   << "failed stale (12.9s old)";
}

void TestCheckReception::ratesOverWholeCycles() {
    QFETCH(int, seconds);
    QFETCH(int, gsvEvery);
    QFETCH(int, end);
    QFETCH(QString, expression);
    QFETCH(QString, judged);
    std::vector<Timed> timeline;
    for (int k = 0; k < seconds; ++k) {
        const std::vector<Timed> cycle = Cycle(k, 3, gsvEvery);
        timeline.insert(timeline.end(), cycle.begin(), cycle.end());
    }
    if (seconds == 0) {
        // GSV sets alone, once a second: nothing tells the cycles apart.
        for (int k = 0; k < 10; ++k) {
            for (Timed unit : Cycle(k, 0, 1)) {
                if (unit.sentence.starts_with("$GPGSV"))
                    timeline.push_back(unit);
            }
        }
    }
    const TimePoint start = Clock::now();
    PortReception reception(start);
    for (const Timed& unit : timeline) {
        if (unit.ms <= end)
            reception.Feed(Bytes(unit.sentence), start + std::chrono::milliseconds(unit.ms));
    }
    const TimePoint now = start + std::chrono::milliseconds(end);
    reception.Tick(now);
    QCOMPARE(Judged(reception.Figures(now, {}), expression), judged);
}

// What a receiver sent, and whether the stream is clean: no bad sentence of any type, no line
// that is no sentence, no frame that is neither a group nor a command answer. Both ways of
// asking must agree: "corrupt==0", and bad, invalid and frames.invalid each 0.
void TestCheckReception::cleanStreamOnlyWhenEveryUnitIsSound_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("figure"); // the figure that tells the fault
    QTest::addColumn<int>("count");      // its value; -1 for "more than 0"
    const auto bytes = [](const std::string& text) { return QByteArray::fromStdString(text); };
    const auto frame = [](const std::vector<std::uint8_t>& f) {
        return QByteArray(reinterpret_cast<const char*>(f.data()),
                          static_cast<qsizetype>(f.size()));
    };
    QByteArray clean;
    for (const Timed& unit : Cycle(0, 1, 1))
        clean += bytes(unit.sentence);
    clean += bytes(CompleteNmeaSentence("$GPVTG,0.0,T,,M,0.0,N,0.0,K,A"));
    clean += bytes(CompleteNmeaSentence("$GPGLL,5056.114,N,00657.238,E,120000.00,A,A"));
    clean += bytes(CompleteNmeaSentence("$GPZDA,120000.00,04,05,2026,00,00"));
    clean += bytes(CompleteNmeaSentence("$PSRF150,1"));
    clean += frame(kGroupFrame) + frame(kAnswerFrame);
    QTest::newRow("clean simulator-like stream") << clean << "corrupt" << 0;

    std::string gll = CompleteNmeaSentence("$GPGLL,5056.114,N,00657.238,E,120000.00,A,A");
    gll[gll.size() - 3] ^= 1;
    QTest::newRow("bad GLL") << clean + bytes(gll) << "gll.bad" << 1;
    std::string zda = CompleteNmeaSentence("$GPZDA,120000.00,04,05,2026,00,00");
    zda[10] = '9';
    QTest::newRow("bad ZDA") << clean + bytes(zda) << "zda.bad" << 1;
    QTest::newRow("bad sentence of a type not counted alone")
        << clean + "$GPTXT,01,01,02,ANTENNA OK*00\r\n"
        << "bad" << 1;
    QTest::newRow("missing checksum")
        << clean + "$GPGGA,120000.00,5056.114,N,00657.238,E,1,08,0.9,53.2,M,47.1,M,,\r\n"
        << "gga.bad" << 1;
    QTest::newRow("control byte inside a sentence")
        << clean + bytes(CompleteNmeaSentence("$GPVTG,0.0,T,\x01,M,0.0,N,0.0,K,A")) << "vtg.bad"
        << 1;
    QByteArray noise;
    for (int i = 0; i < 39; ++i)
        noise += "line " + QByteArray::number(i) + " of noise\r\n";
    QTest::newRow("39 lines of noise") << clean + noise << "invalid" << 39;
    QTest::newRow("blank line") << clean + "\r\n"
                                << "invalid" << 1;
    QTest::newRow("line longer than the buffer") << clean + QByteArray(5000, 'x') + "\r\n"
                                                 << "invalid" << 1;
    QTest::newRow("frame of neither kind")
        << clean + frame({0x3F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x3F}) << "frames.invalid" << 1;
    std::mt19937 random(20260504);
    QByteArray megabyte(1 << 20, '\0');
    for (char& b : megabyte)
        b = static_cast<char>(random() & 0xFF);
    QTest::newRow("a megabyte of random bytes") << clean + megabyte << "corrupt" << -1;
}

void TestCheckReception::cleanStreamOnlyWhenEveryUnitIsSound() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, figure);
    QFETCH(int, count);
    const TimePoint start = Clock::now();
    PortReception reception(start);
    reception.Feed(std::span(reinterpret_cast<const std::uint8_t*>(stream.constData()),
                             static_cast<std::size_t>(stream.size())),
                   start);
    const PortFigures f = reception.Figures(start + std::chrono::seconds(1), {});
    const FigureValue value = ValueOfFigure(f, figure.toStdString());
    QVERIFY(value.known);
    if (count < 0)
        QVERIFY2(value.number > 0, qPrintable(figure));
    else
        QCOMPARE(value.number, double(count));
    const bool clean = count == 0;
    QCOMPARE(Judged(f, "corrupt==0").startsWith("held"), clean);
    const bool eachZero = Judged(f, "bad==0").startsWith("held") &&
                          Judged(f, "invalid==0").startsWith("held") &&
                          Judged(f, "frames.invalid==0").startsWith("held");
    QCOMPARE(eachZero, clean);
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
    QTest::newRow("a single group confirms no station") << QStringList{"0 ps0"} << 500 << "unknown"
                                                        << "unknown"
                                                        << "unknown"
                                                        << "unknown";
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

// The groups of `cycle` one after another, 88 ms apart (the 11.4 a second a station sends), for
// `seconds`; the figures taken at the last group.
void TestCheckReception::rdsQualityKnownOnceMeasured_data() {
    QTest::addColumn<QStringList>("cycle");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<QString>("psTime");
    QTest::addColumn<QString>("rtTime");
    QTest::addColumn<QString>("repeats");
    QTest::addColumn<QString>("outOfSequence");
    const QStringList station = {"ps0", "ps1", "ps2", "ps3", "rt-hi"};
    const QString none = "unknown (no RDS station yet)";
    QTest::newRow("two PI codes in turn confirm no station")
        << QStringList{"odd", "ps0"} << 6.0 << none << none << none << none << none;
    QTest::newRow("a second of the station")
        << station << 1.0 << "unknown (less than 5 s of the RDS station)"
        << "0.3s"
        << "0.4s"
        << "0"
        << "0";
    // Every group sent arrives; the window's ends fall between groups, so a share is right
    // within about 2 %.
    QTest::newRow("six seconds of the station") << station << 6.0 << "100.2%"
                                                << "0.3s"
                                                << "0.4s"
                                                << "0"
                                                << "0";
    // Each round PS segment 1 is followed by 3, and the 2A group comes twice in a row.
    QTest::newRow("PS segment 2 never comes")
        << QStringList{"ps0", "ps1", "ps3", "rt-hi", "rt-hi"} << 6.0 << "100.2%"
        << "unknown (PS incomplete)"
        << "0.3s"
        << "13"
        << "14";
    // Each round RadioText segment 0 is followed by 2, before the text's end.
    QTest::newRow("RadioText segment 1 never comes")
        << QStringList{"ps0", "ps1", "ps2", "ps3", "rt0", "rt2"} << 6.0 << "100.2%"
        << "0.3s"
        << "unknown (RadioText incomplete)"
        << "0"
        << "11";
}

void TestCheckReception::rdsQualityKnownOnceMeasured() {
    QFETCH(QStringList, cycle);
    QFETCH(double, seconds);
    // A start of its own, so that the five-second window's slots fall alike in every run.
    const TimePoint start = TimePoint{} + 1000s;
    PortReception reception(start);
    TimePoint at = start;
    for (int index = 0; index * 88 <= seconds * 1000; ++index) {
        at = start + std::chrono::milliseconds(index * 88);
        reception.Feed(NamedGroup(cycle[index % cycle.size()]), at);
    }
    const PortFigures f = reception.Figures(at, {});
    const auto valueOf = [&f](const char* name) {
        return QString::fromStdString(FormatValue(*KindOfFigure(name), ValueOfFigure(f, name)));
    };
    QFETCH(QString, quality);
    QFETCH(QString, psTime);
    QFETCH(QString, rtTime);
    QFETCH(QString, repeats);
    QFETCH(QString, outOfSequence);
    QCOMPARE(valueOf("rds.quality"), quality);
    QCOMPARE(valueOf("rds.ps.time"), psTime);
    QCOMPARE(valueOf("rds.rt.time"), rtTime);
    QCOMPARE(valueOf("rds.repeats"), repeats);
    QCOMPARE(valueOf("rds.out_of_sequence"), outOfSequence);
}

// The figures of groups 1A, 10A, 15A, RT+ and 14B from the bytes a receiver sends, judged as
// the others: unknown until a group carried them, while the station is lost, and, received
// again, until a group reports them anew.
void TestCheckReception::stationFiguresBeyondBasics_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("value");

    const QStringList station = TimedFrom(0, kStationBeyondBasics);
    QTest::newRow("ecc") << station << 1500 << "ecc"
                         << "\"E0\"";
    QTest::newRow("country") << station << 1500 << "country"
                             << "\"Germany\"";
    QTest::newRow("ptyn") << station << 1500 << "ptyn"
                          << "\"Rock\"";
    QTest::newRow("lps") << station << 1500 << "lps" << QStringLiteral("\"WDR 2 \u2764\"");
    QTest::newRow("rt.title") << station << 1500 << "rt.title"
                              << "\"Hit\"";
    QTest::newRow("rt.artist") << station << 1500 << "rt.artist"
                               << "\"Band\"";
    QTest::newRow("eon") << station << 1500 << "eon"
                         << "1";
    QTest::newRow("a pair that names no country")
        << TimedFrom(0, {"1540 00F5 0000", "1540 00F5 0000"}) << 500 << "country"
        << "unknown (no country for D, F5)";
    QTest::newRow("no EON sent: unknown, not 0")
        << TimedFrom(0, kStationBeyondBasics.mid(0, 11)) << 1500 << "eon"
        << "unknown";
    QTest::newRow("the artist's characters not arrived")
        << TimedFrom(0, kStationBeyondBasics.mid(6, 3) + kStationBeyondBasics.mid(10, 1)) << 500
        << "rt.artist"
        << "unknown";
    QTest::newRow("long PS with a segment missing")
        << TimedFrom(0, kStationBeyondBasics.mid(3, 2)) << 500 << "lps"
        << "unknown";
    QTest::newRow("lost") << station << 4200 << "ptyn"
                          << "lost (3.1s ago)";
    QTest::newRow("received again: RT+ until it comes")
        << station + TimedFrom(10000, kStationBeyondBasics.mid(7, 3)) << 10500 << "rt.title"
        << "stale (9.5s old)";
    QTest::newRow("received again: the count of networks until 14A or 14B comes")
        << station + TimedFrom(10000, kStationBeyondBasics.mid(0, 2)) << 10500 << "eon"
        << "stale (9.4s old)";
}

void TestCheckReception::stationFiguresBeyondBasics() {
    QFETCH(QStringList, groups);
    QFETCH(int, end);
    QFETCH(QString, figure);
    QFETCH(QString, value);
    const TimePoint start = Clock::now();
    PortReception reception(start);
    FeedTimed(reception, groups, start);
    const PortFigures f = reception.Figures(start + std::chrono::milliseconds(end), {});
    const std::string name = figure.toStdString();
    QCOMPARE(QString::fromStdString(FormatValue(*KindOfFigure(name), ValueOfFigure(f, name))),
             value);
}

QTEST_GUILESS_MAIN(TestCheckReception)
#include "tst_check_reception.moc"
