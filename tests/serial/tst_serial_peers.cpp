// Kelvora and the serial terminals of a Debian system keep out of each other's ports: minicom
// goes by its UUCP lock file, picocom by flock. Each runs headless under script(1), on a
// pseudo-terminal of the test's own, never on a real device.

#include "port_ownership.h"
#include "pseudo_terminal.h"
#include "serial_os.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

using namespace kelvora;
using kelvora::test::PseudoTerminal;

namespace {

// The peer's command for the device; a probe is a picocom that exits once it has the port
// (minicom has no such option, and only the refusal ends it at once).
QString commandLine(const QString& peer, const std::string& device, bool probe) {
    const QString path = QString::fromStdString(device);
    if (peer == "minicom")
        return "minicom -D " + path;
    return QString("picocom -q ") + (probe ? "-X " : "") + path;
}

// A peer run in a terminal of its own, as a user would start it.
class Peer {
public:
    explicit Peer(const QString& command) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TERM", "vt100");
        environment.insert("LANG", "C");
        environment.insert("HOME", home_.path());
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("script", {"-qec", command, "/dev/null"});
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() { end(); }

    // Whether it ended by itself within the time, and what it said.
    bool finishes(int timeoutMs) { return process_.waitForFinished(timeoutMs); }
    [[nodiscard]] int exitCode() const { return process_.exitCode(); }
    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

    // Ends the peer as a user would, with SIGTERM; then, or if it is not known, its terminal.
    void end(std::optional<pid_t> peer = std::nullopt) {
        if (peer && process_.state() != QProcess::NotRunning) {
            kill(*peer, SIGTERM);
            process_.waitForFinished(5000);
        }
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QTemporaryDir home_;
    QProcess process_;
};

dev_t deviceNumber(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        qFatal("cannot stat %s", path.c_str());
    return info.st_rdev;
}

} // namespace

class TestSerialPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("script").isEmpty())
            QSKIP("script(1) is not installed");
    }

    void peers_data() {
        QTest::addColumn<QString>("peer");
        QTest::newRow("minicom") << "minicom";
        QTest::newRow("picocom") << "picocom";
    }

    // While Kelvora holds the port the peer refuses it, at once, and without opening it.
    void peerRefusesAPortKelvoraHolds_data() { peers_data(); }
    void peerRefusesAPortKelvoraHolds() {
        QFETCH(QString, peer);
        if (QStandardPaths::findExecutable(peer).isEmpty())
            QSKIP("not installed");
        PseudoTerminal pty;
        std::string why;
        const PortHandle handle = OpenSerialDevice(pty.slavePath(), &why);
        QVERIFY2(handle != kNoPort, why.c_str());

        Peer probe(commandLine(peer, pty.slavePath(), true));
        const bool ended = probe.finishes(10000);
        if (!ended)
            probe.end(OtherProcessHolding(deviceNumber(pty.slavePath()), handle));
        const QString said = probe.output();
        QVERIFY(CloseSerialDevice(handle));
        QVERIFY2(ended, qPrintable(peer + " took the port: " + said));
        QVERIFY2(probe.exitCode() != 0, qPrintable(said));
        QVERIFY2(said.contains(peer == "minicom" ? "is locked" : "cannot lock"), qPrintable(said));
    }

    // While the peer holds the port, Kelvora refuses it and says why: minicom's lock file, the
    // flock of picocom.
    void kelvoraRefusesAPortThePeerHolds_data() { peers_data(); }
    void kelvoraRefusesAPortThePeerHolds() {
        QFETCH(QString, peer);
        if (QStandardPaths::findExecutable(peer).isEmpty())
            QSKIP("not installed");
        PseudoTerminal pty;
        const std::string lock = LockFilePath(pty.slavePath());
        Peer holder(commandLine(peer, pty.slavePath(), false));
        QTRY_VERIFY_WITH_TIMEOUT(OtherProcessHolding(deviceNumber(pty.slavePath()), -1).has_value(),
                                 10000);
        const std::optional<pid_t> holderPid =
            OtherProcessHolding(deviceNumber(pty.slavePath()), -1);

        std::string why;
        const PortHandle handle = OpenSerialDevice(pty.slavePath(), &why);
        if (handle != kNoPort)
            CloseSerialDevice(handle);
        holder.end(holderPid);
        // A peer that ended without its clean-up must not leave its lock for the next test.
        const bool lockLeft = QFile::exists(QString::fromStdString(lock));
        std::remove(lock.c_str());

        QCOMPARE(handle, kNoPort);
        const QString expected = peer == "minicom"
                                     ? QString("in use by PID %1 (lock file %2)")
                                           .arg(holderPid.value_or(0))
                                           .arg(QString::fromStdString(lock))
                                     : QString("in use by PID %1 (locked by another program)")
                                           .arg(holderPid.value_or(0));
        QCOMPARE(QString::fromStdString(why), expected);
        if (lockLeft)
            qInfo("%s left its lock file when it ended", qPrintable(peer));
    }
};

QTEST_GUILESS_MAIN(TestSerialPeers)
#include "tst_serial_peers.moc"
