#include "report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QtTest>

using namespace kelvora;
using namespace kelvora::check;

namespace {

ExpectationResult Result(const char* text, const PortFigures& figures) {
    const ParsedExpectation parsed = ParseExpectation(text);
    return {text, Evaluate(*parsed.expectation, figures)};
}

// Port COM1 fails one of two expectations and carries texts that need escaping in both
// formats; COM2 could not be opened.
RunReport SampleRun() {
    PortReport good;
    good.port = "COM1";
    good.device = "/dev/pts/4";
    good.opened = true;
    good.figures.elapsed = std::chrono::milliseconds(10000);
    good.figures.sentences[0] = {10, 3, {true, 1.0, {}}};
    good.figures.bad = 3;
    good.figures.fix.dimension = gnss::FixDimension::ThreeD;
    good.figures.fix.quality = gnss::FixQuality::Autonomous;
    for (PortFigures::Age& age : good.figures.gnssAges)
        age = {true, std::chrono::milliseconds(300)};
    good.figures.reception = rds::Reception::Receiving;
    for (PortFigures::Age& age : good.figures.rdsAges)
        age = {true, std::chrono::milliseconds(100)};
    good.figures.pi = 0xD392;
    good.figures.station = "WDR2";
    good.figures.ps = "A\"<&>\x01";
    good.figures.radioText = "Köln → Düsseldorf";
    good.figures.radioTextComplete = true;
    good.results = {Result("bad==0", good.figures), Result("fix>=3d", good.figures)};

    PortReport broken;
    broken.port = "COM2";
    broken.error = "cannot open /dev/none: does not exist";
    broken.results = {{"bad==0", {}}, {"fix>=3d", {}}};
    return {{good, broken}, true};
}

// Port COM1 with a station last heard 4 s ago, which is lost, while its PS was reported 6 s
// ago; both expectations on it fail.
RunReport LostStationRun() {
    PortReport port;
    port.port = "COM1";
    port.opened = true;
    PortFigures& f = port.figures;
    f.reception = rds::Reception::Lost;
    for (PortFigures::Age& age : f.rdsAges)
        age = {false, std::chrono::milliseconds(4000)};
    f.rdsAges[static_cast<std::size_t>(rds::Figure::Ps)].since = std::chrono::milliseconds(6000);
    f.pi = 0xD392;
    f.station = "WDR2";
    f.ps = "WDR 2";
    f.pty = 10;
    f.rdsGroups = {true, 2.2, {}};
    port.results = {Result("pi==D392", f), Result("rds.groups>=2/s", f)};
    return {{port}, false};
}

} // namespace

class TestCheckReports : public QObject {
    Q_OBJECT
private slots:
    void verdictsAndExitCode();
    void jsonParsesWithStableFields();
    void junitParsesWithOneCasePerPortAndExpectation();
    void textNamesFailedExpectationWithValue();
    void lostStationIsNoValueInAnyReport();
};

void TestCheckReports::verdictsAndExitCode() {
    RunReport run = SampleRun();
    QCOMPARE(VerdictOf(run.ports[0]), Verdict::Fail);
    QCOMPARE(VerdictOf(run.ports[1]), Verdict::Error);
    QCOMPARE(ExitCode(run), 2);
    run.ports.pop_back();
    QCOMPARE(ExitCode(run), 1);
    run.ports[0].results.erase(run.ports[0].results.begin());
    QCOMPARE(ExitCode(run), 0);
}

void TestCheckReports::jsonParsesWithStableFields() {
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(JsonReport(SampleRun())), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject root = doc.object();
    QCOMPARE(root["interrupted"].toBool(), true);
    QCOMPARE(root["exit_code"].toInt(), 2);
    const QJsonArray ports = root["ports"].toArray();
    QCOMPARE(ports.size(), 2);

    const QJsonObject com1 = ports[0].toObject();
    QCOMPARE(com1["port"].toString(), "COM1");
    QCOMPARE(com1["device"].toString(), "/dev/pts/4");
    QCOMPARE(com1["verdict"].toString(), "fail");
    QVERIFY(com1["error"].isNull());
    QCOMPARE(com1["seconds"].toDouble(), 10.0);
    QCOMPARE(com1["sentences"]["gga"]["bad"].toInt(), 3);
    QCOMPARE(com1["sentences"]["gga"]["rate"].toDouble(), 1.0);
    QCOMPARE(com1["gnss"]["fix"].toString(), "3d");
    QVERIFY(com1["gnss"]["hdop"].isNull());
    QVERIFY(com1["gnss"]["ttff_seconds"].isNull());
    QCOMPARE(com1["gnss"]["systems"]["glonass"]["view"].toInt(), 0);
    QCOMPARE(com1["rds"]["reception"].toString(), "receiving");
    QCOMPARE(com1["rds"]["pi"].toString(), "D392");
    QCOMPARE(com1["rds"]["station"].toString(), "WDR2");
    QCOMPARE(com1["rds"]["ps"].toString(), "A\"<&>\x01");
    QCOMPARE(com1["rds"]["rt"].toString(), QStringLiteral("Köln → Düsseldorf"));
    QVERIFY(com1["rds"]["pty"].isNull());
    QVERIFY(com1["rds"]["stale"].toObject().isEmpty());
    const QJsonArray expectations = com1["expectations"].toArray();
    QCOMPARE(expectations.size(), 2);
    QCOMPARE(expectations[0]["expression"].toString(), "bad==0");
    QCOMPARE(expectations[0]["held"].toBool(), false);
    QCOMPARE(expectations[0]["value"].toString(), "3");
    QCOMPARE(expectations[1]["held"].toBool(), true);

    const QJsonObject com2 = ports[1].toObject();
    QCOMPARE(com2["verdict"].toString(), "error");
    QCOMPARE(com2["error"].toString(), "cannot open /dev/none: does not exist");
    QVERIFY(!com2.contains("sentences"));
}

void TestCheckReports::junitParsesWithOneCasePerPortAndExpectation() {
    QXmlStreamReader xml(QByteArray::fromStdString(JunitReport(SampleRun())));
    QStringList cases;
    QStringList failures;
    QStringList errors;
    QString suiteCounts;
    QString interrupted;
    QString currentCase;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"testsuites")
            suiteCounts = QStringLiteral("%1/%2/%3")
                              .arg(a.value("tests"), a.value("failures"), a.value("errors"));
        else if (xml.name() == u"testcase")
            cases << (currentCase =
                          a.value("classname").toString() + " " + a.value("name").toString());
        else if (xml.name() == u"failure")
            failures << currentCase + ": " + a.value("message").toString();
        else if (xml.name() == u"error")
            errors << currentCase;
        else if (xml.name() == u"property" && a.value("name") == u"interrupted")
            interrupted = a.value("value").toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(cases, QStringList({"kelvora-check.COM1 bad==0", "kelvora-check.COM1 fix>=3d",
                                 "kelvora-check.COM2 bad==0", "kelvora-check.COM2 fix>=3d"}));
    QCOMPARE(failures, QStringList({"kelvora-check.COM1 bad==0: bad==0 did not hold: value 3"}));
    QCOMPARE(errors, QStringList({"kelvora-check.COM2 bad==0", "kelvora-check.COM2 fix>=3d"}));
    QCOMPARE(suiteCounts, "4/1/2");
    QCOMPARE(interrupted, "true");
}

void TestCheckReports::textNamesFailedExpectationWithValue() {
    const QString text = QString::fromStdString(TextReport(SampleRun()));
    QVERIFY2(text.contains("COM1 (/dev/pts/4): FAIL (interrupted)"), qPrintable(text));
    QVERIFY2(text.contains("FAILED  bad==0  (value 3)"), qPrintable(text));
    QVERIFY2(text.contains("held    fix>=3d  (value 3d)"), qPrintable(text));
    QVERIFY2(text.contains("COM2: ERROR"), qPrintable(text));
    QVERIFY2(text.contains("port error: cannot open /dev/none"), qPrintable(text));
}

void TestCheckReports::lostStationIsNoValueInAnyReport() {
    const RunReport run = LostStationRun();

    const QJsonObject rds = QJsonDocument::fromJson(QByteArray::fromStdString(JsonReport(run)))
                                .object()["ports"][0]["rds"]
                                .toObject();
    QCOMPARE(rds["reception"].toString(), "lost");
    for (const char* name : {"pi", "station", "ps", "pty", "rt"})
        QVERIFY2(rds[name].isNull(), name);
    QCOMPARE(rds["groups_per_second"].toDouble(), 2.2);
    QCOMPARE(rds["stale"]["pi"].toDouble(), 4.0);
    QCOMPARE(rds["stale"]["ps"].toDouble(), 6.0);

    const QString junit = QString::fromStdString(JunitReport(run));
    QVERIFY2(junit.contains("message=\"pi==D392 did not hold: value lost (4.0s ago)\""),
             qPrintable(junit));
    QVERIFY2(junit.contains("failures=\"1\""), qPrintable(junit));

    const QString text = QString::fromStdString(TextReport(run));
    QVERIFY2(text.contains("RDS: station D3 92 (WDR2) lost (4.0s ago), 2.2 groups/s"),
             qPrintable(text));
    QVERIFY2(!text.contains("WDR 2"), qPrintable(text));
    QVERIFY2(text.contains("FAILED  pi==D392  (value lost (4.0s ago))"), qPrintable(text));
    const QString progress = QString::fromStdString(ProgressLine(run.ports[0]));
    QVERIFY2(progress.contains("PI -"), qPrintable(progress));
}

QTEST_GUILESS_MAIN(TestCheckReports)
#include "tst_check_reports.moc"
