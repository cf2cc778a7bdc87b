#include "receive/nmea_sentence.h"

#include <QByteArray>
#include <QTest>

#include <cstdint>
#include <span>

using kelvora::EvaluateNmeaSentence;
using kelvora::SentenceCounter;
using kelvora::SentenceCounters;

namespace {

// Row values of the "type" column, in the order of the counters; None goes with Uncounted.
enum Type { None = -1, GGA, GSA, GSV, RMC, VTG };
// Which counter of the row's type grows by one; Uncounted leaves all fifteen as they were.
enum class Outcome { Uncounted, Good, Bad };

constexpr const char* kTypeNames[] = {"GGA", "GSA", "GSV", "RMC", "VTG"};

// Distinct start values, so that a counter changed in the wrong place shows.
SentenceCounters StartCounters() {
    SentenceCounters counters;
    for (std::size_t i = 0; i < counters.size(); ++i) {
        const auto base = static_cast<std::int32_t>(i);
        counters[i] = {10 + base, 20 + base, 30 + base};
    }
    return counters;
}

QByteArray Describe(std::size_t type, const SentenceCounter& counter) {
    return QByteArray(kTypeNames[type]) + " Good=" + QByteArray::number(counter.Good) +
           " Previous=" + QByteArray::number(counter.Previous) +
           " Bad=" + QByteArray::number(counter.Bad);
}

std::span<const std::uint8_t> LineOf(const QByteArray& bytes, qsizetype length) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(length)};
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestNmeaSentence : public QObject {
    Q_OBJECT

private slots:
    void countsSentence_data();
    void countsSentence();
};

void TestNmeaSentence::countsSentence_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length"); // bytes passed as the line; -1 passes them all
    QTest::addColumn<int>("type");
    QTest::addColumn<Outcome>("outcome");

    const auto row = [](const char* legend, const QByteArray& line, Type type, Outcome outcome) {
        QTest::newRow(legend) << line << -1 << static_cast<int>(type) << outcome;
    };
    const auto cut = [](const char* legend, const QByteArray& bytes, int length, Type type,
                        Outcome outcome) {
        QTest::newRow(legend) << bytes << length << static_cast<int>(type) << outcome;
    };
    const Outcome good = Outcome::Good;
    const Outcome uncounted = Outcome::Uncounted;
    const Outcome bad = Outcome::Bad;

    const QByteArray gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*";
    const QByteArray gsa = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*";
    const QByteArray gsv = "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*";
    const QByteArray rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*";
    const QByteArray vtg = "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*";
    // Checksum 0x07: "GPGGA," gives 0x7A, and '}' is 0x7D.
    const QByteArray seven = "$GPGGA,}*";

    row("GGA correct", gga + "47\r\n", GGA, good);
    row("GGA one digit wrong", gga + "46\r\n", GGA, bad);
    row("GSA correct", gsa + "39\r\n", GSA, good);
    row("GSA one digit wrong", gsa + "38\r\n", GSA, bad);
    row("GSV correct", gsv + "75\r\n", GSV, good);
    row("GSV one digit wrong", gsv + "85\r\n", GSV, bad);
    row("RMC correct", rmc + "6A\r\n", RMC, good);
    row("RMC one digit wrong", rmc + "6B\r\n", RMC, bad);
    row("VTG correct", vtg + "48\r\n", VTG, good);
    row("VTG one digit wrong", vtg + "49\r\n", VTG, bad);
    row("lower-case check digits", rmc + "6a\r\n", RMC, good);
    row("talker GN", "$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*59\r\n", GGA,
        good);
    row("type in lower case",
        "$GPgga,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*67\r\n", None, uncounted);
    row("* before CR LF, checksum 0x7A", "$GPGGA,*\r\n", GGA, bad);
    row("* before CR LF, checksum 0", "$GPGGA,z*\r\n", GGA, good);
    row("CR LF alone", "\r\n", None, uncounted);
    row("noise before $", "x" + rmc + "6A\r\n", None, uncounted);
    row("GLL", "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n", None, uncounted);
    row("PSRF103", "$PSRF103,05,00,01,01*20\r\n", None, uncounted);
    row("no *", "$GPGGA,123519\r\n", GGA, bad);
    // Talker "AB" reads as a check value if the * at position 0 were taken as the delimiter.
    row("* at position 0 is not the delimiter", "*ABGGA,1*5F\r\n", GGA, good);
    row("* at position 1 gives checksum 0", "$*xGGA\r\n", GGA, good);
    row("first * ends the checksum", seven + "07*00\r\n", GGA, good);
    row("one digit then CR", seven + "7\r\n", GGA, good);
    row("digits stop at a non-digit", seven + "7G\r\n", GGA, good);
    row("blank before the digit", seven + " 7\r\n", GGA, good);
    row("tab before the digit", seven + "\t7\r\n", GGA, good);
    row("plus sign", seven + "+7\r\n", GGA, good);
    row("minus sign", seven + "-7\r\n", GGA, bad);
    row("sign without digit gives 0", "$GPGGA,z*-\r\n", GGA, good);
    // Checksum 0xFF: 0x7A ^ 0x85. A check value of -1 must not pass for 0xFF.
    row("minus one is not FF", "$GPGGA,\x85*-1\r\n", GGA, bad);

    const QByteArray short56 = "$GPGGA*56\r\n"; // checksum of "GPGGA" is 0x56
    cut("line of five bytes", short56, 5, None, uncounted);
    cut("line ends before its *", short56, 6, GGA, bad);
    cut("line ends at its *", short56, 7, GGA, bad);
    cut("line ends after one check digit", short56, 8, GGA, bad);
    cut("line ends after both check digits", short56, 9, GGA, good);
}

void TestNmeaSentence::countsSentence() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QFETCH(int, type);
    QFETCH(Outcome, outcome);

    SentenceCounters counters = StartCounters();
    SentenceCounters expected = StartCounters();
    if (outcome != Outcome::Uncounted) {
        SentenceCounter& changed = expected[static_cast<std::size_t>(type)];
        ++(outcome == Outcome::Good ? changed.Good : changed.Bad);
    }

    EvaluateNmeaSentence(LineOf(bytes, length < 0 ? bytes.size() : length), counters);

    for (std::size_t i = 0; i < counters.size(); ++i) {
        QCOMPARE(Describe(i, counters[i]), Describe(i, expected[i]));
    }
}

QTEST_APPLESS_MAIN(TestNmeaSentence)
#include "tst_nmea_sentence.moc"
