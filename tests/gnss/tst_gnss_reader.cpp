// The NMEA 0183 line reader and field formats: which lines count as sentences, and how each
// field format takes odd or hostile text.

#include "gnss_test_support.h"
#include "nmea_reader.h"
#include "satellite_numbers.h"

#include <QTest>

using namespace gnss_test;

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<UtcTime>)
Q_DECLARE_METATYPE(std::optional<std::chrono::year_month_day>)
Q_DECLARE_METATYPE(std::optional<SatelliteId>)
Q_DECLARE_METATYPE(Numbering)

namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray WithoutLineEnd(QByteArray line) {
    line.chop(2);
    return line;
}

QString Text(const std::optional<SatelliteId>& id) {
    return id ? QStringLiteral("%1 %2").arg(gnss_test::Text(id->system)).arg(id->svid)
              : QStringLiteral("none");
}

constexpr std::chrono::year_month_day Date(int year, unsigned month, unsigned day) {
    return {std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

} // namespace

class GnssReaderTest : public QObject {
    Q_OBJECT

private slots:
    void sentence_data();
    void sentence();
    void decimal_data();
    void decimal();
    void time_data();
    void time();
    void date_data();
    void date();
    void angle_data();
    void angle();
    void satelliteNumber_data();
    void satelliteNumber();
};

void GnssReaderTest::sentence_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("fields");

    // NMEA 0183 example GGA; the checksum 47 is the one printed with it.
    const QByteArray gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
    QTest::newRow("CR LF") << gga + "\r\n" << true << 15;
    QTest::newRow("no line end") << gga << true << 15;
    QTest::newRow("LF only") << gga + "\n" << true << 15;
    // NMEA 0183 example RMC, checksum 6A.
    QTest::newRow("lower-case checksum")
        << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a\r\n")
        << true << 12;
    QTest::newRow("garbage before the $") << QByteArray("\x3F\xF0\x01 junk$x") + gga << true << 15;
    QTest::newRow("BD talker") << Line("BDGSA,A,3,01,02,03,,,,,,,,,,2.0,1.0,1.7") << true << 18;
    QTest::newRow("one field") << Line("GPZDA") << true << 1;

    QTest::newRow("wrong checksum") << QByteArray(gga).replace("*47", "*46") << false << 0;
    QTest::newRow("one byte changed") << QByteArray(gga).replace("545.4", "545.5") << false << 0;
    QTest::newRow("no checksum") << QByteArray(gga).replace("*47", "") << false << 0;
    QTest::newRow("checksum of one digit") << QByteArray(gga).replace("*47", "*7") << false << 0;
    QTest::newRow("checksum not hex") << QByteArray(gga).replace("*47", "*4G") << false << 0;
    QTest::newRow("text after the checksum") << gga + " \r\n" << false << 0;
    QTest::newRow("* inside") << Line("GPGGA,1*2,") << false << 0;
    QTest::newRow("two sentences run together")
        << QByteArray("$GPGGA,123519,4807.0") + Line("GPZDA,201530.00,04,07,2002,00,00") << true
        << 7;
    QTest::newRow("no $") << WithoutLineEnd(Line("GPZDA,201530.00,04,07,2002,00,00")).mid(1)
                          << false << 0;
    QTest::newRow("proprietary") << Line("PUBX,00,081350.00,4717.113210,N") << false << 0;
    QTest::newRow("talker not read") << Line("IIGGA,123519,4807.038,N") << false << 0;
    QTest::newRow("type not read") << Line("GPTXT,01,01,02,ANTSTATUS=OK") << false << 0;
    QTest::newRow("address of six") << Line("GPGGAX,1") << false << 0;
    QTest::newRow("40 fields") << Line("GPGSV" + std::string(39, ',')) << true << 40;
    QTest::newRow("41 fields") << Line("GPGSV" + std::string(40, ',')) << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("CR LF alone") << QByteArray("\r\n") << false << 0;
    QTest::newRow("$ and checksum") << QByteArray("$*00\r\n") << false << 0;
    QTest::newRow("zero bytes") << QByteArray(80, '\0') << false << 0;
}

void GnssReaderTest::sentence() {
    QFETCH(QByteArray, line);
    QFETCH(bool, read);
    QFETCH(int, fields);

    const auto sentence = ReadSentence(View(line));
    QCOMPARE(sentence.has_value(), read);
    if (sentence) {
        QCOMPARE(static_cast<int>(sentence->count), fields);
        QCOMPARE(sentence->Field(sentence->count), std::string_view());
    }
}

void GnssReaderTest::decimal_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<std::optional<double>>("value");

    QTest::newRow("plain") << QByteArray("545.4") << std::optional(545.4);
    QTest::newRow("negative") << QByteArray("-12.25") << std::optional(-12.25);
    QTest::newRow("plus sign") << QByteArray("+3") << std::optional(3.0);
    QTest::newRow("no digits before the point") << QByteArray(".5") << std::optional(0.5);
    QTest::newRow("no fraction") << QByteArray("5.") << std::optional(5.0);
    QTest::newRow("18 digits") << QByteArray("123456789012345678")
                               << std::optional(123456789012345678.0);
    QTest::newRow("long fraction")
        << QByteArray("0." + QByteArray(60, '3')) << std::optional(1.0 / 3.0);
    QTest::newRow("empty") << QByteArray() << std::optional<double>();
    QTest::newRow("sign alone") << QByteArray("-") << std::optional<double>();
    QTest::newRow("point alone") << QByteArray(".") << std::optional<double>();
    QTest::newRow("19 digits") << QByteArray("1234567890123456789") << std::optional<double>();
    QTest::newRow("300 digits") << QByteArray(300, '9') << std::optional<double>();
    QTest::newRow("exponent") << QByteArray("1e3") << std::optional<double>();
    QTest::newRow("nan") << QByteArray("nan") << std::optional<double>();
    QTest::newRow("NaN") << QByteArray("NaN") << std::optional<double>();
    QTest::newRow("inf") << QByteArray("-inf") << std::optional<double>();
    QTest::newRow("two points") << QByteArray("1.2.3") << std::optional<double>();
    QTest::newRow("two signs") << QByteArray("+-1") << std::optional<double>();
    QTest::newRow("leading space") << QByteArray(" 1") << std::optional<double>();
    QTest::newRow("hex") << QByteArray("0x10") << std::optional<double>();
    QTest::newRow("comma decimal") << QByteArray("1,5") << std::optional<double>();
}

void GnssReaderTest::decimal() {
    QFETCH(QByteArray, field);
    QFETCH(std::optional<double>, value);

    const auto got = ReadDecimal(View(field));
    QVERIFY2(Same(got, value), qPrintable(gnss_test::Text(got)));
}

void GnssReaderTest::time_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<std::optional<UtcTime>>("time");

    QTest::newRow("whole seconds") << QByteArray("123519") << std::optional(UtcTime{12, 35, 19, 0});
    QTest::newRow("hundredths") << QByteArray("083559.25")
                                << std::optional(UtcTime{8, 35, 59, 250});
    QTest::newRow("tenths") << QByteArray("000000.5") << std::optional(UtcTime{0, 0, 0, 500});
    QTest::newRow("microseconds cut to ms")
        << QByteArray("235959.123456") << std::optional(UtcTime{23, 59, 59, 123});
    QTest::newRow("leap second") << QByteArray("235960") << std::optional(UtcTime{23, 59, 60, 0});
    QTest::newRow("empty") << QByteArray() << std::optional<UtcTime>();
    QTest::newRow("hour 24") << QByteArray("240000") << std::optional<UtcTime>();
    QTest::newRow("minute 60") << QByteArray("126000") << std::optional<UtcTime>();
    QTest::newRow("second 61") << QByteArray("123561") << std::optional<UtcTime>();
    QTest::newRow("hhmm only") << QByteArray("1235") << std::optional<UtcTime>();
    QTest::newRow("point without digits") << QByteArray("123519.") << std::optional<UtcTime>();
    QTest::newRow("letter") << QByteArray("12a519") << std::optional<UtcTime>();
    QTest::newRow("signed") << QByteArray("+12351") << std::optional<UtcTime>();
    QTest::newRow("seven digits") << QByteArray("1235190") << std::optional<UtcTime>();
}

void GnssReaderTest::time() {
    QFETCH(QByteArray, field);
    QFETCH(std::optional<UtcTime>, time);

    const auto got = ReadTime(View(field));
    QVERIFY2(got == time, qPrintable(gnss_test::Text(got)));
}

void GnssReaderTest::date_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<std::optional<std::chrono::year_month_day>>("date");

    QTest::newRow("1994") << QByteArray("230394") << std::optional(Date(1994, 3, 23));
    QTest::newRow("80 is 1980") << QByteArray("060180") << std::optional(Date(1980, 1, 6));
    QTest::newRow("79 is 2079") << QByteArray("311279") << std::optional(Date(2079, 12, 31));
    QTest::newRow("leap day") << QByteArray("290224") << std::optional(Date(2024, 2, 29));
    QTest::newRow("no leap day") << QByteArray("290223")
                                 << std::optional<std::chrono::year_month_day>();
    QTest::newRow("day 0") << QByteArray("000124") << std::optional<std::chrono::year_month_day>();
    QTest::newRow("month 13") << QByteArray("011324")
                              << std::optional<std::chrono::year_month_day>();
    QTest::newRow("four-digit year")
        << QByteArray("01012024") << std::optional<std::chrono::year_month_day>();
    QTest::newRow("empty") << QByteArray() << std::optional<std::chrono::year_month_day>();
}

void GnssReaderTest::date() {
    QFETCH(QByteArray, field);
    QFETCH(std::optional<std::chrono::year_month_day>, date);

    const auto got = ReadDdmmyy(View(field));
    QVERIFY2(got == date, qPrintable(gnss_test::Text(got)));
}

void GnssReaderTest::angle_data() {
    QTest::addColumn<bool>("latitude");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("hemisphere");
    QTest::addColumn<std::optional<double>>("degrees");

    QTest::newRow("north") << true << QByteArray("4807.038") << QByteArray("N")
                           << std::optional(48 + 7.038 / 60);
    QTest::newRow("south") << true << QByteArray("3356.4512") << QByteArray("S")
                           << std::optional(-(33 + 56.4512 / 60));
    QTest::newRow("east") << false << QByteArray("01131.000") << QByteArray("E")
                          << std::optional(11 + 31.0 / 60);
    QTest::newRow("west") << false << QByteArray("12311.12") << QByteArray("W")
                          << std::optional(-(123 + 11.12 / 60));
    QTest::newRow("minutes rounding up to 60")
        << true << QByteArray("5959.99999999999999999") << QByteArray("N")
        << std::optional(59 + 59.99999999999999999 / 60);
    QTest::newRow("pole") << true << QByteArray("9000.0000") << QByteArray("N")
                          << std::optional(90.0);
    QTest::newRow("date line") << false << QByteArray("18000.0000") << QByteArray("W")
                               << std::optional(-180.0);
    QTest::newRow("beyond the pole")
        << true << QByteArray("9000.0001") << QByteArray("N") << std::optional<double>();
    QTest::newRow("beyond the date line")
        << false << QByteArray("18000.0001") << QByteArray("E") << std::optional<double>();
    QTest::newRow("minutes 60") << true << QByteArray("4760.000") << QByteArray("N")
                                << std::optional<double>();
    QTest::newRow("latitude with E")
        << true << QByteArray("4807.038") << QByteArray("E") << std::optional<double>();
    QTest::newRow("no hemisphere")
        << true << QByteArray("4807.038") << QByteArray() << std::optional<double>();
    QTest::newRow("no value") << true << QByteArray() << QByteArray("N") << std::optional<double>();
    QTest::newRow("point alone") << true << QByteArray(".") << QByteArray("N")
                                 << std::optional<double>();
    QTest::newRow("signed") << true << QByteArray("-4807.038") << QByteArray("N")
                            << std::optional<double>();
    QTest::newRow("nan") << false << QByteArray("nan") << QByteArray("E")
                         << std::optional<double>();
    QTest::newRow("huge") << false << QByteArray(40, '9') << QByteArray("E")
                          << std::optional<double>();
}

void GnssReaderTest::angle() {
    QFETCH(bool, latitude);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, hemisphere);
    QFETCH(std::optional<double>, degrees);

    const auto got = latitude ? ReadLatitude(View(value), View(hemisphere))
                              : ReadLongitude(View(value), View(hemisphere));
    QVERIFY2(Same(got, degrees), qPrintable(gnss_test::Text(got)));
}

void GnssReaderTest::satelliteNumber_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<Numbering>("numbering");
    QTest::addColumn<std::optional<SatelliteId>>("id");

    const auto id = [](System system, int svid) {
        return std::optional(SatelliteId{system, static_cast<std::uint8_t>(svid)});
    };
    const std::optional<SatelliteId> none;
    // The ranges that GP and GN talkers share, NMEA 0183 4.10 and 4.11: both ends of each and
    // the numbers just outside.
    QTest::newRow("0") << 0 << Numbering::Shared << none;
    QTest::newRow("GPS first") << 1 << Numbering::Shared << id(System::Gps, 1);
    QTest::newRow("GPS last") << 32 << Numbering::Shared << id(System::Gps, 32);
    QTest::newRow("SBAS 33 is PRN 120") << 33 << Numbering::Shared << id(System::Sbas, 120);
    QTest::newRow("SBAS 64 is PRN 151") << 64 << Numbering::Shared << id(System::Sbas, 151);
    QTest::newRow("GLONASS 65 is slot 1") << 65 << Numbering::Shared << id(System::Glonass, 1);
    QTest::newRow("GLONASS 96 is slot 32") << 96 << Numbering::Shared << id(System::Glonass, 32);
    QTest::newRow("97") << 97 << Numbering::Shared << none;
    QTest::newRow("119") << 119 << Numbering::Shared << none;
    QTest::newRow("SBAS PRN 120") << 120 << Numbering::Shared << id(System::Sbas, 120);
    QTest::newRow("SBAS PRN 158") << 158 << Numbering::Shared << id(System::Sbas, 158);
    QTest::newRow("159") << 159 << Numbering::Shared << none;
    QTest::newRow("192") << 192 << Numbering::Shared << none;
    QTest::newRow("QZSS 193 is 1") << 193 << Numbering::Shared << id(System::Qzss, 1);
    QTest::newRow("QZSS 200 is 8") << 200 << Numbering::Shared << id(System::Qzss, 8);
    QTest::newRow("QZSS 202 is 10") << 202 << Numbering::Shared << id(System::Qzss, 10);
    QTest::newRow("old BeiDou 203 is C03") << 203 << Numbering::Shared << id(System::BeiDou, 3);
    QTest::newRow("old BeiDou 263 is C63") << 263 << Numbering::Shared << id(System::BeiDou, 63);
    QTest::newRow("264") << 264 << Numbering::Shared << none;
    QTest::newRow("300") << 300 << Numbering::Shared << none;
    QTest::newRow("Galileo 301") << 301 << Numbering::Shared << id(System::Galileo, 1);
    QTest::newRow("Galileo 336") << 336 << Numbering::Shared << id(System::Galileo, 36);
    QTest::newRow("337") << 337 << Numbering::Shared << none;
    QTest::newRow("400") << 400 << Numbering::Shared << none;
    QTest::newRow("BeiDou 401") << 401 << Numbering::Shared << id(System::BeiDou, 1);
    QTest::newRow("BeiDou 463") << 463 << Numbering::Shared << id(System::BeiDou, 63);
    QTest::newRow("464") << 464 << Numbering::Shared << none;
    // A system's own talker or system id numbers from 1; the shared range of the same system
    // still counts, another system's does not.
    QTest::newRow("GLONASS own 0") << 0 << Numbering::Glonass << none;
    QTest::newRow("GLONASS own 1") << 1 << Numbering::Glonass << id(System::Glonass, 1);
    QTest::newRow("GLONASS own 32") << 32 << Numbering::Glonass << id(System::Glonass, 32);
    QTest::newRow("GLONASS own 33") << 33 << Numbering::Glonass << none;
    QTest::newRow("GLONASS own 64") << 64 << Numbering::Glonass << none;
    QTest::newRow("GLONASS own 65") << 65 << Numbering::Glonass << id(System::Glonass, 1);
    QTest::newRow("GLONASS own 96") << 96 << Numbering::Glonass << id(System::Glonass, 32);
    QTest::newRow("GLONASS own 97") << 97 << Numbering::Glonass << none;
    QTest::newRow("Galileo own 0") << 0 << Numbering::Galileo << none;
    QTest::newRow("Galileo own 1") << 1 << Numbering::Galileo << id(System::Galileo, 1);
    QTest::newRow("Galileo own 36") << 36 << Numbering::Galileo << id(System::Galileo, 36);
    QTest::newRow("Galileo own 37") << 37 << Numbering::Galileo << none;
    QTest::newRow("Galileo own 301") << 301 << Numbering::Galileo << id(System::Galileo, 1);
    QTest::newRow("Galileo own 336") << 336 << Numbering::Galileo << id(System::Galileo, 36);
    QTest::newRow("BeiDou own 0") << 0 << Numbering::BeiDou << none;
    QTest::newRow("BeiDou own 1") << 1 << Numbering::BeiDou << id(System::BeiDou, 1);
    QTest::newRow("BeiDou own 63") << 63 << Numbering::BeiDou << id(System::BeiDou, 63);
    QTest::newRow("BeiDou own 64") << 64 << Numbering::BeiDou << none;
    QTest::newRow("BeiDou own 65") << 65 << Numbering::BeiDou << none;
    QTest::newRow("BeiDou own 203") << 203 << Numbering::BeiDou << id(System::BeiDou, 3);
    QTest::newRow("BeiDou own 201 is no BeiDou") << 201 << Numbering::BeiDou << none;
    QTest::newRow("BeiDou own 401") << 401 << Numbering::BeiDou << id(System::BeiDou, 1);
    QTest::newRow("BeiDou own 463") << 463 << Numbering::BeiDou << id(System::BeiDou, 63);
    QTest::newRow("QZSS own 0") << 0 << Numbering::Qzss << none;
    QTest::newRow("QZSS own 1") << 1 << Numbering::Qzss << id(System::Qzss, 1);
    QTest::newRow("QZSS own 10") << 10 << Numbering::Qzss << id(System::Qzss, 10);
    QTest::newRow("QZSS own 11") << 11 << Numbering::Qzss << none;
    QTest::newRow("QZSS own 193") << 193 << Numbering::Qzss << id(System::Qzss, 1);
    QTest::newRow("QZSS own 202") << 202 << Numbering::Qzss << id(System::Qzss, 10);
}

void GnssReaderTest::satelliteNumber() {
    QFETCH(int, number);
    QFETCH(Numbering, numbering);
    QFETCH(std::optional<SatelliteId>, id);

    const auto got = IdentifySatellite(number, numbering);
    QVERIFY2(got == id, qPrintable(::Text(got)));
}

QTEST_APPLESS_MAIN(GnssReaderTest)

#include "tst_gnss_reader.moc"
