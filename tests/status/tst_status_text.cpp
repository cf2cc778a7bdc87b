// The receiver's status in words: the hemispheres, the fix kinds, the station's local time
// across midnight, and unknown values as empty texts, never as zero.

#include "rds_charset.h"
#include "status_text.h"

#include <array>

#include <QtTest>

using namespace kelvora;
using namespace std::chrono;

Q_DECLARE_METATYPE(gnss::Fix)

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
        south.kind = gnss::FixKind::Fix2D;
        south.dimension = gnss::FixDimension::TwoD;
        south.latitude = -33.8688;
        south.longitude = -70.6693;
        QTest::newRow("2D, south and west, no altitude") << south << "2D"
                                                         << "33.868800° S, 70.669300° W"
                                                         << "-33.868800, -70.669300"
                                                         << "";
        gnss::Fix dgps;
        dgps.kind = gnss::FixKind::Dgps;
        dgps.dimension = gnss::FixDimension::ThreeD;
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
};

QTEST_APPLESS_MAIN(TestStatusText)
#include "tst_status_text.moc"
