// SIGTERM, SIGINT and SIGHUP end kelvora as closing its window does: the port is released and
// the pane logs are whole. Run as the program itself on a pseudo-terminal, and in the window for
// a signal that comes while a dialog is open.

#include "port_ownership.h"
#include "quit_on_signal.h"
#include "window_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace kelvora;
using namespace kelvora::test;

namespace {

QByteArray nmea(int n) {
    const QByteArray body = "GPGGA," + QByteArray::number(n);
    quint8 sum = 0;
    for (char c : body)
        sum ^= static_cast<quint8>(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

// 1 while the terminal is held exclusive (root may open it all the same and asks TIOCGEXCL;
// anyone else is refused with EBUSY), 0 when it opens and is not, -1 when it cannot be opened.
int exclusive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY ? 1 : -1;
    int flag = 0;
    const int result = ioctl(fd, TIOCGEXCL, &flag) == 0 ? (flag != 0 ? 1 : 0) : -1;
    ::close(fd);
    return result;
}

QString lockFile(const std::string& device) {
    return QString::fromStdString(kelvora::LockFilePath(device));
}

// The GPS pane's log in dir, once there is one.
QString gpsLogPath(const QString& dir) {
    const QStringList logs = QDir(dir).entryList({"*-GpsMemo.log"}, QDir::Files);
    return logs.size() == 1 ? QDir(dir).filePath(logs.first()) : QString();
}

// That log as it is on disk; a last line without its newline stays there.
QByteArray gpsLog(const QString& dir) {
    const QString path = gpsLogPath(dir);
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a log without their time stamps, each ended by its newline.
QList<QByteArray> loggedLines(const QByteArray& log) {
    QList<QByteArray> lines;
    for (const QByteArray& line : log.split('\n'))
        lines << line.mid(line.indexOf(' ') + 1);
    lines.removeLast();
    return lines;
}

// kelvora with COM1 on the terminal, logging to dir, and with the three signals at their
// defaults whatever this test's runner set, but for SIGHUP when ignoreHangUp (as nohup does).
void start(QProcess& kelvora, const PseudoTerminal& pty, const QString& dir,
           const QStringList& arguments, bool ignoreHangUp = false) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("KELVORA_PORTS", QString::fromStdString("COM1=" + pty.slavePath()));
    environment.insert("XDG_CONFIG_HOME", dir);
    kelvora.setProcessEnvironment(environment);
    kelvora.setChildProcessModifier([ignoreHangUp] {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        for (int number : QuitOnSignal::kSignals)
            std::signal(number, SIG_DFL);
        if (ignoreHangUp)
            std::signal(SIGHUP, SIG_IGN);
    });
    kelvora.start(KELVORA_PATH, QStringList{"--log-dir", dir + "/logs"} + arguments);
}

// Writes numbered sentences until they reach the log: those written before the port opened
// are dropped when it opens. Returns the number of the last one written, once it is logged.
int streamUntilLogged(const PseudoTerminal& pty, const QString& logDir) {
    int last = 0;
    QElapsedTimer clock;
    clock.start();
    while (loggedLines(gpsLog(logDir)).isEmpty() && clock.elapsed() < 5000) {
        pty.write(nmea(++last) + "\r\n");
        QTest::qWait(50);
    }
    if (!QTest::qWaitFor([&] { return loggedLines(gpsLog(logDir)).endsWith(nmea(last)); }, 3000))
        return 0;
    return last;
}

} // namespace

class TestQuitOnSignal : public QObject {
    Q_OBJECT
private slots:
    void releasesPortAndLogs_data() {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("SIGTERM") << SIGTERM << 128 + SIGTERM;
        QTest::newRow("SIGINT") << SIGINT << 128 + SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP << 128 + SIGHUP;
    }
    void releasesPortAndLogs() {
        QFETCH(int, sent);
        QFETCH(int, exitCode);
        PseudoTerminal pty;
        QTemporaryDir dir;
        QProcess kelvora;
        start(kelvora, pty, dir.path(), {"--open", "COM1"});
        QVERIFY(kelvora.waitForStarted());
        const QString logs = dir.filePath("logs");
        const int last = streamUntilLogged(pty, logs);
        QVERIFY2(last > 0, kelvora.readAllStandardError().constData());
        QCOMPARE(exclusive(pty.slavePath()), 1);
        QVERIFY(QFile::exists(lockFile(pty.slavePath())));

        QCOMPARE(::kill(static_cast<pid_t>(kelvora.processId()), sent), 0);
        QVERIFY(kelvora.waitForFinished(3000));
        QCOMPARE(kelvora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kelvora.exitCode(), exitCode);
        QCOMPARE(exclusive(pty.slavePath()), 0);
        QVERIFY(!QFile::exists(lockFile(pty.slavePath())));
        const QByteArray log = gpsLog(logs);
        QVERIFY(log.endsWith('\n'));
        const QList<QByteArray> lines = loggedLines(log);
        QCOMPARE(lines.last(), nmea(last));
        const int first = last - static_cast<int>(lines.size()) + 1;
        for (int n = first; n <= last; ++n)
            QCOMPARE(lines[n - first], nmea(n));
    }

    // nohup's SIGHUP stays ignored; the SIGTERM after it ends the program.
    void signalIgnoredAtStartStaysIgnored() {
        PseudoTerminal pty;
        QTemporaryDir dir;
        QProcess kelvora;
        start(kelvora, pty, dir.path(), {}, true);
        QVERIFY(kelvora.waitForStarted());
        // The logs start after the handlers are in place.
        QVERIFY(QTest::qWaitFor([&] { return !gpsLogPath(dir.filePath("logs")).isEmpty(); }, 3000));
        const auto pid = static_cast<pid_t>(kelvora.processId());
        QCOMPARE(::kill(pid, SIGHUP), 0);
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QVERIFY(kelvora.waitForFinished(3000));
        QCOMPARE(kelvora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kelvora.exitCode(), 128 + SIGTERM);
    }

    void openNamesUnknownPort() {
        PseudoTerminal pty;
        QTemporaryDir dir;
        QProcess kelvora;
        start(kelvora, pty, dir.path(), {"--open", "COM250"});
        QVERIFY(kelvora.waitForFinished(5000));
        QCOMPARE(kelvora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kelvora.exitCode(), 2);
        QVERIFY(kelvora.readAllStandardError().contains("no port COM250 in the port list"));
    }

    // The dialog is answered as Cancel and its code has returned before the window closes: the
    // settings dialog would go on with the port and the reader that closing takes away. A
    // second signal meanwhile changes nothing.
    void endsUnderModalDialog_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("settings dialog") << "SettingsButton"
                                         << "CommConfigDialog";
        QTest::newRow("data window") << "Button1"
                                     << "Form2";
    }
    void endsUnderModalDialog() {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        WindowFixture f;
        QuitOnSignal quit;
        quit.SetWindow(f.form1.get());
        f.open();
        auto raised = answerNext<QDialog>(dialog, [](QDialog&) { std::raise(SIGTERM); });
        bool returned = false;
        bool openWhenReturned = false;
        // From an event loop, as the program's own clicks come.
        QTimer::singleShot(0, [&] {
            f.click(qPrintable(button));
            returned = true;
            openWhenReturned = f.form1->GetTmcData() != nullptr;
            std::raise(SIGINT);
        });
        QVERIFY(serveUntil([&] { return returned && !f.form1->isVisible(); }, 3000));
        QVERIFY(raised->seen);
        QVERIFY2(openWhenReturned, "the window closed before the dialog returned");
        QCOMPARE(f.form1->GetTmcData(), nullptr);
        QCOMPARE(exclusive(f.pty.slavePath()), 0);
        QCOMPARE(quit.ExitCode(), 128 + SIGTERM);
    }
};

KELVORA_TEST_MAIN(TestQuitOnSignal)
#include "tst_quit_on_signal.moc"
