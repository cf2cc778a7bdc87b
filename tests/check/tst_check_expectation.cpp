/*
 * Checks expectations such as "gga.rate>=1" from text to verdict: ParseExpectation turns the text
 * into an expectation or an error, and Evaluate applies it to a PortFigures and returns whether it
 * held plus the value as shown to the user. The tests start mostly from one sample receiver,
 * SampleFigures, and change its ages, fix or counts for the case at hand, so a changed sample
 * value shifts expected results in several tables. Figures over a whole run (min, max, mean) need
 * a RunSpread, which takes the earlier samples and then fills its results into the last one before
 * that is evaluated. Durations are parsed on their own at the end.
 */
#include "expectation.h"
#include "run_spread.h"

#include <QtTest>

using namespace kelvora;
using namespace kelvora::check;

// Lets the fix test keep both enums in typed data columns and fetch them again. The macro has to
// stand at global scope, outside any namespace, hence the full names.
Q_DECLARE_METATYPE(kelvora::gnss::FixDimension)
Q_DECLARE_METATYPE(kelvora::gnss::FixQuality)

namespace {

// Marks the figures as fresh without touching their values; reception has to be set too, since a
// lost station makes RDS figures unknown whatever their ages say.
void SetAllCurrent(PortFigures& f) {
    for (PortFigures::Age& age : f.gnssAges)
        age = {true, std::chrono::milliseconds(200)};
    f.satellites = {true, std::chrono::milliseconds(200)};
    f.reception = rds::Reception::Receiving;
    for (PortFigures::Age& age : f.rdsAges)
        age = {true, std::chrono::milliseconds(100)};
}

// How old the sample's figures are when they are judged.
enum class Ages {
    // SetAges has no branch for Current: it relies on SampleFigures having made the ages current
    // already.
    Current,
    // GNSS figures last reported 12 s ago; an RDS station received again whose figures other
    // than PI and PTY were last reported 12 s ago, before it was lost.
    Stale,
    // The RDS station's last group came 4 s ago.
    Lost,
    // Groups came, but none confirmed a PI code yet.
    NoPi,
    // The receiver sends no GSV.
    NoGsv,
};

// Changes a fresh sample to the wanted state and does not restore anything, so it should be
// applied once to a new SampleFigures and not to figures already aged.
void SetAges(PortFigures& f, Ages ages) {
    using std::chrono::milliseconds;
    if (ages == Ages::Stale) {
        for (PortFigures::Age& age : f.gnssAges)
            age = {false, milliseconds(12000)};
        f.satellites = {false, milliseconds(12000)};
        for (PortFigures::Age& age : f.rdsAges)
            age = {false, milliseconds(12000)};
        // Runs after the loop that made the RDS ages stale, to overwrite two of them: PI and PTY
        // come with each RDS group, so they are current again as soon as the station is back.
        for (rds::Figure everyGroup : {rds::Figure::Pi, rds::Figure::Pty})
            f.rdsAges[static_cast<std::size_t>(everyGroup)] = {true, milliseconds(50)};
    } else if (ages == Ages::Lost) {
        f.reception = rds::Reception::Lost;
        for (PortFigures::Age& age : f.rdsAges)
            age = {false, milliseconds(4000)};
        // RadioText gets an older age than the station's last group, so that a test can tell which
        // of the two is reported: "lost (4.0s ago)" is expected, not 9.0s.
        f.rdsAges[static_cast<std::size_t>(rds::Figure::RadioText)].since = milliseconds(9000);
    } else if (ages == Ages::NoGsv) {
        // An age without a time means never reported, which reads as "unknown"; a stale one keeps
        // its time and reads as "stale (12.0s old)".
        f.satellites = {};
    } else if (ages == Ages::NoPi) {
        f.reception = rds::Reception::None;
        // The station name stays in the figures on purpose of the case: "unknown" for station must
        // then come from the missing PI and ages, not from an empty text.
        f.pi.reset();
        for (PortFigures::Age& age : f.rdsAges)
            age = {};
    }
}

// A receiver with a 3D fix, eight satellites used, PI D3 92 and PS "WDR 2".
PortFigures SampleFigures() {
    PortFigures f;
    // The first entry is what gga.rate and gga.bad read: rate 1.0 per second, no bad sentence. The
    // entry at index 3 has two bad ones, so a mix-up of total and per-type counts shows.
    f.sentences[0] = {10, 0, {true, 1.0, {}}};
    f.sentences[3] = {10, 2, {true, 1.0, {}}};
    // Set by hand, not summed: it matches the 0 + 2 bad sentences of the two entries above and
    // should be kept in step with them.
    f.bad = 2;
    f.frames = 114;
    f.tmc = 3;
    f.fix.dimension = gnss::FixDimension::ThreeD;
    f.fix.quality = gnss::FixQuality::Autonomous;
    f.gnss.used = 8;
    f.gnss.inView = 11;
    // In view first, then used: sats.glonass.used is expected to be 4, not 5.
    f.gnss.systems[static_cast<std::size_t>(gnss::System::Glonass)] = {5, 4};
    f.gnss.inViewSnr.best = 47;
    f.fix.hdop = 0.9;
    // Without this the ages would stay at their defaults and figures that depend on them would
    // read as unknown.
    SetAllCurrent(f);
    f.gnss.timeToFirstFix = std::chrono::milliseconds(42000);
    f.pi = 0xD392;
    f.station = "WDR2";
    f.ps = "WDR 2";
    f.pty = 10;
    // The two trailing blanks matter: the RadioText rows compare it with one blank and with none,
    // and expect the shown value to keep both.
    f.radioText = "WDR 2 - Der Sender  ";
    f.radioTextComplete = true;
    f.rdsGroups = {true, 11.4, {}};
    f.ecc = 0xE0;
    f.country = "Germany";
    f.longPs = "WDR 2 \u2764";
    f.rtTitle = "Hit";
    f.otherNetworks = 2;
    f.position.fixes3d = 30;
    f.position.cep95 = 10.0;
    f.position.altitudeMean = 34.0;
    // The middle value is the share behind availability.3d, shown as 90.0%.
    f.availability = {30, 0.9, 1.0};
    return f;
}

} // namespace

class TestCheckExpectation : public QObject {
    Q_OBJECT
private slots:
    void evaluates_data();
    void evaluates();
    void comparesAtEquality_data();
    void comparesAtEquality();
    void refuses_data();
    void refuses();
    void fix_data();
    void fix();
    void staleOrUntoldFiguresFail_data();
    void staleOrUntoldFiguresFail();
    void unknownFigureFailsEveryComparison();
    void spreadOverTheRun_data();
    void spreadOverTheRun();
    void parsesDurations_data();
    void parsesDurations();
};

// The value column is the text shown for the figure, with its own unit and decimals, whatever way
// the expression wrote it; it is expected for failed comparisons too.
void TestCheckExpectation::evaluates_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("value");
    QTest::newRow("rate without unit") << "gga.rate>=1" << true << "1.0/s";
    QTest::newRow("rate with /s") << "rds.groups >= 10/s" << true << "11.4/s";
    QTest::newRow("rate below") << "rds.groups>12/s" << false << "11.4/s";
    QTest::newRow("all bad") << "bad==0" << false << "2";
    QTest::newRow("one type's bad") << "gga.bad==0" << true << "0";
    QTest::newRow("count not equal") << "tmc!=3" << false << "3";
    QTest::newRow("fix at least 3d") << "fix>=3d" << true << "3d";
    // DGPS names a quality and no dimension, so the comparison switches to the quality, and the
    // shown value is "autonomous" instead of "3d". The word's case does not matter.
    QTest::newRow("fix below dgps: the quality") << "fix<DGPS" << true << "autonomous";
    QTest::newRow("fix equal 2d") << "fix==2d" << false << "3d";
    QTest::newRow("per system") << "sats.glonass.used>=5" << false << "4";
    QTest::newRow("snr") << "snr.best>=35" << true << "47";
    QTest::newRow("decimal") << "hdop<=1.0" << true << "0.9";
    QTest::newRow("ttff seconds") << "ttff<=60s" << true << "42.0s";
    // For a duration m means minutes: 0.5m is 30 s, and 42 s is not below that. For cep95 and
    // alt.mean the same letter means metres.
    QTest::newRow("ttff minutes") << "ttff<0.5m" << false << "42.0s";
    QTest::newRow("ttff milliseconds") << "ttff==42000ms" << true << "42.0s";
    QTest::newRow("metres with m") << "cep95<=10m" << true << "10.0m";
    QTest::newRow("metres without unit") << "cep95<10" << false << "10.0m";
    // An altitude may be compared with a negative number, unlike cep95, for which refuses_data
    // expects an error.
    QTest::newRow("altitude below sea level") << "alt.mean>=-1m" << true << "34.0m";
    // 90% and 0.9 are the same limit; the sample has exactly that share, so >= holds here and the
    // strict > in the next row fails.
    QTest::newRow("share as percentage") << "availability.3d>=90%" << true << "90.0%";
    QTest::newRow("share as fraction") << "availability.3d>0.9" << false << "90.0%";
    QTest::newRow("pi hex") << "pi==D392" << true << "D392";
    QTest::newRow("pi lower case 0x") << "pi==0xd392" << true << "D392";
    QTest::newRow("pi other") << "pi!=D391" << true << "D392";
    QTest::newRow("text with blank") << "ps==\"WDR 2\"" << true << "\"WDR 2\"";
    QTest::newRow("text differs") << "ps==\"WDR 5\"" << false << "\"WDR 2\"";
    QTest::newRow("station") << "station!=\"EINSLIVE\"" << true << "\"WDR2\"";
    // PS is broadcast padded to eight characters, so trailing blanks do not count on either side.
    // Leading ones do, as " WDR 2" shows further down.
    QTest::newRow("PS padded as broadcast") << "ps==\"WDR 2   \"" << true << "\"WDR 2\"";
    QTest::newRow("station with a trailing blank") << "station==\"WDR2 \"" << true << "\"WDR2\"";
    QTest::newRow("leading blanks count") << "ps==\" WDR 2\"" << false << "\"WDR 2\"";
    QTest::newRow("RadioText padded on both sides")
        << "rt==\"WDR 2 - Der Sender \"" << true << "\"WDR 2 - Der Sender  \"";
    QTest::newRow("RadioText padded by the station")
        << "rt==\"WDR 2 - Der Sender\"" << true << "\"WDR 2 - Der Sender  \"";
    // The sample's ECC is the number 0xE0, but it is compared as a quoted text of hex digits,
    // unlike the PI code, which is written without quotes.
    QTest::newRow("ECC as text") << "ecc==\"E0\"" << true << "\"E0\"";
    QTest::newRow("country") << "country!=\"Austria\"" << true << "\"Germany\"";
    // The heart is outside ASCII; evaluates() passes the expression on as UTF-8, the encoding in
    // which the parser has to match it.
    QTest::newRow("long PS in UTF-8")
        << QStringLiteral("lps==\"WDR 2 \u2764\"") << true << QStringLiteral("\"WDR 2 \u2764\"");
    QTest::newRow("title") << "rt.title==\"Hit\"" << true << "\"Hit\"";
    // The sample has a title but no artist. An unknown value fails even !=, although it surely is
    // not "X".
    QTest::newRow("artist not tagged") << "rt.artist!=\"X\"" << false << "unknown";
    QTest::newRow("other networks") << "eon>=2" << true << "2";
}

// Each kind compared with the very value the figure has: a fault that turns <= into < or >=
// into > shows only here.
void TestCheckExpectation::comparesAtEquality_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("held");
    // Each value repeats what SampleFigures sets, written as an expectation would write it; if the
    // sample changes, these must change with it.
    const std::array<std::pair<const char*, const char*>, 8> kSameValue = {{
        {"tmc", "3"},
        {"rds.groups", "11.4/s"},
        {"ttff", "42s"},
        {"hdop", "0.9"},
        {"fix", "3d"},
        {"fix.quality", "autonomous"},
        {"pi", "D392"},
        {"ps", "\"WDR 2\""},
    }};
    const std::array<std::pair<const char*, bool>, 6> kOperators = {
        {{"==", true}, {"!=", false}, {"<=", true}, {">=", true}, {"<", false}, {">", false}}};
    for (const auto& [name, value] : kSameValue) {
        // PI codes and texts have no order, and the parser refuses <, <=, > and >= for them (see
        // refuses_data). The comparison goes through string_view because == on two const char*
        // would compare addresses.
        const bool equalityOnly = std::string_view(name) == "pi" || std::string_view(name) == "ps";
        for (const auto& [op, held] : kOperators) {
            if (equalityOnly && std::string_view(op) != "==" && std::string_view(op) != "!=")
                continue;
            // The expression also serves as the row name, so a failure names figure, operator and
            // value at once. Six figures with six operators and two with two give 40 rows.
            const QString expression = QString(name) + op + value;
            QTest::newRow(qPrintable(expression)) << expression << held;
        }
    }
}

void TestCheckExpectation::comparesAtEquality() {
    QFETCH(QString, expression);
    QFETCH(bool, held);
    const ParsedExpectation parsed = ParseExpectation(expression.toStdString());
    // On a refused expression the test ends here with the parser's own message, before the
    // expectation is dereferenced.
    QVERIFY2(parsed.expectation, parsed.error.c_str());
    QCOMPARE(Evaluate(*parsed.expectation, SampleFigures()).held, held);
}

void TestCheckExpectation::evaluates() {
    QFETCH(QString, expression);
    QFETCH(bool, held);
    QFETCH(QString, value);
    const ParsedExpectation parsed = ParseExpectation(expression.toStdString());
    QVERIFY2(parsed.expectation, parsed.error.c_str());
    const Outcome outcome = Evaluate(*parsed.expectation, SampleFigures());
    QCOMPARE(outcome.held, held);
    // The shown value is checked apart from the verdict: a comparison may come out right while
    // reading the wrong figure, such as the total bad count instead of gga.bad.
    QCOMPARE(QString::fromStdString(outcome.value), value);
}

void TestCheckExpectation::refuses_data() {
    QTest::addColumn<QString>("expression");
    // Part of the message is enough, so wording around it may change without breaking the rows.
    QTest::addColumn<QString>("named"); // what the message must name
    QTest::newRow("no operator") << "gga.rate"
                                 << "no comparison";
    QTest::newRow("single equals") << "bad=0"
                                   << "no comparison";
    // Well formed but not in the list of figures, which is a different error from the next row:
    // there the upper-case letters already rule it out as a name. Value words such as DGPS may be
    // in upper case, names may not.
    QTest::newRow("unknown figure") << "gga.speed>=1"
                                    << "unknown figure 'gga.speed'";
    QTest::newRow("upper-case name") << "GGA.rate>=1"
                                     << "'GGA.rate' is not a figure name";
    QTest::newRow("no name") << ">=1"
                             << "no figure";
    QTest::newRow("no value") << "bad=="
                              << "no value";
    QTest::newRow("word for count") << "bad==none"
                                    << "'none' is not a number";
    QTest::newRow("unit on count") << "sats.used>=4s"
                                   << "'4s' is not a number";
    // A bare 60 could be seconds or minutes, so a duration has to say its unit, whereas rates and
    // metres may leave theirs out.
    QTest::newRow("duration without unit") << "ttff<=60"
                                           << "a duration with its unit";
    QTest::newRow("rate per minute") << "gga.rate>=1/m"
                                     << "a rate";
    QTest::newRow("fix number") << "fix>=3"
                                << "a fix dimension";
    // The switch from dimension to quality works one way: plain fix takes a quality word, but
    // fix.quality does not take a dimension.
    QTest::newRow("quality word of no quality") << "fix.quality>=3d"
                                                << "a fix quality";
    QTest::newRow("pi too long") << "pi==D3920"
                                 << "a PI code";
    QTest::newRow("pi ordered") << "pi>D392"
                                << "only with == or !=";
    QTest::newRow("text ordered") << "ps<\"A\""
                                  << "only with == or !=";
    QTest::newRow("text unquoted") << "ps==WDR"
                                   << "a text in double quotes";
    QTest::newRow("text open quote") << "ps==\"WDR"
                                     << "a text in double quotes";
    // Common number parsers accept "nan" as a number, and then hdop<=nan could never hold; it has
    // to be refused as a typing error instead.
    QTest::newRow("not a number") << "hdop<=nan"
                                  << "'nan' is not a number";
    // 150% is 1.5, above the largest possible share of 1.
    QTest::newRow("share above 100 %") << "availability.3d<=150%"
                                       << "a share (0 to 1";
    QTest::newRow("negative distance") << "cep95<=-1m"
                                       << "metres (a number not below 0";
    // A dimension has a lowest and a highest value over a run, so fix.min and fix.max exist, but
    // no average.
    QTest::newRow("mean of a dimension") << "fix.mean>=2d"
                                         << "unknown figure 'fix.mean'";
    // Texts and PI codes have no order, hence neither a smallest nor a largest value to follow
    // over a run.
    QTest::newRow("spread of a text") << "ps.min==\"A\""
                                      << "unknown figure 'ps.min'";
    QTest::newRow("spread of the PI code") << "pi.max==D392"
                                           << "unknown figure 'pi.max'";
}

void TestCheckExpectation::refuses() {
    QFETCH(QString, expression);
    QFETCH(QString, named);
    const ParsedExpectation parsed = ParseExpectation(expression.toStdString());
    QVERIFY(!parsed.expectation);
    const QString error = QString::fromStdString(parsed.error);
    QVERIFY2(error.contains(named), qPrintable(error));
    // The message must also quote the whole expression, so that the user can tell which of several
    // expectations was refused.
    QVERIFY2(error.contains(expression), qPrintable(error));
}

// fix is the dimension; a word that names only a quality compares fix.quality.
void TestCheckExpectation::fix_data() {
    // Dimension and quality vary independently here. Taken together, the rows fix this ranking of
    // qualities: simulated, dr, autonomous, dgps, with rtk-float at dgps or above and precise
    // below dgps.
    QTest::addColumn<gnss::FixDimension>("dimension");
    QTest::addColumn<gnss::FixQuality>("quality");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("value");
    using D = gnss::FixDimension;
    using Q = gnss::FixQuality;
    // A better quality does not make up for a missing dimension: DGPS with a 2D fix still fails
    // fix>=3d.
    QTest::newRow("2D DGPS is no 3d") << D::TwoD << Q::Dgps << "fix>=3d" << false << "2d";
    QTest::newRow("2D DGPS is 2d") << D::TwoD << Q::Dgps << "fix>=2d" << true << "2d";
    QTest::newRow("2D DGPS: fix>=dgps") << D::TwoD << Q::Dgps << "fix>=dgps" << true << "dgps";
    QTest::newRow("RTK float counts as dgps or better")
        << D::ThreeD << Q::RtkFloat << "fix.quality>=dgps" << true << "rtk-float";
    QTest::newRow("autonomous is below dgps")
        << D::ThreeD << Q::Autonomous << "fix>=dgps" << false << "autonomous";
    QTest::newRow("precise is below dgps")
        << D::ThreeD << Q::Precise << "fix.quality>=dgps" << false << "precise";
    QTest::newRow("RTK fixed") << D::ThreeD << Q::RtkFixed << "fix==rtk-fixed" << true
                               << "rtk-fixed";
    QTest::newRow("dead reckoning") << D::TwoD << Q::DeadReckoning << "fix==dr" << true << "dr";
    QTest::newRow("dead reckoning is below autonomous")
        << D::TwoD << Q::DeadReckoning << "fix.quality>=autonomous" << false << "dr";
    // "none" is a word for both dimension and quality; plain fix takes it as the dimension.
    QTest::newRow("no fix: none is the dimension")
        << D::NoFix << Q::None << "fix==none" << true << "none";
    // Simulated is a quality other than none, yet the dimension is NoFix, and that is what a
    // dimension word compares.
    QTest::newRow("simulated is no fix")
        << D::NoFix << Q::Simulated << "fix>=2d" << false << "none";
    QTest::newRow("simulated ranks below dr")
        << D::NoFix << Q::Simulated << "fix.quality<dr" << true << "simulated";
}

void TestCheckExpectation::fix() {
    QFETCH(gnss::FixDimension, dimension);
    QFETCH(gnss::FixQuality, quality);
    QFETCH(QString, expression);
    QFETCH(bool, held);
    QFETCH(QString, value);
    PortFigures f = SampleFigures();
    // The ages stay current from the sample, so a failing row fails by its dimension or quality
    // and not by age.
    f.fix.dimension = dimension;
    f.fix.quality = quality;
    const ParsedExpectation parsed = ParseExpectation(expression.toStdString());
    QVERIFY2(parsed.expectation, parsed.error.c_str());
    const Outcome outcome = Evaluate(*parsed.expectation, f);
    QCOMPARE(outcome.held, held);
    QCOMPARE(QString::fromStdString(outcome.value), value);
}

// A figure that the model no longer calls current is unknown with its age, or for a lost RDS
// station with the time since its last group; one that no sentence told (used counts without
// GSA) is unknown, never 0. Unknown values fail every comparison, != too.
void TestCheckExpectation::staleOrUntoldFiguresFail_data() {
    QTest::addColumn<QString>("expression");
    // Ages is passed as an int because it is not declared as a metatype; the test casts it back.
    QTest::addColumn<int>("ages");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("held");
    const int stale = static_cast<int>(Ages::Stale);
    const int lost = static_cast<int>(Ages::Lost);
    const int current = static_cast<int>(Ages::Current);
    QTest::newRow("stale fix") << "fix>=2d" << stale << "stale (12.0s old)" << false;
    // A stale receiver does not count as one without a fix: "none" would be a statement about now,
    // which old figures cannot support.
    QTest::newRow("stale fix, none") << "fix==none" << stale << "stale (12.0s old)" << false;
    QTest::newRow("stale quality") << "fix<=rtk-fixed" << stale << "stale (12.0s old)" << false;
    // The sample's 8 would satisfy >=0, so just the age can make this row fail.
    QTest::newRow("stale used count") << "sats.used>=0" << stale << "stale (12.0s old)" << false;
    QTest::newRow("stale DOP") << "hdop<99" << stale << "stale (12.0s old)" << false;
    QTest::newRow("used per system without GSA")
        << "sats.glonass.used>=0" << current << "unknown" << false;
    QTest::newRow("satellites in view, no GSV for 12 s")
        << "sats.view>=11" << stale << "stale (12.0s old)" << false;
    QTest::newRow("satellites in view, never a GSV")
        << "sats.glonass.view>=0" << static_cast<int>(Ages::NoGsv) << "unknown" << false;
    QTest::newRow("lost station's PI") << "pi==D392" << lost << "lost (4.0s ago)" << false;
    QTest::newRow("lost station's PI, !=") << "pi!=D391" << lost << "lost (4.0s ago)" << false;
    QTest::newRow("lost station's name")
        << "station==\"WDR2\"" << lost << "lost (4.0s ago)" << false;
    QTest::newRow("lost station's PS") << "ps!=\"X\"" << lost << "lost (4.0s ago)" << false;
    QTest::newRow("lost station's PTY") << "pty>=0" << lost << "lost (4.0s ago)" << false;
    // RadioText is 9 s old in this state, but the station's last group came 4 s ago, and that is
    // the time to show.
    QTest::newRow("lost station's RadioText, from its last group")
        << "rt!=\"X\"" << lost << "lost (4.0s ago)" << false;
    QTest::newRow("lost station's country")
        << "country!=\"X\"" << lost << "lost (4.0s ago)" << false;
    QTest::newRow("lost station's other networks")
        << "eon>=0" << lost << "lost (4.0s ago)" << false;
    QTest::newRow("received again: ECC not yet")
        << "ecc==\"E0\"" << stale << "stale (12.0s old)" << false;
    // The group rate is judged by its own value and not by the ages, so it can still hold while
    // the station's other figures are lost.
    QTest::newRow("group rate of a lost station") << "rds.groups>=10/s" << lost << "11.4/s" << true;
    QTest::newRow("received again: PI current") << "pi==D392" << stale << "D392" << true;
    QTest::newRow("received again: PTY current") << "pty==10" << stale << "10" << true;
    QTest::newRow("received again: PS not yet")
        << "ps==\"WDR 2\"" << stale << "stale (12.0s old)" << false;
    QTest::newRow("received again: RadioText not yet")
        << "rt!=\"X\"" << stale << "stale (12.0s old)" << false;
    // The figures still contain "WDR2" here, so the comparison would hold if the text were used
    // without regard to its age.
    QTest::newRow("station before any PI code")
        << "station==\"WDR2\"" << static_cast<int>(Ages::NoPi) << "unknown" << false;
    QTest::newRow("station before any PI code, !=")
        << "station!=\"X\"" << static_cast<int>(Ages::NoPi) << "unknown" << false;
    QTest::newRow("current RadioText")
        << "rt==\"WDR 2 - Der Sender\"" << current << "\"WDR 2 - Der Sender  \"" << true;
}

void TestCheckExpectation::staleOrUntoldFiguresFail() {
    QFETCH(QString, expression);
    QFETCH(int, ages);
    QFETCH(QString, value);
    QFETCH(bool, held);
    PortFigures f = SampleFigures();
    // Done for each row, though it matters just for sats.glonass.used: it stands for a receiver
    // without GSA, whose used count is untold while the rest is current.
    f.gnss.systems[static_cast<std::size_t>(gnss::System::Glonass)].used.reset();
    SetAges(f, static_cast<Ages>(ages));
    const ParsedExpectation parsed = ParseExpectation(expression.toStdString());
    QVERIFY2(parsed.expectation, parsed.error.c_str());
    const Outcome outcome = Evaluate(*parsed.expectation, f);
    QCOMPARE(QString::fromStdString(outcome.value), value);
    QCOMPARE(outcome.held, held);
}

void TestCheckExpectation::unknownFigureFailsEveryComparison() {
    PortFigures none; // no fix, no PI, no PS yet
    // With an unknown value taken as 0, several of these would hold, for example ttff 0 <= 60s,
    // snr.best 0 < 100 and sats.used 0 >= 0. Likewise fix==none must fail: nothing was reported,
    // not even the lack of a fix.
    for (const char* text : {"ttff<=60s", "pi!=D392", "ps!=\"X\"", "snr.best<100", "hdop>0",
                             "fix==none", "sats.used>=0"}) {
        const ParsedExpectation parsed = ParseExpectation(text);
        QVERIFY2(parsed.expectation, text);
        const Outcome outcome = Evaluate(*parsed.expectation, none);
        QVERIFY2(!outcome.held, text);
        QCOMPARE(outcome.value, std::string("unknown"));
    }
}

// A run sampled once a second, the last sample being the figures judged. A sample is "3d 8 0.9"
// (fix, satellites used, HDOP, all current), "stale" (the GNSS figures last reported 12 s ago)
// or "none" (nothing reported yet).
void TestCheckExpectation::spreadOverTheRun_data() {
    QTest::addColumn<QStringList>("samples");
    QTest::addColumn<QString>("expression");
    // Verdict and shown value in one text, such as "failed 2d".
    QTest::addColumn<QString>("judged");
    const auto times = [](int n, const QString& sample) { return QStringList(n, sample); };
    const QStringList steady = times(10, "3d 8 0.9");
    QTest::newRow("steady: used") << steady << "sats.used.min>=6"
                                  << "held 8";
    QTest::newRow("steady: hdop") << steady << "hdop.max<=2"
                                  << "held 0.9";
    QTest::newRow("steady: fix") << steady << "fix.min>=3d"
                                 << "held 3d";
    // 20 samples, with the drop in the middle: the last sample is good again, so a check of the
    // final figures alone would miss it.
    const QStringList dropped = times(5, "3d 8 0.9") + times(10, "2d 4 3.5") + times(5, "3d 8 0.9");
    QTest::newRow("2D for 10 s: fix.min") << dropped << "fix.min>=3d"
                                          << "failed 2d";
    QTest::newRow("2D for 10 s: fix.max") << dropped << "fix.max==3d"
                                          << "held 3d";
    QTest::newRow("2D for 10 s: used") << dropped << "sats.used.min>=6"
                                       << "failed 4";
    QTest::newRow("2D for 10 s: hdop") << dropped << "hdop.max<=2"
                                       << "failed 3.5";
    // (5 * 8 + 10 * 4 + 5 * 8) / 20 = 120 / 20 = 6. The last sample has to be counted for this to
    // come out even.
    QTest::newRow("2D for 10 s: mean") << dropped << "sats.used.mean==6"
                                       << "held 6";
    // As with plain fix, a quality word moves the comparison to the quality, here to its lowest
    // value over the run.
    QTest::newRow("quality word: fix.quality.min") << steady << "fix.min>=dgps"
                                                   << "failed autonomous";
    // Ten stale samples at one a second make 10 s unknown. One gap after the first known value is
    // enough to fail min, max or mean, because the figure could have been anything meanwhile.
    const QStringList silent = times(5, "3d 8 0.9") + times(10, "stale") + times(5, "3d 8 0.9");
    QTest::newRow("silent for 10 s") << silent << "sats.used.min>=6"
                                     << "failed unknown for 10 s of the run";
    QTest::newRow("silent for 10 s: mean") << silent << "hdop.mean<=2"
                                           << "failed unknown for 10 s of the run";
    QTest::newRow("silent at the end") << times(5, "3d 8 0.9") + times(1, "stale") << "fix.min>=3d"
                                       << "failed unknown for 1 s of the run";
    // The time before the first known value is not held against the run: the five "none" samples
    // neither fail it nor lower the minimum.
    QTest::newRow("unknown before the first fix")
        << times(5, "none") + times(10, "3d 8 0.9") << "sats.used.min>=6"
        << "held 8";
    QTest::newRow("never known") << times(5, "none") << "hdop.max<=2"
                                 << "failed unknown";
    // With no samples FillIn is not called, so the spread is absent, which is told apart from a
    // figure followed but never known.
    QTest::newRow("not followed") << QStringList() << "hdop.max<=2"
                                  << "failed unknown (not followed over the run)";
}

void TestCheckExpectation::spreadOverTheRun() {
    QFETCH(QStringList, samples);
    QFETCH(QString, expression);
    QFETCH(QString, judged);
    const auto figuresOf = [](const QString& sample) {
        PortFigures f = SampleFigures();
        if (sample == "stale") {
            SetAges(f, Ages::Stale);
        } else if (sample == "none") {
            // Clearing the GNSS ages is enough for "nothing reported": the sample's values stay,
            // but without an age they must not be used.
            for (PortFigures::Age& age : f.gnssAges)
                age = {};
        } else {
            const QStringList parts = sample.split(' ');
            // The dimension word is dereferenced unchecked, so a sample must be "stale", "none" or
            // three parts starting with a valid word.
            f.fix.dimension = *DimensionOfWord(parts[0].toStdString());
            f.gnss.used = parts[1].toInt();
            f.fix.hdop = parts[2].toDouble();
        }
        return f;
    };
    RunSpread spread;
    PortFigures judgedFigures = SampleFigures();
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // The last sample goes to FillIn and not to Sample as well, otherwise it would count
        // twice. FillIn takes it into account itself: a run of five good samples and a stale last
        // one reads "unknown for 1 s of the run".
        if (i + 1 < samples.size()) {
            spread.Sample(figuresOf(samples[i]));
        } else {
            judgedFigures = figuresOf(samples[i]);
            spread.FillIn(judgedFigures);
        }
    }
    const ParsedExpectation parsed = ParseExpectation(expression.toStdString());
    QVERIFY2(parsed.expectation, parsed.error.c_str());
    const Outcome outcome = Evaluate(*parsed.expectation, judgedFigures);
    QCOMPARE((outcome.held ? "held " : "failed ") + QString::fromStdString(outcome.value), judged);
}

void TestCheckExpectation::parsesDurations_data() {
    QTest::addColumn<QString>("text");
    // Valid durations are above zero, so -1 cannot be mistaken for a result.
    QTest::addColumn<qint64>("ms"); // -1: refused
    QTest::newRow("seconds") << "10s" << qint64(10000);
    QTest::newRow("minutes") << "2m" << qint64(120000);
    QTest::newRow("hours") << "1h" << qint64(3600000);
    QTest::newRow("milliseconds") << "500ms" << qint64(500);
    QTest::newRow("fraction") << "1.5s" << qint64(1500);
    QTest::newRow("no unit") << "10" << qint64(-1);
    // Refused although it has a unit: a duration of zero is not accepted.
    QTest::newRow("zero") << "0s" << qint64(-1);
    QTest::newRow("negative") << "-5s" << qint64(-1);
    // Days are not among the units, so "3d" does not turn into a time; in an expectation it is a
    // fix dimension.
    QTest::newRow("days") << "3d" << qint64(-1);
    QTest::newRow("unit alone") << "s" << qint64(-1);
}

void TestCheckExpectation::parsesDurations() {
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    const auto duration = ParseDuration(text.toStdString());
    QCOMPARE(duration ? qint64(duration->count()) : qint64(-1), ms);
}

// Runs with a QCoreApplication and no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestCheckExpectation)
#include "tst_check_expectation.moc"
