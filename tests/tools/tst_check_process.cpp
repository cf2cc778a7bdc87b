// kelvora-check as a user runs it, against receiver simulators on pseudo-terminals.

#include "nmea_text.h"
#include "port_ownership.h"
#include "simulator_child.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A simulator on its own pseudo-terminal, ended when the object goes.
struct Outcome {
    // Stays -1 when the check did not end by itself. The exit codes the tests expect are 0 to 4,
    // so a crash or a kill never passes for one of them.
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits for a check that was already started and collects all it wrote. A check still running
// after timeoutMs is killed and comes back with exit code -1, so a hang shows up as a wrong exit
// code and not as a test that never ends.
Outcome Finish(QProcess& check, int timeoutMs) {
    if (!check.waitForFinished(timeoutMs))
        check.kill();
    // After a kill this waits until the process is really gone; only then are its exit status and
    // the rest of its output settled. After a normal end it returns at once.
    check.waitForFinished(2000);
    // QProcess gives a meaningful exitCode only after a normal exit, so the status is asked first.
    // A killed check counts as crashed and yields -1.
    return {check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1,
            QString::fromUtf8(check.readAllStandardOutput()),
            QString::fromUtf8(check.readAllStandardError())};
}

// Tells the check which device stands behind each port name, by position: {"/dev/pts/3",
// "/dev/pts/4"} becomes "COM1=/dev/pts/3,COM2=/dev/pts/4". It has to be called before start(),
// because a running process keeps the environment it was started with.
void SetPorts(QProcess& check, const QStringList& ports) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList mapping;
    for (int i = 0; i < ports.size(); ++i)
        mapping << QStringLiteral("COM%1=%2").arg(i + 1).arg(ports[i]);
    // Replaces a KELVORA_PORTS inherited from the shell that runs the tests, even when ports is
    // empty. The rest of the environment is passed on as it is.
    env.insert("KELVORA_PORTS", mapping.join(','));
    check.setProcessEnvironment(env);
}

// Runs the check with the ports named COM1.. for the simulators' terminals.
Outcome RunCheck(const QStringList& arguments, const QStringList& ports = {},
                 int timeoutMs = 30000) {
    // Blocks until the check has ended. Tests that must act while it runs, by sending a signal or
    // stopping a simulator, start their own QProcess and call Finish themselves.
    QProcess check;
    SetPorts(check, ports);
    check.start(QStringLiteral(CHECK_PATH), arguments);
    return Finish(check, timeoutMs);
}

// A disk that is full after `bytes` bytes of any one file, for the check alone: writes past
// it fail with EFBIG instead of raising SIGXFSZ.
void LimitFileSize(QProcess& check, rlim_t bytes) {
    // The modifier runs in the child between fork and exec, so the test's own process keeps its
    // limits. Both the limit and an ignored signal survive the exec, whereas a signal handler
    // would not. It must be set before start().
    check.setChildProcessModifier([bytes] {
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
    });
}

// A JUnit report flattened into strings, so that a whole report can be compared with one list and
// a mismatch prints readably. An empty error means that the file was opened and parsed to its end.
struct Junit {
    QStringList cases;      // "classname | name | failure or error message"
    QStringList suiteFacts; // "hostname timestamp" of each suite
    QString error;
};

// Reads the report as a stream. A testcase element opens an entry that ends in " | ", and a
// failure or error element inside it appends its message to that latest entry. A passed case
// therefore keeps nothing after its last bar.
Junit ReadJunit(const QString& path) {
    Junit junit;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, {}, "cannot open " + path};
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Only start tags matter here. A parse error also gives a token that is skipped, and
        // atEnd() is then true, so a damaged file ends the loop.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"testsuite")
            junit.suiteFacts << a.value("hostname").toString() + " " +
                                    a.value("timestamp").toString();
        else if (xml.name() == u"testcase")
            junit.cases << a.value("classname").toString() + " | " + a.value("name").toString() +
                               " | ";
        else if (xml.name() == u"failure" || xml.name() == u"error")
            junit.cases.back() += a.value("message").toString();
    }
    // The cases read before the damage stay in the result, so a truncated report can look
    // plausible. Tests that rely on the whole file check error first.
    if (xml.hasError())
        junit.error = xml.errorString();
    return junit;
}

// Takes the "ports" array from what the check printed with --json. Output that is not JSON is
// shown in a warning together with the parser's message, and the result is an empty array.
QJsonArray PortsOf(const Outcome& outcome) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(outcome.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s\n%s", qPrintable(error.errorString()), qPrintable(outcome.out));
    return doc.object()["ports"].toArray();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The class has no members: each test starts its
// own simulators and makes its own temporary directory, so the tests do not depend on their order.
class TestCheckProcess : public QObject {
    Q_OBJECT
private slots:
    void passesAndWritesJunit();
    void failsWithTheValue_data();
    void failsWithTheValue();
    void refusedRuns_data();
    void refusedRuns();
    void untilPassEndsEarly();
    void countsEveryUnit();
    void eightPortsEachWithItsVerdict();
    void interruptGivesVerdictSoFarAndFreesPort();
    void logNeverFollowsALinkIntoADevice();
    void signalEndsRunAsInterrupted_data();
    void signalEndsRunAsInterrupted();
    void fullDiskIsAnError_data();
    void fullDiskIsAnError();
    void lostPortKeepsItsCasesAndTime();
    void worstPortDecides_data();
    void worstPortDecides();
    void fixLostInTheMiddleFailsItsMinimum();
    void positionOverTheRun_data();
    void positionOverTheRun();
    void ttffTrialsMatchTheSimulatorsFixes();
};

void TestCheckProcess::passesAndWritesJunit() {
    SimulatorChild sim({"--start-rds", "--seed", "3"});
    QTemporaryDir dir;
    // The report goes through a link to the file it leads to, which it replaces; the link stays.
    const QString junit = dir.filePath("report.xml");
    // The link and its target lie in different directories, so a report written beside the link
    // instead of beside the target would be noticed.
    const QString target = dir.filePath("reports/latest.xml");
    QVERIFY(QDir(dir.path()).mkdir("reports"));
    // The target has to exist beforehand, because a link that leads nowhere is refused, as a row
    // of refusedRuns shows.
    QFile empty(target);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(QFile::link(target, junit));
    // The simulated car drives through an underpass without a fix for 6 s in every 2 min:
    // the run goes on until the fix is back.
    const Outcome o =
        RunCheck({"--port", "COM1", "--for", "20s", "--until-pass", "--expect", "gga.rate>=1",
                  "--expect", "bad==0", "--expect", "fix>=3d", "--expect", "pi==D392", "--expect",
                  "bad<1", "--serial", "COM1=SN-7", "--junit", junit},
                 {sim.Path()});
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
    QVERIFY2(o.out.contains("COM1 (" + sim.Path() + "), unit SN-7: PASS"), qPrintable(o.out));
    // The rate depends on timing, so the pattern fixes only its form: one digit, a point, one
    // decimal and the unit, such as 1.0/s.
    QVERIFY2(o.out.contains(QRegularExpression(R"(held    gga.rate>=1  \(value \d\.\d/s\))")),
             qPrintable(o.out));
    QVERIFY2(o.out.endsWith("1 port: 1 pass\nResult: PASSED\n"), qPrintable(o.out));

    // The path given to --junit must still be a link to the same target. Had the report replaced
    // the link itself, symLinkTarget() would be empty.
    QCOMPARE(QFileInfo(junit).symLinkTarget(), target);
    const Junit report = ReadJunit(target);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    // Each port has a case named "port" first, then one for each --expect in command-line order.
    // Nothing follows the last bar, so no case carries a failure message.
    QCOMPARE(report.cases,
             QStringList({"kelvora-check COM1 | port | ", "kelvora-check COM1 | gga.rate>=1 | ",
                          "kelvora-check COM1 | bad==0 | ", "kelvora-check COM1 | fix>=3d | ",
                          "kelvora-check COM1 | pi==D392 | ", "kelvora-check COM1 | bad<1 | "}));
    QCOMPARE(report.suiteFacts.size(), 1);
    // The suite needs a host name without blanks and a time in whole seconds, with neither a
    // fraction nor a zone suffix, such as "bench 2024-01-31T12:00:00".
    QVERIFY2(QRegularExpression(R"(^\S+ \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$)")
                 .match(report.suiteFacts[0])
                 .hasMatch(),
             qPrintable(report.suiteFacts[0]));
}

void TestCheckProcess::failsWithTheValue_data() {
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QString>("expectation");
    QTest::addColumn<QString>("printed"); // a pattern for the failed line
    // How many bad sentences arrive in 3 s is not fixed, so the pattern takes any count except
    // zero.
    QTest::newRow("bad checksums") << QStringList{"--bad-checksum", "50"} << "bad==0"
                                   << R"(FAILED  bad==0  \(value [1-9][0-9]*\))";
    QTest::newRow("no fix") << QStringList{"--no-fix"} << "fix>=3d"
                            << R"(FAILED  fix>=3d  \(value none\))";
    // The 60 s limit has not passed when the 3 s run ends, yet a time that was never measured must
    // count as failed and not as held so far.
    QTest::newRow("no fix, no first fix") << QStringList{"--no-fix"} << "ttff<=60s"
                                          << R"(FAILED  ttff<=60s  \(value unknown\))";
}

// Each run has two expectations. The control, lines>=2, must hold, which proves that the port was
// read and that exit code 1 comes from the row's own expectation.
void TestCheckProcess::failsWithTheValue() {
    QFETCH(QStringList, simulator);
    QFETCH(QString, expectation);
    QFETCH(QString, printed);
    SimulatorChild sim(simulator);
    const Outcome o =
        RunCheck({"--port", "COM1", "--for", "3s", "--expect", "lines>=2", "--expect", expectation},
                 {sim.Path()});
    QCOMPARE(o.exitCode, 1);
    QVERIFY2(o.out.contains(QRegularExpression(printed)), qPrintable(o.out));
    QVERIFY2(o.out.contains("held    lines>=2"), qPrintable(o.out));
}

// The exit code tells two kinds of refusal apart: 4 when the command line itself is wrong, 3 when
// the command line is fine but the port cannot be opened.
void TestCheckProcess::refusedRuns_data() {
    QTest::addColumn<QStringList>("arguments"); // %DIR% stands for a directory of the test's
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no port") << QStringList{"--for", "1s"} << "no --port" << 4;
    QTest::newRow("unknown option") << QStringList{"--port", "COM1", "--fast"} << "--fast" << 4;
    QTest::newRow("malformed expression")
        << QStringList{"--port", "COM1", "--expect", "gga.rate=>1"} << "gga.rate=>1" << 4;
    QTest::newRow("unknown name") << QStringList{"--port", "COM1", "--expect", "gga.speed>1"}
                                  << "unknown figure 'gga.speed'" << 4;
    QTest::newRow("duration without unit")
        << QStringList{"--port", "COM1", "--for", "10"} << "--for" << 4;
    QTest::newRow("baud the driver lacks")
        << QStringList{"--port", "COM1", "--baud", "12345"} << "--baud" << 4;
    QTest::newRow("frequency out of range")
        << QStringList{"--port", "COM1", "--freq", "1200"} << "--freq" << 4;
    // Three hex digits do not make whole bytes: FF is one, and the 5 is left over.
    QTest::newRow("odd hex") << QStringList{"--port", "COM1", "--send-hex", "FF5"} << "--send-hex"
                             << 4;
    QTest::newRow("until-pass alone")
        << QStringList{"--port", "COM1", "--until-pass"} << "--until-pass" << 4;
    QTest::newRow("log dir is a file")
        << QStringList{"--port", "COM1", "--log-dir", "/etc/hostname"} << "not a directory" << 4;
    // The second name differs only in case, so port names have to be compared without regard to
    // case for this to be found.
    QTest::newRow("port twice") << QStringList{"--port", "COM1", "--port", "com1"} << "given twice"
                                << 4;
    // RunCheck maps only COM1 here, so COM77 is well formed but leads to no device. That makes it
    // a port error, 3, and not a usage error.
    QTest::newRow("no such port") << QStringList{"--port", "COM77", "--for", "1s"} << "no such port"
                                  << 3;
    // /dev/null can be opened for reading and writing like a port, but it is not a terminal, so
    // the terminal setup is what has to fail.
    QTest::newRow("not a terminal")
        << QStringList{"--port", "/dev/null", "--for", "1s"} << "cannot open /dev/null" << 3;
    QTest::newRow("nmea without $")
        << QStringList{"--port", "COM1", "--send-nmea", "PSRF103,05,00,01,01"} << "$ or !" << 4;
    QTest::newRow("serial of no port")
        << QStringList{"--port", "COM1", "--serial", "COM2=SN1"} << "no --port COM2" << 4;
    QTest::newRow("serial without number")
        << QStringList{"--port", "COM1", "--serial", "COM1="} << "--serial" << 4;
    QTest::newRow("junit through a link to nothing")
        << QStringList{"--port", "COM1", "--junit", "%DIR%/dangling"} << "leads nowhere" << 4;
    // Opening a FIFO for writing normally blocks until a reader comes. The check has to look at
    // the file type first, or it would hang here until RunCheck kills it.
    QTest::newRow("junit on a FIFO")
        << QStringList{"--port", "COM1", "--junit", "%DIR%/fifo"} << "not a regular file" << 4;
    QTest::newRow("junit in no directory")
        << QStringList{"--port", "COM1", "--junit", "%DIR%/none/report.xml"}
        << "No such file or directory" << 4;
}

// Most rows give no --for. If a refusal failed to happen, the check would run on until RunCheck's
// 30 s are over, and the row would fail on its exit code.
void TestCheckProcess::refusedRuns() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    // Both special files are made for each row, though only the JUnit rows name them. A symbolic
    // link can be created without its target, which is how "dangling" comes to lead nowhere.
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    QCOMPARE(mkfifo(qPrintable(dir.filePath("fifo")), 0600), 0);
    // Changes the copy that QFETCH made, not the row. The directory's name is new in each run, so
    // the data function can only hold the placeholder.
    arguments.replaceInStrings("%DIR%", dir.path());
    // COM1 stands for a terminal that exists, so that only the named fault is wrong.
    const Outcome o = RunCheck(arguments, {"/dev/ptmx"});
    QCOMPARE(o.exitCode, exitCode);
    // The text may appear on either stream, so both are searched.
    QVERIFY2((o.err + o.out).contains(named), qPrintable(o.err + o.out));
}

// The bound of 15 s lies far below the 60 s of --for, so only a run that stopped at its first pass
// can meet it. The clock starts after the simulator is up, so the simulator's own start does not
// count.
void TestCheckProcess::untilPassEndsEarly() {
    SimulatorChild sim({"--start-rds"});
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
    SimulatorChild sim({"--flood", "3000", "--wait-for-command", "--seed", "9"});
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVORA_PORTS", "COM1=" + sim.Path());
    check.setProcessEnvironment(env);
    // The bytes of --send-hex are the command the simulator waits for. The flood thus starts only
    // when the check has the port open, and no unit can be sent before someone is reading.
    check.start(QStringLiteral(CHECK_PATH),
                {"--port", "COM1", "--for", "6s", "--send-hex", "FF56787856", "--json"});
    // Waits for the simulator's totals first, while the check is still running. What the check
    // prints meanwhile is kept for Finish to read.
    const QByteArray done = sim.WaitForLine("FLOOD_DONE", 20000);
    const Outcome o = Finish(check, 20000);
    QVERIFY2(!done.isEmpty(), "the flood did not end");
    const QRegularExpressionMatch sent =
        QRegularExpression(R"(lines=(\d+) frames=(\d+))").match(QString::fromLatin1(done));
    QVERIFY(sent.hasMatch());
    const QJsonObject port = PortsOf(o)[0].toObject();
    // The counts must be equal, not just close: one lost line, or two lines run together, changes
    // the total.
    QCOMPARE(port["lines"].toInt(), sent.captured(1).toInt());
    QCOMPARE(port["frames"].toInt(), sent.captured(2).toInt());
    QCOMPARE(port["sentences"]["gga"]["bad"].toInt(), 0);
}

void TestCheckProcess::eightPortsEachWithItsVerdict() {
    // SimulatorChild holds a QProcess, which can be neither copied nor moved, so the vector stores
    // pointers. Destroying the vector stops all the simulators, also when a QCOMPARE leaves the
    // test early.
    std::vector<std::unique_ptr<SimulatorChild>> sims;
    QStringList paths;
    QStringList arguments{"--for", "3s", "--expect", "bad==0", "--expect", "gga.good>=1", "--json"};
    for (int i = 0; i < 8; ++i) {
        // The odd ports send only bad checksums.
        QStringList options{"--seed", QString::number(i)};
        // i counts from 0 and the port names from 1, so the failing ports are COM2, COM4, COM6 and
        // COM8.
        if (i % 2 == 1)
            options << "--bad-checksum"
                    << "100";
        sims.push_back(std::make_unique<SimulatorChild>(options));
        paths << sims.back()->Path();
        arguments << "--port" << QStringLiteral("COM%1").arg(i + 1);
    }
    const Outcome o = RunCheck(arguments, paths);
    // Four ports pass and four fail. One failing port is enough to make the whole run end with 1.
    QCOMPARE(o.exitCode, 1);
    const QJsonArray ports = PortsOf(o);
    QCOMPARE(ports.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const QJsonObject port = ports[i].toObject();
        // The report lists the ports in command-line order, each with its own device and verdict.
        // A result attached to the wrong port would break the alternation of pass and fail.
        QCOMPARE(port["port"].toString(), QStringLiteral("COM%1").arg(i + 1));
        QCOMPARE(port["device"].toString(), paths[i]);
        QCOMPARE(port["verdict"].toString(), i % 2 == 1 ? "fail" : "pass");
        QVERIFY(port["lines"].toInt() > 0);
    }
}

void TestCheckProcess::interruptGivesVerdictSoFarAndFreesPort() {
    SimulatorChild sim({"--start-rds"});
    QTemporaryDir logs;
    // The lock belongs to the real device, so links in the path are resolved before the lock's
    // name is worked out.
    const std::string lock =
        kelvora::LockFilePath(QFileInfo(sim.Path()).canonicalFilePath().toStdString());
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVORA_PORTS", "COM1=" + sim.Path());
    check.setProcessEnvironment(env);
    check.start(QStringLiteral(CHECK_PATH),
                {"--port", "COM1", "--for", "60s", "--expect", "gga.good>=1", "--json", "--log-dir",
                 logs.path(), "--serial", "COM1=SN 12/3"});
    QVERIFY(check.waitForStarted(5000));
    // The lock file shows that the check has taken the port. A signal sent earlier could reach the
    // process while it is still starting up.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(lock)), 5000);
    // Leaves time for at least one good GGA, so that the expectation already holds when the
    // interrupt comes.
    QTest::qWait(2500);
    ::kill(static_cast<pid_t>(check.processId()), SIGINT);
    const Outcome o = Finish(check, 5000);
    // An interrupted run exits with 2 even though its port's verdict is "pass", so a caller cannot
    // take a shortened run for a complete one.
    QCOMPARE(o.exitCode, 2);
    QVERIFY(!QFile::exists(QString::fromStdString(lock)));
    const QJsonObject run = QJsonDocument::fromJson(o.out.toUtf8()).object();
    QCOMPARE(run["interrupted"].toBool(), true);
    QCOMPARE(run["ended"].toString(), "interrupted");
    const QJsonObject port = run["ports"].toArray()[0].toObject();
    QCOMPARE(port["verdict"].toString(), "pass");
    // The report must give the time the port was really read, a few seconds, and not the 60 s that
    // were asked for.
    QVERIFY(port["seconds"].toDouble() < 10.0);

    // The log holds the header and every byte that was read, in hex after its time stamp.
    QFile log(QDir(logs.path()).filePath("COM1-SN_12_3.log"));
    // The file is named after the port and the serial number. The blank and the slash in "SN 12/3"
    // become underscores, since a slash would otherwise start a directory.
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // No --baud was given, so 38400 is the rate the check uses by default.
    QVERIFY(lines[0].startsWith("# kelvora-check COM1 " + sim.Path().toLatin1() + " 38400 baud"));
    QByteArray bytes;
    const QRegularExpression record(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z rx [0-9A-F]+$)");
    // The text ends in a newline, so split() adds an empty last piece. With a header and three
    // records there are five pieces, and mid(1, 3) takes exactly the records.
    for (const QByteArray& line : lines.mid(1, lines.size() - 2)) {
        QVERIFY2(record.match(QString::fromLatin1(line)).hasMatch(), line.constData());
        // The hex digits follow the last blank of the record. Joining the pieces restores the
        // stream even where a sentence was split between two reads.
        bytes += QByteArray::fromHex(line.mid(line.lastIndexOf(' ') + 1));
    }
    QCOMPARE(static_cast<double>(bytes.size()), port["bytes"].toDouble());
    QVERIFY(bytes.contains("$GNGGA"));
}

// Without --serial the log is named after the port alone, so the link sits exactly where the check
// wants to write. The run must end as an error with the reason on the port's line; following the
// link would lose the log unnoticed.
void TestCheckProcess::logNeverFollowsALinkIntoADevice() {
    SimulatorChild sim({});
    QTemporaryDir logs;
    QVERIFY(QFile::link("/dev/null", QDir(logs.path()).filePath("COM1.log")));
    const Outcome o =
        RunCheck({"--port", "COM1", "--for", "1s", "--log-dir", logs.path()}, {sim.Path()});
    QCOMPARE(o.exitCode, 3);
    QVERIFY2(o.out.contains("cannot log: ") && o.out.contains("not a regular file"),
             qPrintable(o.out));
}

void TestCheckProcess::signalEndsRunAsInterrupted_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("count"); // the later ones come while the run is ending
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 1 << "SIGTERM";
    QTest::newRow("SIGHUP") << int(SIGHUP) << 1 << "SIGHUP";
    // The repeats must neither cut off the reports being written nor change the result. Signals of
    // one number do not queue, so the check may see fewer than were sent.
    QTest::newRow("SIGTERM twice") << int(SIGTERM) << 2 << "SIGTERM";
    QTest::newRow("SIGINT thrice") << int(SIGINT) << 3 << "SIGINT";
}

void TestCheckProcess::signalEndsRunAsInterrupted() {
    QFETCH(int, signal);
    QFETCH(int, count);
    QFETCH(QString, name);
    SimulatorChild sim({});
    QTemporaryDir dir;
    const QString junit = dir.filePath("report.xml");
    const std::string lock =
        kelvora::LockFilePath(QFileInfo(sim.Path()).canonicalFilePath().toStdString());
    QProcess check;
    SetPorts(check, {sim.Path()});
    check.start(QStringLiteral(CHECK_PATH), {"--port", "COM1", "--for", "60s", "--expect", "bad==0",
                                             "--junit", junit, "--json"});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(lock)), 5000);
    // A short pause after the lock appears, so that the signal meets a check that is reading and
    // not one still opening its port.
    QTest::qWait(300);
    for (int i = 0; i < count; ++i)
        ::kill(static_cast<pid_t>(check.processId()), signal);
    const Outcome o = Finish(check, 5000);
    QCOMPARE(o.exitCode, 2);
    const QJsonObject run = QJsonDocument::fromJson(o.out.toUtf8()).object();
    QCOMPARE(run["exit_code"].toInt(), 2);
    // Matches text such as "interrupted by SIGTERM after 0.3s": the signal's name, then the time
    // with one decimal. The same pattern is used on the JSON and on the JUnit messages.
    const QRegularExpression said("^interrupted by " + name + R"( after \d+\.\ds)");
    QVERIFY2(said.match(run["interruption"].toString()).hasMatch(), qPrintable(o.out));
    const Junit report = ReadJunit(junit);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    // One port with one expectation gives two cases, "port" and "bad==0". Both must carry the
    // interruption as their message.
    QCOMPARE(report.cases.size(), 2);
    for (const QString& c : report.cases) {
        // Sections count from 0, so section 2 onwards is what follows the name: "kelvora-check
        // COM1 | port | interrupted by ..." gives "interrupted by ...".
        const QString message = c.section(" | ", 2);
        QVERIFY2(said.match(message).hasMatch(), qPrintable(c));
    }
}

// 64 bytes are too few for either report. The log gets 2048, so that logging starts well and fails
// only in the middle of the run.
void TestCheckProcess::fullDiskIsAnError_data() {
    QTest::addColumn<QString>("written"); // "stdout", "junit" or "log"
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("said");
    QTest::newRow("JSON on standard output")
        << "stdout" << 64 << "cannot write the report to standard output";
    QTest::newRow("JUnit report") << "junit" << 64 << "cannot write the JUnit report";
    QTest::newRow("raw log") << "log" << 2048 << "raw log stopped: File too large";
}

void TestCheckProcess::fullDiskIsAnError() {
    QFETCH(QString, written);
    QFETCH(int, limit);
    QFETCH(QString, said);
    SimulatorChild sim({});
    QTemporaryDir dir;
    const QString junit = dir.filePath("report.xml");
    const QByteArray lastReport = "<testsuites/>\n";
    {
        // The inner block closes the file, which flushes it, before the check starts. The test's
        // own writes are not limited; the limit is set in the child only.
        QFile old(junit);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(lastReport);
    }
    QStringList arguments{"--port", "COM1", "--for", "2s", "--expect", "bad==0", "--json"};
    if (written == "junit")
        arguments << "--junit" << junit;
    if (written == "log")
        arguments << "--log-dir" << dir.path();
    QProcess check;
    SetPorts(check, {sim.Path()});
    LimitFileSize(check, static_cast<rlim_t>(limit));
    const QString out = dir.filePath("out.json");
    // The size limit applies to regular files and not to pipes, so standard output has to go to a
    // file to run into it. In the other rows it stays a pipe, and the JSON arrives whole.
    if (written == "stdout")
        check.setStandardOutputFile(out);
    check.start(QStringLiteral(CHECK_PATH), arguments);
    const Outcome o = Finish(check, 20000);
    QCOMPARE(o.exitCode, 3);
    // The JSON was cut off at the limit, so it cannot be parsed, and only standard error can tell
    // what happened.
    if (written == "stdout") {
        QVERIFY2(o.err.contains(said), qPrintable(o.err));
        return;
    }
    const QJsonObject run = QJsonDocument::fromJson(o.out.toUtf8()).object();
    QCOMPARE(run["exit_code"].toInt(), 3);
    QCOMPARE(run["ended"].toString(), "error");
    if (written == "junit") {
        QVERIFY2(run["output_error"].toString().contains(said), qPrintable(o.out));
        QFile kept(junit);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // A report that cannot be written completely must leave the previous one untouched, byte
        // for byte.
        QCOMPARE(kept.readAll(), lastReport);
        // Only the old report may remain. Hidden files are listed too, so a half-written temporary
        // file left behind would raise the count to 2.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).size(), 1);
    } else {
        const QJsonObject port = run["ports"][0].toObject();
        QCOMPARE(port["error"].toString(), said);
        QCOMPARE(port["verdict"].toString(), "error");
    }
}

void TestCheckProcess::lostPortKeepsItsCasesAndTime() {
    SimulatorChild sim({});
    QTemporaryDir dir;
    const QString junit = dir.filePath("report.xml");
    QProcess check;
    // COM2 is on the command line but not in the mapping, so one run has both a port that is lost
    // and one that cannot be opened.
    SetPorts(check, {sim.Path()});
    check.start(QStringLiteral(CHECK_PATH),
                {"--port", "COM1", "--port", "COM2", "--for", "4s", "--expect", "bad==0",
                 "--expect", "gga.good>=1", "--json", "--junit", junit});
    QVERIFY(check.waitForStarted(5000));
    QTest::qWait(1000);
    // Ending the simulator closes its side of the pseudo-terminal, which to the check looks like a
    // device being unplugged.
    sim.Stop();
    const Outcome o = Finish(check, 20000);
    QCOMPARE(o.exitCode, 3);
    const QJsonArray ports = PortsOf(o);
    QCOMPARE(ports.size(), 2);
    // COM1 went away while it was read, COM2 never existed: both have every expectation.
    for (const QJsonValue port : ports) {
        QCOMPARE(port["verdict"].toString(), "error");
        QCOMPARE(port["expectations"].toArray().size(), 2);
    }
    // The port was read for about 1 s before it was lost. A value near 4 would mean that the
    // planned duration had been reported instead.
    QVERIFY2(ports[0]["seconds"].toDouble() < 3.0, qPrintable(o.out));
    const Junit report = ReadJunit(junit);
    // Two ports with three cases each: "port" and two expectations. COM1 has indexes 0 to 2 and
    // COM2 has 3 to 5, so 1 and 4 are the two bad==0 cases.
    QCOMPARE(report.cases.size(), 6);
    QVERIFY2(report.cases[1].startsWith("kelvora-check COM1 | bad==0 | bad==0 unknown: port error"),
             qPrintable(report.cases[1]));
    QVERIFY2(report.cases[4].startsWith("kelvora-check COM2 | bad==0 | bad==0 unknown: port error"),
             qPrintable(report.cases[4]));
}

void TestCheckProcess::worstPortDecides_data() {
    QTest::addColumn<QString>("ports"); // per port: p passes, f fails, e does not exist
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("summary");
    // An error outranks a failure, wherever it stands on the command line: with one port of each
    // kind the exit code is 3, not 1. Failed and broken ports are named in the summary, passed
    // ones are only counted.
    QTest::newRow("error first") << "efp" << 3 << "3 ports: 1 pass, 1 fail (COM2), 1 error (COM1)";
    QTest::newRow("fail in the middle") << "pfp" << 1 << "3 ports: 2 pass, 1 fail (COM2)";
}

void TestCheckProcess::worstPortDecides() {
    QFETCH(QString, ports);
    QFETCH(int, exitCode);
    QFETCH(QString, summary);
    std::vector<std::unique_ptr<SimulatorChild>> sims;
    QStringList paths;
    QStringList arguments{"--for", "2s", "--expect", "bad==0"};
    for (const QChar p : ports) {
        // The path is appended further down, so paths.size() + 1 is still this port's own number.
        // Counting sims would go wrong after an 'e', which adds a path but no simulator.
        arguments << "--port" << QStringLiteral("COM%1").arg(paths.size() + 1);
        if (p == u'e') {
            paths << "/dev/kelvora-test-none";
            continue;
        }
        QStringList options;
        if (p == u'f')
            options << "--bad-checksum"
                    << "100";
        sims.push_back(std::make_unique<SimulatorChild>(options));
        paths << sims.back()->Path();
    }
    const Outcome o = RunCheck(arguments, paths);
    QCOMPARE(o.exitCode, exitCode);
    QVERIFY2(o.out.contains(summary + "\nResult: "), qPrintable(o.out));
}

void TestCheckProcess::fixLostInTheMiddleFailsItsMinimum() {
    // One GGA a cycle, paced at 600 baud to about 1.2 s each: a 3D fix (GGA with an altitude),
    // two cycles without a fix, then the fix again. Judged at the end, the fix holds; over the
    // run, it does not.
    QTemporaryDir dir;
    const QString replay = dir.filePath("gga.nmea");
    QFile file(replay);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The GGA quality field of each cycle, 1 with a fix and 0 without. At about 1.2 s a cycle the
    // gap lies at roughly 2.4 to 4.8 s, well inside the 7 s run, and the fix is back before the
    // end.
    const char* fixes[] = {"1", "1", "0", "0", "1", "1", "1"};
    int second = 0;
    for (const char* quality : fixes) {
        // The times run from 120000.00 to 120006.00, so each cycle has a time of its own and can
        // be told from the one before.
        const QByteArray time = QByteArray::number(120000 + second++) + ".00";
        const bool fixed = quality[0] == '1';
        file.write(kelvora::test::sentence(
            "GPGGA," + time +
            (fixed ? ",5000.0000,N,00700.0000,E,1,08,0.9,100.0,M,,,," : ",,,,,0,00,,,,,,,")));
    }
    // Closing flushes the buffered sentences; the simulator started next would otherwise find an
    // incomplete file.
    file.close();
    SimulatorChild sim({"--replay", replay, "--baud", "600"});
    const Outcome o = RunCheck({"--port", "COM1", "--for", "7s", "--expect", "fix>=3d", "--expect",
                                "fix.min>=3d", "--expect", "sats.used.max>=8"},
                               {sim.Path()});
    QCOMPARE(o.exitCode, 1);
    // The two lines judge the same data differently: fix takes the state at the end, while fix.min
    // keeps the worst state of the run and so remembers the gap.
    QVERIFY2(o.out.contains("held    fix>=3d  (value 3d)"), qPrintable(o.out));
    QVERIFY2(
        o.out.contains(QRegularExpression(R"re(FAILED  fix.min>=3d  \(value (none|unknown)\))re")),
        qPrintable(o.out));
    QVERIFY2(o.out.contains("held    sats.used.max>=8  (value 8)"), qPrintable(o.out));
}

void TestCheckProcess::positionOverTheRun_data() {
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("printed"); // patterns for the result lines
    // Standing still, the simulator wanders 2.5 m (one sigma) east and north: CEP95 is a few
    // metres, and over 20 cycles are needed for it to be known at all. The first cycle read
    // may be 2D, when the check starts reading between a cycle's GSA and its GGA.
    QTest::newRow("standing still")
        << QStringList{"--stand-still"} << "22s" << 0
        << QStringList{R"(held    cep95<=10m  \(value \d\.\dm\))",
                       R"(held    availability.3d>=0.9  \(value (9\d|100)\.\d%\))"};
    // In 4 s fewer than 20 cycles arrive, so both figures stay unknown. Unknown counts as failed,
    // and the text says how many samples there were and how many are needed.
    QTest::newRow("no fix")
        << QStringList{"--no-fix"} << "4s" << 1
        << QStringList{
               R"(FAILED  cep95<=10m  \(value unknown \(0 fixes, 20 needed\)\))",
               R"(FAILED  availability.3d>=0.9  \(value unknown \(\d cycles, 20 needed\)\))"};
}

void TestCheckProcess::positionOverTheRun() {
    QFETCH(QStringList, simulator);
    QFETCH(QString, duration);
    QFETCH(int, exitCode);
    QFETCH(QStringList, printed);
    SimulatorChild sim(simulator);
    QTemporaryDir dir;
    const Outcome o = RunCheck({"--port", "COM1", "--for", duration, "--expect", "cep95<=10m",
                                "--expect", "availability.3d>=0.9", "--gpx", dir.path(), "--csv",
                                dir.path(), "--serial", "COM1=SN1234"},
                               {sim.Path()});
    QCOMPARE(o.exitCode, exitCode);
    for (const QString& pattern : printed)
        QVERIFY2(o.out.contains(QRegularExpression(pattern)), qPrintable(o.out));
    // Every cycle is a CSV row after the header comment and the column names.
    QFile csv(dir.filePath("COM1-SN1234.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().split('\n');
    // The smallest good file has four pieces: the comment, the column names, one cycle and the
    // empty piece after the final newline. The empty last piece also shows that the last row was
    // written completely.
    QVERIFY2(rows.size() > 3 && rows.last().isEmpty(), csv.fileName().toUtf8());
    const QString gpx = dir.filePath("COM1-SN1234.gpx");
    QVERIFY(QFileInfo(gpx).isFile());
    // Checking against the schema is an extra. On a machine without xmllint the test ends here as
    // passed, with the GPX file only known to exist.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        return;
    QProcess validate;
    validate.start(xmllint, {"--noout", "--schema", QStringLiteral(GPX_SCHEMA), gpx});
    QVERIFY(validate.waitForFinished(10000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardError().constData());
}

// Two cold starts of 3 s: the check's times agree with the ones the simulator tells for its
// own fixes. The simulator reports a fix at the time tag of its cycle, the check when it reads
// the cycle, up to a read pause and a cycle's sentences later; hence 0.6 s of slack.
void TestCheckProcess::ttffTrialsMatchTheSimulatorsFixes() {
    SimulatorChild sim({"--stand-still", "--ttff-cold", "3"});
    const Outcome o = RunCheck({"--port", "COM1", "--ttff-trials", "2", "--reset-command", "cold",
                                "--for", "3s", "--expect", "ttff.max<=6s", "--json"},
                               {sim.Path()});
    QCOMPARE(o.exitCode, 0);
    const QJsonObject trials = QJsonDocument::fromJson(o.out.toUtf8())
                                   .object()["ports"]
                                   .toArray()[0]
                                   .toObject()["ttff_trials"]
                                   .toObject();
    // The default of -1 keeps a missing key from reading as 0, which matters most for timeouts,
    // where 0 is the expected value.
    QCOMPARE(trials["trials"].toInt(-1), 2);
    QCOMPARE(trials["timeouts"].toInt(-1), 0);
    QList<double> simulated;
    for (int i = 0; i < 2; ++i) {
        // Each call uses up the lines as far as the one it returns, so the second call finds the
        // second fix. The simulator printed them during the run, and they waited in the pipe until
        // now.
        const QByteArray line = sim.WaitForLine("FIX 3d after ", 5000);
        QVERIFY2(!line.isEmpty(), "the simulator told no 3D fix");
        // The prefix is 13 characters long, so mid(13) starts at the number, and the first word
        // from there is the time in seconds.
        simulated << line.mid(13).split(' ').first().toDouble();
    }
    std::sort(simulated.begin(), simulated.end());
    // Of an even count, the lower middle one.
    const double median = trials["ttff.median"].toDouble(-1.0);
    // With times of 3.1 and 3.4 s the lower one, 3.1, is what the check's median is held against.
    // It may differ by up to 0.6 s either way.
    QVERIFY2(
        std::abs(median - simulated[0]) <= 0.6,
        qPrintable(QStringLiteral("check %1 s, simulator %2 s").arg(median).arg(simulated[0])));
}

QTEST_GUILESS_MAIN(TestCheckProcess)
#include "tst_check_process.moc"
