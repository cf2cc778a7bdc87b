// kelvora-check as a user runs it, against receiver simulators on pseudo-terminals.

#include "port_ownership.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// A simulator on its own pseudo-terminal, ended when the object goes.
class Simulator {
public:
    explicit Simulator(QStringList arguments) {
        process_.start(QStringLiteral(SIM_PATH), arguments << "--exit-on-stdin-eof");
        if (!process_.waitForStarted(5000))
            qFatal("the receiver simulator did not start");
        while (path_.isEmpty() && process_.waitForReadyRead(5000)) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith("KELVORA_PORTS=COM1="))
                    path_ = QString::fromLatin1(line.mid(line.lastIndexOf('=') + 1));
            }
        }
        if (path_.isEmpty())
            qFatal("the receiver simulator announced no port");
    }
    ~Simulator() { Stop(); }

    [[nodiscard]] QString Path() const { return path_; }
    // Its standard output after the port line, e.g. "FLOOD_DONE lines=... frames=...".
    QByteArray WaitForLine(const QByteArray& prefix, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            process_.waitForReadyRead(100);
        }
        return {};
    }
    void Stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
    QString path_;
};

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome Finish(QProcess& check, int timeoutMs) {
    if (!check.waitForFinished(timeoutMs))
        check.kill();
    check.waitForFinished(2000);
    return {check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1,
            QString::fromUtf8(check.readAllStandardOutput()),
            QString::fromUtf8(check.readAllStandardError())};
}

// Runs the check with the ports named COM1.. for the simulators' terminals.
Outcome RunCheck(const QStringList& arguments, const QStringList& ports = {},
                 int timeoutMs = 30000) {
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList mapping;
    for (int i = 0; i < ports.size(); ++i)
        mapping << QStringLiteral("COM%1=%2").arg(i + 1).arg(ports[i]);
    env.insert("KELVORA_PORTS", mapping.join(','));
    check.setProcessEnvironment(env);
    check.start(QStringLiteral(CHECK_PATH), arguments);
    return Finish(check, timeoutMs);
}

QJsonArray PortsOf(const Outcome& outcome) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(outcome.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s\n%s", qPrintable(error.errorString()), qPrintable(outcome.out));
    return doc.object()["ports"].toArray();
}

} // namespace

class TestCheckProcess : public QObject {
    Q_OBJECT
private slots:
    void passesAndWritesJunit();
    void failsWithTheValue_data();
    void failsWithTheValue();
    void usageErrors_data();
    void usageErrors();
    void untilPassEndsEarly();
    void countsEveryUnit();
    void eightPortsEachWithItsVerdict();
    void interruptGivesVerdictSoFarAndFreesPort();
    void logNeverFollowsALinkIntoADevice();
};

void TestCheckProcess::passesAndWritesJunit() {
    Simulator sim({"--start-rds", "--seed", "3"});
    QTemporaryDir dir;
    const QString junit = dir.filePath("report.xml");
    // The simulated car drives through an underpass without a fix for 6 s in every 2 min:
    // the run goes on until the fix is back.
    const Outcome o = RunCheck({"--port", "COM1", "--for", "20s", "--until-pass", "--expect",
                                "gga.rate>=1", "--expect", "bad==0", "--expect", "fix>=3d",
                                "--expect", "pi==D392", "--junit", junit},
                               {sim.Path()});
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
    QVERIFY2(o.out.contains("COM1 (" + sim.Path() + "): PASS"), qPrintable(o.out));
    QVERIFY2(o.out.contains(QRegularExpression(R"(held    gga.rate>=1  \(value \d\.\d/s\))")),
             qPrintable(o.out));

    QFile file(junit);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int cases = 0;
    int failures = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        cases += xml.name() == u"testcase" ? 1 : 0;
        failures += xml.name() == u"failure" || xml.name() == u"error" ? 1 : 0;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(cases, 4);
    QCOMPARE(failures, 0);
}

void TestCheckProcess::failsWithTheValue_data() {
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QString>("expectation");
    QTest::addColumn<QString>("printed"); // a pattern for the failed line
    QTest::newRow("bad checksums") << QStringList{"--bad-checksum", "50"} << "bad==0"
                                   << R"(FAILED  bad==0  \(value [1-9][0-9]*\))";
    QTest::newRow("no fix") << QStringList{"--no-fix"} << "fix>=3d"
                            << R"(FAILED  fix>=3d  \(value none\))";
    QTest::newRow("no fix, no first fix") << QStringList{"--no-fix"} << "ttff<=60s"
                                          << R"(FAILED  ttff<=60s  \(value unknown\))";
}

void TestCheckProcess::failsWithTheValue() {
    QFETCH(QStringList, simulator);
    QFETCH(QString, expectation);
    QFETCH(QString, printed);
    Simulator sim(simulator);
    const Outcome o =
        RunCheck({"--port", "COM1", "--for", "3s", "--expect", "lines>=2", "--expect", expectation},
                 {sim.Path()});
    QCOMPARE(o.exitCode, 1);
    QVERIFY2(o.out.contains(QRegularExpression(printed)), qPrintable(o.out));
    QVERIFY2(o.out.contains("held    lines>=2"), qPrintable(o.out));
}

void TestCheckProcess::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("no port") << QStringList{"--for", "1s"} << "no --port";
    QTest::newRow("unknown option") << QStringList{"--port", "COM1", "--fast"} << "--fast";
    QTest::newRow("malformed expression")
        << QStringList{"--port", "COM1", "--expect", "gga.rate=>1"} << "gga.rate=>1";
    QTest::newRow("unknown name") << QStringList{"--port", "COM1", "--expect", "gga.speed>1"}
                                  << "unknown figure 'gga.speed'";
    QTest::newRow("duration without unit")
        << QStringList{"--port", "COM1", "--for", "10"} << "--for";
    QTest::newRow("baud the driver lacks")
        << QStringList{"--port", "COM1", "--baud", "12345"} << "--baud";
    QTest::newRow("frequency out of range")
        << QStringList{"--port", "COM1", "--freq", "1200"} << "--freq";
    QTest::newRow("odd hex") << QStringList{"--port", "COM1", "--send-hex", "FF5"} << "--send-hex";
    QTest::newRow("until-pass alone")
        << QStringList{"--port", "COM1", "--until-pass"} << "--until-pass";
    QTest::newRow("log dir is a file")
        << QStringList{"--port", "COM1", "--log-dir", "/etc/hostname"} << "not a directory";
    QTest::newRow("port twice") << QStringList{"--port", "COM1", "--port", "com1"} << "given twice";
    QTest::newRow("no such port") << QStringList{"--port", "COM77", "--for", "1s"}
                                  << "no such port";
    QTest::newRow("not a terminal")
        << QStringList{"--port", "/dev/null", "--for", "1s"} << "cannot open /dev/null";
}

void TestCheckProcess::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    // COM1 stands for a terminal that exists, so that only the named fault is wrong.
    const Outcome o = RunCheck(arguments, {"/dev/ptmx"});
    QCOMPARE(o.exitCode, 2);
    QVERIFY2((o.err + o.out).contains(named), qPrintable(o.err + o.out));
}

void TestCheckProcess::untilPassEndsEarly() {
    Simulator sim({"--start-rds"});
    QElapsedTimer clock;
    clock.start();
    const Outcome o = RunCheck({"--port", "COM1", "--for", "60s", "--until-pass", "--expect",
                                "gga.good>=2", "--expect", "pi==D392"},
                               {sim.Path()});
    QCOMPARE(o.exitCode, 0);
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
}

void TestCheckProcess::countsEveryUnit() {
    // An unpaced flood that the simulator never drops: every unit it sent must be counted.
    Simulator sim({"--flood", "3000", "--wait-for-command", "--seed", "9"});
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVORA_PORTS", "COM1=" + sim.Path());
    check.setProcessEnvironment(env);
    check.start(QStringLiteral(CHECK_PATH),
                {"--port", "COM1", "--for", "6s", "--send-hex", "FF56787856", "--json"});
    const QByteArray done = sim.WaitForLine("FLOOD_DONE", 20000);
    const Outcome o = Finish(check, 20000);
    QVERIFY2(!done.isEmpty(), "the flood did not end");
    const QRegularExpressionMatch sent =
        QRegularExpression(R"(lines=(\d+) frames=(\d+))").match(QString::fromLatin1(done));
    QVERIFY(sent.hasMatch());
    const QJsonObject port = PortsOf(o)[0].toObject();
    QCOMPARE(port["lines"].toInt(), sent.captured(1).toInt());
    QCOMPARE(port["frames"].toInt(), sent.captured(2).toInt());
    QCOMPARE(port["sentences"]["gga"]["bad"].toInt(), 0);
}

void TestCheckProcess::eightPortsEachWithItsVerdict() {
    std::vector<std::unique_ptr<Simulator>> sims;
    QStringList paths;
    QStringList arguments{"--for", "3s", "--expect", "bad==0", "--expect", "gga.good>=1", "--json"};
    for (int i = 0; i < 8; ++i) {
        // The odd ports send only bad checksums.
        QStringList options{"--seed", QString::number(i)};
        if (i % 2 == 1)
            options << "--bad-checksum"
                    << "100";
        sims.push_back(std::make_unique<Simulator>(options));
        paths << sims.back()->Path();
        arguments << "--port" << QStringLiteral("COM%1").arg(i + 1);
    }
    const Outcome o = RunCheck(arguments, paths);
    QCOMPARE(o.exitCode, 1);
    const QJsonArray ports = PortsOf(o);
    QCOMPARE(ports.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const QJsonObject port = ports[i].toObject();
        QCOMPARE(port["port"].toString(), QStringLiteral("COM%1").arg(i + 1));
        QCOMPARE(port["device"].toString(), paths[i]);
        QCOMPARE(port["verdict"].toString(), i % 2 == 1 ? "fail" : "pass");
        QVERIFY(port["lines"].toInt() > 0);
    }
}

void TestCheckProcess::interruptGivesVerdictSoFarAndFreesPort() {
    Simulator sim({"--start-rds"});
    QTemporaryDir logs;
    const std::string lock =
        kelvora::LockFilePath(QFileInfo(sim.Path()).canonicalFilePath().toStdString());
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVORA_PORTS", "COM1=" + sim.Path());
    check.setProcessEnvironment(env);
    check.start(QStringLiteral(CHECK_PATH), {"--port", "COM1", "--for", "60s", "--expect",
                                             "gga.good>=1", "--json", "--log-dir", logs.path()});
    QVERIFY(check.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(lock)), 5000);
    QTest::qWait(2500);
    ::kill(static_cast<pid_t>(check.processId()), SIGINT);
    const Outcome o = Finish(check, 5000);
    QCOMPARE(o.exitCode, 0);
    QVERIFY(!QFile::exists(QString::fromStdString(lock)));
    const QJsonObject run = QJsonDocument::fromJson(o.out.toUtf8()).object();
    QCOMPARE(run["interrupted"].toBool(), true);
    const QJsonObject port = run["ports"].toArray()[0].toObject();
    QCOMPARE(port["verdict"].toString(), "pass");
    QVERIFY(port["seconds"].toDouble() < 10.0);

    // The log holds the header and every byte that was read, in hex after its time stamp.
    QFile log(QDir(logs.path()).filePath("COM1.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines[0].startsWith("# kelvora-check COM1 " + sim.Path().toLatin1() + " 38400 baud"));
    QByteArray bytes;
    const QRegularExpression record(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z rx [0-9A-F]+$)");
    for (const QByteArray& line : lines.mid(1, lines.size() - 2)) {
        QVERIFY2(record.match(QString::fromLatin1(line)).hasMatch(), line.constData());
        bytes += QByteArray::fromHex(line.mid(line.lastIndexOf(' ') + 1));
    }
    QCOMPARE(static_cast<double>(bytes.size()), port["bytes"].toDouble());
    QVERIFY(bytes.contains("$GNGGA"));
}

void TestCheckProcess::logNeverFollowsALinkIntoADevice() {
    Simulator sim({});
    QTemporaryDir logs;
    QVERIFY(QFile::link("/dev/null", QDir(logs.path()).filePath("COM1.log")));
    const Outcome o =
        RunCheck({"--port", "COM1", "--for", "1s", "--log-dir", logs.path()}, {sim.Path()});
    QCOMPARE(o.exitCode, 2);
    QVERIFY2(o.out.contains("cannot log: ") && o.out.contains("not a regular file"),
             qPrintable(o.out));
}

QTEST_GUILESS_MAIN(TestCheckProcess)
#include "tst_check_process.moc"
