// Recorded sessions end to end: kelvora-check records a run against the simulator, replays the
// file to the same figures and verdict (also cut off or damaged), and the simulator plays a
// session to a pseudo-terminal at its recorded times.

#include "session_writer.h"
#include "simulator_child.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace kelvora;

// A simulator on its own pseudo-terminal, ended when the object goes.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the check with COM1 mapped to port; the child modifier, when given, runs in the child.
Outcome RunCheck(const QStringList& arguments, const QString& port = {},
                 const std::function<void()>& inChild = {}) {
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVORA_PORTS", "COM1=" + port);
    check.setProcessEnvironment(env);
    if (inChild)
        check.setChildProcessModifier(inChild);
    check.start(QStringLiteral(CHECK_PATH), arguments);
    if (!check.waitForFinished(60000))
        check.kill();
    check.waitForFinished(2000);
    return {check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1,
            QString::fromUtf8(check.readAllStandardOutput()),
            QString::fromUtf8(check.readAllStandardError())};
}

QJsonObject PortOf(const Outcome& outcome) {
    const QJsonDocument doc = QJsonDocument::fromJson(outcome.out.toUtf8());
    return doc.object()["ports"].toArray().first().toObject();
}

// An expectation's value as the report gives it, such as "3" for "bad==0".
QString ValueOf(const QJsonObject& port, const QString& expression) {
    for (const QJsonValue& result : port["expectations"].toArray()) {
        if (result["expression"].toString() == expression)
            return result["value"].toString();
    }
    return "missing";
}

// Where each pcapng block of a file begins, from the length word each carries.
QList<qsizetype> BlockStarts(const QByteArray& file) {
    QList<qsizetype> starts;
    for (qsizetype at = 0; at + 8 <= file.size();) {
        starts << at;
        quint32 length = 0;
        memcpy(&length, file.constData() + at + 4, 4);
        if (length < 12)
            break;
        at += length;
    }
    return starts;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The expectations of the recorded run and its replays: bad==0 fails on the simulator's bad
// checksums, the others hold; their values give the counts the JSON does not list.
const QStringList kExpectations = {"--expect", "gga.rate>=1",  "--expect", "pi==D392",
                                   "--expect", "bad==0",       "--expect", "corrupt>=0",
                                   "--expect", "ttff.max<=20s"};
const QStringList kTrials = {"--ttff-trials", "1", "--reset-command", "cold"};

// The port's side of the simulator's pseudo-terminal, as the tool opens it.
struct PortSide {
    int fd = -1;
    ~PortSide() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

class TestSessionsProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void replayGivesTheLiveFigures_data();
    void replayGivesTheLiveFigures();
    void recordingThatStopsIsAPortError_data();
    void recordingThatStopsIsAPortError();
    void replayRefusesWhatConcernsAPort_data();
    void replayRefusesWhatConcernsAPort();
    void simulatorPlaysASessionAtItsTimes();

private:
    QTemporaryDir dir_;
    QString recording_; // the session of the live run
    Outcome live_;
};

void TestSessionsProcess::initTestCase() {
    // One live run that exercises every figure a replay recomputes: NMEA with bad checksums
    // and noise, RDS with TMC, a cold start timed as a TTFF trial, then 4 s of run.
    SimulatorChild sim({"--start-rds", "--bad-checksum", "10", "--noise", "3", "--ttff-cold", "2",
                        "--seed", "11"});
    live_ = RunCheck(QStringList{"--port", "COM1", "--for", "4s", "--serial", "COM1=SN-9",
                                 "--record-dir", dir_.path(), "--log-dir", dir_.path(), "--json"} +
                         kTrials + kExpectations,
                     sim.Path());
    QVERIFY2(live_.exitCode == 1, qPrintable(live_.out + live_.err));
    QVERIFY2(ValueOf(PortOf(live_), "bad==0") != "0", qPrintable(live_.out));
    // Named as the raw log is, beside it.
    recording_ = dir_.filePath("COM1-SN-9.pcapng");
    QVERIFY(QFile::exists(dir_.filePath("COM1-SN-9.log")));
    QVERIFY(QFile::exists(recording_));
}

void TestSessionsProcess::replayGivesTheLiveFigures_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("whole") << "";
    QTest::newRow("cut off") << "cut";
    QTest::newRow("damaged") << "damaged";
    QTest::newRow("a time centuries later") << "forged";
}

void TestSessionsProcess::replayGivesTheLiveFigures() {
    QFETCH(QString, damage);
    QByteArray file = ReadFile(recording_);
    const QList<qsizetype> starts = BlockStarts(file);
    QVERIFY(starts.size() > 20);
    // The packet block at three quarters of the file, after the trial: cut inside it, or its
    // closing length word changed.
    const qsizetype place = file.size() * 3 / 4;
    const qsizetype block = *std::prev(std::upper_bound(starts.begin(), starts.end(), place));
    const qsizetype next = *std::upper_bound(starts.begin(), starts.end(), place);
    if (damage == "cut")
        file.truncate(block + 10);
    if (damage == "damaged")
        file[next - 4] = static_cast<char>(file[next - 4] + 4);
    if (damage == "forged")
        file[block + 15] = 0x7F; // the top byte of the time's high word
    const QString path = dir_.filePath("replayed.pcapng");
    QVERIFY(WriteFile(path, file));

    const Outcome replay =
        RunCheck(QStringList{"--replay", path, "--json"} + kTrials + kExpectations);
    const QJsonObject port = PortOf(replay);
    const QJsonObject recorded = PortOf(live_);
    QCOMPARE(port["replay"]["file"].toString(), path);
    QCOMPARE(port["replay"]["recorded_from"].toString(), "COM1");
    QCOMPARE(port["port"].toString(), "COM1 in replayed.pcapng");
    if (damage == "damaged" || damage == "forged") {
        QVERIFY2(replay.exitCode == 3, qPrintable(replay.out + replay.err));
        const QString error = port["error"].toString();
        const QString says = damage == "damaged"
                                 ? ": damaged at byte " + QString::number(block) + ": "
                                 : ": a chunk is timed ";
        QVERIFY2(error.startsWith(path + says), qPrintable(error));
        QVERIFY(port["bytes"].toDouble() > 0);
        QVERIFY(port["bytes"].toDouble() < recorded["bytes"].toDouble());
        return;
    }
    QVERIFY2(replay.exitCode == live_.exitCode, qPrintable(replay.out + replay.err));
    QVERIFY2(port["error"].isNull(), qPrintable(port["error"].toString()));
    if (damage == "cut") {
        QVERIFY2(replay.err.contains("warning: " + path + ": byte " + QString::number(block)) &&
                     replay.err.contains("replayed up to the cut"),
                 qPrintable(replay.err));
        QVERIFY(port["bytes"].toDouble() < recorded["bytes"].toDouble());
        return;
    }
    QVERIFY2(replay.err.isEmpty(), qPrintable(replay.err));
    QCOMPARE(port["verdict"], recorded["verdict"]);
    for (const char* count : {"bytes", "lines", "frames", "tmc"})
        QCOMPARE(port[count].toDouble(), recorded[count].toDouble());
    for (const char* expression : {"bad==0", "corrupt>=0", "pi==D392", "ttff.max<=20s"})
        QCOMPARE(ValueOf(port, expression), ValueOf(recorded, expression));
    const QJsonObject sentences = port["sentences"].toObject();
    for (const QString& type : sentences.keys()) {
        const QJsonObject replayed = sentences[type].toObject();
        const QJsonObject read = recorded["sentences"][type].toObject();
        QCOMPARE(replayed["good"], read["good"]);
        QCOMPARE(replayed["bad"], read["bad"]);
        QVERIFY2(std::abs(replayed["rate"].toDouble() - read["rate"].toDouble()) <= 0.2,
                 qPrintable(type));
    }
    // The trial is timed from the recorded reset, to the same fix.
    QCOMPARE(port["ttff_trials"]["trials"], recorded["ttff_trials"]["trials"]);
    QVERIFY(std::abs(port["ttff_trials"]["ttff.max"].toDouble() -
                     recorded["ttff_trials"]["ttff.max"].toDouble()) <= 0.05);
}

void TestSessionsProcess::recordingThatStopsIsAPortError_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("a FIFO in its name's place") << "fifo"
                                                << "cannot record: ";
    QTest::newRow("a file size limit") << "limit"
                                       << " stopped: writing the session failed: ";
}

void TestSessionsProcess::recordingThatStopsIsAPortError() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    SimulatorChild sim({"--start-rds"});
    QTemporaryDir dir;
    const QString path = dir.filePath("COM1.pcapng");
    if (kind == "fifo")
        QCOMPARE(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    const auto limit = [] {
        const rlimit bytes{4000, 4000};
        setrlimit(RLIMIT_FSIZE, &bytes);
        std::signal(SIGXFSZ, SIG_IGN);
    };
    const Outcome o = RunCheck({"--port", "COM1", "--for", "4s", "--record-dir", dir.path(),
                                "--json", "--expect", "bad==0"},
                               sim.Path(), kind == "limit" ? limit : std::function<void()>());
    QVERIFY2(o.exitCode == 3, qPrintable(o.out + o.err));
    QVERIFY2(PortOf(o)["error"].toString().contains(says), qPrintable(o.out));
    if (kind == "fifo")
        return;
    // What was written before the limit replays, up to the cut.
    const Outcome replay = RunCheck({"--replay", path, "--json"});
    QVERIFY2(replay.exitCode == 0, qPrintable(replay.out + replay.err));
    QVERIFY(PortOf(replay)["lines"].toDouble() > 0);
}

void TestSessionsProcess::replayRefusesWhatConcernsAPort_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("--settle") << QStringList{"--settle", "1s"} << "--settle cannot be used" << 4;
    QTest::newRow("--port") << QStringList{"--port", "COM1"} << "--port cannot be used" << 4;
    QTest::newRow("--retries") << QStringList{"--retries", "1"} << "--retries cannot" << 4;
    QTest::newRow("a command") << QStringList{"--send-hex", "FF"} << "replay sends nothing" << 4;
    QTest::newRow("--json-lines") << QStringList{"--json-lines"} << "use --json" << 4;
    QTest::newRow("--record-dir") << QStringList{"--record-dir", "."} << "already holds" << 4;
    QTest::newRow("not a session")
        << QStringList{"--replay", "log"} << "not a recorded session" << 4;
    // A product's profile sends, settles and retries; a replay takes its expectations alone.
    QTest::newRow("a profile's port settings") << QStringList{"--profile", "profile"} << "" << 1;
}

void TestSessionsProcess::replayRefusesWhatConcernsAPort() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("profile"),
                      "send = [{ hex = \"FF 56 78 78 56\" }]\nsettle = \"2s\"\nbaud = 9600\n"
                      "expect = [\"bad==0\"]\n"));
    QVERIFY(QFile::copy(dir_.filePath("COM1-SN-9.log"), dir.filePath("log")));
    arguments.replaceInStrings(QRegularExpression("^(profile|log)$"), dir.path() + "/\\1");
    const Outcome o = RunCheck(QStringList{"--replay", recording_} + arguments);
    QVERIFY2(o.exitCode == exitCode, qPrintable(o.out + o.err));
    QVERIFY2(o.err.contains(says), qPrintable(o.err));
    if (exitCode != 4)
        QVERIFY2(o.out.contains("FAILED  bad==0"), qPrintable(o.out));
}

void TestSessionsProcess::simulatorPlaysASessionAtItsTimes() {
    // A session with a 2 s gap and a command the tool sent amid what the receiver sent.
    QTemporaryDir dir;
    const std::string path = dir.filePath("session.pcapng").toStdString();
    session::SessionInfo info;
    info.Port = "COM1";
    info.StartMicros = 1'797'000'000'000'000;
    std::string error;
    auto writer = session::Writer::Create(path, info, error);
    QVERIFY2(writer, error.c_str());
    const QByteArray first = "$GPGGA,120000.00,,,,,0,00,,,M,,M,,*6A\r\n";
    const QByteArray frame = QByteArray::fromHex("3f0102030405060708090a");
    const QByteArray sent = "$PMTK103*30\r\n";
    const QByteArray late = "$GPRMC,120002.00,V,,,,,,,,,,N*7B\r\n";
    const auto add = [&](session::Direction d, std::int64_t micros, const QByteArray& bytes) {
        writer->Add(d, micros,
                    {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size())});
    };
    add(session::Direction::Received, 100'000, first);
    add(session::Direction::Received, 150'000, frame);
    add(session::Direction::Sent, 200'000, sent);
    add(session::Direction::Received, 2'150'000, late);
    QVERIFY(writer->Close(error));

    SimulatorChild sim({"--replay", QString::fromStdString(path), "--wait-for-command"});
    PortSide port;
    port.fd = ::open(sim.Path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(port.fd >= 0);
    termios raw{};
    QCOMPARE(tcgetattr(port.fd, &raw), 0);
    cfmakeraw(&raw);
    QCOMPARE(tcsetattr(port.fd, TCSANOW, &raw), 0);
    QElapsedTimer clock;
    QCOMPARE(::write(port.fd, "x", 1), 1); // starts the replay
    clock.start();
    QByteArray got;
    qint64 lateArrived = -1;
    const QByteArray expected = first + frame + late;
    while (got.size() < expected.size() && clock.elapsed() < 20000) {
        pollfd p{port.fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(port.fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        got.append(buffer, n);
        if (lateArrived < 0 && got.size() > first.size() + frame.size())
            lateArrived = clock.elapsed();
    }
    // Byte for byte, without what the tool sent; the gap kept: a load can only make the late
    // chunk later, never earlier.
    QCOMPARE(got.toHex(), expected.toHex());
    QVERIFY2(lateArrived >= 2000, qPrintable(QString::number(lateArrived)));
    QVERIFY(!sim.WaitForLine("REPLAY_DONE bytes=" + QByteArray::number(expected.size()), 5000)
                 .isEmpty());
}

QTEST_GUILESS_MAIN(TestSessionsProcess)
#include "tst_sessions_process.moc"
