// Who owns a port, against real pseudo-terminals, lock files and other processes: openers that
// race, what others leave at the lock file's name, links to the device, a path swapped while it
// is opened, and a holder that was killed.

#include "ended_process.h"
#include "port_ownership.h"
#include "pseudo_terminal.h"
#include "serial_os.h"
#include "wait_watchdog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <utime.h>
#include <vector>

using namespace kelvora;
using kelvora::test::endedProcess;
using kelvora::test::guardedWait;
using kelvora::test::PseudoTerminal;

namespace {

QByteArray lockText(pid_t pid) {
    return QString::asprintf("%10d\n", int(pid)).toLatin1();
}

QByteArray fileText(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const std::string& path, const QByteArray& text) {
    std::ofstream(path, std::ios::binary) << text.toStdString();
}

// Sets a file's time stamps seconds into the past.
void age(const std::string& path, int seconds) {
    const time_t then = time(nullptr) - seconds;
    const struct utimbuf times { then, then };
    utime(path.c_str(), &times);
}

termios settingsOf(const std::string& path) {
    termios tio{};
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || tcgetattr(fd, &tio) != 0)
        qFatal("cannot read the terminal settings of %s", path.c_str());
    ::close(fd);
    return tio;
}

void setSettings(const std::string& path, const termios& tio) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || tcsetattr(fd, TCSANOW, &tio) != 0)
        qFatal("cannot set the terminal settings of %s", path.c_str());
    ::close(fd);
}

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b) && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Where the replaced open goes instead of the path it is given.
std::string swappedPath;

int openTheSwappedPath(const char*, int flags) {
    return ::open(swappedPath.c_str(), flags);
}

bool isRoot() {
    return geteuid() == 0;
}

// What a forked opener tells the parent.
enum Result : char { Lost = 'L', WonWithItsLock = 'W', WonWithoutItsLock = 'X' };

// Forks openers that wait at a barrier and then open the same device at once. The winner checks
// that the lock file names it, then holds the port until every opener has reported.
QByteArray raceOpeners(const std::string& device, int openers) {
    int barrier[2];
    int results[2];
    int release[2];
    if (pipe(barrier) != 0 || pipe(results) != 0 || pipe(release) != 0)
        qFatal("pipe failed");
    std::vector<pid_t> children;
    for (int i = 0; i < openers; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            char go = 0;
            if (::read(barrier[0], &go, 1) != 1)
                _exit(1);
            const PortHandle handle = OpenSerialDevice(device);
            char result = Lost;
            if (handle != kNoPort)
                result = fileText(LockFilePath(device)) == lockText(getpid()) ? WonWithItsLock
                                                                              : WonWithoutItsLock;
            if (::write(results[1], &result, 1) != 1)
                _exit(1);
            if (handle != kNoPort) {
                char done = 0;
                if (::read(release[0], &done, 1) != 1)
                    _exit(1);
                CloseSerialDevice(handle);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    const std::string go(static_cast<std::size_t>(openers), 'g');
    if (::write(barrier[1], go.data(), go.size()) != static_cast<ssize_t>(go.size()))
        qFatal("barrier failed");
    QByteArray reported;
    while (reported.size() < openers) {
        char result = 0;
        if (::read(results[0], &result, 1) != 1)
            break;
        reported.append(result);
    }
    if (::write(release[1], go.data(), go.size()) < 0)
        qFatal("release failed");
    for (pid_t child : children)
        waitpid(child, nullptr, 0);
    for (int fd : {barrier[0], barrier[1], results[0], results[1], release[0], release[1]})
        ::close(fd);
    std::sort(reported.begin(), reported.end());
    return reported;
}

} // namespace

class TestPortOwnership : public QObject {
    Q_OBJECT

private slots:
    // Terminals that no receiver sits behind are refused by their device number, also through
    // a link; each only looked at, never opened. The console row names a pseudo-terminal as
    // the system's active console.
    void terminalsThatAreNoPortAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QString>("reason");
        QTest::newRow("/dev/tty") << "/dev/tty" << false << "the controlling terminal";
        QTest::newRow("link to /dev/tty") << "/dev/tty" << true << "the controlling terminal";
        QTest::newRow("/dev/console") << "/dev/console" << false << "the system console";
        QTest::newRow("/dev/ptmx") << "/dev/ptmx" << false << "a pseudo-terminal master";
        QTest::newRow("link to /dev/ptmx") << "/dev/ptmx" << true << "a pseudo-terminal master";
        QTest::newRow("devpts ptmx") << "/dev/pts/ptmx" << false << "a pseudo-terminal master";
        QTest::newRow("virtual console") << "/dev/tty1" << false << "a virtual console";
        QTest::newRow("active console") << "pty as console" << false << "the system console";
        QTest::newRow("link to the active console")
            << "pty as console" << true << "the system console";
        QTest::newRow("pseudo-terminal slave") << "pty" << false << QString();
        QTest::newRow("memory device") << "/dev/null" << false << "not a terminal";
    }
    void terminalsThatAreNoPortAreRefused() {
        QFETCH(QString, path);
        QFETCH(bool, throughLink);
        QFETCH(QString, reason);
        PseudoTerminal pty;
        std::string target = path.startsWith("pty") ? pty.slavePath() : path.toStdString();
        struct stat info {};
        if (stat(target.c_str(), &info) != 0)
            QSKIP("no such device here");
        const std::vector<dev_t> consoles{path == "pty as console" ? info.st_rdev : dev_t{}};
        QTemporaryDir dir;
        if (throughLink) {
            const std::string link = dir.filePath("receiver").toStdString();
            QCOMPARE(symlink(target.c_str(), link.c_str()), 0);
            target = link;
        }
        const std::optional<std::string> refused = RefusedDevicePath(target, nullptr, consoles);
        QCOMPARE(QString::fromStdString(refused.value_or("")), reason);
    }

    // The active consoles come from sysfs by name and are compared by device number; a name
    // without a readable number is passed over.
    void activeConsolesAreReadFromSysfs() {
        QTemporaryDir root;
        const std::string ttyClass = root.path().toStdString() + "/sys/class/tty/";
        for (const char* name : {"console", "ttyS1", "tty0", "hvc0"})
            QVERIFY(QDir().mkpath(QString::fromStdString(ttyClass + name)));
        writeFile(ttyClass + "console/active", "ttyS1 tty0 hvc0\n");
        writeFile(ttyClass + "ttyS1/dev", "4:65\n");
        writeFile(ttyClass + "tty0/dev", "4:0\n");
        QCOMPARE(ConsoleDevices(root.path().toStdString()),
                 (std::vector<dev_t>{makedev(4, 65), makedev(4, 0)}));
    }

    // A port configured raw is given back the settings it had, as a login terminal needs them.
    void closingGivesBackTheTerminalSettings() {
        PseudoTerminal pty;
        termios cooked = settingsOf(pty.slavePath());
        cooked.c_iflag |= ICRNL | IXON;
        cooked.c_oflag |= OPOST | ONLCR;
        cooked.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
        cfsetspeed(&cooked, B9600);
        setSettings(pty.slavePath(), cooked);
        const termios before = settingsOf(pty.slavePath());

        std::string why;
        const PortHandle handle = OpenSerialDevice(pty.slavePath(), &why);
        QVERIFY2(handle != kNoPort, why.c_str());
        LineSettings line;
        QVERIFY(GetCommState(handle, line));
        line.BaudRate = 38400;
        QVERIFY(SetCommState(handle, line));
        termios raw{};
        QCOMPARE(tcgetattr(handle, &raw), 0);
        QCOMPARE(raw.c_lflag & (ECHO | ICANON | ISIG), tcflag_t(0));
        QVERIFY(CloseSerialDevice(handle));

        QVERIFY2(sameSettings(settingsOf(pty.slavePath()), before),
                 "the terminal settings were not given back");
    }

    // Openers at a barrier, some rounds over a stale lock: exactly one wins each round, and
    // the lock file names it while it holds the port.
    void racingOpenersLeaveOneOwnerNamedByTheLock() {
        PseudoTerminal pty;
        const std::string lock = LockFilePath(pty.slavePath());
        constexpr int kRounds = 100;
        constexpr int kOpeners = 3;
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 1)
                writeFile(lock, lockText(endedProcess()));
            const QByteArray results = raceOpeners(pty.slavePath(), kOpeners);
            QCOMPARE(results, QByteArray(kOpeners - 1, Lost) + char(WonWithItsLock));
            QVERIFY2(!QFile::exists(QString::fromStdString(lock)), "lock file left behind");
        }
    }

    // Whatever stands at the lock file's name, the answer comes at once.
    void plantedLockFiles_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("ownLockWhileOpen");
        QTest::newRow("FIFO") << "fifo" << true << QString() << true;
        QTest::newRow("directory") << "directory" << true << QString() << false;
        QTest::newRow("symlink") << "symlink" << true << QString() << true;
        QTest::newRow("empty, fresh")
            << "empty" << false << "in use (lock file %1 is being written)" << false;
        QTest::newRow("empty, old") << "empty old" << true << QString() << true;
        QTest::newRow("no PID, old") << "garbage old" << true << QString() << true;
        QTest::newRow("no PID, time stamp ahead") << "garbage future" << true << QString() << true;
        QTest::newRow("live PID") << "live" << false << "in use by PID %2 (lock file %1)" << false;
        QTest::newRow("ended PID") << "ended" << true << QString() << true;
    }
    void plantedLockFiles() {
        QFETCH(QString, planted);
        QFETCH(bool, opens);
        QFETCH(QString, reason);
        QFETCH(bool, ownLockWhileOpen);
        PseudoTerminal pty;
        const std::string lock = LockFilePath(pty.slavePath());
        QTemporaryDir dir;
        if (planted == "fifo")
            QCOMPARE(mkfifo(lock.c_str(), 0644), 0);
        else if (planted == "directory")
            QCOMPARE(mkdir(lock.c_str(), 0755), 0);
        else if (planted == "symlink")
            QCOMPARE(symlink(dir.filePath("elsewhere").toLocal8Bit().constData(), lock.c_str()), 0);
        else if (planted.startsWith("empty"))
            writeFile(lock, {});
        else if (planted.startsWith("garbage"))
            writeFile(lock, "hello\n");
        else if (planted == "live")
            writeFile(lock, lockText(getppid()));
        else
            writeFile(lock, lockText(endedProcess()));
        if (planted.endsWith("old"))
            age(lock, 60);
        else if (planted.endsWith("future"))
            age(lock, -3600);

        std::string why;
        PortHandle handle = kNoPort;
        QElapsedTimer clock;
        clock.start();
        guardedWait("opening with a planted lock file",
                    [&] { handle = OpenSerialDevice(pty.slavePath(), &why); });
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(handle != kNoPort, opens);
        if (!opens)
            QCOMPARE(QString::fromStdString(why), QString(reason)
                                                      .replace("%1", QString::fromStdString(lock))
                                                      .replace("%2", QString::number(getppid())));
        if (ownLockWhileOpen)
            QCOMPARE(fileText(lock), lockText(getpid()));
        if (handle != kNoPort)
            QVERIFY(CloseSerialDevice(handle));
        if (planted == "directory") {
            QCOMPARE(rmdir(lock.c_str()), 0);
        } else if (opens) {
            QVERIFY2(!QFile::exists(QString::fromStdString(lock)), "lock file left behind");
        }
        std::remove(lock.c_str());
    }

    // A stale lock that cannot be removed (another user's, in the sticky lock directory) does
    // not keep the port closed. Needs root to act as two users.
    void staleLockOfAnotherUserIsPassedOver() {
        if (!isRoot())
            QSKIP("needs root to leave a lock file that another user cannot remove");
        PseudoTerminal pty;
        const std::string lock = LockFilePath(pty.slavePath());
        struct stat directory {};
        QCOMPARE(stat(QFileInfo(QString::fromStdString(lock)).path().toLocal8Bit(), &directory), 0);
        if (!(directory.st_mode & S_ISVTX))
            QSKIP("the lock directory is not sticky here");
        const QByteArray planted = lockText(endedProcess());
        writeFile(lock, planted);
        constexpr uid_t kNobody = 65534;
        QCOMPARE(chown(pty.slavePath().c_str(), kNobody, kNobody), 0);
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(3);
            const PortHandle handle = OpenSerialDevice(pty.slavePath());
            _exit(handle != kNoPort ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray left = fileText(lock);
        std::remove(lock.c_str());
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(left, planted);
    }

    // The names minicom gives (the path after /dev/ with its slashes as underscores, or the
    // file name outside /dev) and lockdev's device-number name.
    void lockFileNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("pseudo-terminal") << "/dev/pts/3"
                                         << "LCK..pts_3";
        QTest::newRow("USB adapter") << "/dev/ttyUSB0"
                                     << "LCK..ttyUSB0";
        QTest::newRow("link by id") << "/dev/serial/by-id/usb-u-blox_GNSS"
                                    << "LCK..serial_by-id_usb-u-blox_GNSS";
        QTest::newRow("link outside /dev") << "/tmp/bench/receiver"
                                           << "LCK..receiver";
    }
    void lockFileNames() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(QFileInfo(QString::fromStdString(LockFilePath(path.toStdString()))).fileName(),
                 name);
        QCOMPARE(
            QFileInfo(QString::fromStdString(DeviceNumberLockFilePath(makedev(188, 0)))).fileName(),
            QString("LCK.188.000"));
        QCOMPARE(QFileInfo(QString::fromStdString(DeviceNumberLockFilePath(makedev(136, 1234))))
                     .fileName(),
                 QString("LCK.136.1234"));
    }

    // Every lock file of the set names the opener while it holds the port and is gone after;
    // a live lock at any one of them refuses the port and leaves none of the others behind.
    void lockFilesTakenAndReleased_data() {
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<int>("heldAt");
        QTest::newRow("device") << false << -1;
        QTest::newRow("link") << true << -1;
        QTest::newRow("held by the device's name") << false << 0;
        QTest::newRow("held by the device number") << false << 1;
        QTest::newRow("held by the link's name") << true << 2;
    }
    void lockFilesTakenAndReleased() {
        QFETCH(bool, throughLink);
        QFETCH(int, heldAt);
        PseudoTerminal pty;
        QTemporaryDir dir;
        std::string given = pty.slavePath();
        if (throughLink) {
            given = dir.filePath("receiver").toStdString();
            QCOMPARE(symlink(pty.slavePath().c_str(), given.c_str()), 0);
        }
        struct stat device {};
        QCOMPARE(stat(pty.slavePath().c_str(), &device), 0);
        std::vector<std::string> expected{LockFilePath(pty.slavePath()),
                                          DeviceNumberLockFilePath(device.st_rdev)};
        if (throughLink)
            expected.push_back(LockFilePath(given));
        QCOMPARE(LockFilePaths(given, pty.slavePath(), device.st_rdev), expected);
        if (heldAt >= 0)
            writeFile(expected[std::size_t(heldAt)], lockText(getppid()));

        std::string why;
        const PortHandle handle = OpenSerialDevice(given, &why);
        if (heldAt >= 0) {
            QCOMPARE(handle, kNoPort);
            QCOMPARE(QString::fromStdString(why),
                     QString("in use by PID %1 (lock file %2)")
                         .arg(getppid())
                         .arg(QString::fromStdString(expected[std::size_t(heldAt)])));
            std::remove(expected[std::size_t(heldAt)].c_str());
        } else {
            QVERIFY2(handle != kNoPort, why.c_str());
            for (const std::string& lock : expected)
                QCOMPARE(fileText(lock), lockText(getpid()));
            QVERIFY(CloseSerialDevice(handle));
        }
        for (const std::string& lock : expected)
            QVERIFY2(!QFile::exists(QString::fromStdString(lock)), lock.c_str());
    }

    // The path leads elsewhere by the time it is opened: to a FIFO, or to another terminal on
    // the same file system (which shares the checked one's st_dev, not its st_rdev). Whatever
    // was opened must be the terminal that was checked; nothing of the refused open is left.
    void pathSwappedWhileOpeningIsRefused_data() {
        QTest::addColumn<QString>("swappedFor");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("another terminal") << "terminal";
    }
    void pathSwappedWhileOpeningIsRefused() {
        QFETCH(QString, swappedFor);
        PseudoTerminal checked;
        PseudoTerminal other;
        QTemporaryDir dir;
        swappedPath = other.slavePath();
        if (swappedFor == "fifo") {
            swappedPath = dir.filePath("fifo").toStdString();
            QCOMPARE(mkfifo(swappedPath.c_str(), 0600), 0);
        }
        const DeviceOpen previous = ReplaceDeviceOpen(&openTheSwappedPath);
        std::string why;
        const PortHandle handle = OpenSerialDevice(checked.slavePath(), &why);
        ReplaceDeviceOpen(previous);
        if (handle != kNoPort)
            CloseSerialDevice(handle);
        QCOMPARE(handle, kNoPort);
        QCOMPARE(QString::fromStdString(why), QString("changed while being opened"));
        struct stat info {};
        QCOMPARE(stat(checked.slavePath().c_str(), &info), 0);
        for (const std::string& lock :
             LockFilePaths(checked.slavePath(), checked.slavePath(), info.st_rdev))
            QVERIFY2(!QFile::exists(QString::fromStdString(lock)), lock.c_str());
        const PortHandle again = OpenSerialDevice(other.slavePath(), &why);
        QVERIFY2(again != kNoPort, why.c_str());
        QVERIFY(CloseSerialDevice(again));
    }

    // As root kill(pid, 0) finds every process; a lock of another user's live process answers
    // EPERM to that user, and is in use all the same, not stale. The lock directory is
    // writable by that user, so that a lock taken for stale would be replaced.
    void lockOfAnotherUsersLiveProcessIsInUse() {
        if (!isRoot())
            QSKIP("needs root to act as another user");
        QTemporaryDir dir;
        QCOMPARE(chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
        const std::string lock = dir.filePath("LCK..pts_99").toStdString();
        writeFile(lock, lockText(getpid()));
        int answer[2];
        QCOMPARE(pipe(answer), 0);
        const pid_t child = fork();
        if (child == 0) {
            constexpr uid_t kNobody = 65534;
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(3);
            UucpLock taken;
            const LockOutcome outcome = taken.Acquire(lock);
            const std::string said = outcome.taken ? std::string("taken") : outcome.inUse;
            const bool told =
                ::write(answer[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
            _exit(told ? 0 : 1);
        }
        ::close(answer[1]);
        QByteArray said;
        char buffer[256];
        for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        ::close(answer[0]);
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(QString(said), QString("in use by PID %1 (lock file %2)")
                                    .arg(getpid())
                                    .arg(QString::fromStdString(lock)));
        QCOMPARE(fileText(lock), lockText(getpid()));
    }

    // A holder killed with the port open leaves its lock file and, on a pseudo-terminal whose
    // master lives on, the exclusive flag. The next opener replaces the lock; as root, when the
    // lock named the ended holder and nothing has the device open, it takes the flag for stale.
    void portOfAKilledHolderOpensAgain() {
        PseudoTerminal pty;
        const std::string lock = LockFilePath(pty.slavePath());
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            const bool held = OpenSerialDevice(pty.slavePath()) != kNoPort;
            if (::write(ready[1], held ? "H" : "F", 1) != 1)
                _exit(1);
            pause();
            _exit(0);
        }
        char held = 0;
        QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
        ::close(ready[0]);
        ::close(ready[1]);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        QCOMPARE(held, 'H');
        QCOMPARE(fileText(lock), lockText(holder));

        std::string why;
        const PortHandle handle = OpenSerialDevice(pty.slavePath(), &why);
        if (!isRoot()) {
            // The kernel refuses others' opens while the flag stands.
            QCOMPARE(handle, kNoPort);
            QCOMPARE(QString::fromStdString(why),
                     QString("in use (opened exclusively by another program)"));
            return;
        }
        QVERIFY2(handle != kNoPort, why.c_str());
        QCOMPARE(fileText(lock), lockText(getpid()));
        QVERIFY(CloseSerialDevice(handle));
        QVERIFY(!QFile::exists(QString::fromStdString(lock)));
    }

    // Without a lock file naming an ended holder, a set exclusive flag keeps meaning "in use",
    // and the reason names the holder when it can be found.
    void exclusiveHolderIsNamed() {
        PseudoTerminal pty;
        const int held = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
        QVERIFY(held >= 0);
        QCOMPARE(ioctl(held, TIOCEXCL), 0);
        const pid_t child = fork();
        if (child == 0) {
            pause();
            _exit(0);
        }
        ::close(held);
        std::string why;
        QCOMPARE(OpenSerialDevice(pty.slavePath(), &why), kNoPort);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        QCOMPARE(QString::fromStdString(why),
                 QString("in use by PID %1 (opened exclusively by another program)").arg(child));
    }
};

QTEST_GUILESS_MAIN(TestPortOwnership)
#include "tst_port_ownership.moc"
