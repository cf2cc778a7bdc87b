// The GNSS model fed NMEA 0183 lines as receivers send them: the fix it keeps, the satellites
// it assembles from GSV and marks from GSA, the summary, ageing, and what each line changed.
// Sentences are those of the NMEA 0183 field tables and of receiver manuals (u-blox, SiRF,
// Garmin examples); Line() adds their checksums.

#include "gnss_test_support.h"

#include <QTest>

#include <numeric>
#include <random>

using namespace gnss_test;

Q_DECLARE_METATYPE(Fix)
Q_DECLARE_METATYPE(SignalReport)
Q_DECLARE_METATYPE(Summary)
Q_DECLARE_METATYPE(Changes)

namespace {

using std::chrono::milliseconds;

constexpr std::chrono::year_month_day MakeDate(int year, unsigned month, unsigned day) {
    return {std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

constexpr double kKnot = 1852.0 / 3600.0; // metres per second
constexpr double kKmh = 1000.0 / 3600.0;  // metres per second

// The NMEA 0183 example fix: 48 07.038' N 11 31.000' E at 12:35:19.
const QByteArray kGga = Line("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const QByteArray kRmc = Line("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
constexpr double kLatitude = 48 + 7.038 / 60;
constexpr double kLongitude = 11 + 31.0 / 60;

// A GPS set of three sentences from the u-blox protocol description; 05 and 10 in view but
// not tracked.
const QByteArray kGsv1 = Line("GPGSV,3,1,10,23,38,230,44,29,71,156,47,07,29,116,41,08,09,081,36");
const QByteArray kGsv2 = Line("GPGSV,3,2,10,10,07,189,,05,05,220,,09,34,274,42,18,25,309,44");
const QByteArray kGsv3 = Line("GPGSV,3,3,10,26,82,187,47,28,43,056,46");

QList<SignalReport> SetSignals(std::optional<int> snr23 = 44) {
    return {Sat(System::Gps, 5, 5, 220, kUnknown),  Sat(System::Gps, 7, 29, 116, 41),
            Sat(System::Gps, 8, 9, 81, 36),         Sat(System::Gps, 9, 34, 274, 42),
            Sat(System::Gps, 10, 7, 189, kUnknown), Sat(System::Gps, 18, 25, 309, 44),
            Sat(System::Gps, 23, 38, 230, snr23),   Sat(System::Gps, 26, 82, 187, 47),
            Sat(System::Gps, 28, 43, 56, 46),       Sat(System::Gps, 29, 71, 156, 47)};
}

// As GSA lists mark them: the listed satellites of the system used, all others not.
QList<SignalReport> Used(QList<SignalReport> satellites, std::initializer_list<int> svids,
                         System system = System::Gps) {
    for (SignalReport& satellite : satellites) {
        satellite.used = satellite.system == system &&
                         std::find(svids.begin(), svids.end(), satellite.svid) != svids.end();
    }
    return satellites;
}

// The satellites of EpochLines(0).
QList<SignalReport> EpochSignals() {
    return {Sat(System::Gps, 5, 5, 220, kUnknown, false, 1),
            Sat(System::Gps, 7, 29, 116, 41, true, 1),
            Sat(System::Gps, 8, 9, 81, 36, true, 1),
            Sat(System::Gps, 9, 34, 274, 42, true, 1),
            Sat(System::Gps, 10, 7, 189, 20, false, 1),
            Sat(System::Gps, 18, 25, 309, 44, true, 1),
            Sat(System::Gps, 23, 38, 230, 44, true, 1),
            Sat(System::Gps, 26, 82, 187, kUnknown, false, 1),
            Sat(System::Gps, 28, 43, 56, kUnknown, false, 1),
            Sat(System::Gps, 29, 71, 156, 47, true, 1),
            Sat(System::Glonass, 1, 64, 37, 41, true, 1),
            Sat(System::Glonass, 2, 5, 318, kUnknown, false, 1),
            Sat(System::Glonass, 3, 19, 262, 37, true, 1),
            Sat(System::Glonass, 16, 47, 314, 44, true, 1),
            Sat(System::Glonass, 17, 27, 133, 39, true, 1),
            Sat(System::Glonass, 24, 11, 25, kUnknown, false, 1),
            Sat(System::Galileo, 4, 38, 70, 40, true, 7),
            Sat(System::Galileo, 9, 53, 295, 44, true, 7),
            Sat(System::Galileo, 30, 12, 200, kUnknown, false, 7)};
}

QString Names(Changes changes) {
    static const char* const kNames[] = {"Time", "Fix", "Position", "Motion", "Dop", "Satellites"};
    QStringList names;
    for (int change = 0; change <= static_cast<int>(Change::Satellites); ++change) {
        if (changes.Has(static_cast<Change>(change))) {
            names << QString::fromLatin1(kNames[change]);
        }
    }
    return names.isEmpty() ? QStringLiteral("nothing") : names.join(',');
}

Changes Make(std::initializer_list<Change> list) {
    Changes changes;
    for (const Change change : list) {
        changes.Add(change);
    }
    return changes;
}

QString SnrDifferences(const char* name, const SnrFigures& got, const SnrFigures& want) {
    Differences d;
    d.Field("count", got.count, want.count);
    d.Field("mean", got.mean, want.mean);
    d.Field("best", got.best, want.best);
    return d.Joined(QString::fromLatin1(name) + QStringLiteral(" SNR: "));
}

QString SummaryDifferences(const Summary& got, const Summary& want) {
    Differences d;
    d.Field("dimension", got.dimension, want.dimension);
    d.Field("quality", got.quality, want.quality);
    d.Field("pdop", got.pdop, want.pdop);
    d.Field("hdop", got.hdop, want.hdop);
    d.Field("vdop", got.vdop, want.vdop);
    d.Field("inView", got.inView, want.inView);
    d.Field("used", got.used, want.used);
    for (const System system : kSystems) {
        const QString name = gnss_test::Text(system);
        d.Field(qPrintable(name + QStringLiteral(" in view")), got.Of(system).inView,
                want.Of(system).inView);
        d.Field(qPrintable(name + QStringLiteral(" used")), got.Of(system).used,
                want.Of(system).used);
    }
    for (const QString& snr : {SnrDifferences("in view", got.inViewSnr, want.inViewSnr),
                               SnrDifferences("used", got.usedSnr, want.usedSnr)}) {
        if (!snr.isEmpty()) {
            d.Add(snr);
        }
    }
    d.Field("timeToFirstFix", got.timeToFirstFix, want.timeToFirstFix);
    d.Field("fixAge", got.fixAge, want.fixAge);
    return d.Joined();
}

// Counts per system; with GSA lists every system's used count is known, 0 where none listed.
Summary Counts(std::initializer_list<std::pair<System, SystemCounts>> systems) {
    Summary summary;
    const bool gsaLists = std::any_of(systems.begin(), systems.end(),
                                      [](const auto& entry) { return entry.second.used; });
    if (gsaLists) {
        summary.used = 0;
        for (SystemCounts& counts : summary.systems) {
            counts.used = 0;
        }
    }
    for (const auto& [system, counts] : systems) {
        summary.systems[static_cast<std::size_t>(system)] = counts;
        summary.inView += counts.inView;
        if (gsaLists) {
            *summary.used += counts.used.value_or(0);
        }
    }
    return summary;
}

SnrFigures Snr(int count, std::optional<double> mean, std::optional<int> best) {
    return {count, mean, best};
}

// An expected fix, said field group by field group.
struct Want {
    Fix fix;

    Want& Of(FixDimension dimension, FixQuality quality) {
        fix.dimension = dimension;
        fix.quality = quality;
        return *this;
    }
    Want& Time(int hour, int minute, int second) {
        fix.time = UtcTime{hour, minute, second, 0};
        return *this;
    }
    Want& Date(int year, unsigned month, unsigned day) {
        fix.date = MakeDate(year, month, day);
        return *this;
    }
    Want& Position(double latitude, double longitude) {
        fix.latitude = latitude;
        fix.longitude = longitude;
        return *this;
    }
    Want& Altitude(std::optional<double> altitude = {}, std::optional<double> geoid = {}) {
        fix.altitude = altitude;
        fix.geoidSeparation = geoid;
        return *this;
    }
    Want& Motion(std::optional<double> speed, std::optional<double> course) {
        fix.speed = speed;
        fix.course = course;
        return *this;
    }
    Want& GsaDops(std::optional<double> pdop, std::optional<double> hdop,
                  std::optional<double> vdop) {
        fix.dopSource = DopSource::Gsa;
        fix.pdop = pdop;
        fix.hdop = hdop;
        fix.vdop = vdop;
        return *this;
    }
    Want& GgaHdop(std::optional<double> hdop) {
        fix.dopSource = DopSource::Gga;
        fix.pdop.reset();
        fix.hdop = hdop;
        fix.vdop.reset();
        return *this;
    }
};

QString ModelSatelliteDifferences(const Model& model, const QList<SignalReport>& want) {
    return SatelliteDifferences(model.Signals(), want);
}

} // namespace

class GnssModelTest : public QObject {
    Q_OBJECT

private slots:
    void fix_data();
    void fix();
    void satellites_data();
    void satellites();
    void summary_data();
    void summary();
    void cycles_data();
    void cycles();
    void staleAfter_data();
    void staleAfter();
    void figuresAge();
    void satellitesAgeOut();
    void fixAgeAndTimeToFirstFix();
    void changes_data();
    void changes();
    void anyBytes();
};

void GnssModelTest::fix_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Fix>("fix");

    const Want example = Want()
                             .Of(FixDimension::ThreeD, FixQuality::Autonomous)
                             .Time(12, 35, 19)
                             .Position(kLatitude, kLongitude)
                             .Altitude(545.4, 46.9)
                             .GgaHdop(0.9);
    const Want rmc = Want()
                         .Of(FixDimension::TwoD, FixQuality::Autonomous)
                         .Time(12, 35, 19)
                         .Date(1994, 3, 23)
                         .Position(kLatitude, kLongitude)
                         .Motion(22.4 * kKnot, 84.4);
    const double lat47 = 47 + 17.11399 / 60;
    const double lon8 = 8 + 33.91590 / 60;

    QTest::newRow("GGA with altitude is 3D") << QList{kGga} << example.fix;
    QTest::newRow("GGA without altitude is 2D")
        << QList{Line("GPGGA,123519,4807.038,N,01131.000,E,1,03,2.1,,M,,M,,")}
        << Want()
               .Of(FixDimension::TwoD, FixQuality::Autonomous)
               .Time(12, 35, 19)
               .Position(kLatitude, kLongitude)
               .GgaHdop(2.1)
               .fix;
    QTest::newRow("GSA 2D fix without altitude")
        << QList{Line("GPGSA,A,2,04,05,09,,,,,,,,,,3.2,2.1,2.4"),
                 Line("GPGGA,123519,4807.038,N,01131.000,E,1,03,2.1,,M,,M,,")}
        << Want()
               .Of(FixDimension::TwoD, FixQuality::Autonomous)
               .Time(12, 35, 19)
               .Position(kLatitude, kLongitude)
               .GsaDops(3.2, 2.1, 2.4)
               .fix;
    QTest::newRow("GSA mode 3 over a GGA without altitude")
        << QList{Line("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1"),
                 Line("GPGGA,123519,4807.038,N,01131.000,E,1,04,1.3,,M,,M,,")}
        << Want()
               .Of(FixDimension::ThreeD, FixQuality::Autonomous)
               .Time(12, 35, 19)
               .Position(kLatitude, kLongitude)
               .GsaDops(2.5, 1.3, 2.1)
               .fix;
    // SiRF manual example: quality 2 with the age of corrections and station 0000.
    QTest::newRow("DGPS")
        << QList{Line("GPGGA,002153.000,3342.6618,N,11751.3858,W,2,10,1.2,27.0,M,-34.2,M,0.8,0000")}
        << Want()
               .Of(FixDimension::ThreeD, FixQuality::Dgps)
               .Time(0, 21, 53)
               .Position(33 + 42.6618 / 60, -(117 + 51.3858 / 60))
               .Altitude(27.0, -34.2)
               .GgaHdop(1.2)
               .fix;
    QTest::newRow("RTK fixed")
        << QList{Line(
               "GNGGA,092725.00,4717.11399,N,00833.91590,E,4,12,0.6,499.6,M,48.0,M,1.0,0000")}
        << Want()
               .Of(FixDimension::ThreeD, FixQuality::RtkFixed)
               .Time(9, 27, 25)
               .Position(lat47, lon8)
               .Altitude(499.6, 48.0)
               .GgaHdop(0.6)
               .fix;
    QTest::newRow("RTK float by RMC mode F")
        << QList{Line("GNRMC,092725.00,A,4717.11399,N,00833.91590,E,0.004,,091202,,,F")}
        << Want()
               .Of(FixDimension::TwoD, FixQuality::RtkFloat)
               .Time(9, 27, 25)
               .Date(2002, 12, 9)
               .Position(lat47, lon8)
               .Motion(0.004 * kKnot, kUnknown)
               .fix;
    QTest::newRow("dead reckoning by GGA quality 6")
        << QList{Line("GPGGA,123519,4807.038,N,01131.000,E,6,00,,545.4,M,46.9,M,,")}
        << Want(example).Of(FixDimension::ThreeD, FixQuality::DeadReckoning).GgaHdop(kUnknown).fix;
    QTest::newRow("dead reckoning by RMC status V with mode E")
        << QList{Line("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,,,E")}
        << Want(rmc).Of(FixDimension::TwoD, FixQuality::DeadReckoning).fix;
    QTest::newRow("manual input is no fix")
        << QList{Line("GPGGA,123519,4807.038,N,01131.000,E,7,00,,545.4,M,46.9,M,,")}
        << Want()
               .Of(FixDimension::NoFix, FixQuality::Manual)
               .Time(12, 35, 19)
               .GgaHdop(kUnknown)
               .fix;
    QTest::newRow("RMC valid") << QList{kRmc} << rmc.fix;
    // SiRF receivers without a fix fill the position with zeros.
    QTest::newRow("RMC status V takes no position")
        << QList{Line("GPRMC,235947.000,V,0000.0000,N,00000.0000,E,,,041299,,")}
        << Want().Time(23, 59, 47).Date(1999, 12, 4).fix;
    QTest::newRow("GLL status V takes no position")
        << QList{Line("GPGLL,4916.45,N,12311.12,W,225444,V,N")} << Want().Time(22, 54, 44).fix;
    QTest::newRow("GLL valid without mode (NMEA 2.0)")
        << QList{Line("GPGLL,4916.45,N,12311.12,W,225444,A")}
        << Want()
               .Of(FixDimension::TwoD, FixQuality::Autonomous)
               .Time(22, 54, 44)
               .Position(49 + 16.45 / 60, -(123 + 11.12 / 60))
               .fix;
    QTest::newRow("DGPS by GLL mode D") << QList{Line("GPGLL,4916.45,N,12311.12,W,225444,A,D")}
                                        << Want()
                                               .Of(FixDimension::TwoD, FixQuality::Dgps)
                                               .Time(22, 54, 44)
                                               .Position(49 + 16.45 / 60, -(123 + 11.12 / 60))
                                               .fix;
    QTest::newRow("ZDA date") << QList{Line("GPZDA,201530.00,04,07,2002,00,00")}
                              << Want().Time(20, 15, 30).Date(2002, 7, 4).fix;
    QTest::newRow("ZDA impossible date is unknown")
        << QList{Line("GPZDA,201530.00,04,07,2002,00,00"), Line("GPZDA,201531.00,30,02,2024,00,00")}
        << Want().Time(20, 15, 31).fix;
    QTest::newRow("VTG knots") << QList{Line("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K")}
                               << Want().Motion(5.5 * kKnot, 54.7).fix;
    QTest::newRow("VTG km/h when knots are empty")
        << QList{Line("GPVTG,054.7,T,,M,,N,010.2,K,A")} << Want().Motion(10.2 * kKmh, 54.7).fix;
    QTest::newRow("VTG without fix keeps the last motion")
        << QList{kRmc, Line("GPVTG,,T,,M,,N,,K,N"), Line("GPVTG,,T,,M,,N,,K")} << rmc.fix;
    QTest::newRow("fix lost keeps the last position")
        << QList{kGga, Line("GPGGA,123520,,,,,0,00,99.99,,,,,,")}
        << Want(example)
               .Of(FixDimension::NoFix, FixQuality::None)
               .Time(12, 35, 20)
               .GgaHdop(kUnknown)
               .fix;
    QTest::newRow("empty fields are unknown")
        << QList{Line("GPGGA,123519,4807.038,N,01131.000,E,1,08,,545.4,M,,M,,")}
        << Want(example).Altitude(545.4, kUnknown).GgaHdop(kUnknown).fix;
    QTest::newRow("unreadable or impossible numbers are unknown")
        << QList{Line("GPGGA,123519,4807.038,N,01131.000,E,1,08,nan,1e3,M,250.0,M,,")}
        << Want(example)
               .Of(FixDimension::TwoD, FixQuality::Autonomous)
               .Altitude()
               .GgaHdop(kUnknown)
               .fix;
    QTest::newRow("wrong checksum is ignored")
        << QList{QByteArray(kGga).replace("545.4", "545.5")} << Fix{};
    const Want gsa3d = Want().Of(FixDimension::ThreeD, FixQuality::Autonomous);
    QTest::newRow("GSA of 13 satellites: DOPs after them")
        << QList{Line("GPGSA,A,3,05,07,08,09,10,18,23,26,28,29,01,02,03,1.9,1.1,1.5")}
        << Want(gsa3d).GsaDops(1.9, 1.1, 1.5).fix;
    QTest::newRow("GSA of 13 satellites and a system id: VDOP is no system id")
        << QList{Line("GNGSA,A,3,05,07,08,09,10,18,23,26,28,29,01,02,03,1.9,1.1,1.5,1")}
        << Want(gsa3d).GsaDops(1.9, 1.1, 1.5).fix;
    QTest::newRow("GSA with a fourth DOP")
        << QList{Line("GPGSA,A,3,25,32,,,,,,,,,,,5.1,1.3,4.9,3.3")}
        << Want(gsa3d).GsaDops(5.1, 1.3, 4.9).fix;
    QTest::newRow("GSA of whole-number DOPs and a system id")
        << QList{Line("GNGSA,A,3,07,08,,,,,,,,,,,2,1,2,1")} << Want(gsa3d).GsaDops(2, 1, 2).fix;
    QTest::newRow("the date rolls over at midnight")
        << QList{Line("GPRMC,235959,V,,,,,,,311299,,,N"), Line("GPGGA,000000,,,,,0,00,,,,,,,")}
        << Want().Time(0, 0, 0).Date(2000, 1, 1).GgaHdop(kUnknown).fix;
    QTest::newRow("NMEA 4.10 epoch of GN talkers")
        << EpochLines(0)
        << Want()
               .Of(FixDimension::ThreeD, FixQuality::Autonomous)
               .Time(8, 35, 0)
               .Date(2002, 12, 9)
               .Position(lat47, lon8)
               .Altitude(499.6, 48.0)
               .Motion(0.004 * kKnot, 77.52)
               .GsaDops(1.94, 1.18, 1.54)
               .fix;
}

void GnssModelTest::fix() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Fix, fix);

    Model model(At(0ms));
    FeedAll(model, lines, At(1s));
    const QString differences = FixDifferences(model.CurrentFix(), fix);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

void GnssModelTest::satellites_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<SignalReport>>("satellites");

    const QByteArray gga = kGga;
    QTest::newRow("set in order") << QList{kGsv1, kGsv2, kGsv3} << SetSignals();
    QTest::newRow("set in the order 3 1 2") << QList{kGsv3, kGsv1, kGsv2} << SetSignals();
    QTest::newRow("set in the order 2 3 1") << QList{kGsv2, kGsv3, kGsv1} << SetSignals();
    QTest::newRow("incomplete set is not used") << QList{kGsv1, kGsv3} << QList<SignalReport>{};
    const QByteArray changed1 =
        Line("GPGSV,3,1,10,23,38,230,30,29,71,156,47,07,29,116,41,08,09,081,36");
    QTest::newRow("incomplete set keeps the last complete one")
        << QList{kGsv1, kGsv2, kGsv3, gga, changed1, kGsv2, gga} << SetSignals();
    QTest::newRow("complete set replaces the last one")
        << QList{kGsv1, kGsv2, kGsv3, gga, changed1, kGsv2, kGsv3} << SetSignals(30);
    QTest::newRow("sentences of two epochs make no set")
        << QList{kGsv2, kGsv3, gga, kGsv1} << QList<SignalReport>{};
    QTest::newRow("a sentence already held starts a new set")
        << QList{kGsv1, kGsv2, kGsv2, kGsv3} << QList<SignalReport>{};
    QTest::newRow("another length starts a new set")
        << QList{kGsv1, kGsv2,
                 Line("GPGSV,4,3,13,26,82,187,47,28,43,056,46,30,10,010,20,31,11,011,21")}
        << QList<SignalReport>{};
    QTest::newRow("sentence with a wrong checksum is lost")
        << QList{kGsv1, QByteArray(kGsv2).replace("274", "275"), kGsv3} << QList<SignalReport>{};
    QTest::newRow("empty fields are unknown")
        << QList{Line("GPGSV,1,1,03,12,,,,15,,,33,17,05,,40")}
        << QList{Sat(System::Gps, 12, kUnknown, kUnknown, kUnknown),
                 Sat(System::Gps, 15, kUnknown, kUnknown, 33),
                 Sat(System::Gps, 17, 5, kUnknown, 40)};
    QTest::newRow("empty groups padding the last sentence")
        << QList{Line("GPGSV,2,1,05,01,10,100,30,02,20,200,31,03,30,300,32,04,40,040,33"),
                 Line("GPGSV,2,2,05,06,50,050,34,,,,,,,,,,,,")}
        << QList{Sat(System::Gps, 1, 10, 100, 30), Sat(System::Gps, 2, 20, 200, 31),
                 Sat(System::Gps, 3, 30, 300, 32), Sat(System::Gps, 4, 40, 40, 33),
                 Sat(System::Gps, 6, 50, 50, 34)};
    QTest::newRow("last group cut short")
        << QList{Line("GPGSV,1,1,02,01,10,100,30,06,50,050")}
        << QList{Sat(System::Gps, 1, 10, 100, 30), Sat(System::Gps, 6, 50, 50, kUnknown)};
    QTest::newRow("out-of-range values are unknown")
        << QList{Line("GPGSV,1,1,02,01,91,360,100,02,-5,-10,-3")}
        << QList{Sat(System::Gps, 1, kUnknown, kUnknown, kUnknown),
                 Sat(System::Gps, 2, kUnknown, kUnknown, kUnknown)};
    QTest::newRow("no satellites in view clears the set")
        << QList{kGsv1, kGsv2, kGsv3, gga, Line("GPGSV,1,1,00")} << QList<SignalReport>{};
    QTest::newRow("GN talker: systems by number")
        << QList{Line("GNGSV,2,1,07,05,40,083,46,33,32,191,39,70,55,201,40,138,28,207,35"),
                 Line("GNGSV,2,2,07,301,20,100,30,401,10,010,25,193,60,160,38")}
        << QList{Sat(System::Gps, 5, 40, 83, 46),      Sat(System::Sbas, 120, 32, 191, 39),
                 Sat(System::Sbas, 138, 28, 207, 35),  Sat(System::Glonass, 6, 55, 201, 40),
                 Sat(System::Galileo, 1, 20, 100, 30), Sat(System::BeiDou, 1, 10, 10, 25),
                 Sat(System::Qzss, 1, 60, 160, 38)};
    QTest::newRow("each system's own talker")
        << QList{Line("GLGSV,1,1,02,65,64,037,41,88,11,025,"),
                 Line("GAGSV,1,1,02,09,53,295,45,36,38,070,40"),
                 Line("GBGSV,1,1,02,01,45,120,38,63,30,240,33"), Line("BDGSV,1,1,01,14,20,080,31"),
                 Line("GQGSV,1,1,01,02,80,170,45")}
        << QList{Sat(System::Glonass, 1, 64, 37, 41),  Sat(System::Glonass, 24, 11, 25, kUnknown),
                 Sat(System::Galileo, 9, 53, 295, 45), Sat(System::Galileo, 36, 38, 70, 40),
                 Sat(System::BeiDou, 1, 45, 120, 38),  Sat(System::BeiDou, 14, 20, 80, 31),
                 Sat(System::BeiDou, 63, 30, 240, 33), Sat(System::Qzss, 2, 80, 170, 45)};
    QTest::newRow("NMEA 4.10 signals listed apart")
        << QList{Line("GPGSV,1,1,02,10,60,045,40,12,30,210,38,1"),
                 Line("GPGSV,1,1,02,10,60,045,45,12,30,210,,8")}
        << QList{Sat(System::Gps, 10, 60, 45, 40, kUnknown, 1),
                 Sat(System::Gps, 10, 60, 45, 45, kUnknown, 8),
                 Sat(System::Gps, 12, 30, 210, 38, kUnknown, 1),
                 Sat(System::Gps, 12, 30, 210, kUnknown, kUnknown, 8)};
    QTest::newRow("GSA marks the used satellites")
        << QList{kGsv1, kGsv2, kGsv3, Line("GPGSA,A,3,07,08,09,18,23,,,,,,,,1.9,1.1,1.5")}
        << Used(SetSignals(), {7, 8, 9, 18, 23});
    QTest::newRow("GSA before GSV marks as well")
        << QList{Line("GPGSA,A,3,07,08,09,18,23,,,,,,,,1.9,1.1,1.5"), kGsv1, kGsv2, kGsv3}
        << Used(SetSignals(), {7, 8, 9, 18, 23});
    QTest::newRow("NMEA 4.10 GSA per system id") << EpochLines(0) << EpochSignals();
    const QByteArray glgsv = Line("GLGSV,1,1,02,65,64,037,41,70,11,025,30");
    QTest::newRow("GN GSA pair of NMEA 4.0")
        << QList{kGsv1,
                 kGsv2,
                 kGsv3,
                 glgsv,
                 Line("GNGSA,A,3,07,29,,,,,,,,,,,2.0,1.2,1.6"),
                 Line("GNGSA,A,3,65,70,,,,,,,,,,,2.0,1.2,1.6")}
        << Used(SetSignals(), {7, 29}) + QList{Sat(System::Glonass, 1, 64, 37, 41, true),
                                               Sat(System::Glonass, 6, 11, 25, 30, true)};
    QTest::newRow("consecutive GSA of one system add up")
        << QList{kGsv1, kGsv2, kGsv3, Line("GNGSA,A,3,07,08,,,,,,,,,,,1.9,1.1,1.5,1"),
                 Line("GNGSA,A,3,09,,,,,,,,,,,,1.9,1.1,1.5,1")}
        << Used(SetSignals(), {7, 8, 9});
    QTest::newRow("the next GSA replaces the marks")
        << QList{kGsv1, kGsv2,
                 kGsv3, Line("GPGSA,A,3,07,08,,,,,,,,,,,1.9,1.1,1.5"),
                 gga,   Line("GPGSA,A,3,08,09,,,,,,,,,,,1.9,1.1,1.5")}
        << Used(SetSignals(), {8, 9});
    QTest::newRow("GSA of one system keeps another's marks")
        << QList{kGsv1,
                 kGsv2,
                 kGsv3,
                 glgsv,
                 Line("GPGSA,A,3,07,,,,,,,,,,,,1.9,1.1,1.5"),
                 gga,
                 Line("GLGSA,A,3,70,,,,,,,,,,,,1.9,1.1,1.5")}
        << Used(SetSignals(), {7}) + QList{Sat(System::Glonass, 1, 64, 37, 41, false),
                                           Sat(System::Glonass, 6, 11, 25, 30, true)};
    QTest::newRow("GN GSA without satellites clears every system")
        << QList{kGsv1,
                 kGsv2,
                 kGsv3,
                 glgsv,
                 Line("GNGSA,A,3,07,65,,,,,,,,,,,1.9,1.1,1.5"),
                 gga,
                 Line("GNGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99")}
        << Used(SetSignals(), {}) + QList{Sat(System::Glonass, 1, 64, 37, 41, false),
                                          Sat(System::Glonass, 6, 11, 25, 30, false)};
    QTest::newRow("GSA of an unknown system id is passed over")
        << QList{kGsv1, kGsv2,
                 kGsv3, Line("GPGSA,A,3,07,,,,,,,,,,,,1.9,1.1,1.5"),
                 gga,   Line("GNGSA,A,3,03,,,,,,,,,,,,1.9,1.1,1.5,9")}
        << Used(SetSignals(), {7});
    // GSA read by its structure, not by its field count.
    const auto allInView = {5, 7, 8, 9, 10, 18, 23, 26, 28, 29};
    QTest::newRow("GSA of 13 satellites")
        << QList{kGsv1, kGsv2, kGsv3,
                 Line("GPGSA,A,3,05,07,08,09,10,18,23,26,28,29,01,02,03,1.9,1.1,1.5")}
        << Used(SetSignals(), allInView);
    QTest::newRow("GSA of 13 satellites and a system id")
        << QList{kGsv1, kGsv2, kGsv3,
                 Line("GNGSA,A,3,05,07,08,09,10,18,23,26,28,29,01,02,03,1.9,1.1,1.5,1")}
        << Used(SetSignals(), allInView);
    QTest::newRow("GSA with a fourth DOP: the talker names the system")
        << QList{Line("GPGSV,1,1,03,25,40,100,40,32,50,200,42,12,10,300,30"),
                 Line("GPGSA,A,3,25,32,,,,,,,,,,,5.1,1.3,4.9,3.3")}
        << QList{Sat(System::Gps, 12, 10, 300, 30, false), Sat(System::Gps, 25, 40, 100, 40, true),
                 Sat(System::Gps, 32, 50, 200, 42, true)};
}

void GnssModelTest::satellites() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<SignalReport>, satellites);

    Model model(At(0ms));
    FeedAll(model, lines, At(1s));
    const QString differences = ModelSatelliteDifferences(model, satellites);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

void GnssModelTest::summary_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Summary>("summary");

    // Fed at 1.5 s after the start, summarised at 2 s.
    Summary epoch =
        Counts({{System::Gps, {10, 6}}, {System::Glonass, {6, 4}}, {System::Galileo, {3, 2}}});
    epoch.dimension = FixDimension::ThreeD;
    epoch.quality = FixQuality::Autonomous;
    epoch.pdop = 1.94;
    epoch.hdop = 1.18;
    epoch.vdop = 1.54;
    // GPS 41 36 42 20 44 44 47, GLONASS 41 37 44 39, Galileo 40 44; GPS 10 (20) is not used.
    epoch.inViewSnr = Snr(13, 519.0 / 13, 47);
    epoch.usedSnr = Snr(12, 499.0 / 12, 47);
    epoch.timeToFirstFix = 1500ms;
    epoch.fixAge = 500ms;
    QTest::newRow("NMEA 4.10 epoch") << EpochLines(0) << epoch;

    Summary twoSignals = Counts({{System::Gps, {2, 1}}});
    twoSignals.inViewSnr = Snr(2, (45 + 38) / 2.0, 45);
    twoSignals.usedSnr = Snr(1, 45.0, 45);
    QTest::newRow("a satellite's signals count once, with the strongest")
        << QList{Line("GPGSV,1,1,02,10,60,045,45,12,30,210,38,1"),
                 Line("GPGSV,1,1,02,10,60,045,40,12,30,210,,8"),
                 Line("GPGSA,A,1,10,,,,,,,,,,,,,,,1")}
        << twoSignals;

    Summary untracked = Counts({{System::Gps, {2, {}}}, {System::Sbas, {1, {}}}});
    QTest::newRow("no SNR at all: figures unknown, not zero")
        << QList{Line("GPGSV,1,1,03,10,60,045,,12,30,210,,33,40,200,")} << untracked;

    Summary usedOutOfView = Counts({{System::Gps, {0, 2}}});
    usedOutOfView.dimension = FixDimension::TwoD;
    usedOutOfView.quality = FixQuality::Autonomous;
    QTest::newRow("used satellites count without GSV")
        << QList{Line("GPGSA,A,2,04,05,,,,,,,,,,,,,")} << usedOutOfView;

    // GGA says 8 used but names none: the total is known, the systems' counts and the used
    // SNR are not.
    Summary ggaOnly = Counts({{System::Gps, {5, {}}}});
    ggaOnly.used = 8;
    ggaOnly.dimension = FixDimension::ThreeD;
    ggaOnly.quality = FixQuality::Autonomous;
    ggaOnly.hdop = 0.9;
    ggaOnly.inViewSnr = Snr(5, (44 + 47 + 41 + 36 + 42) / 5.0, 47);
    ggaOnly.timeToFirstFix = 1500ms;
    ggaOnly.fixAge = 500ms;
    QTest::newRow("GGA and GSV without GSA")
        << QList{kGga, Line("GPGSV,2,1,05,23,38,230,44,29,71,156,47,07,29,116,41,08,09,081,36"),
                 Line("GPGSV,2,2,05,09,34,274,42")}
        << ggaOnly;
}

void GnssModelTest::summary() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Summary, summary);

    Model model(At(0ms));
    FeedAll(model, lines, At(1500ms));
    const QString differences = SummaryDifferences(model.Summarize(At(2s)), summary);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

void GnssModelTest::cycles_data() {
    QTest::addColumn<QStringList>("cycle"); // bodies; TIME stands for the cycle's time tag
    QTest::addColumn<Fix>("fix");           // dimension, quality and DOPs

    const QString rmc22 = "GPRMC,TIME,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
    QTest::newRow("DGPS by GGA beside an NMEA 2.2 RMC")
        << QStringList{rmc22, "GPGGA,TIME,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,,"}
        << Want().Of(FixDimension::ThreeD, FixQuality::Dgps).GgaHdop(0.9).fix;
    QTest::newRow("RTK fixed by GGA beside an RMC of mode D")
        << QStringList{"GNGGA,TIME,4717.11399,N,00833.91590,E,4,12,0.6,499.6,M,48.0,M,1.0,0000",
                       "GNRMC,TIME,A,4717.11399,N,00833.91590,E,0.004,,091202,,,D"}
        << Want().Of(FixDimension::ThreeD, FixQuality::RtkFixed).GgaHdop(0.6).fix;
    QTest::newRow("DOPs of GSA over GGA's HDOP")
        << QStringList{rmc22, "GPGGA,TIME,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                       "GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1"}
        << Want().Of(FixDimension::ThreeD, FixQuality::Autonomous).GsaDops(2.5, 1.3, 2.1).fix;
    QTest::newRow("2D DGPS: GSA mode over GGA altitude, GGA quality over RMC mode")
        << QStringList{"GPGGA,TIME,4807.038,N,01131.000,E,2,03,2.1,545.4,M,46.9,M,,",
                       "GPRMC,TIME,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A",
                       "GPGSA,A,2,04,05,09,,,,,,,,,,3.2,2.1,2.4"}
        << Want().Of(FixDimension::TwoD, FixQuality::Dgps).GsaDops(3.2, 2.1, 2.4).fix;
}

// Three cycles of the same sentences in every order: from the second cycle on, the fix is
// the same after every line, whichever source spoke last.
void GnssModelTest::cycles() {
    QFETCH(QStringList, cycle);
    QFETCH(Fix, fix);

    std::vector<qsizetype> order(static_cast<std::size_t>(cycle.size()));
    std::iota(order.begin(), order.end(), 0);
    do {
        Model model(At(0ms));
        for (int second = 0; second < 3; ++second) {
            for (std::size_t i = 0; i < order.size(); ++i) {
                const QString body =
                    QString(cycle[order[i]]).replace("TIME", QStringLiteral("12352%1").arg(second));
                model.Feed(Line(body.toStdString()).constData(),
                           At(milliseconds(second * 1000 + static_cast<int>(i) * 50)));
                if (second == 0) {
                    continue;
                }
                Fix got = model.CurrentFix();
                Fix want = got;
                want.dimension = fix.dimension;
                want.quality = fix.quality;
                want.dopSource = fix.dopSource;
                want.pdop = fix.pdop;
                want.hdop = fix.hdop;
                want.vdop = fix.vdop;
                const QString differences = FixDifferences(got, want);
                QVERIFY2(differences.isEmpty(),
                         qPrintable(QStringLiteral("after %1 in cycle %2: %3")
                                        .arg(body.left(5))
                                        .arg(second + 1)
                                        .arg(differences)));
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

void GnssModelTest::staleAfter_data() {
    QTest::addColumn<QList<int>>("cycleStarts"); // milliseconds
    QTest::addColumn<int>("period");             // milliseconds
    QTest::addColumn<int>("staleAfter");         // milliseconds

    QTest::newRow("no cycle yet: 1 s assumed") << QList<int>{} << 1000 << 3000;
    QTest::newRow("one cycle: 1 s assumed") << QList{0} << 1000 << 3000;
    QTest::newRow("1 Hz") << QList{0, 1000, 2000} << 1000 << 3000;
    QTest::newRow("5 Hz: never sooner than 3 s") << QList{0, 200, 400} << 200 << 3000;
    QTest::newRow("every 5 s: three cycles") << QList{0, 5000, 10000} << 5000 << 15000;
    QTest::newRow("one cycle missed") << QList{0, 1000, 3000} << 1000 << 3000;
    QTest::newRow("after a pause") << QList{0, 1000, 60000, 61000} << 1000 << 3000;
}

void GnssModelTest::staleAfter() {
    QFETCH(QList<int>, cycleStarts);
    QFETCH(int, period);
    QFETCH(int, staleAfter);

    Model model(At(0ms));
    int second = 0;
    for (const int start : cycleStarts) {
        const std::string time =
            QStringLiteral("1235%1").arg(second++, 2, 10, QChar('0')).toStdString();
        model.Feed(
            Line("GPGGA," + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").constData(),
            At(milliseconds(start)));
    }
    QCOMPARE(std::chrono::duration_cast<milliseconds>(model.CyclePeriod()).count(), period);
    QCOMPARE(std::chrono::duration_cast<milliseconds>(model.StaleAfter()).count(), staleAfter);
}

// Each figure ages on its own: a lost fix keeps the last position, altitude and motion but
// makes them no longer current at once; a silent receiver lets every figure go stale after
// StaleAfter, and Tick tells so.
void GnssModelTest::figuresAge() {
    const auto feedCycle = [](Model& model, int second, const char* gga, const char* rmc) {
        const QString time = QStringLiteral("1235%1").arg(second, 2, 10, QChar('0'));
        for (const char* body : {gga, rmc}) {
            model.Feed(
                Line(QString::fromLatin1(body).replace("TIME", time).toStdString()).constData(),
                At(milliseconds(second * 1000)));
        }
    };
    const char* fixGga = "GPGGA,TIME,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    const char* fixRmc = "GPRMC,TIME,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
    const auto current = [](const Model& model, TimePoint now) {
        QStringList names;
        static const char* const kNames[] = {"Time",   "Fix", "Position", "Altitude",
                                             "Motion", "Dop", "Used"};
        for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
            if (model.IsCurrent(static_cast<Figure>(figure), now)) {
                names << QString::fromLatin1(kNames[figure]);
            }
        }
        return names.join(',');
    };

    Model model(At(0ms));
    QCOMPARE(current(model, At(0ms)), QString());
    for (int second = 0; second < 3; ++second) {
        feedCycle(model, second, fixGga, fixRmc);
    }
    QCOMPARE(current(model, At(2s)), QStringLiteral("Time,Fix,Position,Altitude,Motion,Dop,Used"));

    feedCycle(model, 3, "GPGGA,TIME,,,,,0,00,99.99,,,,,,", "GPRMC,TIME,V,,,,,,,230394,,");
    QCOMPARE(current(model, At(3s)), QStringLiteral("Time,Fix,Dop,Used"));
    QVERIFY(Same(model.CurrentFix().latitude, std::optional(kLatitude)));
    QVERIFY(Same(model.CurrentFix().speed, std::optional(22.4 * kKnot)));
    QCOMPARE(model.ReportedAt(Figure::Position), std::optional(At(2s)));
    QCOMPARE(model.ReportedAt(Figure::Fix), std::optional(At(3s)));
    QCOMPARE(model.LastSentenceAt(), std::optional(At(3s)));

    // The fix comes back, then the receiver falls silent.
    feedCycle(model, 4, fixGga, fixRmc);
    QCOMPARE(current(model, At(4s)), QStringLiteral("Time,Fix,Position,Altitude,Motion,Dop,Used"));
    QCOMPARE(model.Tick(At(7s)), Changes{});
    const Changes stale = model.Tick(At(7001ms));
    QCOMPARE(Names(stale), Names(Make({Change::Time, Change::Fix, Change::Position, Change::Motion,
                                       Change::Dop, Change::Satellites})));
    QCOMPARE(current(model, At(7001ms)), QString());
    QCOMPARE(model.CurrentFix().dimension, FixDimension::ThreeD);
}

// Satellites leave kSatelliteLifetime after their set was last complete, used marks that long
// after their system's last GSA; each talker's set on its own.
void GnssModelTest::satellitesAgeOut() {
    const QByteArray glgsv = Line("GLGSV,1,1,02,65,64,037,41,70,11,025,30");
    const QByteArray gsa = Line("GPGSA,A,3,07,08,,,,,,,,,,,1.9,1.1,1.5");
    const QList<SignalReport> gps = Used(SetSignals(), {7, 8});
    const QList<SignalReport> glonass{Sat(System::Glonass, 1, 64, 37, 41, false),
                                      Sat(System::Glonass, 6, 11, 25, 30, false)};
    Model model(At(0ms));
    FeedAll(model, {kGsv1, kGsv2, kGsv3, glgsv, gsa}, At(1s));
    const QString start = ModelSatelliteDifferences(model, gps + glonass);
    QVERIFY2(start.isEmpty(), qPrintable(start));

    // The same GPS set and GSA again renew them without a change to show.
    const std::uint64_t generation = model.Generation();
    FeedAll(model, {kGga, kGsv1, kGsv2, kGsv3, gsa}, At(7s));
    // The figures and the used count go stale long before the satellites leave (see
    // figuresAge).
    static_cast<void>(model.Tick(At(1s) + kSatelliteLifetime - 1ms));
    const std::uint64_t afterRenewal = model.Generation();
    QCOMPARE(model.Tick(At(1s) + kSatelliteLifetime), Changes{});
    QCOMPARE(model.Generation(), afterRenewal);
    QCOMPARE(model.Signals().size(), static_cast<std::size_t>(gps.size() + glonass.size()));

    // A line that is no sentence still lets time pass.
    const Changes glonassGone =
        model.Feed(std::string_view("\xff garbage"), At(1s) + kSatelliteLifetime + 1ms);
    QVERIFY2(glonassGone.Has(Change::Satellites), qPrintable(Names(glonassGone)));
    QCOMPARE(model.Generation(), afterRenewal + 1);
    const QString gpsOnly = ModelSatelliteDifferences(model, gps);
    QVERIFY2(gpsOnly.isEmpty(), qPrintable(gpsOnly));
    QCOMPARE(model.Summarize(At(8s)).used, std::optional(2));
    QVERIFY(afterRenewal > generation);

    QCOMPARE(model.Tick(At(7s) + kSatelliteLifetime), Changes{});
    QCOMPARE(model.Tick(At(7s) + kSatelliteLifetime + 1ms), Make({Change::Satellites}));
    QVERIFY(model.Signals().empty());
    QCOMPARE(model.Summarize(At(20s)).used, std::optional<int>());
    QCOMPARE(model.Signals().size(), std::size_t{0});
}

// The last fix stays with its age when the receiver loses it; the time to first fix counts
// from the start or the last reset, and dead reckoning is no first fix.
void GnssModelTest::fixAgeAndTimeToFirstFix() {
    Model model(At(0ms));
    model.Feed(Line("GPRMC,123517,V,,,,,,,230394,,,N").constData(), At(2s));
    QCOMPARE(Text(model.TimeToFirstFix()), Text(std::optional<milliseconds>()));
    QCOMPARE(Text(model.FixAge(At(2s))), Text(std::optional<milliseconds>()));

    model.Feed(kGga.constData(), At(4500ms));
    model.Feed(Line("GPGGA,123520,,,,,0,00,99.99,,,,,,").constData(), At(5500ms));
    QCOMPARE(Text(model.TimeToFirstFix()), Text(std::optional(milliseconds(4500))));
    QCOMPARE(Text(model.FixAge(At(7s))), Text(std::optional(milliseconds(2500))));
    QCOMPARE(model.CurrentFix().quality, FixQuality::None);
    QCOMPARE(model.CurrentFix().dimension, FixDimension::NoFix);
    QVERIFY(Same(model.CurrentFix().latitude, std::optional(kLatitude)));

    const std::uint64_t beforeReset = model.Generation();
    model.Reset(At(10s));
    QCOMPARE(model.Generation(), beforeReset + 1);
    const QString cleared = FixDifferences(model.CurrentFix(), Fix{});
    QVERIFY2(cleared.isEmpty(), qPrintable(cleared));
    QCOMPARE(Text(model.FixAge(At(10s))), Text(std::optional<milliseconds>()));

    model.Feed(Line("GPGGA,123530,4807.038,N,01131.000,E,6,00,,545.4,M,46.9,M,,").constData(),
               At(11s));
    QCOMPARE(Text(model.TimeToFirstFix()), Text(std::optional<milliseconds>()));
    QCOMPARE(Text(model.FixAge(At(12s))), Text(std::optional(milliseconds(1000))));
    model.Feed(kRmc.constData(), At(13s));
    QCOMPARE(Text(model.TimeToFirstFix()), Text(std::optional(milliseconds(3000))));
}

void GnssModelTest::changes_data() {
    QTest::addColumn<QList<QByteArray>>("before");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Changes>("changes");

    const QList<QByteArray> none;
    const QList<QByteArray> set{kGsv1, kGsv2, kGsv3};
    QTest::newRow("first fix") << none << kGga
                               << Make({Change::Time, Change::Fix, Change::Position, Change::Dop,
                                        Change::Satellites});
    QTest::newRow("same GGA again") << QList{kGga} << kGga << Changes{};
    QTest::newRow("next second, same place")
        << QList{kGga} << Line("GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
        << Make({Change::Time});
    QTest::newRow("fix lost: used count, and the position no longer current")
        << QList{kGga} << Line("GPGGA,123519,,,,,0,00,99.99,,,,,,")
        << Make({Change::Fix, Change::Position, Change::Dop, Change::Satellites});
    QTest::newRow("motion") << none << Line("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K")
                            << Make({Change::Motion});
    QTest::newRow("wrong checksum")
        << none << QByteArray(kGga).replace("545.4", "545.5") << Changes{};
    QTest::newRow("bytes of a binary frame")
        << none << QByteArray("?\x12\x34\x56\x78\x9a?\r\n") << Changes{};
    QTest::newRow("GSV sentence that completes no set") << none << kGsv1 << Changes{};
    QTest::newRow("GSV sentence that completes a set")
        << QList{kGsv1, kGsv2} << kGsv3 << Make({Change::Satellites});
    QTest::newRow("the same set again") << set + QList{kGsv1, kGsv2} << kGsv3 << Changes{};
    QTest::newRow("GSA marking satellites used")
        << set << Line("GPGSA,A,3,07,08,,,,,,,,,,,1.9,1.1,1.5")
        << Make({Change::Fix, Change::Dop, Change::Satellites});
}

void GnssModelTest::changes() {
    QFETCH(QList<QByteArray>, before);
    QFETCH(QByteArray, line);
    QFETCH(Changes, changes);

    Model model(At(0ms));
    FeedAll(model, before, At(1s));
    const std::uint64_t generation = model.Generation();
    const Changes got = model.Feed(
        std::string_view(line.constData(), static_cast<std::size_t>(line.size())), At(1100ms));
    QCOMPARE(Names(got), Names(changes));
    QCOMPARE(model.Generation(), generation + (changes.Any() ? 1 : 0));
}

namespace {

// What the model holds must stay within what NMEA 0183 can say, whatever it was fed.
QString Violations(const Model& model, TimePoint now) {
    QStringList out;
    const auto check = [&out](bool ok, const QString& what) {
        if (!ok) {
            out << what;
        }
    };
    const Fix& fix = model.CurrentFix();
    check(!fix.latitude || std::abs(*fix.latitude) <= 90.0, "latitude " + Text(fix.latitude));
    check(!fix.longitude || std::abs(*fix.longitude) <= 180.0, "longitude " + Text(fix.longitude));
    check(!fix.speed || (*fix.speed >= 0.0 && std::isfinite(*fix.speed)), "speed");
    check(!fix.course || (*fix.course >= 0.0 && *fix.course < 360.0), "course");
    for (const auto& dop : {fix.pdop, fix.hdop, fix.vdop}) {
        check(!dop || (*dop > 0.0 && *dop < 99.0), "DOP " + Text(dop));
    }
    for (const auto& metres : {fix.altitude, fix.geoidSeparation}) {
        check(!metres || std::isfinite(*metres), "metres " + Text(metres));
    }
    const auto satellites = model.Signals();
    check(satellites.size() <= Model::kMaxSatellites, "satellite count");
    for (std::size_t i = 0; i < satellites.size(); ++i) {
        const SignalReport& s = satellites[i];
        check(s.svid >= 1 && s.svid <= 158, "svid " + Name(s));
        check(!s.elevation || (*s.elevation >= 0 && *s.elevation <= 90), "elevation " + Name(s));
        check(!s.azimuth || (*s.azimuth >= 0 && *s.azimuth <= 359), "azimuth " + Name(s));
        check(!s.snr || (*s.snr >= 0 && *s.snr <= 99), "snr " + Name(s));
        check(i == 0 || std::tie(satellites[i - 1].system, satellites[i - 1].svid,
                                 satellites[i - 1].signal) <= std::tie(s.system, s.svid, s.signal),
              "order at " + Name(s));
    }
    const Summary summary = model.Summarize(now);
    int inView = 0;
    for (const System system : kSystems) {
        inView += summary.Of(system).inView;
    }
    check(inView == summary.inView && summary.inView <= static_cast<int>(satellites.size()),
          "summary counts");
    check(!summary.inViewSnr.mean || (*summary.inViewSnr.mean >= 0.0 &&
                                      *summary.inViewSnr.mean <= *summary.inViewSnr.best),
          "mean SNR");
    return out.join("; ");
}

// A field that a receiver with a fault, or a line with noise, could bring.
std::string HostileField(std::mt19937& random) {
    static const char* const kFields[] = {
        "",     "nan",  "-nan", "inf", "1e308", "-",   ".",  "..",  "+",      "-0",
        "0",    "00",   "99",   "100", "-1",    "360", "91", "999", "65536",  "4294967296",
        "1.5",  "N",    "S",    "E",   "W",     "A",   "V",  "M",   "T",      "K",
        "\xff", "\x01", " 1",   "1 ",  "1,2",   "F",   "10", "16",  "9999.9", "18000.0001"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kFields));
    const std::size_t choice = pick(random);
    if (choice < std::size(kFields)) {
        return kFields[choice];
    }
    std::uniform_int_distribution<int> length(1, 120);
    std::uniform_int_distribution<int> digit('0', '9');
    std::string digits(static_cast<std::size_t>(length(random)), '0');
    for (char& c : digits) {
        c = static_cast<char>(digit(random));
    }
    return digits;
}

// A sentence of the epoch with some fields replaced, dropped or repeated, and a correct
// checksum, so that it reaches the field readers.
QByteArray Mutated(const QByteArray& line, std::mt19937& random) {
    const QByteArray body = line.mid(1, line.size() - 6);
    QList<QByteArray> fields = body.split(',');
    std::uniform_int_distribution<int> edits(1, 4);
    for (int edit = edits(random); edit > 0; --edit) {
        std::uniform_int_distribution<qsizetype> at(1, fields.size() - 1);
        const qsizetype index = fields.size() > 1 ? at(random) : 0;
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            fields.removeAt(index);
            break;
        case 1:
            fields.insert(index, fields[index]);
            break;
        default:
            fields[index] = QByteArray::fromStdString(HostileField(random));
            break;
        }
    }
    return Line(fields.join(',').toStdString());
}

QByteArray RandomBytes(std::mt19937& random) {
    std::uniform_int_distribution<int> length(0, 300);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(length(random), '\0');
    for (char& c : bytes) {
        c = static_cast<char>(byte(random));
    }
    if (!bytes.isEmpty() && byte(random) < 64) {
        bytes[0] = '$';
    }
    return bytes;
}

} // namespace

// Random bytes and receiver sentences with hostile fields: the model neither crashes nor
// (under the sanitizers) does anything undefined, and what it holds stays in range.
void GnssModelTest::anyBytes() {
    std::mt19937 random(20240611);
    QList<QByteArray> epoch;
    for (int second = 0; second < 3; ++second) {
        epoch += EpochLines(second);
    }
    epoch += QList{kGsv1, kGsv2, kGsv3,
                   Line("GNGSV,2,1,07,05,40,083,46,33,32,191,39,70,55,201,40,138,28,207,35"),
                   Line("GPGLL,4916.45,N,12311.12,W,225444,A,A")};
    Model model(At(0ms));
    std::uniform_int_distribution<qsizetype> pickLine(0, epoch.size() - 1);
    std::uniform_int_distribution<int> kind(0, 3);
    constexpr int kLines = 30000;
    for (int i = 0; i < kLines; ++i) {
        const QByteArray& original = epoch[pickLine(random)];
        const int what = kind(random);
        const QByteArray line = what == 0   ? RandomBytes(random)
                                : what == 1 ? original
                                            : Mutated(original, random);
        const TimePoint now = At(milliseconds(i * 37));
        model.Feed(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), now);
        if (i % 7 == 0) {
            const QString violations = Violations(model, now);
            QVERIFY2(violations.isEmpty(),
                     qPrintable(violations + QStringLiteral(" after ") + line.toPercentEncoding()));
        }
    }
    // Once what the noise left has aged out, the model reads a good epoch as ever.
    FeedAll(model, EpochLines(0), At(milliseconds(kLines * 37)) + kSatelliteLifetime);
    const QString differences = ModelSatelliteDifferences(model, EpochSignals());
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

QTEST_APPLESS_MAIN(GnssModelTest)

#include "tst_gnss_model.moc"
