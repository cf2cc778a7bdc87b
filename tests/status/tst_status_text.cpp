// The receiver's status in words: the hemispheres, the fix dimension and quality, used counts
// that no GSA told, every GNSS text read back from a model, the station's local time across
// midnight, the station's further figures read back from the groups that carry them, and
// unknown values as empty texts, never as zero.

#include "../rds/rds_groups.h"
#include "gnss_model.h"
#include "rds_charset.h"
#include "status_text.h"

#include <array>

#include <QtTest>

using namespace kelvora;
using namespace std::chrono;

// Checks the exact wording of the functions that turn receiver data into display text. Most slots
// come in pairs: the one ending in _data fills a table, and its partner runs once per row, builds
// the input, calls the text function and compares the whole string. Fixes and summaries are mostly
// filled in by hand, while station texts come from groups fed through an rds::Model and picked by
// stationText. The metatype declarations let the gnss types travel through QVariant in those
// tables, so they must stand before the first addColumn that names one. The cases share no state,
// as each builds its own fix, model or clock.
Q_DECLARE_METATYPE(gnss::Fix)
Q_DECLARE_METATYPE(gnss::Summary)
Q_DECLARE_METATYPE(gnss::FixDimension)
Q_DECLARE_METATYPE(gnss::FixQuality)

namespace {

// A station's text as the status window shows it, named as the rows of stationTexts name it.
QString stationText(const QString& which, const rds::Model& rds) {
    // A single text lands here; the two kinds that give a list return early below. A name that
    // matches no branch ends the run in qFatal, so a mistyped row cannot pass as an empty text.
    std::string text;
    if (which == "country")
        text = CountryText(rds.Pi(), rds.Ecc());
    else if (which == "language")
        text = LanguageText(rds.Language());
    else if (which == "pin")
        text = PinText(rds.Pin());
    else if (which == "ptyn")
        text = PtynText(rds.Ptyn());
    else if (which == "lps")
        text = LongPsText(rds.LongPs());
    else if (which == "item")
        text = RtPlusItemText(rds);
    else if (which == "di")
        text = DiText(rds.Di());
    else if (which == "versions")
        text = VersionsText(rds.VersionsSent());
    else if (which == "call letters")
        text = RbdsCallLettersText(rds.Pi());
    else if (which == "eon" || which == "oda") {
        // One text per network or application, joined with " | " so that a row can hold the whole
        // list, its order included, in one expected string.
        QStringList lines;
        if (which == "eon")
            for (const rds::OtherNetwork& network : rds.OtherNetworks())
                lines << QString::fromStdString(OtherNetworkText(network));
        else
            for (const rds::Oda& oda : rds.OdaList())
                lines << QString::fromStdString(OdaText(oda));
        return lines.join(" | ");
    } else
        qFatal("no text %s", qPrintable(which));
    return QString::fromStdString(text);
}

// Group 1A variant `variant` with its data in block C bits 11..0 and the PIN in block D.
QString slowLabels(unsigned variant, unsigned data, std::uint16_t pin = 0) {
    // The shift binds tighter than the OR: variant 3 with 0x1A3 gives 0x3000 | 0x1A3 = 0x31A3.
    // Data wider than 12 bits would spill into the variant and change what the group means.
    return StationGroup("1A", 0, static_cast<std::uint16_t>(variant << 12 | data), pin);
}

// 18th, 14:30 as IEC 62106 sends a PIN: day, hour and minute in bits 15..11, 10..6 and 5..0.
constexpr std::uint16_t kPin18th1430 = 18 << 11 | 14 << 6 | 30;

} // namespace

// Qt Test finds a table by name, the slot's own name plus _data, so a test and its table must be
// renamed together; without its table QFETCH has nothing to fetch. The column names and types must
// match the QFETCH lines as well.
class TestStatusText : public QObject {
    Q_OBJECT
private slots:
    void fix_data() {
        QTest::addColumn<gnss::Fix>("fix");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("altitude");

        // A default Fix has unset coordinates, not zero ones, hence the empty position; compare
        // the equator row, where zeros are printed.
        gnss::Fix unknown;
        QTest::newRow("nothing known") << unknown << "no fix"
                                       << ""
                                       << ""
                                       << "";
        // The sign becomes a hemisphere letter in the shown position but stays a sign in the
        // copied one: -33.8688 reads "33.868800° S" and "-33.868800". Both are padded to six
        // decimals.
        gnss::Fix south;
        south.dimension = gnss::FixDimension::TwoD;
        south.quality = gnss::FixQuality::Autonomous;
        south.latitude = -33.8688;
        south.longitude = -70.6693;
        QTest::newRow("2D, south and west, no altitude") << south << "2D"
                                                         << "33.868800° S, 70.669300° W"
                                                         << "-33.868800, -70.669300"
                                                         << "";
        // Zero is a known value and must not be taken for a missing one: it prints in full and
        // counts as N and E. The altitude keeps its minus sign.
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
        // The separation is shown without an altitude before it, so the text must not start with a
        // stray comma or a made-up 0 m.
        gnss::Fix geoidOnly;
        geoidOnly.geoidSeparation = 46.9;
        QTest::newRow("geoid separation alone") << geoidOnly << "no fix"
                                                << ""
                                                << ""
                                                << "geoid 46.9 m";
    }
    // All four texts are taken from the same Fix, so a row also shows that a field missing for one
    // text leaves the others intact.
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

    // The quality stands before the dimension, parted by a comma, except that an autonomous fix
    // gets no prefix.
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
        // Dead reckoning replaces the dimension instead of preceding it: the row sets TwoD, yet no
        // "2D" may appear.
        QTest::newRow("dead reckoning") << D::TwoD << Q::DeadReckoning << "dead reckoning";
        QTest::newRow("no fix") << D::NoFix << Q::None << "no fix";
        // With no dimension the quality must not show through, even when it is something other
        // than None.
        QTest::newRow("manual input is no fix") << D::NoFix << Q::Manual << "no fix";
    }
    void fixText() {
        QFETCH(gnss::FixDimension, dimension);
        QFETCH(gnss::FixQuality, quality);
        QFETCH(QString, text);
        // Only the dimension and the quality are set, so the wording must not depend on a position
        // being known.
        gnss::Fix fix;
        fix.dimension = dimension;
        fix.quality = quality;
        QCOMPARE(QString::fromStdString(FixText(fix)), text);
    }

    void satelliteCounts_data() {
        QTest::addColumn<gnss::Summary>("summary");
        QTest::addColumn<QString>("text");
        // Each system holds the count in view first and the used count second, but the text turns
        // them round: {11, 8} reads "8/11". Entry 3 with zeros and entry 1, left unset, are both
        // omitted. The total of 13 is not printed because the systems already account for it (8 +
        // 5).
        gnss::Summary gsa;
        gsa.systems[0] = {11, 8};
        gsa.systems[2] = {7, 5};
        gsa.systems[3] = {0, 0};
        gsa.used = 13;
        QTest::newRow("GSA lists") << gsa << "GPS 8/11  GLONASS 5/7";
        // The used count per system is unset here, which gives "?" and not 0; the total is then
        // appended, as it is the one used figure known. It may exceed the count in view, as 8 does
        // 5.
        gnss::Summary gga;
        gga.systems[0] = {5, {}};
        gga.used = 8;
        QTest::newRow("GGA count only") << gga << "GPS ?/5, 8 used in all";
        // With no system to list, the total stands alone, without a leading comma.
        gnss::Summary ggaWithoutView;
        ggaWithoutView.used = 8;
        QTest::newRow("GGA count, nothing in view") << ggaWithoutView << "8 used in all";
        // Neither the system nor the summary tells a used count, so the "?" stays and no total
        // follows.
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
        // A knot is 1852 metres an hour, so 22.4 knots are 41.4848 km/h, shown as 41.5.
        constexpr double kKmhPerKnot = 1.852;
        // Frames a sentence body the NMEA way: "$", the body, "*", the XOR of the body's
        // characters as two hex digits, CR LF. The body must come without "$" and "*", as neither
        // belongs in the sum. The cast to unsigned char keeps the sum within 0xFF, so the five
        // characters and the terminating zero fit the buffer.
        const auto line = [](std::string body) {
            unsigned sum = 0;
            for (const char c : body)
                sum ^= static_cast<unsigned char>(c);
            char checksum[8];
            std::snprintf(checksum, sizeof checksum, "*%02X\r\n", sum);
            return "$" + body + checksum;
        };
        // The four sentences arrive at one instant, a second after the model's start, and the
        // summary is asked for at that same instant, so nothing has had time to age.
        gnss::Model model(gnss::TimePoint{});
        const gnss::TimePoint now = gnss::TimePoint{} + seconds(1);
        for (const std::string body :
             {"GPRMC,123519,A,4807.038,N,01131.000,W,022.4,084.4,230394,003.1,W",
              "GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,",
              "GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1",
              "GPGSV,1,1,04,04,40,083,46,05,32,191,39,09,55,201,40,12,28,207,35"})
            model.Feed(line(body), now);
        // The sentences disagree on purpose-relevant fields, which shows whose value counts: RMC
        // gives north but the later GGA south, and HDOP is 0.9 in GGA but 1.3 in the GSA after it.
        const gnss::Fix& fix = model.CurrentFix();
        const QString speed = QString::number(22.4 * kKmhPerKnot, 'f', 1);
        QCOMPARE(QString::fromStdString(MotionText(fix)), speed + " km/h, 84.4°");
        QCOMPARE(QString::fromStdString(FixText(fix)), QStringLiteral("3D"));
        QCOMPARE(QString::fromStdString(UtcText(fix)), QStringLiteral("1994-03-23 12:35:19 UTC"));
        // NMEA packs degrees and minutes together: 4807.038 is 48 + 7.038 / 60 = 48.1173 degrees
        // and 01131.000 is 11 + 31 / 60 = 11.516667.
        QCOMPARE(QString::fromStdString(PositionText(fix)),
                 QStringLiteral("48.117300° S, 11.516667° W"));
        QCOMPARE(QString::fromStdString(PositionForCopy(fix)),
                 QStringLiteral("-48.117300, -11.516667"));
        QCOMPARE(QString::fromStdString(AltitudeText(fix)),
                 QStringLiteral("545.4 m, geoid 46.9 m"));
        QCOMPARE(QString::fromStdString(DopText(fix)),
                 QStringLiteral("PDOP 2.5  HDOP 1.3  VDOP 2.1"));
        // GSA lists satellites 04, 05, 09 and 12, and GSV has the same four in view, hence 4/4;
        // the count of 08 in GGA does not appear.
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
        // 02:10 less 300 minutes is 170 minutes before midnight, so the date must step back along
        // with the time. Adjusting just the hour would give the wrong day.
        QTest::newRow("UTC-5 before UTC midnight, the day before")
            << 2 << 10 << -300 << "2026-12-16 21:10 (UTC-05:00)";
        // The offset is not a whole number of hours: 20:00 plus 330 minutes is 01:30 on the next
        // day, and its minutes show after the colon.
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
        // The clock keeps the UTC time and the offset apart; the local time is worked out by
        // ClockTimeText, which is what the rows check.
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

        // Segment n covers positions 4n to 4n + 3, so the gap is positions 4 to 7, four
        // placeholders. The CR at position 11 ends the text and is not shown.
        QTest::newRow("segment 1 of \"Hello World\" missing")
            << QStringList{"0:Hell", "2:rld\r"} << QStringLiteral("Hell░░░░rld");
        QTest::newRow("complete, ended by CR")
            << QStringList{"0:Hell", "1:o Wo", "2:rld\r"} << QStringLiteral("Hello World");
        // The two spaces after "Hi" were received and lie inside the text, so they must not be
        // trimmed; what follows the CR at position 9 is dropped.
        QTest::newRow("received spaces before a missing segment stay")
            << QStringList{"0:Hi  ", "2:!\r  "} << QStringLiteral("Hi  ░░░░!");
        // Without a CR the text may run to its full length: 64 positions less the 8 received leave
        // 56 placeholders.
        QTest::newRow("no end yet: every later position of the 64 missing")
            << QStringList{"0:Hell", "1:o Wo"}
            << QStringLiteral("Hello Wo") + QString(56, QChar(0x2591));
        QTest::newRow("nothing received") << QStringList{} << QString();
    }
    // Each segment needs exactly four characters after the colon, since four bytes are read from
    // it, and none of them may be a colon, since the split would cut the text there.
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
        // Compares the decoded constant as a whole, so it must be the UTF-8 form of one character
        // and nothing more.
        QCOMPARE(QString::fromUtf8(kMissingCharacter.data(),
                                   static_cast<qsizetype>(kMissingCharacter.size())),
                 QString(QChar(0x2591)));
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would
        // not end.
        for (int code = 0; code < 256; ++code)
            QVERIFY2(rds::CharToCodePoint(static_cast<std::uint8_t>(code)) != 0x2591,
                     qPrintable(QString::number(code, 16)));
    }

    void age_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << 12 << "12 s ago";
        QTest::newRow("last second before a minute") << 59 << "59 s ago";
        // 179 seconds are 2 minutes 59 seconds; an age is cut down to the full unit, not rounded
        // to 3 min.
        QTest::newRow("minutes, rounded down") << 179 << "2 min ago";
        QTest::newRow("hours") << 7200 << "2 h ago";
    }
    void age() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // The qualified name is needed because the fetched variable seconds hides the duration
        // type.
        QCOMPARE(QString::fromStdString(AgeText(std::chrono::seconds(seconds))), text);
    }

    // What the groups of a station carry, in words: decoded by the model, worded here.
    void stationTexts_data() {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");

        // A country takes two parts: the first hex digit of the PI code, here D, and the extended
        // country code from variant 0, here E0.
        QTest::newRow("a country") << QStringList{slowLabels(0, 0xE0)} << "country"
                                   << "Germany (D, E0)";
        QTest::newRow("a pair no table names") << QStringList{slowLabels(0, 0xF5)} << "country"
                                               << "unknown country (D, F5)";
        // Variant 3 carries the language, so the country code stays unknown; the PI digit alone
        // fits several countries and must give no name.
        QTest::newRow("no country without the ECC") << QStringList{slowLabels(3, 0x08)} << "country"
                                                    << "";
        QTest::newRow("a language") << QStringList{slowLabels(3, 0x08)} << "language"
                                    << "German (08)";
        // A code missing from the names is printed in hex, so the user still sees what was sent.
        QTest::newRow("a language without a name")
            << QStringList{slowLabels(3, 0x1A3)} << "language"
            << "language 1A3";
        // The packed value is 0x9000 | 0x380 | 0x1E = 0x939E, which must come apart again as day
        // 18, hour 14 and minute 30.
        QTest::newRow("a PIN") << QStringList{slowLabels(0, 0xE0, kPin18th1430)} << "pin"
                               << "18th, 14:30";
        // A PIN of 0 was received and says that there is none, which differs from a PIN not yet
        // received: that gives an empty text.
        QTest::newRow("no PIN") << QStringList{slowLabels(0, 0xE0, 0)} << "pin"
                                << "none";
        QTest::newRow("PTYN, its padding left out")
            << QStringList{StationGroup("10A", 0, CharsAt("Jazz", 0), CharsAt("Jazz", 2)),
                           StationGroup("10A", 1, 0x2020, 0x2020)}
            << "ptyn"
            << "Jazz";
        QTest::newRow("PTYN with one segment: none yet")
            << QStringList{StationGroup("10A", 0, CharsAt("Jazz", 0), CharsAt("Jazz", 2))} << "ptyn"
            << "";
        // The two bytes of "ö" are bytes 7 and 8, so they fall into segments 1 and 2. The bytes
        // must be joined before they are decoded as UTF-8; decoding segment by segment would break
        // the character.
        const QByteArray koeln = "1LIVE K\xC3\xB6ln   ";
        QTest::newRow("long PS in UTF-8, its padding left out")
            << QStringList{StationGroup("15A", 0, CharsAt(koeln, 0), CharsAt(koeln, 2)),
                           StationGroup("15A", 1, CharsAt(koeln, 4), CharsAt(koeln, 6)),
                           StationGroup("15A", 2, CharsAt(koeln, 8), CharsAt(koeln, 10)),
                           StationGroup("15A", 3, 0x2020, 0x0D20)}
            << "lps" << QStringLiteral("1LIVE Köln");
        // 0xC3 opens a two-byte character, but 0x28 cannot continue it. The lone lead byte becomes
        // U+FFFD and the 0x28 survives as "(".
        QTest::newRow("long PS, ill-formed UTF-8 replaced")
            << QStringList{StationGroup("15A", 0, 0x4F4B, 0xC328),
                           StationGroup("15A", 1, 0x0D20, 0)}
            << "lps" << QStringLiteral("OK\uFFFD(");
        // The CR gives the end, but segment 0 is missing. Unlike RadioText, the long PS shows no
        // placeholders and stays empty until it is whole.
        QTest::newRow("long PS with a segment missing: none yet")
            << QStringList{StationGroup("15A", 1, 0x0D20, 0)} << "lps"
            << "";
        // RadioText "Hit by Band\r" tagged by RT+ in 11A: title 0..2, artist 7..10.
        const QStringList tagged =
            QStringList{StationGroup("3A", 22, 0, 0x4BD7)} + RadioText2A("Hit by Band\r", false);
        // Block C, 0x2004, holds type 1 (title), start 0 and length 2; block D, 0x20E3, holds type
        // 4 (artist), start 7 and length 3. The length counts the characters after the first,
        // hence 0..2 and 7..10.
        QTest::newRow("RT+ title and artist")
            << tagged + QStringList{StationGroup("11A", 0x08, 0x2004, 0x20E3)} << "item"
            << QStringLiteral("Hit \u2013 Band");
        // Keeps the 3A group and the first RadioText group, "Hit ". The title is complete, but
        // positions 7 to 10 have not arrived, so the artist shows as "?".
        QTest::newRow("RT+ without the artist's characters")
            << tagged.mid(0, 2) + QStringList{StationGroup("11A", 0x08, 0x2004, 0x20E3)} << "item"
            << QStringLiteral("Hit \u2013 ?");
        // The tags are the same as before; the cleared 0x08, the item running bit, is what must
        // suppress them.
        QTest::newRow("RT+, no item running")
            << tagged + QStringList{StationGroup("11A", 0x00, 0x2004, 0x20E3)} << "item"
            << "no item running";
        // The item runs, but both tags have type 0, which marks nothing, so the text is empty and
        // not "no item running".
        QTest::newRow("RT+ tagging neither")
            << tagged + QStringList{StationGroup("11A", 0x08, 0, 0)} << "item"
            << "";
        // The low four bits of the second argument choose the variant and 0x10 is the other
        // network's TP. Variants 0 to 3 bring the PS by pairs, variant 4 the frequencies, variant
        // 13 the PTY and TA, variant 14 the PIN. 0xE2 announces two frequencies, 0x69 and 0x75,
        // and 0xCD is filler, hence "AF 2".
        QTest::newRow("an other network with all it told")
            << QStringList{StationGroup("14A", 0x10, CharsAt("WDR 4   ", 0), 0xD393),
                           StationGroup("14A", 0x11, CharsAt("WDR 4   ", 2), 0xD393),
                           StationGroup("14A", 0x12, CharsAt("WDR 4   ", 4), 0xD393),
                           StationGroup("14A", 0x13, CharsAt("WDR 4   ", 6), 0xD393),
                           StationGroup("14A", 0x14, 0xE269, 0xD393),
                           StationGroup("14A", 0x14, 0x75CD, 0xD393),
                           StationGroup("14A", 0x1D, 3 << 11 | 1, 0xD393),
                           StationGroup("14A", 0x1E, kPin18th1430, 0xD393)}
            << "eon"
            << "D3 93 WDR 4, PTY 3, TP, TA, AF 2, PIN 18th, 14:30";
        // In 14B the bits 0x10 and 0x08 are TP and TA. The first network sent neither, so its PI
        // code stands alone.
        QTest::newRow("other networks, one a line")
            << QStringList{StationGroup("14B", 0x00, 0xD391, 0xD393),
                           StationGroup("14B", 0x18, 0xD391, 0xD394)}
            << "eon"
            << "D3 93 | D3 94, TP, TA";
        QStringList stereo;
        QStringList mono;
        // Addresses 0 and 3 pass the modulo test, so the stereo list sends 4, 1, 2, 7 in the low
        // bits and the mono list 0, 1, 2, 3.
        for (unsigned address = 0; address < 4; ++address) {
            // IEC 62106 0A: DI bit in block B bit 2; address 0 carries d3, address 3 d0.
            stereo << StationGroup("0A", (address % 3 == 0 ? 0x04U : 0U) | address, 0xCDCD, 0x2020);
            mono << StationGroup("0A", address, 0xCDCD, 0x2020);
        }
        QTest::newRow("DI") << stereo << "di"
                            << "stereo, dynamic PTY";
        QTest::newRow("DI without a flag") << mono << "di"
                                           << "mono";
        // All flags received so far are clear, but one is outstanding, so the text must stay empty
        // and not claim mono.
        QTest::newRow("DI, three addresses") << mono.mid(0, 3) << "di"
                                             << "";
        QTest::newRow("versions") << mono + QStringList{StationGroup("2B", 0, 0xD391, 0x4869)}
                                  << "versions"
                                  << "0A, 2B";
        // The second argument is the application's group type times two, plus one for version B:
        // 22 is 11A and 16 is 8A. Two values are special: 0 means no group of its own, and 31
        // (15B) a temporary data fault.
        QTest::newRow("applications")
            << QStringList{StationGroup("3A", 22, 0, 0x4BD7), StationGroup("3A", 16, 0, 0xCD46),
                           StationGroup("3A", 0, 0, 0x1234), StationGroup("3A", 31, 0, 0x6552)}
            << "oda"
            << "RadioText Plus (4BD7) in 11A | RDS-TMC (ALERT-C) (CD46) in 8A | AID 1234, no "
               "groups "
               "of its own | Enhanced RadioText (6552), temporary data fault";
        // Written out as raw blocks because the PI code itself matters: 0x1E20 less 0x1000, the
        // code of KAAA, is 3616 = 5 * 676 + 9 * 26 + 2, which gives F, J, C after the K.
        QTest::newRow("RBDS call letters") << QStringList{"1E20 0408 CDCD 2020"} << "call letters"
                                           << "KFJC";
        // A PI code is known here but gives no call sign, hence "unknown"; without a PI code the
        // text is empty.
        QTest::newRow("a PI code that names no call letters")
            << QStringList{slowLabels(0, 0xE0)} << "call letters"
            << "unknown";
    }
    // The groups go in as a list into a fresh model, so a row must bring along whatever its text
    // depends on, such as the 3A group that announces RT+.
    void stationTexts() {
        QFETCH(QStringList, groups);
        QFETCH(QString, which);
        QFETCH(QString, text);
        rds::Model model;
        FeedStation(model, groups);
        QCOMPARE(stationText(which, model), text);
    }

    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22, 23 and 31 follow
    // their last digit. Hour 6 and minute 5 also check the leading zeros.
    void pinOrdinals_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("1st") << 1 << "1st, 06:05";
        QTest::newRow("2nd") << 2 << "2nd, 06:05";
        QTest::newRow("3rd") << 3 << "3rd, 06:05";
        QTest::newRow("4th") << 4 << "4th, 06:05";
        QTest::newRow("11th") << 11 << "11th, 06:05";
        QTest::newRow("12th") << 12 << "12th, 06:05";
        QTest::newRow("13th") << 13 << "13th, 06:05";
        QTest::newRow("21st") << 21 << "21st, 06:05";
        QTest::newRow("22nd") << 22 << "22nd, 06:05";
        QTest::newRow("23rd") << 23 << "23rd, 06:05";
        QTest::newRow("31st") << 31 << "31st, 06:05";
    }
    void pinOrdinals() {
        QFETCH(int, day);
        QFETCH(QString, text);
        const rds::ProgrammeItemNumber pin{static_cast<std::uint8_t>(day), 6, 5};
        QCOMPARE(QString::fromStdString(PinText(pin)), text);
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
        // A country code without a PI code is half a pair and must name no country.
        QVERIFY(CountryText(std::nullopt, 0xE0).empty());
        QVERIFY(LanguageText(std::nullopt).empty());
        QVERIFY(PinText(std::nullopt).empty());
        QVERIFY(DiText(std::nullopt).empty());
        QVERIFY(VersionsText(0).empty());
        QVERIFY(RbdsCallLettersText(std::nullopt).empty());
        QVERIFY(RtPlusItemText(rds::Model{}).empty());
        // False is a known value, unlike an unset one: the first flag reads "no TP" and the third
        // "speech", while the unset one in between leaves no trace.
        QCOMPARE(QString::fromStdString(FlagsText(false, std::nullopt, false)),
                 QStringLiteral("no TP, speech"));
        // Each byte keeps its leading zero, so the code always reads as two pairs of digits.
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
        // Groups 0 to 11 fit into 1000 ms, hence 12 segments. The PS is complete with group 3 at
        // 264 ms and the RadioText with group 5 at 440 ms, shown as 0.3 s and 0.4 s.
        QTest::newRow("one second: no rate yet")
            << 1.0 << 0
            << "PS in 0.3 s, RadioText in 0.4 s, 0 repeated, 0 of 12 segments out of sequence";
        // 6000 / 88 is 68.2, so groups 0 to 68 are sent, 69 in all. The full rate is 1187.5 bit/s
        // over 104 bits a group, about 11.4 groups a second.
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
        // The segment number sits in the low bits of the second block: 0 to 3 for the PS, then 0
        // and 1 for the RadioText.
        const std::array<rds::Group, 6> cycle = {{{0xD391, 0x0558, 0xCDCD, 0x4549},
                                                  {0xD391, 0x0559, 0xCDCD, 0x4E53},
                                                  {0xD391, 0x055A, 0xCDCD, 0x4C49},
                                                  {0xD391, 0x055B, 0xCDCD, 0x5645},
                                                  {0xD391, 0x2540, 0x4861, 0x6C6C},
                                                  {0xD391, 0x2541, 0x6F0D, 0x2020}}};
        rds::Model model;
        rds::ReceptionQuality quality;
        // A start away from zero shows that the times in the text count from the station's start,
        // not from the clock's.
        const rds::TimePoint start = rds::TimePoint{} + 100s;
        rds::TimePoint now = start;
        // With 0 seconds the second condition keeps even group 0 out, so the quality is asked
        // before anything was fed.
        for (int index = 0; index * 88 <= seconds * 1000 && seconds > 0; ++index) {
            now = start + milliseconds{88 * index};
            // The time and the place in the cycle move on although the group is dropped, so a loss
            // is a real gap. With every third lost, 23 of 69 are missing and 46 remain; rounds 0
            // to 10 each reach PS segment 3 right after segment 1, which makes the 11 out of
            // sequence.
            if (lostEvery > 0 && index % lostEvery == lostEvery - 1)
                continue;
            const rds::Group& group = cycle[static_cast<std::size_t>(index) % cycle.size()];
            // The model takes the group first because the quality is handed the model next; in the
            // other order it would see a model that lacks the current group.
            model.Feed(group, now);
            quality.Feed(group, model, now);
        }
        QCOMPARE(QString::fromStdString(ReceptionQualityText(quality, now)), text);
    }
};

// Makes a main without an application object, so a test added here must not rely on one, for
// example on an event loop.
QTEST_APPLESS_MAIN(TestStatusText)
#include "tst_status_text.moc"
