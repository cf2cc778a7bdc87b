/*
 * Checks the RDS station model from outside: hex strings or packed block words become groups, go
 * into a Model with invented times, and the figures it then holds are compared as plain text or
 * numbers. The helpers in the unnamed namespace pack the bit fields of a group type or flatten a
 * model's lists to a string, so a data row can show both input and expected result. Each test
 * builds its own Model, so the tests share nothing but constants and can run in any order. Times
 * are passed in as arguments, so a lost station and group rates are tested without waiting.
 */
#include "rds_groups.h"
#include "rds_status.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <set>

using kelvora::rds::Change;
using kelvora::rds::Changes;
using kelvora::rds::Clock;
using kelvora::rds::Figure;
using kelvora::rds::Group;
using kelvora::rds::GroupTypeName;
using kelvora::rds::kAfCapacity;
using kelvora::rds::kOdaCapacity;
using kelvora::rds::kStationLostAfter;
using kelvora::rds::Model;
using kelvora::rds::Oda;
using kelvora::rds::Reception;
using kelvora::rds::TimePoint;

// QTest columns and QFETCH carry values as QVariant, so a type Qt does not know has to be declared
// as a metatype first. The macro specialises a Qt template and therefore stands outside any
// namespace.
Q_DECLARE_METATYPE(Reception)
Q_DECLARE_METATYPE(Figure)

namespace {

// Every group here is of PI D391 with TP set and PTY 10 (pop music) unless it says otherwise.
// Group 0A: TA and music set, AF codes only fillers, PS segment 0 "EI".
const QString kPsSegment = QStringLiteral("D391 0558 CDCD 4549");
// Group 2A, A/B flag 0 and 1, segment 0.
const QString kTextA = QStringLiteral("D391 2540 4861 6C6C");
// Block B differs from kTextA in bit 4 alone, the A/B flag: 2540 against 2550. The characters are
// "Hall" in the first and "News" here, both in segment 0, so a mix of old and new text would show.
const QString kTextB = QStringLiteral("D391 2550 4E65 7773");
// Group 4A: 2024-03-10 06:30 UTC and a minute later, offset 0.
const QString kClock = QStringLiteral("D391 4541 D7B6 6780");
// The minute sits in block D bits 11..6: 6780 gives 0x780 >> 6 = 30 and 67C0 gives 0x7C0 >> 6 =
// 31. Day, hour and offset are the same as in kClock.
const QString kClockNextMinute = QStringLiteral("D391 4541 D7B6 67C0");
// Group 3A announcing TMC in 8A: ISO 14819-1 variant 0, LTN 1, AFI, national and regional.
const QString kTmcNetwork = QStringLiteral("D391 3550 0066 CD46");
// Variant 1: gap code 2 (8 groups), SID 40, time codes 0.
const QString kTmcService = QStringLiteral("D391 3550 6A00 CD46");
// Group 0A starting an AF method A list of seven: count code 231, 98.0 MHz (code 105).
const QString kAfStart = QStringLiteral("D391 0558 E769 4549");
// A whole station: PS "EINSLIVE" with the AF list, RadioText, clock time and TMC.
const QStringList kStation = {kAfStart,
                              "D391 0419 757D 4E53",
                              "D391 041A 3E16 4C49",
                              "D391 041B 8924 5645",
                              kTextA,
                              kClock,
                              kTmcNetwork,
                              kTmcService};
// Group 0B of another station, PI D392, PTY 3, no TP: PS segments "WD" and "R ".
const QString kOtherWd = QStringLiteral("D392 0860 D392 5744");
// Bits 1..0 of block B are the PS segment address, 0 in kOtherWd and 1 here. Fed in a row, the two
// are also the pair that confirms PI D392.
const QString kOtherR = QStringLiteral("D392 0861 D392 5220");

// Group 1A (IEC 62106): block C holds the linkage actuator in bit 15, the variant in bits 14..12
// and its data in bits 11..0; block D the PIN.
QString SlowLabels(unsigned variant, unsigned data, std::uint16_t pin) {
    // The shift binds tighter than the OR, so variant 3 with data 0x08 gives 0x3008. The data must
    // stay below 0x1000 or it would alter the variant. Variants up to 7 leave the linkage actuator
    // in bit 15 clear; a test that wants it set calls StationGroup itself.
    return StationGroup("1A", 0, static_cast<std::uint16_t>(variant << 12 | data), pin);
}

// IEC 62106 PIN: day in bits 15..11, hour in 10..6, minute in 5..0.
std::uint16_t Pin(unsigned day, unsigned hour, unsigned minute) {
    // Day 18, 14:30 gives 0x9000 | 0x0380 | 0x001E = 0x939E. Nothing is checked here, on purpose
    // usable for bad times: hour 24 still fits its five bits and minute 60 its six, so neither
    // spills into the next field.
    return static_cast<std::uint16_t>(day << 11 | hour << 6 | minute);
}

// Group 14A (IEC 62106): TP(ON) in block B bit 4, the variant in bits 3..0, its data in block C,
// PI(ON) in block D.
QString Eon(unsigned variant, std::uint16_t c, std::uint16_t pi = 0xD393, bool tp = false) {
    // The variant must be at most 15, since 16 would land on the TP(ON) bit. The default PI(ON)
    // D393 differs from the tuned station's D391, which the model does not list as another
    // network.
    return StationGroup("14A", (tp ? 0x10U : 0U) | variant, c, pi);
}

// Group 14B: TP(ON) in block B bit 4, TA(ON) in bit 3, PI(TN) in block C, PI(ON) in block D.
QString EonB(bool tp, bool ta, std::uint16_t pi = 0xD393) {
    // Version B has no variant: the two flags are all that block B adds here, and block C repeats
    // the tuned station's PI code D391.
    return StationGroup("14B", (tp ? 0x10U : 0U) | (ta ? 0x08U : 0U), 0xD391, pi);
}

// Group 0A or 0B (IEC 62106) with the DI bit in block B bit 2 for segment address `address`;
// music set, PS "  ".
QString WithDi(const char* type, unsigned address, bool di) {
    // The last letter of the type decides what block C means: version B repeats the PI code there,
    // version A carries two AF codes.
    const bool versionB = QByteArray(type).endsWith('B');
    // 0xCDCD is code 205 twice, the AF filler, so these groups change no AF list. Address 3 with
    // DI set gives 0x08 | 0x04 | 3 = 0x0F in the low bits of block B.
    return StationGroup(type, 0x08U | (di ? 0x04U : 0U) | address, versionB ? 0xD391 : 0xCDCD,
                        0x2020);
}

// Feeds the groups one kGroupInterval apart from `start`; returns the last one's time.
TimePoint FeedFrom(Model& model, const QStringList& groups, TimePoint start) {
    // `at` runs one interval ahead of the group just fed, which the return takes back. With an
    // empty list the result is therefore one interval before `start`, so a caller that may pass no
    // groups has to handle that case itself.
    TimePoint at = start;
    for (const QString& hex : groups) {
        model.Feed(GroupFromHex(hex), at);
        at += kGroupInterval;
    }
    return at - kGroupInterval;
}

// Programme type, TP, TA or music as a number: -1 unknown, else the value.
template <typename T> int ValueOr(const std::optional<T>& value) {
    // The values read through this are unsigned codes or flags, so -1 cannot be mistaken for one,
    // and 0 stays distinct from unknown.
    return value ? static_cast<int>(*value) : -1;
}

// Formatting in UTC keeps the text independent of the time zone of the machine running the test.
// Local station times go through here too: their offset is already added to the seconds, so no
// second conversion may happen.
QString DateTimeText(std::int64_t secondsSinceEpoch) {
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Frequencies are whole tenths of a megahertz, 980 for "98.0". The model's order is kept, so the
// comparison also covers the order of the list.
QString AfText(std::span<const std::uint16_t> frequencies) {
    QStringList out;
    for (const std::uint16_t frequency : frequencies) {
        out << QString::number(frequency / 10.0, 'f', 1);
    }
    return out.join(' ');
}

QString OdaText(std::span<const Oda> list) {
    QStringList out;
    for (const Oda& oda : list) {
        // toUpper() runs after the AID is filled in and before the group type is, so it affects
        // just the hex digits. The name is passed as pointer and length, so it need not end in a
        // null character.
        out << QStringLiteral("%1 %2")
                   .arg(oda.aid, 4, 16, QLatin1Char('0'))
                   .toUpper()
                   .arg(QLatin1String(GroupTypeName(oda.groupType).data(),
                                      static_cast<qsizetype>(GroupTypeName(oda.groupType).size())));
    }
    return out.join(QStringLiteral(", "));
}

// An empty text means that no variant 0 has been taken in. For block C 0x0066 the LTN is 0x0066 >>
// 6 = 1, bit 5 sets the AFI, bit 4 leaves the mode at 0, and the low bits 0110 give national and
// regional, "NR".
QString TmcNetworkText(const Model& model) {
    const auto& network = model.Tmc().network;
    if (!network) {
        return {};
    }
    QString scope;
    scope += network->international ? "I" : "";
    scope += network->national ? "N" : "";
    scope += network->regional ? "R" : "";
    scope += network->urban ? "U" : "";
    return QStringLiteral("ltn=%1 afi=%2 mode=%3 scope=%4")
        .arg(network->ltn)
        .arg(int{network->afi})
        .arg(int{network->enhancedMode})
        .arg(scope);
}

// Empty until a variant 1 has arrived. The fields are shown decoded, not as sent: the gap in
// groups and the three times by their meaning, so a wrong conversion from code to value shows up
// in the text.
QString TmcServiceText(const Model& model) {
    const auto& service = model.Tmc().service;
    if (!service) {
        return {};
    }
    return QStringLiteral("sid=%1 gap=%2 ta=%3 tw=%4 td=%5")
        .arg(service->sid)
        .arg(service->gapGroups)
        .arg(service->activitySeconds)
        .arg(service->windowSeconds)
        .arg(service->delaySeconds);
}

QString ChangeNames(Changes changes) {
    // The order of this table is the order of the names in the result, and the expected strings of
    // reportsChanges_data() follow it. A change without an entry would go unnoticed in the text.
    // The size is written out, so another entry also needs a larger number.
    constexpr std::array<std::pair<Change, const char*>, 19> kNames = {{
        {Change::Counts, "counts"},
        {Change::Reception, "reception"},
        {Change::Pi, "pi"},
        {Change::Pty, "pty"},
        {Change::Flags, "flags"},
        {Change::Ps, "ps"},
        {Change::RadioText, "rt"},
        {Change::ClockTime, "clock"},
        {Change::Af, "af"},
        {Change::Oda, "oda"},
        {Change::Tmc, "tmc"},
        {Change::Ecc, "ecc"},
        {Change::Language, "language"},
        {Change::Pin, "pin"},
        {Change::Ptyn, "ptyn"},
        {Change::LongPs, "lps"},
        {Change::RtPlus, "rtplus"},
        {Change::Eon, "eon"},
        {Change::Di, "di"},
    }};
    QStringList names;
    for (const auto& [change, name] : kNames) {
        if (changes.Has(change)) {
            names << QLatin1String(name);
        }
    }
    return names.join(' ');
}

// Tells three states apart: no PIN received (empty), a PIN that says the item has none ("none"),
// and a time such as "18 14:30". The day is not padded, so day 1 at midnight reads "1 00:00".
QString PinText(const std::optional<kelvora::rds::ProgrammeItemNumber>& pin) {
    if (!pin) {
        return {};
    }
    return pin->None() ? QStringLiteral("none")
                       : QStringLiteral("%1 %2:%3")
                             .arg(pin->day)
                             .arg(pin->hour, 2, 10, QLatin1Char('0'))
                             .arg(pin->minute, 2, 10, QLatin1Char('0'));
}

// Each other network as "D393 ps=WDR 4 tp=1 ta=? pty=? af=98.0 pin=?", a figure it has not sent
// as "?", its PS once whole.
QString NetworksText(const Model& model) {
    // Three states again: "?" for a flag not heard yet, otherwise 0 or 1. Folding unknown into 0
    // would hide a flag set from a group that does not carry it.
    const auto flag = [](const std::optional<bool>& value) {
        return value ? QString::number(int{*value}) : QStringLiteral("?");
    };
    QStringList networks;
    for (const kelvora::rds::OtherNetwork& network : model.OtherNetworks()) {
        const QString pin = PinText(network.pin);
        // The first arg() fills %1, the second fills the other six in one pass, so a percent sign
        // in a received PS is not taken for a placeholder. The PS is trimmed: "WDR 4   " is shown
        // as "WDR 4".
        networks << QStringLiteral("%1 ps=%2 tp=%3 ta=%4 pty=%5 af=%6 pin=%7")
                        .arg(QString::number(network.pi, 16).toUpper())
                        .arg(network.ps.Known() ? BytesOf(network.ps.Name()).trimmed() : "",
                             flag(network.tp), flag(network.ta),
                             network.pty ? QString::number(*network.pty) : "?",
                             AfText(network.af.Frequencies()), pin.isEmpty() ? "?" : pin);
    }
    return networks.join(QStringLiteral("; "));
}

// A repeating cycle of ten groups: four 0A, four 2A, one 3A, one 8A.
Group CycleGroup(int index) {
    // Bits 15..11 of block B are the group type times two plus the version: 0x2400 >> 11 = 4 is
    // 2A, 0x3410 >> 11 = 6 is 3A and 0x8408 >> 11 = 16 is 8A. The order matters to the rate tests,
    // as a part of a cycle has another mix: the first five groups are four 0A and one 2A.
    constexpr std::array<std::uint16_t, 10> kBlockB = {0x0408, 0x0409, 0x040A, 0x040B, 0x2400,
                                                       0x2401, 0x2402, 0x2403, 0x3410, 0x8408};
    return {0xD391, kBlockB[static_cast<std::size_t>(index % 10)], 0xCDCD, 0x2020};
}

} // namespace

// QTest calls the private slots in the order declared here and runs a slot once per row of the
// slot with the same name plus `_data`. The pairing goes by name alone, so both have to be renamed
// together.
class TestRdsStatus : public QObject {
    Q_OBJECT

private slots:
    void readsClockTime_data();
    void readsClockTime();
    void readsAlternativeFrequencies_data();
    void readsAlternativeFrequencies();
    void readsApplicationsAndTmc_data();
    void readsApplicationsAndTmc();
    void readsFlagsAndProgrammeType_data();
    void readsFlagsAndProgrammeType();
    void readsSlowLabellingCodes_data();
    void readsSlowLabellingCodes();
    void readsOtherNetworks_data();
    void readsOtherNetworks();
    void readsDecoderIdentification_data();
    void readsDecoderIdentification();
    void reportsEachFigure_data();
    void reportsEachFigure();
    void anotherStationClearsWhatTheFirstSent();
    void reportsChanges_data();
    void reportsChanges();
    void confirmsPiCode_data();
    void confirmsPiCode();
    void losesAndResumesStation();
    void losesStationWhenTunerChanges_data();
    void losesStationWhenTunerChanges();
    void clearStartsOverAndAdvancesGeneration();
    void countsGroupsAndRates_data();
    void countsGroupsAndRates();
    void survivesAnyBlocks();
};

// Groups 4A written after IEC 62106: MJD from block B bits 1..0 and block C bits 15..1, UTC
// hour in C bit 0 and D bits 15..12, minute in D bits 11..6, offset sign in D bit 5 and half
// hours in D bits 4..0.
void TestRdsStatus::readsClockTime_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("known");
    QTest::addColumn<uint>("mjd");
    QTest::addColumn<QString>("utc");
    QTest::addColumn<int>("offsetMinutes");
    QTest::addColumn<QString>("local");

    // The day is split over two blocks: B ends in binary 01, worth 32768, and 0xD7B6 >> 1 = 27611,
    // together 60379. The hour is C bit 0 (0) before the top digit of D (6), the minute 0x780 >> 6
    // = 30.
    QTest::newRow("MJD 60379 is 2024-03-10, offset 0")
        << "D391 4541 D7B6 6780" << true << 60379U << "2024-03-10 06:30" << 0 << "2024-03-10 06:30";
    // The low six bits of 67AA are 101010: the sign bit, then 10 half hours, so -300 minutes.
    QTest::newRow("negative offset, five hours behind")
        << "D391 4541 D7B6 67AA" << true << 60379U << "2024-03-10 06:30" << -300
        << "2024-03-10 01:30";
    // Here 03E7 ends in 100111: seven half hours back, -210 minutes. From 00:15 on 1 March this
    // crosses both midnight and the end of a leap February.
    QTest::newRow("negative half-hour offset back into a leap day")
        << "D391 4541 D7A4 03E7" << true << 60370U << "2024-03-01 00:15" << -210
        << "2024-02-29 20:45";
    // The hour needs both blocks: C bit 0 is 1 and the top digit of D is 7, so 16 + 7 = 23.
    QTest::newRow("positive offset into the next year")
        << "D391 4541 DCE1 7782" << true << 61040U << "2025-12-31 23:30" << 60
        << "2026-01-01 00:30";
    QTest::newRow("MJD 47892, 1990-01-01: the first plausible day")
        << "D391 4541 7628 0000" << true << 47892U << "1990-01-01 00:00" << 0 << "1990-01-01 00:00";
    QTest::newRow("MJD 88068, 2099-12-31: the last plausible day")
        << "D391 4542 B008 0000" << true << 88068U << "2099-12-31 00:00" << 0 << "2099-12-31 00:00";
    QTest::newRow("offset +12 h") << "D391 4541 D7B6 6798" << true << 60379U << "2024-03-10 06:30"
                                  << 720 << "2024-03-10 18:30";
    QTest::newRow("offset +14 h, Kiribati, the largest in use")
        << "D391 4541 D7B6 679C" << true << 60379U << "2024-03-10 06:30" << 840
        << "2024-03-10 20:30";
    // The limits are not symmetric: 14 hours east but 12 hours west. B8 ends in 111000, the sign
    // bit and 24 half hours; one half hour more, B9, is refused in the last row.
    QTest::newRow("offset -12 h, the largest west")
        << "D391 4541 D7B6 67B8" << true << 60379U << "2024-03-10 06:30" << -720
        << "2024-03-09 18:30";
    // An offset out of range discards the whole group, not just the offset: the row expects no
    // clock time although day, hour and minute are valid.
    QTest::newRow("offset +14.5 h is beyond every time zone: no time")
        << "D391 4541 D7B6 679D" << false << 0U << "" << 0 << "";
    // Block B ends in binary 10, worth 65536, and 0x0001 >> 1 adds nothing. A 16-bit day number
    // would wrap to 0 here.
    QTest::newRow("MJD bit 16 in block B") << "D391 4542 0001 1B44" << true << 65536U
                                           << "2038-04-23 17:45" << 120 << "2038-04-23 19:45";
    // Five bits can hold hours up to 31 and six bits minutes up to 63, so 24 and 60 do arrive as
    // readable numbers and have to be refused by range.
    QTest::newRow("hour 24 is no time") << "D391 4541 D7B7 8000" << false << 0U << "" << 0 << "";
    QTest::newRow("minute 60 is no time") << "D391 4541 D7B6 6F00" << false << 0U << "" << 0 << "";
    QTest::newRow("a group of zeros would be 1858-11-17: no time")
        << "D391 4000 0000 0000" << false << 0U << "" << 0 << "";
    QTest::newRow("MJD 45218, 1982-09-06, before 1990: no time")
        << "D391 4541 6144 C000" << false << 0U << "" << 0 << "";
    QTest::newRow("MJD 47891, the day before 1990: no time")
        << "D391 4541 7626 0000" << false << 0U << "" << 0 << "";
    QTest::newRow("MJD 88069, 2100-01-01: no time")
        << "D391 4542 B00A 0000" << false << 0U << "" << 0 << "";
    QTest::newRow("offset -12.5 h is beyond every time zone: no time")
        << "D391 4541 D7B6 67B9" << false << 0U << "" << 0 << "";
}

void TestRdsStatus::readsClockTime() {
    QFETCH(QString, group);
    QFETCH(bool, known);
    QFETCH(uint, mjd);
    QFETCH(QString, utc);
    QFETCH(int, offsetMinutes);
    QFETCH(QString, local);

    Model model;
    // A PI code needs two groups in a row to count, yet these rows hold a single group and expect
    // its values. FeedStation is used for that: it leaves the station confirmed, where FeedGroups
    // with one group would not.
    FeedStation(model, {group});

    const auto& clock = model.ClockTime();
    QCOMPARE(clock.has_value(), known);
    // The rows without a time fill the remaining columns with placeholders, so the test has to end
    // here, before it reads them or an empty optional.
    if (!clock) {
        return;
    }
    QCOMPARE(uint{clock->mjd}, mjd);
    QCOMPARE(DateTimeText(clock->utc.time_since_epoch().count()), utc);
    QCOMPARE(clock->localOffset.count(), offsetMinutes);
    QCOMPARE(DateTimeText(clock->Local().time_since_epoch().count()), local);
}

// Groups 0A with IEC 62106 AF method A lists in block C: a count code 224 + n, then the
// frequencies, code 1..204 for 87.6..107.9 MHz, 205 filling the last pair, 250 marking an
// LF/MF frequency in the byte after it.
void TestRdsStatus::readsAlternativeFrequencies_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("announced");

    // 224 + 7 = 231 (E7) announces seven. A code stands for 87.5 MHz plus a tenth per step: 0x69 =
    // 105 is 98.0, 0x75 = 117 is 99.2 and 0x16 = 22 is 89.7.
    const QStringList sevenFrequencies = {"D392 0408 E769 5744", "D392 0409 757D 5232",
                                          "D392 040A 3E16 2020", "D392 040B 8924 2020"};
    QTest::newRow("seven frequencies")
        << sevenFrequencies << "98.0 99.2 100.0 93.7 89.7 101.2 91.1" << 7;
    QTest::newRow("a repeated list counts each once")
        << sevenFrequencies + sevenFrequencies << "98.0 99.2 100.0 93.7 89.7 101.2 91.1" << 7;
    // 0x01 and 0xCC = 204 are the two ends of the band. The four announced frequencies and the
    // count code make five bytes, so 0xCD = 205 fills the sixth and must not appear in the list.
    QTest::newRow("band edges and a filler")
        << QStringList{"D392 0408 E401 5744", "D392 0409 CC19 5232", "D392 040A 50CD 2020"}
        << "87.6 107.9 90.0 95.5" << 4;
    // 0xFA = 250 makes the following 0x10 an LF/MF code. Read as an ordinary code it would add
    // 89.1 MHz. The announced number stays at 3 because it comes from the count code, not from the
    // length of the list.
    QTest::newRow("an LF/MF frequency is left out")
        << QStringList{"D392 0408 E369 5744", "D392 0409 FA10 5232", "D392 040A 75CD 2020"}
        << "98.0 99.2" << 3;
    // The bytes 00, CE, DF, FB and FF lie outside 1..204 and are dropped, while the announced
    // number 2 still stands.
    QTest::newRow("codes that name no frequency")
        << QStringList{"D392 0408 E200 5744", "D392 0409 CEDF 5232", "D392 040A FBFF 2020"} << ""
        << 2;
    // Announced 0 is a statement by the station, unlike -1, which means no count code has been
    // heard.
    QTest::newRow("224: no alternative frequency") << QStringList{"D392 0408 E0CD 5744"} << "" << 0;
    // Bit 11 of block B, set in 0C08, makes this a 0B group. Block C holds a valid list start so
    // that a decoder ignoring the version would be caught.
    QTest::newRow("block C of 0B is the PI code, no AF")
        << QStringList{"D392 0C08 E769 5744"} << "" << -1;
}

void TestRdsStatus::readsAlternativeFrequencies() {
    QFETCH(QStringList, groups);
    QFETCH(QString, list);
    QFETCH(int, announced);

    Model model;
    FeedStation(model, groups);

    QCOMPARE(AfText(model.AfList()), list);
    QCOMPARE(ValueOr(model.AfAnnounced()), announced);
}

// Groups 3A after IEC 62106 (application group type in block B bits 4..0, AID in block D) with
// the ISO 14819-1 TMC system information in block C.
void TestRdsStatus::readsApplicationsAndTmc_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("oda");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("service");

    QTest::newRow("TMC variant 0: location table") << QStringList{kTmcNetwork} << "CD46 8A"
                                                   << "ltn=1 afi=1 mode=0 scope=NR"
                                                   << "";
    // 0x6A00 splits into variant 1, gap code 2, SID 0x28 = 40 and three time codes of 0. A code of
    // 0 means one second for the first two times but zero for the delay.
    QTest::newRow("TMC variant 1: service id") << QStringList{kTmcService} << "CD46 8A"
                                               << ""
                                               << "sid=40 gap=8 ta=1 tw=1 td=0";
    // The network group comes again after the service group, so the row also shows that one
    // variant does not wipe what the other brought.
    QTest::newRow("both variants")
        << QStringList{kTmcNetwork, kTmcService, kTmcNetwork} << "CD46 8A"
        << "ltn=1 afi=1 mode=0 scope=NR"
        << "sid=40 gap=8 ta=1 tw=1 td=0";
    // 0x4179 ends in 11 10 01: codes 3, 2 and 1. The first two are powers of two, 2^3 = 8 and 2^2
    // = 4 seconds, the delay is the code itself, 1.
    QTest::newRow("enhanced mode times") << QStringList{"D391 3550 4179 CD46"} << "CD46 8A"
                                         << ""
                                         << "sid=5 gap=3 ta=8 tw=4 td=1";
    // 0x0E98 >> 6 = 58 is the LTN; the low six bits 011000 clear the AFI, set the mode and mark
    // the scope as international.
    QTest::newRow("AID CD47, international scope")
        << QStringList{"D391 3550 0E98 CD47"} << "CD47 8A"
        << "ltn=58 afi=0 mode=1 scope=I"
        << "";
    // The data 0066 would be a valid TMC variant 0, so the AID alone must decide whether block C
    // is read as TMC. 0x3556 ends in 22, twice 11, hence group type 11A.
    QTest::newRow("another application carries no TMC information")
        << QStringList{"D391 3556 0066 4BD7"} << "4BD7 11A"
        << ""
        << "";
    QTest::newRow("variants 2 and 3 are no system information")
        << QStringList{"D391 3550 8066 CD46", "D391 3550 C066 CD46"} << "CD46 8A"
        << ""
        << "";
    // An application keeps its place from the first announcement: 4BD7 stays ahead of CD46
    // although it is announced again last, now for type 24, which is 12A.
    QTest::newRow("each application once, its group type updated")
        << QStringList{"D391 3556 0000 4BD7", kTmcNetwork, "D391 3558 0000 4BD7"}
        << "4BD7 12A, CD46 8A"
        << "ltn=1 afi=1 mode=0 scope=NR"
        << "";
}

void TestRdsStatus::readsApplicationsAndTmc() {
    QFETCH(QStringList, groups);
    QFETCH(QString, oda);
    QFETCH(QString, network);
    QFETCH(QString, service);

    Model model;
    FeedStation(model, groups);

    QCOMPARE(OdaText(model.OdaList()), oda);
    QCOMPARE(TmcNetworkText(model), network);
    QCOMPARE(TmcServiceText(model), service);
}

// Block B: TP in bit 10 and PTY in bits 9..5 of every group; TA in bit 4 and M/S in bit 3 of
// groups 0A, 0B and 15B only (IEC 62106).
void TestRdsStatus::readsFlagsAndProgrammeType_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("pty");
    QTest::addColumn<int>("tp");
    QTest::addColumn<int>("ta");
    QTest::addColumn<int>("music");

    // 0x0558 >> 5 = 42, whose low five bits are 10, the PTY; bits 10, 4 and 3 are set for TP, TA
    // and music.
    QTest::newRow("0A: TP, TA, music, pop music")
        << QStringList{"D391 0558 CDCD 4549"} << 10 << 1 << 1 << 1;
    QTest::newRow("0B: speech, information")
        << QStringList{"D395 0860 D395 5744"} << 3 << 0 << 0 << 0;
    QTest::newRow("15B: TA and music, alarm")
        << QStringList{"D391 FFF8 0000 FFF8"} << 31 << 1 << 1 << 1;
    // Bit 4 of 25B0 is set, so a decoder that read TA from every group would report 1 here instead
    // of unknown.
    QTest::newRow("2A: bit 4 is the A/B flag, not TA")
        << QStringList{"D391 25B0 4861 6C6C"} << 13 << 1 << -1 << -1;
    // The 2A group has TP clear and is heeded for it, since block B holds TP in all group types,
    // so TP falls to 0 while TA and music keep what the 0A group said.
    QTest::newRow("a later 2A leaves TA as 0A set it")
        << QStringList{"D391 0558 CDCD 4549", "D391 2140 4861 6C6C"} << 10 << 0 << 1 << 1;
}

void TestRdsStatus::readsFlagsAndProgrammeType() {
    QFETCH(QStringList, groups);
    QFETCH(int, pty);
    QFETCH(int, tp);
    QFETCH(int, ta);
    QFETCH(int, music);

    Model model;
    FeedStation(model, groups);

    QCOMPARE(ValueOr(model.Pty()), pty);
    QCOMPARE(ValueOr(model.Tp()), tp);
    QCOMPARE(ValueOr(model.Ta()), ta);
    QCOMPARE(ValueOr(model.Music()), music);
}

// Group 1A variant 0 carries the ECC, variant 3 the language code; 1A and 1B carry the PIN.
void TestRdsStatus::readsSlowLabellingCodes_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("ecc");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("pin");

    const QString germany = SlowLabels(0, 0xE0, Pin(18, 14, 30));
    QTest::newRow("variant 0: the ECC") << QStringList{germany} << 0xE0 << -1 << "18 14:30";
    QTest::newRow("variant 3: the language")
        << QStringList{SlowLabels(3, 0x08, 0)} << -1 << 0x08 << "none";
    // Both groups carry the same PIN, and each sets one of the two codes. The ECC must outlive a
    // group whose variant is another one.
    QTest::newRow("both, each kept")
        << QStringList{germany, SlowLabels(3, 0x08, Pin(18, 14, 30))} << 0xE0 << 0x08 << "18 14:30";
    // 0x85E1 has bit 15 set, variant 0 in bits 14..12 and 5 in bits 11..8. The ECC is the low byte
    // alone, 0xE1.
    QTest::newRow("the linkage actuator and paging bits beside the ECC")
        << QStringList{StationGroup("1A", 0, 0x85E1, 0)} << 0xE1 << -1 << "none";
    QTest::newRow("variants 1, 2, 6 and 7 carry neither")
        << QStringList{SlowLabels(1, 0x123, 0), SlowLabels(2, 0x0E0, 0), SlowLabels(6, 0x008, 0),
                       SlowLabels(7, 0x0E0, 0)}
        << -1 << -1 << "none";
    // The language code takes all twelve data bits: cut to a byte, 0x1A3 would turn into 0xA3.
    QTest::newRow("a language code beyond the table")
        << QStringList{SlowLabels(3, 0x1A3, 0)} << -1 << 0x1A3 << "none";
    QTest::newRow("1B: the PIN in block D, block C is the PI code")
        << QStringList{StationGroup("1B", 0, 0xD391, Pin(1, 0, 0))} << -1 << -1 << "1 00:00";
    // The ECC of the same group is still taken: a bad time spoils the PIN and not the rest of the
    // group.
    QTest::newRow("hour 24 is no PIN: the last one stays")
        << QStringList{germany, SlowLabels(0, 0xE0, Pin(19, 24, 0))} << 0xE0 << -1 << "18 14:30";
    QTest::newRow("minute 60 is no PIN")
        << QStringList{SlowLabels(0, 0xE0, Pin(19, 10, 60))} << 0xE0 << -1 << "";
    // Day 0 is valid and replaces the earlier PIN, unlike the bad hour above, which leaves it
    // alone. The hour and minute beside it, 5 and 5, are not looked at.
    QTest::newRow("day 0: the programme item has no PIN")
        << QStringList{germany, SlowLabels(0, 0xE0, Pin(0, 5, 5))} << 0xE0 << -1 << "none";
}

void TestRdsStatus::readsSlowLabellingCodes() {
    QFETCH(QStringList, groups);
    QFETCH(int, ecc);
    QFETCH(int, language);
    QFETCH(QString, pin);

    Model model;
    FeedStation(model, groups);

    QCOMPARE(ValueOr(model.Ecc()), ecc);
    QCOMPARE(ValueOr(model.Language()), language);
    QCOMPARE(PinText(model.Pin()), pin);
}

// Groups 14A and 14B, one table entry per PI(ON) (block D).
void TestRdsStatus::readsOtherNetworks_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("networks");

    // The variant number is the segment's place: variant 0 holds "WD", 1 "R ", 2 "4 " and 3
    // blanks. Sent in the order 3, 0, 2, 1 they must still read "WDR 4".
    const QStringList wdr4 = {Eon(3, 0x2020), Eon(0, 0x5744), Eon(2, 0x3420), Eon(1, 0x5220)};
    QTest::newRow("PS in variants 0..3, in any order")
        << wdr4 << "D393 ps=WDR 4 tp=0 ta=? pty=? af= pin=?";
    QTest::newRow("three PS variants are no name yet")
        << wdr4.mid(0, 3) << "D393 ps= tp=0 ta=? pty=? af= pin=?";
    // 0xE3 = 227 announces three, but two follow before the filler. The list shows what has come
    // so far and does not wait to be complete.
    QTest::newRow("AF method A in variant 4") << QStringList{Eon(4, 0xE369), Eon(4, 0x75CD)}
                                              << "D393 ps= tp=0 ta=? pty=? af=98.0 99.2 pin=?";
    // 3 << 11 | 1 is 0x1801: PTY 3 in the top five bits and TA in the lowest.
    QTest::newRow("PTY in variant 13 bits 15..11, TA in bit 0")
        << QStringList{Eon(13, 3 << 11 | 1)} << "D393 ps= tp=0 ta=1 pty=3 af= pin=?";
    QTest::newRow("PIN in variant 14")
        << QStringList{Eon(14, Pin(18, 14, 30))} << "D393 ps= tp=0 ta=? pty=? af= pin=18 14:30";
    QTest::newRow("TP(ON) in block B bit 4")
        << QStringList{Eon(12, 0x8123, 0xD393, true)} << "D393 ps= tp=1 ta=? pty=? af= pin=?";
    QTest::newRow("14B: TP and TA of the other network")
        << QStringList{EonB(true, true)} << "D393 ps= tp=1 ta=1 pty=? af= pin=?";
    QTest::newRow("14B after 13: the later TA")
        << QStringList{Eon(13, 3 << 11 | 1), EonB(false, false)}
        << "D393 ps= tp=0 ta=0 pty=3 af= pin=?";
    // The network is entered in the table all the same, with its TP, because block B and PI(ON)
    // are the same in all variants of 14A.
    QTest::newRow("variants 5..12 and 15 tell nothing shown")
        << QStringList{Eon(5, 0x6969), Eon(9, 0x0012), Eon(12, 0x8123), Eon(15, 0xFFFF)}
        << "D393 ps= tp=0 ta=? pty=? af= pin=?";
    // D394 comes first although its PI code is higher: the table is in order of arrival and not
    // sorted.
    QTest::newRow("two networks in arrival order")
        << QStringList{EonB(false, false, 0xD394), Eon(13, 0, 0xD393)}
        << "D394 ps= tp=0 ta=0 pty=? af= pin=?; D393 ps= tp=0 ta=0 pty=0 af= pin=?";
    QTest::newRow("the station's own PI code is no other network")
        << QStringList{Eon(0, 0x5744, 0xD391)} << "";
    // Nine networks are sent, D3A1 to D3A9, and the expected text is built for the first eight.
    // The ninth is turned away; it does not push out an older entry.
    QStringList nine;
    QStringList eight;
    for (std::uint16_t pi = 0xD3A1; pi <= 0xD3A9; ++pi) {
        nine << EonB(true, false, pi);
        if (pi < 0xD3A9) {
            eight << QStringLiteral("%1 ps= tp=1 ta=0 pty=? af= pin=?")
                         .arg(QString::number(pi, 16).toUpper());
        }
    }
    QTest::newRow("a ninth network finds the table full")
        << nine << eight.join(QStringLiteral("; "));
    // The group for D3A8 also has TP clear, so the expected entry changes in three places: TP to
    // 0, TA to 0 from bit 0, and PTY from unknown to 5.
    QTest::newRow("a full table still learns of its networks")
        << nine + QStringList{Eon(13, 5 << 11, 0xD3A8)}
        << eight.join(QStringLiteral("; "))
               .replace("D3A8 ps= tp=1 ta=0 pty=?", "D3A8 ps= tp=0 ta=0 pty=5");
}

void TestRdsStatus::readsOtherNetworks() {
    QFETCH(QStringList, groups);
    QFETCH(QString, networks);

    Model model;
    FeedStation(model, groups);

    QCOMPARE(NetworksText(model), networks);
}

// Groups 0A and 0B carry one DI bit each, d3 at segment address 0 down to d0 at 3.
void TestRdsStatus::readsDecoderIdentification_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("di");
    QTest::addColumn<uint>("versions");

    // The addresses count against the bits: address 0 is d3 and address 3 is d0. Setting the first
    // and last therefore gives dynamic PTY and stereo.
    const QStringList stereoDynamic = {WithDi("0A", 0, true), WithDi("0A", 1, false),
                                       WithDi("0A", 2, false), WithDi("0A", 3, true)};
    QTest::newRow("d0 stereo at address 3, d3 dynamic PTY at 0")
        << stereoDynamic << "stereo dynamic-pty" << 0b1U;
    QTest::newRow("d1 artificial head at 2, d2 compressed at 1")
        << QStringList{WithDi("0A", 0, false), WithDi("0A", 1, true), WithDi("0A", 2, true),
                       WithDi("0A", 3, false)}
        << "head compressed" << 0b1U;
    QTest::newRow("three addresses: not known yet") << stereoDynamic.mid(0, 3) << "?" << 0b1U;
    QTest::newRow("a bit sent anew")
        << stereoDynamic + QStringList{WithDi("0A", 3, false)} << "dynamic-pty" << 0b1U;
    QTest::newRow("0B carries DI too")
        << QStringList{WithDi("0B", 3, true), WithDi("0B", 2, false), WithDi("0B", 1, false),
                       WithDi("0B", 0, false)}
        << "stereo" << 0b10U;
    // A version's bit is its group type times two plus the version: 0A, 0B, 2A and 2B set bits 0,
    // 1, 4 and 5, binary 110011. The 3A and 4A groups leave no bit. Both DI bits came at address
    // 0, so the DI stays unknown.
    QTest::newRow("the versions of groups 0 and 2 sent")
        << QStringList{WithDi("0A", 0, false), WithDi("0B", 0, false), "D391 2800 D391 4869",
                       "D391 2000 4861 6C6C",  "D391 3550 0066 CD46",  "D391 4541 D7B6 6780"}
        << "?" << 0b110011U;
}

void TestRdsStatus::readsDecoderIdentification() {
    QFETCH(QStringList, groups);
    QFETCH(QString, di);
    QFETCH(uint, versions);

    Model model;
    FeedStation(model, groups);

    QStringList flags;
    if (const auto known = model.Di()) {
        flags << (known->stereo ? "stereo" : "") << (known->artificialHead ? "head" : "")
              << (known->compressed ? "compressed" : "")
              << (known->dynamicPty ? "dynamic-pty" : "");
        // Flags that are off were added as empty strings; left in, they would put stray blanks
        // into the joined text. A known DI with all bits clear ends up as an empty text, distinct
        // from "?".
        flags.removeAll(QString());
    } else {
        flags << "?";
    }
    QCOMPARE(flags.join(' '), di);
    QCOMPARE(uint{model.VersionsSent()}, versions);
}

// The group that carries a figure reports it, whether or not its value changed; a group that
// carries none reports none.
void TestRdsStatus::reportsEachFigure_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<Figure>("figure");
    QTest::addColumn<bool>("reported");

    QTest::newRow("1A variant 0: ECC")
        << QStringList{SlowLabels(0, 0xE0, 0)} << Figure::Ecc << true;
    QTest::newRow("1A variant 1: no ECC")
        << QStringList{SlowLabels(1, 0xE0, 0)} << Figure::Ecc << false;
    QTest::newRow("1A variant 3: language")
        << QStringList{SlowLabels(3, 0x08, 0)} << Figure::Language << true;
    QTest::newRow("1B: PIN") << QStringList{StationGroup("1B", 0, 0xD391, Pin(2, 3, 4))}
                             << Figure::Pin << true;
    QTest::newRow("1A with hour 24: no PIN")
        << QStringList{SlowLabels(0, 0xE0, Pin(2, 24, 4))} << Figure::Pin << false;
    QTest::newRow("10A: PTYN") << QStringList{StationGroup("10A", 0, 0x466F, 0x6F74)}
                               << Figure::Ptyn << true;
    QTest::newRow("15A: long PS") << QStringList{StationGroup("15A", 0, 0x466F, 0x6F74)}
                                  << Figure::LongPs << true;
    QTest::newRow("14B: EON") << QStringList{EonB(false, false)} << Figure::Eon << true;
    QTest::newRow("0B: DI") << QStringList{WithDi("0B", 2, true)} << Figure::Di << true;
    QTest::newRow("2A: no DI") << QStringList{kTextA} << Figure::Di << false;
    // 3A names group type 22, twice 11, as carrier of the AID 4BD7. Type 11A is open to
    // applications, so its content can be read as RT+ just when that announcement came before, as
    // the next row confirms.
    QTest::newRow("11A after RT+ announced: RT+")
        << QStringList{StationGroup("3A", 22, 0, 0x4BD7), StationGroup("11A", 0x18, 0x2010, 0)}
        << Figure::RtPlus << true;
    QTest::newRow("11A without announcement: no RT+")
        << QStringList{StationGroup("11A", 0x18, 0x2010, 0)} << Figure::RtPlus << false;
}

void TestRdsStatus::reportsEachFigure() {
    QFETCH(QStringList, groups);
    QFETCH(Figure, figure);
    QFETCH(bool, reported);

    Model model;
    FeedStation(model, groups);
    // The groups start at TimePoint{} and lie one interval apart, so the last one came total - 1
    // intervals later. The model's own total is used because it counts whatever FeedStation really
    // fed.
    const TimePoint last = TimePoint{} + kGroupInterval * (model.TotalGroups() - 1);

    QCOMPARE(model.ReportedAt(figure).has_value(), reported);
    QCOMPARE(model.IsCurrent(figure, last), reported);
}

// What one station sent of the groups beyond basic tuning goes with it.
void TestRdsStatus::anotherStationClearsWhatTheFirstSent() {
    // The order matters: 3A has to precede 11A or the tags are not read, and the RadioText comes
    // before 11A because a new text drops the tags. The long PS is "Hi" with a carriage return,
    // 0D, which completes it in a single segment.
    QStringList first = {
        SlowLabels(0, 0xE0, Pin(18, 14, 30)),   SlowLabels(3, 0x08, 0),
        StationGroup("10A", 0, 0x466F, 0x6F74), StationGroup("10A", 1, 0x6261, 0x6C6C),
        StationGroup("15A", 0, 0x4869, 0x0D20), EonB(true, true),
        StationGroup("3A", 22, 0, 0x4BD7),      kTextA,
        StationGroup("11A", 0x18, 0x2010, 0)};
    for (unsigned address = 0; address < 4; ++address) {
        first << WithDi("0A", address, true);
    }
    Model model;
    FeedStation(model, first);
    // Checked before the change of station: if a figure had not been set at all, finding it empty
    // afterwards would prove nothing.
    QVERIFY(model.Ecc() && model.Language() && model.Pin() && model.Ptyn().Known() &&
            model.LongPs().Complete() && !model.OtherNetworks().empty() &&
            model.RtPlus().ItemToggle() && model.Di() && model.VersionsSent() != 0);

    // Two groups are needed, since the second one confirms PI D392 and triggers the clearing.
    FeedGroups(model, {kOtherWd, kOtherR});

    QCOMPARE(ValueOr(model.Pi()), 0xD392);
    QVERIFY(!model.Ecc() && !model.Language() && !model.Pin() && !model.Ptyn().Known() &&
            !model.LongPs().Complete() && model.OtherNetworks().empty() &&
            !model.RtPlus().ItemToggle() && !model.Di());
    // Bit 1 is the new station's own 0B. The 0A, 2A and other bits of the first station must be
    // gone, so an exact value is compared.
    QCOMPARE(uint{model.VersionsSent()}, 0b10U);
    QVERIFY(!model.ReportedAt(Figure::Eon) && !model.ReportedAt(Figure::Ecc));
}

void TestRdsStatus::reportsChanges_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("changes");

    QTest::newRow("a first group: counts only, its PI code is not confirmed")
        << QStringList{} << kPsSegment << "counts";
    QTest::newRow("the same group again: counts only")
        << QStringList{kPsSegment} << kPsSegment << "counts";
    // "E$" replaces "EI" in segment 0, and the first differing copy already counts as a change,
    // although the shown name may still wait for a repeat.
    QTest::newRow("a pending PS segment") << QStringList{kPsSegment} << "D391 0558 CDCD 4524"
                                          << "counts ps";
    QTest::newRow("TA off") << QStringList{kPsSegment} << "D391 0548 CDCD 4549"
                            << "counts flags";
    // PTY goes from 10 to 12. The group is also the first 2A, which brings new text and a new
    // entry in the versions sent; the latter is reported under "di".
    QTest::newRow("another programme type") << QStringList{kPsSegment} << "D391 2580 4861 6C6C"
                                            << "counts pty rt di";
    QTest::newRow("an AF list begins") << QStringList{kPsSegment} << kAfStart << "counts af";
    QTest::newRow("the same AF codes again: counts only")
        << QStringList{kPsSegment, kAfStart} << kAfStart << "counts";
    QTest::newRow("A/B flag toggled") << QStringList{kPsSegment, kTextA} << kTextB << "counts rt";
    QTest::newRow("the same RadioText segment: counts only")
        << QStringList{kPsSegment, kTextA} << kTextA << "counts";
    QTest::newRow("the same clock time: counts only")
        << QStringList{kPsSegment, kClock} << kClock << "counts";
    QTest::newRow("the next minute")
        << QStringList{kPsSegment, kClock} << kClockNextMinute << "counts clock";
    QTest::newRow("TMC announced") << QStringList{kPsSegment} << kTmcNetwork << "counts oda tmc";
    QTest::newRow("TMC announced again: counts only")
        << QStringList{kPsSegment, kTmcNetwork} << kTmcNetwork << "counts";
    QTest::newRow("a group of no decoded type: counts only")
        << QStringList{kPsSegment} << "D391 8548 1234 5678"
        << "counts";
    QTest::newRow("one group of another PI code: counts only")
        << QStringList{kPsSegment} << "D392 8548 1234 5678"
        << "counts";
    // The first D392 group is part of `before`, the second confirms the code. Everything but the
    // reception is reported, including figures the old station had not sent, so a display knows to
    // redraw all of them.
    QTest::newRow("another PI code confirmed: all the station sent")
        << QStringList{kPsSegment, "D392 8548 1234 5678"} << "D392 8548 1234 5678"
        << "counts pi pty flags ps rt clock af oda tmc ecc language pin ptyn lps rtplus eon di";
    // The earlier group already brought PIN 0, so the PIN of this one is no news and "pin" stays
    // out of the result.
    QTest::newRow("an ECC") << QStringList{kPsSegment, SlowLabels(3, 0x08, 0)}
                            << SlowLabels(0, 0xE0, 0) << "counts ecc";
    QTest::newRow("a language and a PIN")
        << QStringList{kPsSegment} << SlowLabels(3, 0x08, Pin(1, 2, 3)) << "counts language pin";
    QTest::newRow("a PTYN segment")
        << QStringList{kPsSegment} << StationGroup("10A", 0, 0x466F, 0x6F74) << "counts ptyn";
    QTest::newRow("a long PS segment")
        << QStringList{kPsSegment} << StationGroup("15A", 0, 0x466F, 0x6F74) << "counts lps";
    QTest::newRow("another network")
        << QStringList{kPsSegment} << EonB(false, false) << "counts eon";
    QTest::newRow("the same network's TP again: counts only")
        << QStringList{kPsSegment, EonB(false, false)} << Eon(15, 0) << "counts";
    QStringList eightNetworks = {kPsSegment};
    for (std::uint16_t pi = 0xD3A1; pi <= 0xD3A8; ++pi) {
        eightNetworks << EonB(false, false, pi);
    }
    QTest::newRow("a ninth network: counts only")
        << eightNetworks << EonB(false, false, 0xD3A9) << "counts";
    // The group also brings the last PS segment, hence "ps" beside "di".
    QTest::newRow("the DI's fourth address")
        << QStringList{WithDi("0A", 0, false), WithDi("0A", 1, false), WithDi("0A", 2, false)}
        << WithDi("0A", 3, true) << "counts ps di";
    QTest::newRow("the first 0B") << QStringList{WithDi("0A", 0, false)} << WithDi("0B", 0, false)
                                  << "counts di";
    QTest::newRow("RT+ tags") << QStringList{kPsSegment, StationGroup("3A", 22, 0, 0x4BD7)}
                              << StationGroup("11A", 0x18, 0x2010, 0) << "counts rtplus";
    QTest::newRow("a new RadioText drops the RT+ tags")
        << QStringList{kPsSegment, StationGroup("3A", 22, 0, 0x4BD7), kTextA,
                       StationGroup("11A", 0x18, 0x2010, 0)}
        << kTextB << "counts rt rtplus";
}

void TestRdsStatus::reportsChanges() {
    QFETCH(QStringList, before);
    QFETCH(QString, group);
    QFETCH(QString, changes);

    Model model;
    FeedStation(model, before);
    // Taken after the preparing groups, so that the comparison below sees the effect of one single
    // group.
    const std::uint64_t generation = model.Generation();

    QCOMPARE(ChangeNames(FeedGroups(model, {group})), changes);
    // The generation moves by one for a group that changes anything beyond the counts, however
    // many figures change, and stands still otherwise.
    QCOMPARE(model.Generation(), changes == "counts" ? generation : generation + 1);
}

// The tuner's groups carry no block-error flags: a PI code counts once two groups in a row
// carried it. Every group here goes to the counts.
void TestRdsStatus::confirmsPiCode_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("pi");
    QTest::addColumn<int>("pty");
    QTest::addColumn<QByteArray>("ps");
    QTest::addColumn<bool>("whole");

    // A PS without any segment reads as eight blanks, and missing segments stay blank, as in "EINS
    // ".
    const QByteArray blank(8, ' ');
    QTest::newRow("one group: no PI code yet")
        << QStringList{kPsSegment} << -1 << -1 << blank << false;
    // The first group is held back until the second confirms its PI code and is then applied too:
    // "EI" comes from the first, "NS" from the second.
    QTest::newRow("two groups confirm the first PI code; both are applied")
        << QStringList{kPsSegment, "D391 0559 CDCD 4E53"} << 0xD391 << 10 << QByteArray("EINS    ")
        << false;
    QTest::newRow("the whole station")
        << kStation << 0xD391 << 10 << QByteArray("EINSLIVE") << true;
    QTest::newRow("one odd group amid a station wipes nothing")
        << kStation + QStringList{"D392 0408 CDCD 5744", kPsSegment} << 0xD391 << 10
        << QByteArray("EINSLIVE") << true;
    QTest::newRow("an odd group last changes nothing")
        << kStation + QStringList{"D392 0408 CDCD 5744"} << 0xD391 << 10 << QByteArray("EINSLIVE")
        << true;
    QTest::newRow("a real PI change: the new station from both its groups")
        << kStation + QStringList{kOtherWd, kOtherR} << 0xD392 << 3 << QByteArray("WDR     ")
        << false;
    QTest::newRow("alternating PI codes from the start confirm none")
        << QStringList{kPsSegment, kOtherWd, kPsSegment, kOtherWd} << -1 << -1 << blank << false;
    // D392 is seen three times but not twice in a row. An odd code must therefore be forgotten as
    // soon as the station's own code returns.
    QTest::newRow("alternating PI codes amid a station keep it")
        << kStation + QStringList{kOtherWd, kPsSegment, kOtherR, kPsSegment, kOtherWd} << 0xD391
        << 10 << QByteArray("EINSLIVE") << true;
}

void TestRdsStatus::confirmsPiCode() {
    QFETCH(QStringList, groups);
    QFETCH(int, pi);
    QFETCH(int, pty);
    QFETCH(QByteArray, ps);
    QFETCH(bool, whole);

    Model model;
    FeedGroups(model, groups);

    QCOMPARE(ValueOr(model.Pi()), pi);
    QCOMPARE(ValueOr(model.Pty()), pty);
    QCOMPARE(BytesOf(model.Ps().Name()), ps);
    // What only the first station sent: all of it, or none of it.
    QCOMPARE(model.Text().Known(), whole);
    QCOMPARE(model.ClockTime().has_value(), whole);
    QCOMPARE(model.AfList().size(), whole ? std::size_t{7} : std::size_t{0});
    QCOMPARE(model.OdaList().size(), whole ? std::size_t{1} : std::size_t{0});
    QCOMPARE(model.Tmc().network.has_value(), whole);
    QCOMPARE(model.Tmc().service.has_value(), whole);
    // Groups held back or dropped for an unconfirmed PI code still count in the total.
    QCOMPARE(model.TotalGroups(), static_cast<std::uint64_t>(groups.size()));
}

// A station falls silent: its values stay, but are no longer current; the same PI code,
// confirmed again, continues it, and each figure is current again once reported.
void TestRdsStatus::losesAndResumesStation() {
    Model model;
    QCOMPARE(model.StationReception(TimePoint{}), Reception::None);
    const TimePoint start = TimePoint{} + std::chrono::seconds{100};
    const TimePoint last = FeedFrom(model, kStation, start);
    // The clock is the sixth entry of kStation, so five intervals after the first. Reordering
    // kStation would break this and the PS time checked further down.
    const TimePoint clockAt = start + 5 * kGroupInterval;
    QCOMPARE(model.ReportedAt(Figure::ClockTime), std::optional<TimePoint>{clockAt});
    QCOMPARE(model.ReportedAt(Figure::Pi), std::optional<TimePoint>{last});
    QCOMPARE(model.StationReception(last), Reception::Receiving);
    QVERIFY(model.IsCurrent(Figure::Ps, last));
    QVERIFY(model.IsCurrent(Figure::ClockTime, last));

    const auto almost = last + kStationLostAfter - std::chrono::milliseconds{1};
    QVERIFY(!model.Tick(almost).Any());
    QVERIFY(model.IsCurrent(Figure::Ps, almost));

    // The limit is inclusive: one millisecond earlier the station is still received, at exactly
    // kStationLostAfter it is lost. The loss is reported once, and the later Tick finds nothing
    // new.
    const auto silent = last + kStationLostAfter;
    const std::uint64_t generation = model.Generation();
    QVERIFY(model.Tick(silent).Has(Change::Reception));
    QCOMPARE(model.Generation(), generation + 1);
    QVERIFY(!model.Tick(silent + std::chrono::seconds{1}).Any());
    QCOMPARE(model.StationReception(silent), Reception::Lost);
    QVERIFY(!model.IsCurrent(Figure::Ps, silent));
    QVERIFY(!model.IsCurrent(Figure::Pi, silent));
    QCOMPARE(BytesOf(model.Ps().Name()), QByteArray("EINSLIVE"));
    QCOMPARE(ValueOr(model.Pi()), 0xD391);

    // One group of the same PI code is not yet the station again.
    const TimePoint back = silent + std::chrono::seconds{10};
    FeedFrom(model, {kTextA}, back);
    QCOMPARE(model.StationReception(back), Reception::Lost);
    FeedFrom(model, {kTextA}, back + kGroupInterval);
    const TimePoint confirmed = back + kGroupInterval;
    QCOMPARE(model.StationReception(confirmed), Reception::Receiving);
    // The confirming group carried RadioText and, like any group, a PTY, so these are current
    // again. The PS is still known from before the silence but has not been sent since, so its
    // time remains that of the last PS group, the fourth of kStation.
    QVERIFY(model.IsCurrent(Figure::RadioText, confirmed));
    QVERIFY(model.IsCurrent(Figure::Pty, confirmed));
    QVERIFY(!model.IsCurrent(Figure::Ps, confirmed));
    QVERIFY(model.Ps().Known());
    QCOMPARE(model.ReportedAt(Figure::Ps), std::optional<TimePoint>{start + 3 * kGroupInterval});

    FeedFrom(model, {kPsSegment}, confirmed + kGroupInterval);
    QVERIFY(model.IsCurrent(Figure::Ps, confirmed + kGroupInterval));
    QVERIFY(!model.IsCurrent(Figure::ClockTime, confirmed + kGroupInterval));
}

// A command retuned the tuner or switched it: the station is lost at once.
void TestRdsStatus::losesStationWhenTunerChanges_data() {
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<Reception>("reception");
    QTest::addColumn<int>("pi");
    QTest::addColumn<bool>("psKnown");

    QTest::newRow("no group since") << QStringList{} << Reception::Lost << 0xD391 << true;
    QTest::newRow("one group of the same PI code")
        << QStringList{kTextA} << Reception::Lost << 0xD391 << true;
    QTest::newRow("the same PI code confirmed continues the station")
        << QStringList{kTextA, kTextA} << Reception::Receiving << 0xD391 << true;
    QTest::newRow("another PI code confirmed clears it")
        << QStringList{kOtherWd, kOtherR} << Reception::Receiving << 0xD392 << false;
}

void TestRdsStatus::losesStationWhenTunerChanges() {
    QFETCH(QStringList, after);
    QFETCH(Reception, reception);
    QFETCH(int, pi);
    QFETCH(bool, psKnown);

    Model model;
    const TimePoint last = FeedFrom(model, kStation, TimePoint{});
    // The last group was the first of a pair: the tuner change drops it.
    model.Feed(GroupFromHex(kOtherWd), last + kGroupInterval);
    // The change falls after kOtherWd, which stood one interval behind the station's last group. A
    // second call at the same time reports nothing, as the station is already lost.
    const TimePoint tuned = last + 2 * kGroupInterval;
    QVERIFY(model.TunerChanged(tuned).Has(Change::Reception));
    QVERIFY(!model.TunerChanged(tuned).Any());
    QCOMPARE(model.StationReception(tuned), Reception::Lost);

    // FeedFrom would return a time before the tuner change for an empty list, so that case asks at
    // the change itself.
    const TimePoint end = after.isEmpty() ? tuned : FeedFrom(model, after, tuned);

    QCOMPARE(model.StationReception(end), reception);
    QCOMPARE(ValueOr(model.Pi()), pi);
    QCOMPARE(model.Ps().Known(), psKnown);
    // None of the rows sends a clock time after the change, so the clock is not current in any of
    // them, whether its value was kept or cleared.
    QVERIFY(!model.IsCurrent(Figure::ClockTime, end));
    QCOMPARE(model.IsCurrent(Figure::Pi, end), reception == Reception::Receiving);
}

void TestRdsStatus::clearStartsOverAndAdvancesGeneration() {
    Model model;
    FeedStation(model, {kPsSegment, kTextA, kClock});
    const std::uint64_t generation = model.Generation();

    model.Clear();

    // Clear() moves the generation on and does not reset it: back at an old number, a reader that
    // remembers the last one seen could miss the change.
    QCOMPARE(model.Generation(), generation + 1);
    QVERIFY(!model.Pi().has_value());
    QVERIFY(!model.Text().Known());
    QCOMPARE(model.TotalGroups(), std::uint64_t{0});
    QCOMPARE(model.GroupCount(0), 0U);
    QCOMPARE(model.GroupsPerSecond(TimePoint{}), 0.0);
}

// The groups of CycleGroup() one `interval` apart, the rates asked `quiet` after the last one.
void TestRdsStatus::countsGroupsAndRates_data() {
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("rate0A");
    QTest::addColumn<double>("rate3A");

    QTest::newRow("steady, ten a second") << 300 << 100 << 0 << 10.0 << 4.0 << 1.0;
    // One group in 88 ms is 1000 / 88, about 11.36 a second. The cycle has four 0A and one 3A in
    // ten groups, hence 400 / 88 and 100 / 88.
    QTest::newRow("steady, 11.4 a second")
        << 300 << 88 << 0 << 1000.0 / 88 << 400.0 / 88 << 100.0 / 88;
    QTest::newRow("asked between groups") << 300 << 100 << 50 << 10.0 << 4.0 << 1.0;
    QTest::newRow("the first group counts over one second") << 1 << 100 << 0 << 1.0 << 1.0 << 0.0;
    // Five groups in less than a second are divided by one full second, giving 5.0 and not the 10
    // a second they were sent at. The part of the cycle sent so far has four 0A and no 3A.
    QTest::newRow("the first half second counts over one second")
        << 5 << 100 << 0 << 5.0 << 4.0 << 0.0;
    // The last of the 20 groups comes at 1.9 s and the question 100 ms later, so 20 groups over
    // 2.0 s give 10.0. Early on the divisor is the time elapsed, not the whole window.
    QTest::newRow("the first two seconds") << 20 << 100 << 100 << 10.0 << 4.0 << 1.0;
    // The window reaches back to 4.96 s before the question and holds the last 25 groups.
    QTest::newRow("2.5 s without groups")
        << 100 << 100 << 2500 << 25 / 4.96 << 8 / 4.96 << 3 / 4.96;
    // Five seconds exceed the window of 4.96 s, so no group is left in it.
    QTest::newRow("5 s without groups: zero") << 100 << 100 << 5000 << 0.0 << 0.0 << 0.0;
}

void TestRdsStatus::countsGroupsAndRates() {
    QFETCH(int, groups);
    QFETCH(int, intervalMs);
    QFETCH(int, quietMs);
    QFETCH(double, rate);
    QFETCH(double, rate0A);
    QFETCH(double, rate3A);

    // An arbitrary start: rates may not depend on where the clock's slots fall.
    const TimePoint start = TimePoint{} + std::chrono::milliseconds{123457};
    Model model;
    TimePoint at = start;
    for (int index = 0; index < groups; ++index) {
        at = start + std::chrono::milliseconds{intervalMs} * index;
        model.Feed(CycleGroup(index), at);
    }
    const TimePoint now = at + std::chrono::milliseconds{quietMs};

    // The expected counts are taken from the groups themselves, with the same type index as
    // GroupCount(): 0 for 0A, 6 for 3A.
    int count0A = 0;
    int count3A = 0;
    for (int index = 0; index < groups; ++index) {
        count0A += CycleGroup(index).b >> 11 == 0 ? 1 : 0;
        count3A += CycleGroup(index).b >> 11 == 6 ? 1 : 0;
    }
    QCOMPARE(model.TotalGroups(), static_cast<std::uint64_t>(groups));
    QCOMPARE(model.GroupCount(0), static_cast<std::uint32_t>(count0A));
    QCOMPARE(model.GroupCount(6), static_cast<std::uint32_t>(count3A));
    QCOMPARE(model.GroupCount(1), 0U);
    // Type indices run from 0 to 31. 32 is the first one beyond and must give zero instead of
    // reading past the counters; the rate is asked for it at the end as well.
    QCOMPARE(model.GroupCount(32), 0U);

    // The window's ends fall between groups: the total within 3 %. A type has a few groups in
    // the window, and one more or less moves its rate by up to 10 %.
    const auto near = [](double got, double want, double share) {
        // The tolerance is a share of the expected value. The tiny constant matters when zero is
        // expected: the share is then zero too, and a rounding error would fail the test.
        return std::abs(got - want) <= share * want + 1e-9;
    };
    QVERIFY2(near(model.GroupsPerSecond(now), rate, 0.03),
             qPrintable(QString::number(model.GroupsPerSecond(now))));
    QVERIFY2(near(model.GroupsPerSecond(0, now), rate0A, 0.1),
             qPrintable(QString::number(model.GroupsPerSecond(0, now))));
    QVERIFY2(near(model.GroupsPerSecond(6, now), rate3A, 0.1),
             qPrintable(QString::number(model.GroupsPerSecond(6, now))));
    QCOMPARE(model.GroupsPerSecond(32, now), 0.0);
}

// Random blocks, as a receiver passing damaged groups might send them, of every group type.
// The sanitizer builds catch undefined behaviour; the checks catch broken bounds.
void TestRdsStatus::survivesAnyBlocks() {
    // A fixed seed makes a failure repeatable: the next run feeds the same blocks.
    std::mt19937 random(20240531);
    std::uniform_int_distribution<unsigned> word(0, 0xFFFF);
    Model model;
    TimePoint at{};
    constexpr int kGroups = 200000;
    for (int index = 0; index < kGroups; ++index) {
        // Another station every 20000 groups, so that the lists fill up in between.
        const Group group{static_cast<std::uint16_t>(0xD391 + index / 20000 % 2),
                          static_cast<std::uint16_t>(word(random)),
                          static_cast<std::uint16_t>(word(random)),
                          static_cast<std::uint16_t>(word(random))};
        // One step in seven is zero, so some groups arrive at the same instant as the one before.
        // The others are 88 ms apart, which makes 88 * 6 / 7, about 75 ms, on average.
        at += std::chrono::milliseconds{index % 7 == 0 ? 0 : 88};
        model.Feed(group, at);

        QVERIFY(model.AfList().size() <= kAfCapacity);
        QVERIFY(model.OdaList().size() <= kOdaCapacity);
        QVERIFY(model.Text().Text().size() <= 64U);
        // An unknown PTY reads as -1 and passes as well; the bound is the five bits of the field.
        QVERIFY(ValueOr(model.Pty()) < 32);
        QVERIFY(model.OtherNetworks().size() <= kelvora::rds::kEonCapacity);
        QVERIFY(model.LongPs().Bytes().size() <= kelvora::rds::kLongPsLength);
    }
    // A set drops duplicates, so equal sizes prove that no frequency is listed twice.
    const std::set<std::uint16_t> distinct(model.AfList().begin(), model.AfList().end());
    QCOMPARE(distinct.size(), model.AfList().size());
    for (const std::uint16_t frequency : model.AfList()) {
        // Codes 1..204 give 876 to 1079 in tenths of a megahertz; anything else would come from a
        // filler, count or LF/MF code taken for a frequency.
        QVERIFY2(frequency >= 876 && frequency <= 1079, qPrintable(QString::number(frequency)));
    }
    if (const auto& clock = model.ClockTime()) {
        // Five bits of half hours cannot exceed 31 * 30 = 930 minutes. The narrower limits for
        // real time zones are covered by readsClockTime().
        QVERIFY(std::abs(clock->localOffset.count()) <= 31 * 30);
    }
    QCOMPARE(model.TotalGroups(), static_cast<std::uint64_t>(kGroups));
    // With a mean spacing of about 75 ms some 13.3 groups a second are expected, inside the bounds
    // of 10 and 14.
    const double rate = model.GroupsPerSecond(at);
    QVERIFY2(rate > 10.0 && rate < 14.0, qPrintable(QString::number(rate)));
}

// Runs the tests without creating an application object, as no test needs an event loop. The moc
// file has to be included because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_APPLESS_MAIN(TestRdsStatus)
#include "tst_rds_status.moc"
