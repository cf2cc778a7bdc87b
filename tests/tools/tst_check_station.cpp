// kelvora-check on a test station: a product profile, eight ports, the JSON lines stream,
// JUnit, a receiver whose device appears late and one that is lost and comes back.

#include "simulator_child.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// A simulator on its own pseudo-terminal, ended when the object goes.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    // The file closes when the function returns, which flushes it, so a process started afterwards
    // can read it. A file that cannot be opened or takes only part of the bytes gives false.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns as soon as the check is running, so that a test can change devices under it; Finish then
// waits for its end. Devices get the names COM1, COM2 and so on by their position in the list.
void StartCheck(QProcess& check, const QStringList& arguments, const QStringList& devices) {
    QStringList mapping;
    for (int i = 0; i < devices.size(); ++i)
        mapping << QStringLiteral("COM%1=%2").arg(i + 1).arg(devices[i]);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVORA_PORTS", mapping.join(','));
    check.setProcessEnvironment(env);
    check.start(QStringLiteral(CHECK_PATH), arguments);
    if (!check.waitForStarted(5000))
        qFatal("kelvora-check did not start");
}

// Gives the check 30 s, then kills it, and returns -1 unless it exited normally. Its output stays
// in the QProcess for the caller to read.
int Finish(QProcess& check) {
    if (!check.waitForFinished(30000))
        check.kill();
    check.waitForFinished(2000);
    return check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1;
}

// The milliseconds are needed because the steps between records are checked to 200 ms.
QDateTime TimeOf(const QJsonObject& record) {
    return QDateTime::fromString(record["time"].toString(), Qt::ISODateWithMs);
}

} // namespace

class TestCheckStation : public QObject {
    Q_OBJECT
private slots:
    void eightPortsWithAProfile();
    void commandLineOverProfile();
    void profileErrors_data();
    void profileErrors();
    void readerOfTheLinesGoesAway();
};

void TestCheckStation::eightPortsWithAProfile() {
    QTemporaryDir dir;
    // COM7's receiver is lost during the run and comes back on another terminal; COM8's
    // device appears a second after the start. Both stand behind links in dir.
    std::vector<std::unique_ptr<SimulatorChild>> sims;
    QStringList devices;
    // Nine simulators serve eight ports: 0 to 5 are COM1 to COM6, 6 is COM7's first receiver, 7 is
    // the one that replaces it, and 8 is COM8.
    for (int i = 0; i < 9; ++i)
        sims.push_back(std::make_unique<SimulatorChild>(
            QStringList{"--start-rds", "--seed", QString::number(i + 1)}));
    for (int i = 0; i < 6; ++i)
        devices << sims[i]->Path();
    const QString com7 = dir.filePath("com7");
    const QString com8 = dir.filePath("com8");
    QVERIFY(QFile::link(sims[6]->Path(), com7));
    // com8 is mapped although no such link exists yet; --wait-for-port has to bridge the time
    // until it does.
    devices << com7 << com8;

    const QString profile = dir.filePath("gps-7.toml");
    QVERIFY(WriteFile(profile, "for = \"3s\"\n"
                               "settle = \"1s\"\n"
                               "expect = [\"gga.good>=2\", \"bad==0\", \"pi==D392\"]\n"));
    const QString junit = dir.filePath("junit.xml");
    QStringList arguments{
        "--profile", profile,     "--expect", "lines>=5", "--json-lines", "--wait-for-port",
        "3s",        "--retries", "1",        "--junit",  junit};
    for (int i = 1; i <= 8; ++i)
        arguments << "--port" << QStringLiteral("COM%1").arg(i);
    QProcess check;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    StartCheck(check, arguments, devices);
    QTest::qWait(1000);
    // The link appears about 1 s after the start, well within the 3 s that --wait-for-port allows.
    QVERIFY(QFile::link(sims[8]->Path(), com8));
    QTest::qWait(1500);
    // The link is pointed to the replacement before the old simulator stops. When the check loses
    // the device and opens COM7 again, the path already leads to a living terminal; the other way
    // round, its only retry could be spent on a dead one.
    QVERIFY(QFile::remove(com7));
    QVERIFY(QFile::link(sims[7]->Path(), com7));
    sims[6]->Stop();
    const int code = Finish(check);
    const QString err = QString::fromUtf8(check.readAllStandardError());
    const QList<QByteArray> lines = check.readAllStandardOutput().trimmed().split('\n');
    QVERIFY2(code == 0, qPrintable(err + lines.join('\n')));
    QVERIFY2(err.contains("COM8: waiting up to 3.0 s for it to open"), qPrintable(err));
    QVERIFY2(err.contains("COM7: the device") && err.contains("opening it again (try 2 of 2)"),
             qPrintable(err));

    // Every line is one JSON object; per port one a second, counted after the settle time.
    QMap<QString, QList<QJsonObject>> seconds;
    // The last line is the final report and has another form, so it is left out here and checked
    // separately.
    for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
        QJsonParseError error;
        const QJsonObject record = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        QCOMPARE(record["record"].toString(), "second");
        // Three expectations from the profile and one from the command line make four, each either
        // held or failed at any moment.
        QCOMPARE(record["held"].toInt() + record["failed"].toInt(), 4);
        seconds[record["port"].toObject()["port"].toString()] << record;
    }
    QCOMPARE(seconds.size(), 8);
    for (const auto& [port, records] : seconds.asKeyValueRange()) {
        QVERIFY2(records.size() >= 2 && records.size() <= 7, qPrintable(port));
        const QJsonObject first = records.first();
        // Works back to the moment counting began: a record from 12:00:02.1 that has counted 1.1 s
        // began at 12:00:01.0. With the 1 s settle time, that must lie at least 0.9 s after the
        // start.
        const qint64 countedFrom = TimeOf(first).toMSecsSinceEpoch() -
                                   qint64(first["port"].toObject()["seconds"].toDouble() * 1000);
        QVERIFY2(countedFrom - started.toMSecsSinceEpoch() >= 900, qPrintable(port));
        for (int i = 1; i < records.size(); ++i) {
            const qint64 step = TimeOf(records[i - 1]).msecsTo(TimeOf(records[i]));
            // Records come a second apart, give or take 200 ms. A port on its second try is
            // exempt, since its records pause while the device is opened again.
            QVERIFY2(std::abs(step - 1000) <= 200 ||
                         records[i]["port"].toObject()["tries"].toInt() == 2,
                     qPrintable(port + ": " + QString::number(step)));
        }
    }

    // The last line is the report: the profile's expectations and the command line's on
    // every port, each port read for the profile's duration.
    const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
    QCOMPARE(last["record"].toString(), "report");
    const QJsonArray ports = last["report"]["ports"].toArray();
    QCOMPARE(ports.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const QJsonObject port = ports[i].toObject();
        QCOMPARE(port["verdict"].toString(), "pass");
        // Index 6 is COM7, the only port that needed a second try. Waiting for COM8 to appear does
        // not count as one.
        QCOMPARE(port["tries"].toInt(), i == 6 ? 2 : 1);
        // Holds for COM7 as well: although its first try was cut short, the reported time is a
        // full 3 s.
        QVERIFY(std::abs(port["seconds"].toDouble() - 3.0) < 0.3);
        const QJsonArray expectations = port["expectations"].toArray();
        QCOMPARE(expectations.size(), 4);
        QCOMPARE(expectations[0]["expression"].toString(), "gga.good>=2");
        QCOMPARE(expectations[3]["expression"].toString(), "lines>=5");
    }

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
    QCOMPARE(cases, 8 * (1 + 4)); // per port: "port" and one per expectation
    QCOMPARE(failures, 0);
}

// The two sources combine in different ways: --for replaces the profile's 60 s, while the
// profile's expectation stays in force because the command line has none of its own.
void TestCheckStation::commandLineOverProfile() {
    SimulatorChild sim({"--seed", "4"});
    QTemporaryDir dir;
    const QString profile = dir.filePath("p.toml");
    QVERIFY(WriteFile(profile, "for = \"60s\"\nexpect = [\"lines>=1\"]\n"));
    QProcess check;
    QElapsedTimer clock;
    clock.start();
    StartCheck(check, {"--port", "COM1", "--profile", profile, "--for", "1s", "--json"},
               {sim.Path()});
    QCOMPARE(Finish(check), 0);
    QVERIFY(clock.elapsed() < 10000);
    const QJsonObject port =
        QJsonDocument::fromJson(check.readAllStandardOutput())["ports"][0].toObject();
    QVERIFY(port["seconds"].toDouble() < 2.0);
    QCOMPARE(port["expectations"].toArray().size(), 1);
}

void TestCheckStation::profileErrors_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("named"); // after the profile's path
    QTest::newRow("typo") << QByteArray("for = \"1s\"\nexpct = [\"bad==0\"]\n")
                          << ":2: unknown key 'expct'";
    QTest::newRow("bad value") << QByteArray("\nbaud = 12345\n")
                               << ":2: invalid value for --baud: '12345'";
    QTest::newRow("bad expectation") << QByteArray("expect = [\"gga.speed>1\"]\n")
                                     << ":1: expectation 'gga.speed>1': unknown figure";
    QTest::newRow("empty") << QByteArray() << ": empty";
}

void TestCheckStation::profileErrors() {
    QFETCH(QByteArray, profile);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.toml");
    QVERIFY(WriteFile(path, profile));
    QProcess check;
    // COM1 leads to a terminal that exists, so the profile is the only thing that can be refused.
    StartCheck(check, {"--port", "COM1", "--profile", path}, {"/dev/ptmx"});
    QCOMPARE(Finish(check), 4); // a usage error
    const QString err = QString::fromUtf8(check.readAllStandardError());
    QVERIFY2(err.contains("--profile " + path + named), qPrintable(err));
}

void TestCheckStation::readerOfTheLinesGoesAway() {
    SimulatorChild sim({"--seed", "5"});
    QTemporaryDir dir;
    const QString junit = dir.filePath("junit.xml");
    // head ends after the first line; the check runs on, closes its port and writes JUnit.
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVORA_PORTS", "COM1=" + sim.Path());
    shell.setProcessEnvironment(env);
    // PIPESTATUS exists in bash but not in a plain sh. It gives the status of the check itself,
    // where $? would give that of head.
    shell.start("/bin/bash",
                {"-c", QStringLiteral("'%1' --port COM1 --for 3s --json-lines --expect 'lines>=1' "
                                      "--junit '%2' | head -n 1; echo \"status ${PIPESTATUS[0]}\"")
                           .arg(CHECK_PATH, junit)});
    QVERIFY(shell.waitForFinished(20000));
    const QList<QByteArray> out = shell.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(out.size(), 2);
    QVERIFY(QJsonDocument::fromJson(out[0])["record"] == "second");
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends a process and would
    // show here as 141, that is 128 + 13. Status 0 means the check went on to its normal end.
    QCOMPARE(out[1], "status 0");
    QFile file(junit);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("<testcase"));
}

QTEST_GUILESS_MAIN(TestCheckStation)
#include "tst_check_station.moc"
