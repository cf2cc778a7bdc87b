#include "report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QtTest>

using namespace kelvora;
using namespace kelvora::check;

namespace {

std::vector<Expectation> Expectations(std::initializer_list<const char*> texts) {
    std::vector<Expectation> expectations;
    for (const char* text : texts)
        expectations.push_back(*ParseExpectation(text).expectation);
    return expectations;
}

// The figures of a port read for 10 s with a 3D fix, station D392 and 3 bad GGA sentences.
PortFigures ReadFigures() {
    PortFigures f;
    f.elapsed = std::chrono::milliseconds(10000);
    f.sentences[0] = {10, 3, {true, 1.0, {}}};
    f.bad = 3;
    f.fix.dimension = gnss::FixDimension::ThreeD;
    f.fix.quality = gnss::FixQuality::Autonomous;
    for (PortFigures::Age& age : f.gnssAges)
        age = {true, std::chrono::milliseconds(300)};
    f.reception = rds::Reception::Receiving;
    for (PortFigures::Age& age : f.rdsAges)
        age = {true, std::chrono::milliseconds(100)};
    f.pi = 0xD392;
    f.station = "WDR2";
    f.ps = "A\"<&>\x01";
    f.radioText = "Köln → Düsseldorf";
    f.radioTextComplete = true;
    return f;
}

// A port as the program makes one: opened and read (figures), or not, with an error or not,
// then judged.
PortReport Port(const char* name, bool opened, const char* error,
                const std::vector<Expectation>& expectations) {
    PortReport port;
    port.port = name;
    port.error = error;
    port.opened = opened;
    if (opened)
        port.figures = ReadFigures();
    JudgePort(port, expectations);
    return port;
}

RunReport Run(std::vector<PortReport> ports) {
    RunReport run;
    run.ports = std::move(ports);
    run.station = "rack-7";
    run.started = std::chrono::system_clock::time_point(std::chrono::seconds(1777888800));
    run.version = "0.6";
    return run;
}

// COM1 fails bad==0 and holds the others; its texts need escaping in both formats; COM2 could
// not be opened.
RunReport SampleRun() {
    const std::vector<Expectation> e = Expectations({"bad==0", "fix>=3d", "bad<5"});
    RunReport run = Run({Port("COM1", true, "", e),
                         Port("COM2", false, "cannot open /dev/none: does not exist", e)});
    run.ports[0].device = "/dev/pts/4";
    run.ports[0].serial = "SN1234";
    return run;
}

struct JunitCase {
    QString suite;
    QString classname;
    QString name;
    QString element; // "", "failure" or "error"
    QString message;
    QString text;
};

struct Junit {
    QString error; // the parser's, empty when it parsed
    QMap<QString, QString> rootAttributes;
    QList<QXmlStreamAttributes> suites;
    QMap<QString, QString> properties; // of the last suite
    QList<JunitCase> cases;
};

Junit ParseJunit(const std::string& text) {
    Junit junit;
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    QString suite;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"testsuites") {
            for (const QXmlStreamAttribute& attribute : a)
                junit.rootAttributes[attribute.name().toString()] = attribute.value().toString();
        } else if (xml.name() == u"testsuite") {
            junit.suites << a;
            suite = a.value("name").toString();
        } else if (xml.name() == u"property") {
            junit.properties[a.value("name").toString()] = a.value("value").toString();
        } else if (xml.name() == u"testcase") {
            junit.cases << JunitCase{
                suite, a.value("classname").toString(), a.value("name").toString(), {}, {}, {}};
        } else if (xml.name() == u"failure" || xml.name() == u"error") {
            junit.cases.back().element = xml.name().toString();
            junit.cases.back().message = a.value("message").toString();
            junit.cases.back().text = xml.readElementText();
        }
    }
    if (xml.hasError())
        junit.error = xml.errorString();
    return junit;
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
    JudgePort(port, Expectations({"pi==D392", "rds.groups>=2/s"}));
    return Run({port});
}

} // namespace

class TestCheckReports : public QObject {
    Q_OBJECT
private slots:
    void worstEndDecides_data();
    void worstEndDecides();
    void everyPortHasOneResultPerExpectation_data();
    void everyPortHasOneResultPerExpectation();
    void jsonParsesWithStableFields();
    void junitParsesWithCasesAndRunFacts();
    void interruptedRunFailsEveryJunitCase();
    void textNamesFailedExpectationWithValue();
    void bytesThatAreNotUtf8StayValidText_data();
    void bytesThatAreNotUtf8StayValidText();
    void progressKeepsPortAndVerdict_data();
    void progressKeepsPortAndVerdict();
    void progressSumsUpPortsBeyondTheRows();
    void lostStationIsNoValueInAnyReport();
    void replayedPortSaysWhereItCameFrom();
};

void TestCheckReports::worstEndDecides_data() {
    QTest::addColumn<QString>("verdicts"); // a letter per port: p pass, f fail, e error
    QTest::addColumn<bool>("interrupted");
    QTest::addColumn<bool>("outputError");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("ended");
    QTest::newRow("all pass") << "ppp" << false << false << 0 << "passed";
    QTest::newRow("fail first") << "fpp" << false << false << 1 << "failed";
    QTest::newRow("fail in the middle") << "pfp" << false << false << 1 << "failed";
    QTest::newRow("error first") << "efp" << false << false << 3 << "error";
    QTest::newRow("error in the middle") << "pef" << false << false << 3 << "error";
    QTest::newRow("error last") << "fpe" << false << false << 3 << "error";
    QTest::newRow("output error over pass") << "pp" << false << true << 3 << "error";
    QTest::newRow("output error over fail") << "fp" << false << true << 3 << "error";
    QTest::newRow("interrupted while passing") << "pp" << true << false << 2 << "interrupted";
    QTest::newRow("interrupted over error") << "epf" << true << true << 2 << "interrupted";
}

void TestCheckReports::worstEndDecides() {
    QFETCH(QString, verdicts);
    QFETCH(bool, interrupted);
    QFETCH(bool, outputError);
    QFETCH(int, exitCode);
    QFETCH(QString, ended);
    const std::vector<Expectation> e = Expectations({"fix>=3d", "bad<5"});
    const std::vector<Expectation> failing = Expectations({"bad==0"});
    std::vector<PortReport> ports;
    for (const QChar v : verdicts) {
        const std::string name = "COM" + std::to_string(ports.size() + 1);
        ports.push_back(Port(name.c_str(), v != u'e', v == u'e' ? "the device hung up" : "",
                             v == u'f' ? failing : e));
    }
    RunReport run = Run(std::move(ports));
    if (interrupted)
        run.interrupted = Interruption{"SIGTERM", std::chrono::milliseconds(300)};
    if (outputError)
        run.outputError = "cannot write the JUnit report";
    QCOMPARE(ExitCode(run), exitCode);
    QCOMPARE(QString::fromUtf8(RunEndWord(EndOf(run))), ended);
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(JsonReport(run))).object();
    QCOMPARE(json["exit_code"].toInt(), exitCode);
    QCOMPARE(json["ended"].toString(), ended);
    QVERIFY2(QString::fromStdString(TextReport(run)).contains("Result: " + ended.toUpper()),
             qPrintable(QString::fromStdString(TextReport(run))));
}

void TestCheckReports::everyPortHasOneResultPerExpectation_data() {
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("read") << true << ""
                          << "fail";
    QTest::newRow("never opened") << false << "cannot open /dev/ttyUSB3: in use"
                                  << "error";
    QTest::newRow("lost while read") << true << "the device hung up"
                                     << "error";
    QTest::newRow("raw log stopped") << true << "raw log stopped: No space left on device"
                                     << "error";
}

void TestCheckReports::everyPortHasOneResultPerExpectation() {
    QFETCH(bool, opened);
    QFETCH(QString, error);
    QFETCH(QString, verdict);
    const PortReport port =
        Port("COM3", opened, qPrintable(error), Expectations({"bad==0", "fix>=3d", "pi==D392"}));
    const RunReport run = Run({port});
    QCOMPARE(QString::fromUtf8(VerdictWord(VerdictOf(port))), verdict);

    const QJsonArray results = QJsonDocument::fromJson(QByteArray::fromStdString(JsonReport(run)))
                                   .object()["ports"][0]["expectations"]
                                   .toArray();
    QCOMPARE(results.size(), 3);
    for (const QJsonValue result : results) {
        if (error.isEmpty())
            continue;
        QCOMPARE(result["held"].toBool(), false);
        QCOMPARE(result["value"].toString(), "unknown");
        QCOMPARE(result["unknown_because"].toString(), error);
    }

    const Junit junit = ParseJunit(JunitReport(run));
    QVERIFY2(junit.error.isEmpty(), qPrintable(junit.error));
    QCOMPARE(junit.cases.size(), 4); // the port and three expectations
    QCOMPARE(junit.cases[0].name, "port");
    QCOMPARE(junit.cases[0].element, error.isEmpty() ? "" : "error");
    QCOMPARE(junit.rootAttributes["tests"], "4");
    if (!error.isEmpty()) {
        QCOMPARE(junit.rootAttributes["errors"], "4");
        QCOMPARE(junit.cases[2].message, "fix>=3d unknown: port error: " + error);
    }
}

void TestCheckReports::jsonParsesWithStableFields() {
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(JsonReport(SampleRun())), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject root = doc.object();
    QCOMPARE(root["station"].toString(), "rack-7");
    QCOMPARE(root["started"].toString(), "2026-05-04T10:00:00Z");
    QCOMPARE(root["version"].toString(), "0.6");
    QCOMPARE(root["ended"].toString(), "error");
    QCOMPARE(root["exit_code"].toInt(), 3);
    QCOMPARE(root["interrupted"].toBool(), false);
    QVERIFY(root["interruption"].isNull());
    QVERIFY(root["output_error"].isNull());
    QCOMPARE(root["summary"].toString(), "2 ports: 1 fail (COM1), 1 error (COM2)");
    const QJsonArray ports = root["ports"].toArray();
    QCOMPARE(ports.size(), 2);

    const QJsonObject com1 = ports[0].toObject();
    QCOMPARE(com1["port"].toString(), "COM1");
    QCOMPARE(com1["device"].toString(), "/dev/pts/4");
    QCOMPARE(com1["serial"].toString(), "SN1234");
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
    QCOMPARE(expectations.size(), 3);
    QCOMPARE(expectations[0]["expression"].toString(), "bad==0");
    QCOMPARE(expectations[0]["held"].toBool(), false);
    QCOMPARE(expectations[0]["value"].toString(), "3");
    QVERIFY(expectations[0]["unknown_because"].isNull());
    QCOMPARE(expectations[1]["held"].toBool(), true);

    const QJsonObject com2 = ports[1].toObject();
    QCOMPARE(com2["verdict"].toString(), "error");
    QVERIFY(com2["serial"].isNull());
    QCOMPARE(com2["error"].toString(), "cannot open /dev/none: does not exist");
    QVERIFY(!com2.contains("sentences"));
}

void TestCheckReports::junitParsesWithCasesAndRunFacts() {
    const Junit junit = ParseJunit(JunitReport(SampleRun()));
    QVERIFY2(junit.error.isEmpty(), qPrintable(junit.error));
    QStringList cases;
    for (const JunitCase& c : junit.cases)
        cases << c.classname + " | " + c.name + " | " + c.element;
    QCOMPARE(cases,
             QStringList(
                 {"kelvora-check COM1 | port | ", "kelvora-check COM1 | bad==0 | failure",
                  "kelvora-check COM1 | fix>=3d | ", "kelvora-check COM1 | bad<5 | ",
                  "kelvora-check COM2 | port | error", "kelvora-check COM2 | bad==0 | error",
                  "kelvora-check COM2 | fix>=3d | error", "kelvora-check COM2 | bad<5 | error"}));
    QCOMPARE(junit.cases[1].message, "bad==0 did not hold: value 3");
    QCOMPARE(junit.cases[1].text, junit.cases[1].message);
    QCOMPARE(junit.cases[4].text, "port error: cannot open /dev/none: does not exist");
    QCOMPARE(junit.rootAttributes["tests"], "8");
    QCOMPARE(junit.rootAttributes["failures"], "1");
    QCOMPARE(junit.rootAttributes["errors"], "4");
    const QXmlStreamAttributes com1 = junit.suites[0];
    QCOMPARE(com1.value("time"), u"10.000");
    QCOMPARE(com1.value("timestamp"), u"2026-05-04T10:00:00");
    QCOMPARE(com1.value("hostname"), u"rack-7");
    QCOMPARE(junit.suites[1].value("time"), u"0.000");

    RunReport dotted = SampleRun();
    dotted.ports.resize(1);
    dotted.ports[0].port = "/dev/serial/by-id/usb-u.blox_7-if00";
    const Junit single = ParseJunit(JunitReport(dotted));
    QCOMPARE(single.cases[0].classname, "kelvora-check /dev/serial/by-id/usb-u_blox_7-if00");
    QCOMPARE(single.properties["serial"], "SN1234");
    QCOMPARE(single.properties["ended"], "failed");
    QCOMPARE(single.properties["version"], "0.6");
}

void TestCheckReports::interruptedRunFailsEveryJunitCase() {
    RunReport run = SampleRun();
    run.ports.resize(1);
    run.interrupted = Interruption{"SIGTERM", std::chrono::milliseconds(300)};
    const Junit junit = ParseJunit(JunitReport(run));
    QVERIFY2(junit.error.isEmpty(), qPrintable(junit.error));
    QCOMPARE(junit.cases.size(), 4);
    for (const JunitCase& c : junit.cases) {
        QCOMPARE(c.element, "error");
        QVERIFY2(c.message.startsWith("interrupted by SIGTERM after 0.3s"), qPrintable(c.message));
    }
    QCOMPARE(junit.cases[1].message,
             "interrupted by SIGTERM after 0.3s; bad==0 did not hold: value 3");
    QCOMPARE(junit.properties["ended"], "interrupted");

    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(JsonReport(run))).object();
    QCOMPARE(json["interruption"].toString(), "interrupted by SIGTERM after 0.3s");
    QCOMPARE(json["exit_code"].toInt(), 2);
    const QString text = QString::fromStdString(TextReport(run));
    QVERIFY2(text.contains("COM1 (/dev/pts/4), unit SN1234: FAIL so far"), qPrintable(text));
    QVERIFY2(text.endsWith("Result: INTERRUPTED (interrupted by SIGTERM after 0.3s)\n"),
             qPrintable(text));
}

void TestCheckReports::textNamesFailedExpectationWithValue() {
    const QString text = QString::fromStdString(TextReport(SampleRun()));
    QVERIFY2(text.contains("COM1 (/dev/pts/4), unit SN1234: FAIL\n"), qPrintable(text));
    QVERIFY2(text.contains("FAILED  bad==0  (value 3)"), qPrintable(text));
    QVERIFY2(text.contains("held    fix>=3d  (value 3d)"), qPrintable(text));
    // The PI code as an expectation takes it.
    QVERIFY2(text.contains("RDS: PI D392, station WDR2"), qPrintable(text));
    QVERIFY2(text.contains("COM2: ERROR"), qPrintable(text));
    QVERIFY2(text.contains("port error: cannot open /dev/none"), qPrintable(text));
    QVERIFY2(text.contains("UNKNOWN fix>=3d  (port error)"), qPrintable(text));
    QVERIFY2(text.contains("2 ports: 1 fail (COM1), 1 error (COM2)\nResult: ERROR\n"),
             qPrintable(text));
}

void TestCheckReports::bytesThatAreNotUtf8StayValidText_data() {
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QString>("shown");
    const QString bad = QChar(QChar::ReplacementCharacter);
    QTest::newRow("byte FF") << QByteArray("/dev/tty\xFF") << "/dev/tty" + bad;
    QTest::newRow("lone continuation") << QByteArray("a\x80z") << "a" + bad + "z";
    QTest::newRow("cut at the end") << QByteArray("COM\xC3") << "COM" + bad;
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << bad + bad;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << bad + bad + bad;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << bad + bad + bad + bad;
    QTest::newRow("well-formed kept")
        << QByteArray("K\xC3\xB6ln \xE2\x86\x92 \xF0\x9F\x93\xA1") << QStringLiteral("Köln → 📡");
}

void TestCheckReports::bytesThatAreNotUtf8StayValidText() {
    QFETCH(QByteArray, port);
    QFETCH(QString, shown);
    RunReport run = SampleRun();
    run.ports[0].port = port.toStdString();
    run.ports[1].error = "cannot open " + port.toStdString();

    const QByteArray json = QByteArray::fromStdString(JsonReport(run));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(json);
    QVERIFY(!utf8.hasError());
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root["ports"][0]["port"].toString(), shown);
    QCOMPARE(root["ports"][1]["error"].toString(), "cannot open " + shown);

    const Junit junit = ParseJunit(JunitReport(run));
    QVERIFY2(junit.error.isEmpty(), qPrintable(junit.error));
    QCOMPARE(junit.suites[0].value("name").toString(), shown);
}

void TestCheckReports::progressKeepsPortAndVerdict_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("line");
    QTest::newRow("wide") << 200
                          << "COM1  2/3 held  10.0s  lines 0 bad 3  frames 0  fix 3d  sats -/-  "
                             "PI D392  TMC 0";
    QTest::newRow("details go from the end") << 40 << "COM1  2/3 held  10.0s  lines 0 bad 3";
    QTest::newRow("only the verdict") << 16 << "COM1  2/3 held";
    QTest::newRow("port name cut for the verdict") << 13 << "COM  2/3 held";
}

void TestCheckReports::progressKeepsPortAndVerdict() {
    QFETCH(int, width);
    QFETCH(QString, line);
    const PortReport port = SampleRun().ports[0];
    const QString shown =
        QString::fromStdString(ProgressLine(port, static_cast<std::size_t>(width)));
    QCOMPARE(shown, line.left(width));
    QVERIFY(shown.size() <= width);

    const PortReport broken = SampleRun().ports[1];
    QCOMPARE(QString::fromStdString(ProgressLine(broken, 11)), "COM2  error");
}

void TestCheckReports::progressSumsUpPortsBeyondTheRows() {
    const std::vector<Expectation> e = Expectations({"fix>=3d"});
    std::vector<PortReport> ports;
    for (int i = 1; i <= 16; ++i) {
        const std::string name = "COM" + std::to_string(i);
        ports.push_back(Port(name.c_str(), i != 7, i == 7 ? "the device hung up" : "",
                             i == 3 ? Expectations({"bad==0"}) : e));
    }
    const std::vector<std::string> fits = ProgressLines(ports, 80, 16);
    QCOMPARE(fits.size(), std::size_t(16));
    QVERIFY(QString::fromStdString(fits.back()).startsWith("COM16  1/1 held"));

    const std::vector<std::string> lines = ProgressLines(ports, 80, 5);
    QCOMPARE(lines.size(), std::size_t(5));
    QVERIFY(QString::fromStdString(lines[3]).startsWith("COM4  1/1 held"));
    QCOMPARE(lines[4], "+12 more ports: 11 pass, 0 fail, 1 error so far");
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
    QVERIFY2(text.contains("RDS: station D392 (WDR2) lost (4.0s ago), 2.2 groups/s"),
             qPrintable(text));
    QVERIFY2(!text.contains("WDR 2"), qPrintable(text));
    QVERIFY2(text.contains("FAILED  pi==D392  (value lost (4.0s ago))"), qPrintable(text));
    const QString progress = QString::fromStdString(ProgressLine(run.ports[0], 200));
    QVERIFY2(progress.contains("PI -"), qPrintable(progress));
}

void TestCheckReports::replayedPortSaysWhereItCameFrom() {
    RunReport run = SampleRun();
    run.ports[0].replay = ReplayOrigin{"runs/COM1 \"<1>\".pcapng",
                                       "COM1",
                                       "/dev/ttyUSB0",
                                       "2026-12-18T06:58:41.697976Z",
                                       "kelvora-check 0.6",
                                       "byte 4536: the file ends inside a block of 152 bytes"};

    const QString text = QString::fromStdString(TextReport(run));
    QVERIFY2(text.contains("  replay of runs/COM1 \"<1>\".pcapng recorded at "
                           "2026-12-18T06:58:41.697976Z from COM1 (/dev/ttyUSB0)\n"
                           "  byte 4536: the file ends inside a block of 152 bytes; replayed up "
                           "to the cut\n"),
             qPrintable(text));

    const QJsonObject root =
        QJsonDocument::fromJson(QByteArray::fromStdString(JsonReport(run))).object();
    const QJsonObject replay = root["ports"][0]["replay"].toObject();
    QCOMPARE(replay["file"].toString(), "runs/COM1 \"<1>\".pcapng");
    QCOMPARE(replay["recorded_at"].toString(), "2026-12-18T06:58:41.697976Z");
    QCOMPARE(replay["recorded_from"].toString(), "COM1");
    QCOMPARE(replay["recorded_device"].toString(), "/dev/ttyUSB0");
    QCOMPARE(replay["recorded_by"].toString(), "kelvora-check 0.6");
    QVERIFY(replay["cut_off"].toString().startsWith("byte 4536: "));
    QVERIFY(root["ports"][1]["replay"].isNull());

    const std::string junit = JunitReport(run);
    QVERIFY2(ParseJunit(junit).error.isEmpty(), junit.c_str());
    QVERIFY(junit.find(
                "<property name=\"replay\" value=\"runs/COM1 &quot;&lt;1&gt;&quot;.pcapng\"/>") !=
            std::string::npos);
    QVERIFY(junit.find("<property name=\"recorded_from\" value=\"COM1\"/>") != std::string::npos);
}

QTEST_GUILESS_MAIN(TestCheckReports)
#include "tst_check_reports.moc"
