// The receiver's status in words: the hemispheres, the fix dimension and quality, used counts
// that no GSA told, every GNSS text read back from a model, the station's local time across
// midnight, and unknown values as empty texts, never as zero.

#include "gnss_model.h"
#include "rds_charset.h"
#include "status_text.h"

#include <array>

#include <QtTest>

using namespace kelvora;
using namespace std::chrono;

Q_DECLARE_METATYPE(gnss::Fix)
Q_DECLARE_METATYPE(gnss::Summary)
Q_DECLARE_METATYPE(gnss::FixDimension)
Q_DECLARE_METATYPE(gnss::FixQuality)

class TestStatusText : public QObject {
    Q_OBJECT
private slots:
    void fix_data() {
        QTest::addColumn<gnss::Fix>("fix");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("altitude");

        gnss::Fix unknown;
        QTest::newRow("nothing known") << unknown << "no fix"
                                       << ""
                                       << ""
                                       << "";
        gnss::Fix south;
        south.dimension = gnss::FixDimension::TwoD;
        south.quality = gnss::FixQuality::Autonomous;
        south.latitude = -33.8688;
        south.longitude = -70.6693;
        QTest::newRow("2D, south and west, no altitude") << south << "2D"
                                                         << "33.868800° S, 70.669300° W"
                                                         << "-33.868800, -70.669300"
                                                         << "";
        gnss::Fix dgps;
        dgps.dimension = gnss::FixDimension::ThreeD;
        dgps.quality = gnss::FixQuality::Dgps;
        dgps.latitude = 0.0;
        dgps.longitude = 0.0;
        dgps.altitude = -12.5;
        QTest::newRow("DGPS 3D on the equator, below sea level") << dgps << "DGPS, 3D"
                                                                 << "0.000000° N, 0.000000° E"
                                                                 << "0.000000, 0.000000"
                                                                 << "-12.5 m";
        gnss::Fix geoidOnly;
        geoidOnly.geoidSeparation = 46.9;
        QTest::newRow("geoid separation alone") << geoidOnly << "no fix"
                                                << ""
                                                << ""
                                                << "geoid 46.9 m";
    }
    void fix() {
        QFETCH(gnss::Fix, fix);
        QFETCH(QString, kind);
        QFETCH(QString, position);
        QFETCH(QString, copied);
        QFETCH(QString, altitude);
        QCOMPARE(QString::fromStdString(FixText(fix)), kind);
        QCOMPARE(QString::fromStdString(PositionText(fix)), position);
        QCOMPARE(QString::fromStdString(PositionForCopy(fix)), copied);
        QCOMPARE(QString::fromStdString(AltitudeText(fix)), altitude);
    }

    void fixText_data() {
        QTest::addColumn<gnss::FixDimension>("dimension");
        QTest::addColumn<gnss::FixQuality>("quality");
        QTest::addColumn<QString>("text");
        using D = gnss::FixDimension;
        using Q = gnss::FixQuality;
        QTest::newRow("autonomous 3D") << D::ThreeD << Q::Autonomous << "3D";
        QTest::newRow("autonomous 2D") << D::TwoD << Q::Autonomous << "2D";
        QTest::newRow("DGPS 2D") << D::TwoD << Q::Dgps << "DGPS, 2D";
        QTest::newRow("RTK fixed 3D") << D::ThreeD << Q::RtkFixed << "RTK fixed, 3D";
        QTest::newRow("RTK float 3D") << D::ThreeD << Q::RtkFloat << "RTK float, 3D";
        QTest::newRow("precise 3D") << D::ThreeD << Q::Precise << "precise, 3D";
        QTest::newRow("dead reckoning") << D::TwoD << Q::DeadReckoning << "dead reckoning";
        QTest::newRow("no fix") << D::NoFix << Q::None << "no fix";
        QTest::newRow("manual input is no fix") << D::NoFix << Q::Manual << "no fix";
    }
    void fixText() {
        QFETCH(gnss::FixDimension, dimension);
        QFETCH(gnss::FixQuality, quality);
        QFETCH(QString, text);
        gnss::Fix fix;
        fix.dimension = dimension;
        fix.quality = quality;
        QCOMPARE(QString::fromStdString(FixText(fix)), text);
    }

    void satelliteCounts_data() {
        QTest::addColumn<gnss::Summary>("summary");
        QTest::addColumn<QString>("text");
        gnss::Summary gsa;
        gsa.systems[0] = {11, 8};
        gsa.systems[2] = {7, 5};
        gsa.systems[3] = {0, 0};
        gsa.used = 13;
        QTest::newRow("GSA lists") << gsa << "GPS 8/11  GLONASS 5/7";
        gnss::Summary gga;
        gga.systems[0] = {5, {}};
        gga.used = 8;
        QTest::newRow("GGA count only") << gga << "GPS ?/5, 8 used in all";
        gnss::Summary ggaWithoutView;
        ggaWithoutView.used = 8;
        QTest::newRow("GGA count, nothing in view") << ggaWithoutView << "8 used in all";
        gnss::Summary untold;
        untold.systems[0] = {5, {}};
        QTest::newRow("nothing told of the used") << untold << "GPS ?/5";
    }
    void satelliteCounts() {
        QFETCH(gnss::Summary, summary);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(SatelliteCountText(summary)), text);
    }

    // Every GNSS text read back from what a model made of known sentences, so that a wrong
    // unit or field shows: 22.4 knots over ground at 84.4 degrees (NMEA 0183 RMC example).
    void gnssTextsReadBack() {
        constexpr double kKmhPerKnot = 1.852;
        const auto line = [](std::string body) {
            unsigned sum = 0;
            for (const char c : body)
                sum ^= static_cast<unsigned char>(c);
            char checksum[8];
            std::snprintf(checksum, sizeof checksum, "*%02X\r\n", sum);
            return "$" + body + checksum;
        };
        gnss::Model model(gnss::TimePoint{});
        const gnss::TimePoint now = gnss::TimePoint{} + seconds(1);
        for (const std::string body :
             {"GPRMC,123519,A,4807.038,N,01131.000,W,022.4,084.4,230394,003.1,W",
              "GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,",
              "GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1",
              "GPGSV,1,1,04,04,40,083,46,05,32,191,39,09,55,201,40,12,28,207,35"})
            model.Feed(line(body), now);
        const gnss::Fix& fix = model.CurrentFix();
        const QString speed = QString::number(22.4 * kKmhPerKnot, 'f', 1);
        QCOMPARE(QString::fromStdString(MotionText(fix)), speed + " km/h, 84.4°");
        QCOMPARE(QString::fromStdString(FixText(fix)), QStringLiteral("3D"));
        QCOMPARE(QString::fromStdString(UtcText(fix)), QStringLiteral("1994-03-23 12:35:19 UTC"));
        QCOMPARE(QString::fromStdString(PositionText(fix)),
                 QStringLiteral("48.117300° S, 11.516667° W"));
        QCOMPARE(QString::fromStdString(PositionForCopy(fix)),
                 QStringLiteral("-48.117300, -11.516667"));
        QCOMPARE(QString::fromStdString(AltitudeText(fix)),
                 QStringLiteral("545.4 m, geoid 46.9 m"));
        QCOMPARE(QString::fromStdString(DopText(fix)),
                 QStringLiteral("PDOP 2.5  HDOP 1.3  VDOP 2.1"));
        QCOMPARE(QString::fromStdString(SatelliteCountText(model.Summarize(now))),
                 QStringLiteral("GPS 4/4"));
    }

    void clockTime_data() {
        QTest::addColumn<int>("utcHour");
        QTest::addColumn<int>("utcMinute");
        QTest::addColumn<int>("offsetMinutes");
        QTest::addColumn<QString>("text");
        // 2026-12-17 UTC; the local date moves with the offset.
        QTest::newRow("UTC+1") << 17 << 45 << 60 << "2026-12-17 18:45 (UTC+01:00)";
        QTest::newRow("UTC-5 before UTC midnight, the day before")
            << 2 << 10 << -300 << "2026-12-16 21:10 (UTC-05:00)";
        QTest::newRow("UTC+5:30 past local midnight")
            << 20 << 0 << 330 << "2026-12-18 01:30 (UTC+05:30)";
        QTest::newRow("UTC") << 0 << 0 << 0 << "2026-12-17 00:00 (UTC+00:00)";
    }
    void clockTime() {
        QFETCH(int, utcHour);
        QFETCH(int, utcMinute);
        QFETCH(int, offsetMinutes);
        QFETCH(QString, text);
        rds::ClockTime clock;
        clock.utc = sys_days(year(2026) / December / 17) + hours(utcHour) + minutes(utcMinute);
        clock.localOffset = minutes(offsetMinutes);
        QCOMPARE(QString::fromStdString(ClockTimeText(clock)), text);
        QVERIFY(ClockTimeText(std::nullopt).empty());
    }

    // 2A segments as "n:four characters"; a segment that has not arrived shows as U+2591, never
    // as blanks that read like text.
    void radioText_data() {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("text");

        QTest::newRow("segment 1 of \"Hello World\" missing")
            << QStringList{"0:Hell", "2:rld\r"} << QStringLiteral("Hell░░░░rld");
        QTest::newRow("complete, ended by CR")
            << QStringList{"0:Hell", "1:o Wo", "2:rld\r"} << QStringLiteral("Hello World");
        QTest::newRow("received spaces before a missing segment stay")
            << QStringList{"0:Hi  ", "2:!\r  "} << QStringLiteral("Hi  ░░░░!");
        QTest::newRow("no end yet: every later position of the 64 missing")
            << QStringList{"0:Hell", "1:o Wo"}
            << QStringLiteral("Hello Wo") + QString(56, QChar(0x2591));
        QTest::newRow("nothing received") << QStringList{} << QString();
    }
    void radioText() {
        QFETCH(QStringList, segments);
        QFETCH(QString, text);
        rds::RadioText radioText;
        for (const QString& segment : segments) {
            const QStringList parts = segment.split(':');
            const QByteArray chars = parts[1].toLatin1();
            const std::array<std::uint8_t, 4> bytes = {
                static_cast<std::uint8_t>(chars[0]), static_cast<std::uint8_t>(chars[1]),
                static_cast<std::uint8_t>(chars[2]), static_cast<std::uint8_t>(chars[3])};
            radioText.Store2A(false, parts[0].toUInt(), bytes);
        }
        QCOMPARE(QString::fromStdString(RadioTextText(radioText)), text);
    }

    // The placeholder must never be a character a station can send.
    void missingCharacterIsNoRdsCharacter() {
        QCOMPARE(QString::fromUtf8(kMissingCharacter.data(),
                                   static_cast<qsizetype>(kMissingCharacter.size())),
                 QString(QChar(0x2591)));
        for (int code = 0; code < 256; ++code)
            QVERIFY2(rds::CharToCodePoint(static_cast<std::uint8_t>(code)) != 0x2591,
                     qPrintable(QString::number(code, 16)));
    }

    void age_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << 12 << "12 s ago";
        QTest::newRow("last second before a minute") << 59 << "59 s ago";
        QTest::newRow("minutes, rounded down") << 179 << "2 min ago";
        QTest::newRow("hours") << 7200 << "2 h ago";
    }
    void age() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(AgeText(std::chrono::seconds(seconds))), text);
    }

    void unknownIsEmpty() {
        QVERIFY(PiText(std::nullopt).empty());
        QVERIFY(PtyText(std::nullopt).empty());
        QVERIFY(FlagsText(std::nullopt, std::nullopt, std::nullopt).empty());
        QVERIFY(AfText({}).empty());
        QVERIFY(DurationText(std::nullopt).empty());
        QVERIFY(DopText(gnss::Fix{}).empty());
        QVERIFY(UtcText(gnss::Fix{}).empty());
        QVERIFY(SatelliteCountText(gnss::Summary{}).empty());
        QCOMPARE(QString::fromStdString(FlagsText(false, std::nullopt, false)),
                 QStringLiteral("no TP, speech"));
        QCOMPARE(QString::fromStdString(PiText(0x0A0B)), QStringLiteral("0A 0B"));
    }

    // A station of PI D391 cycling through PS "EINSLIVE" (0A segments 0..3) and the RadioText
    // "Hallo" (2A segments 0 and 1, ended by 0x0D), a group every 88 ms for `seconds`, with
    // every `lostEvery`th group lost (none when 0); the text asked at the last group.
    void receptionQuality_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("lostEvery");
        QTest::addColumn<QString>("text");
        QTest::newRow("before the station") << 0.0 << 0 << QString();
        QTest::newRow("one second: no rate yet")
            << 1.0 << 0
            << "PS in 0.3 s, RadioText in 0.4 s, 0 repeated, 0 of 12 segments out of sequence";
        QTest::newRow("six seconds")
            << 6.0 << 0
            << "11.4 groups/s of 11.4 (100 %), PS in 0.3 s, RadioText in 0.4 s, 0 repeated, 0 of "
               "69 segments out of sequence";
        // Every third group lost: PS segment 2 and RadioText segment 1 never arrive, and PS
        // segment 3 follows segment 1 once a round.
        QTest::newRow("a third of the groups lost")
            << 6.0 << 3
            << "7.6 groups/s of 11.4 (67 %), 0 repeated, 11 of 46 segments out of sequence";
    }
    void receptionQuality() {
        QFETCH(double, seconds);
        QFETCH(int, lostEvery);
        QFETCH(QString, text);
        const std::array<rds::Group, 6> cycle = {{{0xD391, 0x0558, 0xCDCD, 0x4549},
                                                  {0xD391, 0x0559, 0xCDCD, 0x4E53},
                                                  {0xD391, 0x055A, 0xCDCD, 0x4C49},
                                                  {0xD391, 0x055B, 0xCDCD, 0x5645},
                                                  {0xD391, 0x2540, 0x4861, 0x6C6C},
                                                  {0xD391, 0x2541, 0x6F0D, 0x2020}}};
        rds::Model model;
        rds::ReceptionQuality quality;
        const rds::TimePoint start = rds::TimePoint{} + 100s;
        rds::TimePoint now = start;
        for (int index = 0; index * 88 <= seconds * 1000 && seconds > 0; ++index) {
            now = start + milliseconds{88 * index};
            if (lostEvery > 0 && index % lostEvery == lostEvery - 1)
                continue;
            const rds::Group& group = cycle[static_cast<std::size_t>(index) % cycle.size()];
            model.Feed(group, now);
            quality.Feed(group, model, now);
        }
        QCOMPARE(QString::fromStdString(ReceptionQualityText(quality, now)), text);
    }
};

QTEST_APPLESS_MAIN(TestStatusText)
#include "tst_status_text.moc"
