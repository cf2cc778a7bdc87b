/*
 * Tests opening, configuring, reading, writing and closing a serial port against a
 * pseudo-terminal, whose slave side plays the device while the test acts on the master side. A
 * test maps a COM name to the slave path, opens it through KelvoraCommFunctions, and then checks
 * the kernel's view of the line with termios and ioctl calls. A forked DeviceHolder stands for a
 * competing program, and ModemLineRecorder listens to modem line requests, which a pseudo-terminal
 * cannot show. The dialog tests must arrange the answer before they open the modal dialog, because
 * that call does not return until the dialog is closed.
 */
#include "comm_config_dialog.h"
#include "comm_functions.h"
#include "dialog_guard.h"
#include "ended_process.h"
#include "line_settings.h"
#include "port_ownership.h"
#include "pseudo_terminal.h"
#include "serial_os.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <array>
#include <csignal>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <vector>

using namespace kelvora;
using kelvora::test::endedProcess;
using kelvora::test::PseudoTerminal;

namespace {

// Aborts the run on failure, because a QCOMPARE in a helper that returns a value could not end the
// calling test.
termios lineOf(PortHandle handle) {
    termios tio{};
    if (tcgetattr(handle, &tio) != 0)
        qFatal("tcgetattr failed");
    return tio;
}

// Another program that holds the device while the test runs: it opens the slave side the way
// the row says, gives its line settings of its own (1200 baud, two stop bits), and on request
// reports its exclusive flag and speed.
class DeviceHolder {
public:
    // Plain opens the device and nothing more, Exclusive adds the terminal's exclusive flag, and
    // Flock adds an advisory file lock. NotOpened leaves the device alone and merely provides a
    // living process whose number a lock file can name.
    enum Hold { Plain, Exclusive, Flock, NotOpened };

    // Returns once the child has reported that it holds the device, so a test may try its own open
    // right afterwards. Two pipes join the processes: one carries requests to the child, the other
    // its answers.
    DeviceHolder(const std::string& path, Hold hold) {
        int toChild[2];
        int toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            qFatal("pipe failed");
        pid_ = fork();
        // The child closes the pipe ends it does not use. If it kept its copy of the request
        // pipe's write end, its read would never see the end of the pipe and end() would wait
        // forever.
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            int fd = hold == NotOpened ? -1 : ::open(path.c_str(), O_RDWR | O_NOCTTY);
            termios tio{};
            bool ok = hold == NotOpened || (fd >= 0 && tcgetattr(fd, &tio) == 0);
            // The settings differ from the 38400 baud and one stop bit that the tests open with,
            // so an open that touched the line before failing would show up in the report.
            if (ok && fd >= 0) {
                cfsetspeed(&tio, B1200);
                tio.c_cflag |= CSTOPB;
                ok = tcsetattr(fd, TCSANOW, &tio) == 0;
            }
            if (ok && hold == Exclusive)
                ok = ioctl(fd, TIOCEXCL) == 0;
            if (ok && hold == Flock)
                ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
            char ready = ok ? 'R' : 'F';
            if (::write(toParent[1], &ready, 1) != 1)
                _exit(1);
            char request = 0;
            // Each request byte is answered with two bytes. When the parent closes its end, read
            // returns 0 and the loop stops.
            while (::read(toChild[0], &request, 1) == 1) {
                // Without an open device these starting values stand, so the report is the same
                // each time and can still be compared before and after.
                int exclusive = -1;
                termios now{};
                if (fd >= 0) {
                    ioctl(fd, TIOCGEXCL, &exclusive);
                    tcgetattr(fd, &now);
                }
                char report[2] = {char(exclusive),
                                  char(cfgetospeed(&now) == B1200 && (now.c_cflag & CSTOPB))};
                if (::write(toParent[1], report, 2) != 2)
                    _exit(1);
            }
            // A pseudo-terminal keeps the flag after the last close, while its master is open.
            if (hold == Exclusive)
                ioctl(fd, TIOCNXCL);
            // Leaves without running the exit handlers and destructors inherited from the test
            // program, which belong to the parent. The kernel closes the device and so releases a
            // flock as well.
            _exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        toChild_ = toChild[1];
        fromChild_ = toParent[0];
        char ready = 0;
        // Waits for the child's first byte. Should the child die before sending it, the read
        // returns 0, since the parent has already closed its own copy of the write end, and the
        // run aborts.
        if (::read(fromChild_, &ready, 1) != 1 || ready != 'R')
            qFatal("the holder could not take the device");
    }
    // A copy would close the same descriptors and wait for the same child a second time.
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;
    ~DeviceHolder() { end(); }

    [[nodiscard]] pid_t pid() const { return pid_; }
    // Its exclusive flag, and whether its line settings are still its own.
    std::pair<int, bool> report() const {
        char report[2] = {};
        if (::write(toChild_, "?", 1) != 1 || ::read(fromChild_, report, 2) != 2)
            qFatal("the holder did not answer");
        return {report[0], report[1] != 0};
    }
    // Closing the request pipe makes the child leave its loop; waiting for it then guarantees that
    // the device is released on return. The process number becomes -1, so the later call from the
    // destructor does nothing. Take pid() before calling this.
    void end() {
        if (pid_ <= 0)
            return;
        ::close(toChild_);
        ::close(fromChild_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

// The number is right-aligned in ten columns and followed by a newline: process 1234 gives six
// blanks, 1234 and the line end. The tests compare lock files byte for byte with this form.
void writeLockFile(const std::string& path, pid_t pid) {
    std::ofstream(path) << QString::asprintf("%10d\n", int(pid)).toStdString();
}

// A file that cannot be opened gives an empty array, the same as an empty file. Where that
// difference matters, the tests check existence separately.
QByteArray fileText(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool exclusiveFlag(int descriptor) {
    int exclusive = 0;
    if (ioctl(descriptor, TIOCGEXCL, &exclusive) != 0)
        qFatal("TIOCGEXCL failed");
    return exclusive != 0;
}

// Answers the next modal port-settings dialog: with a setter it edits and confirms,
// without one it cancels.
[[nodiscard]] std::shared_ptr<kelvora::test::Answer>
answerSettingsDialog(std::function<void(CommConfigDialog&)> edit) {
    // The function is captured by value, because the dialog appears after this helper has
    // returned. Whatever the function itself captured by reference must still live at that time.
    return kelvora::test::answerNext<CommConfigDialog>(QStringLiteral("CommConfigDialog"),
                                                       [edit](CommConfigDialog& dialog) {
                                                           if (edit) {
                                                               edit(dialog);
                                                               dialog.accept();
                                                           } else {
                                                               dialog.reject();
                                                           }
                                                       });
}

// What the port asks of its device's modem lines, in order, as "DTR raised" or "RTS lowered".
// The requests still reach the device, which answers as it would anyway.
class ModemLineRecorder {
public:
    // Only one recorder may exist at a time. A second one would receive record as the previous
    // function, and record would then call itself without end.
    ModemLineRecorder() { previous_ = ReplaceModemLineRequest(&record); }
    ModemLineRecorder(const ModemLineRecorder&) = delete;
    ModemLineRecorder& operator=(const ModemLineRecorder&) = delete;
    // The recorded requests are static and outlive the object, so they are cleared here along with
    // restoring the previous function; the next test then starts empty.
    ~ModemLineRecorder() {
        ReplaceModemLineRequest(previous_);
        requests_.clear();
    }

    // The requests made on handle since the last look.
    QStringList take(PortHandle handle) {
        QStringList taken;
        // Requests on other handles are left out of the result, but the clear below discards them
        // too.
        for (const Request& r : requests_) {
            if (r.handle == handle)
                taken << QStringLiteral("%1 %2").arg(lineName(r.line),
                                                     r.raise ? "raised" : "lowered");
        }
        requests_.clear();
        return taken;
    }

private:
    struct Request {
        PortHandle handle;
        int line;
        bool raise;
    };

    static QString lineName(int line) {
        if (line == TIOCM_DTR)
            return QStringLiteral("DTR");
        if (line == TIOCM_RTS)
            return QStringLiteral("RTS");
        return QStringLiteral("line %1").arg(line);
    }

    // TIOCMBIS raises the given line and TIOCMBIC lowers it; another request would make the
    // recorded direction meaningless, so it aborts the run. The call is then passed on and its
    // real result returned, so the port sees the same success or failure as without a recorder.
    static int record(PortHandle handle, unsigned long request, int line) {
        if (request != TIOCMBIS && request != TIOCMBIC)
            qFatal("modem line request %lx is neither TIOCMBIS nor TIOCMBIC", request);
        requests_.push_back({handle, line, request == TIOCMBIS});
        return previous_(handle, request, line);
    }

    // Static because the replacement is a plain function pointer, which has no object to keep its
    // state in.
    static inline ModemLineRequest previous_ = nullptr;
    static inline std::vector<Request> requests_;
};

void choose(CommConfigDialog& dialog, const char* box, const QString& text) {
    auto* combo = dialog.findChild<QComboBox*>(box);
    // A failed check here marks the test as failed but returns from this helper alone; the dialog
    // edit that called it carries on.
    QVERIFY(combo);
    int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

// Starts with DTR and RTS disabled and applies the row's change last, so the change can override
// both. This matters for the expected flags, since an RTS handshake also sets CRTSCTS.
LineSettings with(const std::function<void(LineSettings&)>& change) {
    LineSettings settings;
    settings.fDtrControl = DtrControl::Disable;
    settings.fRtsControl = RtsControl::Disable;
    change(settings);
    return settings;
}

} // namespace

// Test data columns need their types known to Qt's meta-type system. The macro has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(kelvora::LineSettings)
Q_DECLARE_METATYPE(DeviceHolder::Hold)

class TestCommFunctions : public QObject {
    Q_OBJECT
private slots:
    void openConfiguresRawLine() {
        PseudoTerminal pty;
        pty.mapAs("COM7");
        KelvoraCommFunctions comm;
        // The name is mapped in upper case and opened in lower case: the lookup ignores case,
        // while GetPortName returns the name as the caller wrote it.
        QVERIFY(comm.OpenComm("com7", 38400));
        QCOMPARE(comm.GetPortName(), std::string("com7"));

        termios tio = lineOf(comm.GetHandle());
        QCOMPARE(cfgetospeed(&tio), speed_t(B38400));
        QCOMPARE(cfgetispeed(&tio), speed_t(B38400));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        QCOMPARE(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK),
                 tcflag_t(0));
        QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
        QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));

        // The 50 ms that an empty read waits in the read tests below follows from these values.
        // They are set by the open itself, without a call to SetTimeouts.
        CommTimeouts expected{50, 50, 0, 10, 0};
        QVERIFY(comm.GetCommTimeouts() == expected);
        QCOMPARE(comm.GetCommConfig().dcb.fDtrControl, DtrControl::Disable);
        QCOMPARE(comm.GetCommConfig().dcb.fRtsControl, RtsControl::Disable);
        QVERIFY(comm.CloseComm());
    }

    // What a pseudo-terminal cannot show: parity, data bits and every flag of the line as the
    // port would set them on a UART, starting from a terminal in cooked mode.
    void lineSettingsMapOntoTermios_data() {
        QTest::addColumn<LineSettings>("settings");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<uint>("cflag"); // within CSIZE, PARENB, PARODD, CMSPAR, CSTOPB, CRTSCTS
        QTest::addColumn<uint>("iflag"); // within INPCK, IXON, IXOFF, IXANY
        QTest::addColumn<uint>("speed");
        // The defaults state what unchanged settings mean: no input flags and 9600 baud. A row
        // that leaves BaudRate alone therefore also checks that LineSettings starts at 9600.
        auto row = [](const char* name, const std::function<void(LineSettings&)>& change,
                      tcflag_t cflag, tcflag_t iflag = 0, speed_t speed = B9600) {
            QTest::newRow(name) << with(change) << true << uint(cflag) << uint(iflag)
                                << uint(speed);
        };
        // The zeros merely fill the columns; for a refused row the test returns before it would
        // compare them.
        auto refused = [](const char* name, const std::function<void(LineSettings&)>& change) {
            QTest::newRow(name) << with(change) << false << 0u << 0u << 0u;
        };
        row(
            "parity none", [](LineSettings&) {}, CS8);
        row(
            "parity odd", [](LineSettings& s) { s.Parity = Parity::Odd; }, CS8 | PARENB | PARODD);
        row(
            "parity even", [](LineSettings& s) { s.Parity = Parity::Even; }, CS8 | PARENB);
        // With CMSPAR the parity bit is constant: PARODD makes it 1 for mark, and without PARODD
        // it is 0 for space.
        row(
            "parity mark", [](LineSettings& s) { s.Parity = Parity::Mark; },
            CS8 | PARENB | PARODD | CMSPAR);
        row(
            "parity space", [](LineSettings& s) { s.Parity = Parity::Space; },
            CS8 | PARENB | CMSPAR);
        row(
            "parity checked", [](LineSettings& s) { s.fParity = true; }, CS8, INPCK);
        row(
            "5 data bits", [](LineSettings& s) { s.ByteSize = 5; }, CS5);
        row(
            "6 data bits", [](LineSettings& s) { s.ByteSize = 6; }, CS6);
        row(
            "7 data bits", [](LineSettings& s) { s.ByteSize = 7; }, CS7);
        // Termios has a single flag for more than one stop bit, so 1.5 and 2 give the same result
        // and cannot be told apart from the flags later.
        row(
            "1.5 stop bits", [](LineSettings& s) { s.StopBits = StopBits::OneAndHalf; },
            CS8 | CSTOPB);
        row(
            "2 stop bits", [](LineSettings& s) { s.StopBits = StopBits::Two; }, CS8 | CSTOPB);
        row(
            "xon/xoff both ways",
            [](LineSettings& s) {
                s.fOutX = true;
                s.fInX = true;
            },
            CS8, IXON | IXOFF);
        row(
            "xon/xoff when sending", [](LineSettings& s) { s.fOutX = true; }, CS8, IXON);
        row(
            "xon/xoff when receiving", [](LineSettings& s) { s.fInX = true; }, CS8, IXOFF);
        // One flag, CRTSCTS, stands for hardware flow control in both directions, so the CTS
        // setting and the RTS handshake each lead to it.
        row(
            "CTS holds sending back", [](LineSettings& s) { s.fOutxCtsFlow = true; },
            CS8 | CRTSCTS);
        row(
            "RTS handshake", [](LineSettings& s) { s.fRtsControl = RtsControl::Handshake; },
            CS8 | CRTSCTS);
        row(
            "38400 7E2",
            [](LineSettings& s) {
                s.BaudRate = 38400;
                s.ByteSize = 7;
                s.Parity = Parity::Even;
                s.StopBits = StopBits::Two;
            },
            CS7 | PARENB | CSTOPB, 0, B38400);
        row(
            "921600", [](LineSettings& s) { s.BaudRate = 921600; }, CS8, 0, B921600);
        refused("rate without a termios speed", [](LineSettings& s) { s.BaudRate = 12345; });
        refused("4 data bits", [](LineSettings& s) { s.ByteSize = 4; });
        refused("9 data bits", [](LineSettings& s) { s.ByteSize = 9; });
    }
    void lineSettingsMapOntoTermios() {
        QFETCH(LineSettings, settings);
        QFETCH(bool, accepted);
        QFETCH(uint, cflag);
        QFETCH(uint, iflag);
        QFETCH(uint, speed);
        // Starts with the flags that the call has to clear already set, and with a speed that no
        // row uses. Starting from zeros, a forgotten clear would go unnoticed.
        termios cooked{};
        cooked.c_iflag = ICRNL | IXON | IXANY | INPCK | ISTRIP;
        cooked.c_oflag = OPOST | ONLCR;
        cooked.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;
        cooked.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
        cfsetspeed(&cooked, B300);
        termios tio = cooked;
        QCOMPARE(ApplyLineSettings(settings, tio), accepted);
        // Refused settings must leave the structure as it was: control flags and speed are
        // compared with the untouched copy.
        if (!accepted) {
            QCOMPARE(tio.c_cflag, cooked.c_cflag);
            QCOMPARE(cfgetospeed(&tio), cfgetospeed(&cooked));
            return;
        }
        const tcflag_t cflagMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
        QCOMPARE(uint(tio.c_cflag & cflagMask), cflag);
        QCOMPARE(uint(tio.c_iflag & (INPCK | IXON | IXOFF | IXANY)), iflag);
        QCOMPARE(uint(cfgetospeed(&tio)), speed);
        QCOMPARE(uint(cfgetispeed(&tio)), speed);
        // Raw whatever the rest: modem status ignored, receiver on, no hang-up on close, every
        // byte as sent, a read returns at the first byte.
        QCOMPARE(tio.c_cflag & (CLOCAL | CREAD | HUPCL), tcflag_t(CLOCAL | CREAD));
        QCOMPARE(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), tcflag_t(0));
        QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
        QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
        // With VMIN 1 and VTIME 0 a blocking read waits for one byte and uses no timer of the
        // terminal's own.
        QCOMPARE(tio.c_cc[VMIN], cc_t(1));
        QCOMPARE(tio.c_cc[VTIME], cc_t(0));

        // Reading the line back gives what was set.
        LineSettings back = with([&](LineSettings& s) { s.StopBits = settings.StopBits; });
        // The stop bits were preset to the expected value because CSTOPB cannot say whether 1.5 or
        // 2 was meant. This checks that reading back keeps a value that agrees with the flag.
        ReadLineSettings(tio, back);
        QCOMPARE(back.Parity, settings.Parity);
        QCOMPARE(back.ByteSize, settings.ByteSize);
        QCOMPARE(back.StopBits, settings.StopBits);
        QCOMPARE(back.BaudRate, settings.BaudRate);
        QCOMPARE(back.fParity, settings.fParity);
        QCOMPARE(back.fOutX, settings.fOutX);
        QCOMPARE(back.fInX, settings.fInX);
    }

    // A pseudo-terminal has no modem lines: the levels are checked as asked of the device.
    void controlSettingsSetTheModemLines_data() {
        QTest::addColumn<DtrControl>("dtr");
        QTest::addColumn<RtsControl>("rts");
        QTest::addColumn<bool>("dtrRaised");
        QTest::addColumn<bool>("rtsRaised");
        QTest::newRow("both disabled, as opened")
            << DtrControl::Disable << RtsControl::Disable << false << false;
        QTest::newRow("DTR enabled") << DtrControl::Enable << RtsControl::Disable << true << false;
        QTest::newRow("DTR handshake")
            << DtrControl::Handshake << RtsControl::Disable << true << false;
        QTest::newRow("RTS enabled") << DtrControl::Disable << RtsControl::Enable << false << true;
        QTest::newRow("RTS handshake")
            << DtrControl::Disable << RtsControl::Handshake << false << true;
        // Toggle raises RTS while there is something to send. Nothing is waiting here, so the line
        // is expected low, while DTR is enabled to show that the two are set independently.
        QTest::newRow("RTS toggle, nothing to send")
            << DtrControl::Enable << RtsControl::Toggle << true << false;
        QTest::newRow("both enabled") << DtrControl::Enable << RtsControl::Enable << true << true;
    }
    void controlSettingsSetTheModemLines() {
        QFETCH(DtrControl, dtr);
        QFETCH(RtsControl, rts);
        QFETCH(bool, dtrRaised);
        QFETCH(bool, rtsRaised);
        LineSettings settings = with([&](LineSettings& s) {
            s.fDtrControl = dtr;
            s.fRtsControl = rts;
        });
        PseudoTerminal pty;
        const PortHandle handle = OpenSerialDevice(pty.slavePath());
        QVERIFY(handle != kNoPort);
        // Installed after the device has been opened, so what it records comes from SetCommState
        // alone.
        ModemLineRecorder recorder;
        QVERIFY(SetCommState(handle, settings));
        // Taken before the close, so that requests made while closing cannot mix with those of
        // SetCommState.
        const QStringList levels = recorder.take(handle);
        QVERIFY(CloseSerialDevice(handle));
        // The order counts as well: DTR is set first, then RTS.
        QCOMPARE(levels, (QStringList{dtrRaised ? "DTR raised" : "DTR lowered",
                                      rtsRaised ? "RTS raised" : "RTS lowered"}));
    }

    // The receiver is opened with both lines low; the settings dialog's flow control can raise
    // RTS, and a cancelled dialog asks nothing of the device.
    void modemLinesAtOpenAndAfterTheSettingsDialog_data() {
        QTest::addColumn<QString>("flowControl");
        QTest::addColumn<QStringList>("afterDialog");
        QTest::newRow("cancelled") << QString() << QStringList();
        QTest::newRow("none") << "None" << QStringList{"DTR lowered", "RTS lowered"};
        QTest::newRow("Xon / Xoff") << "Xon / Xoff" << QStringList{"DTR lowered", "RTS lowered"};
        QTest::newRow("hardware") << "Hardware" << QStringList{"DTR lowered", "RTS raised"};
    }
    void modemLinesAtOpenAndAfterTheSettingsDialog() {
        QFETCH(QString, flowControl);
        QFETCH(QStringList, afterDialog);
        PseudoTerminal pty;
        pty.mapAs("COM6");
        ModemLineRecorder recorder;
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM6", 38400));
        // Taking the requests also empties the list, so the check after the dialog sees what the
        // dialog caused and nothing from the open.
        QCOMPARE(recorder.take(comm.GetHandle()), (QStringList{"DTR lowered", "RTS lowered"}));

        std::function<void(CommConfigDialog&)> edit;
        // An empty flow control text leaves the function empty, which answerSettingsDialog takes
        // as the wish to cancel.
        if (!flowControl.isEmpty())
            edit = [&](CommConfigDialog& dialog) { choose(dialog, "FlowControl", flowControl); };
        const auto answer = answerSettingsDialog(edit);
        QVERIFY(comm.ShowCommDialog(nullptr));
        // Proves that the dialog really appeared. Without this, the cancelled row would also pass
        // if no dialog had been shown, since it expects no requests.
        QVERIFY(answer->seen);
        QCOMPARE(recorder.take(comm.GetHandle()), afterDialog);
        QVERIFY(comm.CloseComm());
    }

    void openDiscardsWhatArrivedBefore() {
        PseudoTerminal pty;
        pty.mapAs("COM7");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM7", 38400));
        QVERIFY(comm.CloseComm());
        // Written while the port is closed, so the bytes wait in the terminal until the second
        // open has to discard them.
        pty.write("stale bytes");
        QVERIFY(comm.OpenComm("COM7", 38400));
        std::uint8_t byte = 0;
        // Preset to 1 so that a read which never sets the count cannot pass for one that found
        // nothing.
        std::uint32_t got = 1;
        QVERIFY(ReadBytes(comm.GetHandle(), &byte, 1, got));
        QCOMPARE(got, 0u);
        QVERIFY(comm.CloseComm());
    }

    void writeDataLogsWhatWasSent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        // The length is given explicitly because one of the rows contains a zero byte, at which a
        // plain string literal would end.
        QTest::newRow("two bytes") << QByteArray("\x0A\xFF", 2) << "Tx 2/2:  0A FF ";
        QTest::newRow("one byte") << QByteArray("\x05", 1) << "Tx 1/1:  05 ";
        QTest::newRow("no bytes") << QByteArray() << "Tx 0/0:  ";
        QTest::newRow("zero byte") << QByteArray("\x00\x3F", 2) << "Tx 2/2:  00 3F ";
    }
    void writeDataLogsWhatWasSent() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        PseudoTerminal pty;
        pty.mapAs("COM2");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM2", 38400));
        auto logged = comm.WriteData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::int32_t>(bytes.size()));
        QCOMPARE(QString::fromStdString(logged), line);
        // Asks for one byte more than was sent, so that a surplus byte would show up in the
        // comparison.
        QCOMPARE(pty.read(bytes.size() + 1, 200), bytes);
        QVERIFY(comm.CloseComm());
    }

    // Covers writing before the first open, with a negative count on an open port, and after the
    // close. Closing a port that is not open is also reported as a failure.
    void writeWithoutPortIsFalseData() {
        const std::uint8_t byte = 0x05;
        KelvoraCommFunctions comm;
        QCOMPARE(comm.WriteData(&byte, 1), std::string("false data"));

        PseudoTerminal pty;
        pty.mapAs("COM2");
        QVERIFY(comm.OpenComm("COM2", 38400));
        // A negative count names no bytes: nothing goes out.
        QCOMPARE(comm.WriteData(&byte, -1), std::string("false data"));
        QCOMPARE(pty.read(1, 100), QByteArray());
        QVERIFY(comm.CloseComm());
        QCOMPARE(comm.WriteData(&byte, 1), std::string("false data"));
        QVERIFY(!comm.CloseComm());
    }

    void writeCutShortByItsTimeoutIsFalseData() {
        PseudoTerminal pty;
        pty.mapAs("COM2");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM2", 38400));
        // The last value, 30, limits the write. Nobody reads the master side, so 1 << 20 =
        // 1,048,576 bytes cannot all be taken and the write has to run into that limit.
        QVERIFY(comm.SetTimeouts(50, 50, 0, 0, 30));
        std::vector<std::uint8_t> flood(1 << 20, 0x55);
        QElapsedTimer clock;
        clock.start();
        auto line = comm.WriteData(flood.data(), static_cast<std::int32_t>(flood.size()));
        QCOMPARE(line, std::string("false data"));
        // Running out of time is not an error of the call itself: the last result stays true, and
        // the short count is what turns the log line into false data.
        QVERIFY(comm.GetLastOk());
        QVERIFY(comm.GetBytesWritten() < flood.size());
        QVERIFY2(clock.elapsed() < 1000, "the write time-out did not end the write");
        QVERIFY(comm.CloseComm());
    }

    void portIsHeldExclusively() {
        PseudoTerminal pty;
        pty.mapAs("COM4");
        KelvoraCommFunctions first;
        KelvoraCommFunctions second;
        QVERIFY(first.OpenComm("COM4", 38400));
        // Root ignores the kernel's exclusive flag, so a second open would not show it missing.
        QVERIFY2(exclusiveFlag(first.GetHandle()), "TIOCEXCL is not set on the open port");
        QVERIFY(!second.OpenComm("COM4", 38400));
        QCOMPARE(second.GetHandle(), kNoPort);
        // A failed open leaves this marker as the name instead of the name that was asked for.
        QCOMPARE(second.GetPortName(), std::string("INVALID_COMM_PORT"));
        QVERIFY(first.CloseComm());
        QVERIFY(second.OpenComm("COM4", 38400));
        QVERIFY(second.CloseComm());
        // Opened directly by path, past the port class, to look at the flag. The pseudo-terminal
        // keeps it while its master is open, so it has to be cleared by CloseComm and does not
        // vanish with the last close.
        int plain = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
        QVERIFY(plain >= 0);
        QVERIFY2(!exclusiveFlag(plain), "TIOCEXCL is still set after CloseComm");
        ::close(plain);
    }

    // Another program holds the port in one of the ways serial tools use; as root, too, the
    // open fails, and it leaves the holder's exclusive flag and line settings as they were.
    void portHeldByAnotherProgramFails_data() {
        QTest::addColumn<DeviceHolder::Hold>("hold");
        QTest::addColumn<bool>("lockFile");
        QTest::newRow("plain open") << DeviceHolder::Plain << false;
        QTest::newRow("exclusive flag") << DeviceHolder::Exclusive << false;
        QTest::newRow("flock") << DeviceHolder::Flock << false;
        QTest::newRow("live lock file") << DeviceHolder::NotOpened << true;
    }
    void portHeldByAnotherProgramFails() {
        QFETCH(DeviceHolder::Hold, hold);
        QFETCH(bool, lockFile);
        PseudoTerminal pty;
        pty.mapAs("COM4");
        const std::string lockPath = LockFilePath(pty.slavePath());
        // Must be in place before OpenComm is called; the constructor waits until the child has
        // the device.
        DeviceHolder holder(pty.slavePath(), hold);
        if (lockFile)
            writeLockFile(lockPath, holder.pid());
        // Compared with a second report after the failed open: the exclusive flag and the 1200
        // baud line must be unchanged.
        auto before = holder.report();

        KelvoraCommFunctions comm;
        QVERIFY(!comm.OpenComm("COM4", 38400));
        QCOMPARE(comm.GetHandle(), kNoPort);
        QCOMPARE(holder.report(), before);
        // A living owner's lock file must survive the failed open unchanged. In the other rows
        // there was none before, so a lock that our own attempt created must be gone again.
        if (lockFile)
            QCOMPARE(fileText(lockPath), QString::asprintf("%10d\n", int(holder.pid())).toLatin1());
        else
            QVERIFY2(!QFile::exists(QString::fromStdString(lockPath)), "lock file left behind");

        // Once the holder has ended, the same open succeeds, which shows that the holder and
        // nothing else was the reason for the refusal.
        holder.end();
        if (lockFile)
            std::remove(lockPath.c_str());
        QVERIFY(comm.OpenComm("COM4", 38400));
        QVERIFY(comm.CloseComm());
    }

    void lockFileNamesTheOwnerWhileOpen() {
        PseudoTerminal pty;
        pty.mapAs("COM4");
        const std::string lockPath = LockFilePath(pty.slavePath());
        // The name keeps the directory below /dev: /dev/pts/5 gives LCK..pts_5. With the number
        // alone, a device of the same last name in another directory would share the lock.
        QCOMPARE(QString::fromStdString(lockPath).section('/', -1),
                 "LCK..pts_" + QString::fromStdString(pty.slavePath()).section('/', -1));
        // A lock whose process has ended is stale: it is replaced.
        writeLockFile(lockPath, endedProcess());
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM4", 38400));
        QCOMPARE(fileText(lockPath), QString::asprintf("%10d\n", int(getpid())).toLatin1());
        QVERIFY(comm.CloseComm());
        QVERIFY2(!QFile::exists(QString::fromStdString(lockPath)), "lock file left behind");
    }

    // Opening some devices has effects, so only terminals are ever opened.
    void pathsThatAreNoTerminalAreNeverOpened_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("regular file") << "file";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("directory") << "directory";
        QTest::newRow("missing") << "missing";
    }
    void pathsThatAreNoTerminalAreNeverOpened() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const std::string path = dir.filePath("device").toStdString();
        if (kind == "file")
            std::ofstream(path) << "x";
        else if (kind == "fifo")
            QCOMPARE(mkfifo(path.c_str(), 0600), 0);
        else if (kind == "directory")
            QVERIFY(QDir().mkdir(QString::fromStdString(path)));
        // Non-blocking, so that the read further down returns at once with -1 when no open took
        // place. The watches are added after the path was created, so creating it does not count
        // as an open.
        int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The directory watch reports opens of its entries, and a second watch covers the path
        // itself. A missing path cannot be watched, so the directory watch alone serves that row.
        inotify_add_watch(watch, dir.path().toLocal8Bit().constData(), IN_OPEN);
        if (kind != "missing")
            inotify_add_watch(watch, path.c_str(), IN_OPEN);

        // Maps COM8 to the prepared path in the form name=path, so the open fails because of what
        // the path is and not because the name is unknown.
        setenv("KELVORA_PORTS", ("COM8=" + path).c_str(), 1);
        KelvoraCommFunctions comm;
        QVERIFY(!comm.OpenComm("COM8", 38400));
        QCOMPARE(comm.GetHandle(), kNoPort);
        char events[4096];
        ssize_t seen = ::read(watch, events, sizeof events);
        ::close(watch);
        QVERIFY2(seen <= 0, "the path was opened");
    }

    void memoryDeviceIsNoTerminal() {
        // The result holds a reason when the path is refused and is empty when it is accepted, as
        // for the slave path below. Both devices here are character devices, so the file type
        // alone does not decide.
        QCOMPARE(RefusedDevicePath("/dev/null").value_or(""), std::string("not a terminal"));
        QCOMPARE(RefusedDevicePath("/dev/zero").value_or(""), std::string("not a terminal"));
        PseudoTerminal pty;
        QVERIFY(!RefusedDevicePath(pty.slavePath()));
    }

    void namesThatAreNoComPort_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("printer") << "LPT1";
        QTest::newRow("too short") << "CO";
        QTest::newRow("empty") << "";
    }
    void namesThatAreNoComPort() {
        QFETCH(QString, name);
        KelvoraCommFunctions comm;
        // Both ways of opening must refuse the name, and neither may leave a handle or a port name
        // behind.
        QVERIFY(!comm.OpenComm(name.toStdString(), 38400));
        QVERIFY(!comm.OpenPort(name.toStdString()));
        QCOMPARE(comm.GetHandle(), kNoPort);
        QCOMPARE(comm.GetPortName(), std::string("INVALID_COMM_PORT"));
    }

    void unknownComNameFailsLikeAMissingPort() {
        PseudoTerminal pty;
        pty.mapAs("COM4");
        KelvoraCommFunctions comm;
        // COM5 has the right form, but only COM4 is mapped here.
        QVERIFY(!comm.OpenComm("COM5", 38400));
        QCOMPARE(comm.GetHandle(), kNoPort);
    }

    void oneByteReadEndsWithinItsTimeout() {
        PseudoTerminal pty;
        pty.mapAs("COM3");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM3", 38400));
        std::uint8_t byte = 0;
        std::uint32_t got = 1;
        QElapsedTimer clock;
        clock.start();
        // A time-out counts as Received with zero bytes; callers have to look at the count to tell
        // an empty read from data.
        QCOMPARE(ReadFromPort(comm.GetHandle(), &byte, 1, got), ReadResult::Received);
        qint64 waited = clock.elapsed();
        QCOMPARE(got, 0u);
        // One byte at 50 ms per byte makes 50 ms. The lower bound of 45 allows for timer rounding,
        // the upper bound for a busy machine.
        QVERIFY2(waited >= 45 && waited < 150, qPrintable(QString::number(waited)));

        pty.write("$");
        QVERIFY(ReadBytes(comm.GetHandle(), &byte, 1, got));
        QCOMPARE(got, 1u);
        QCOMPARE(byte, std::uint8_t('$'));

        // A device that has gone is told from a read that timed out, at once.
        pty.closeMaster();
        clock.restart();
        QCOMPARE(ReadFromPort(comm.GetHandle(), &byte, 1, got), ReadResult::DeviceGone);
        // Below the time-out, so the lost device was noticed without waiting for it to run out.
        QVERIFY(clock.elapsed() < 45);
        QVERIFY(comm.CloseComm());
    }

    // The reader's read: everything waiting in one call, up to its capacity; the one-byte
    // read time-out only when nothing is there.
    void readTakesEveryWaitingByte() {
        PseudoTerminal pty;
        pty.mapAs("COM3");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM3", 38400));
        const PortHandle handle = comm.GetHandle();
        std::array<std::uint8_t, 4096> bytes{};
        std::uint32_t got = 1;
        QElapsedTimer clock;
        clock.start();
        // The capacity is 4096, yet the wait stays at that of a single byte. If the 50 ms were
        // multiplied by the capacity, the call would last over 200 seconds.
        QCOMPARE(ReadWaitingBytes(handle, bytes.data(), 4096, got), ReadResult::Received);
        QCOMPARE(got, 0u);
        QVERIFY2(clock.elapsed() >= 45 && clock.elapsed() < 150,
                 qPrintable(QString::number(clock.elapsed())));

        const QByteArray sent = QByteArray("$GPGGA,1*00\r\n").repeated(20);
        pty.write(sent);
        int waiting = 0;
        // Waits until the terminal holds the complete input, 20 times 13 = 260 bytes. Reading
        // earlier could return a part and make the counts below depend on timing.
        QTRY_VERIFY(ioctl(handle, FIONREAD, &waiting) == 0 && waiting == sent.size());
        // The capacity of 100 cuts the waiting data; the next read returns the other 160 bytes,
        // and joined in order they must equal what was sent.
        QCOMPARE(ReadWaitingBytes(handle, bytes.data(), 100, got), ReadResult::Received);
        QCOMPARE(got, 100u);
        QByteArray received(reinterpret_cast<const char*>(bytes.data()), got);
        QCOMPARE(ReadWaitingBytes(handle, bytes.data(), 4096, got), ReadResult::Received);
        QCOMPARE(got, static_cast<std::uint32_t>(sent.size() - 100));
        received.append(reinterpret_cast<const char*>(bytes.data()), got);
        QCOMPARE(received, sent);

        pty.closeMaster();
        clock.restart();
        QCOMPARE(ReadWaitingBytes(handle, bytes.data(), 4096, got), ReadResult::DeviceGone);
        QCOMPARE(got, 0u);
        QVERIFY(clock.elapsed() < 45);
        QVERIFY(comm.CloseComm());
    }

    void settingsDialogNeedsAnOpenPort() {
        KelvoraCommFunctions comm;
        // No answer is prepared, so the call must return false before it shows a dialog; a modal
        // one would stop the test here.
        QVERIFY(!comm.ShowCommDialog(nullptr));
    }

    void cancelledSettingsDialogChangesNothing() {
        PseudoTerminal pty;
        pty.mapAs("COM6");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM6", 38400));
        termios before = lineOf(comm.GetHandle());
        const auto cancel = answerSettingsDialog({});
        QVERIFY(comm.ShowCommDialog(nullptr));
        // The call succeeds even when the user cancels; GetLastOk is what tells a cancelled dialog
        // from a confirmed one.
        QVERIFY(!comm.GetLastOk());
        termios after = lineOf(comm.GetHandle());
        QCOMPARE(after.c_cflag, before.c_cflag);
        QCOMPARE(after.c_iflag, before.c_iflag);
        QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
        QVERIFY(comm.CloseComm());
    }

    void confirmedSettingsDialogAppliesTheLine() {
        PseudoTerminal pty;
        pty.mapAs("COM6");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM6", 38400));
        // The choices are made by their visible text, so renaming an entry or a box in the dialog
        // breaks this test, while reordering entries does not.
        const auto confirm = answerSettingsDialog([](CommConfigDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("COM6"));
            choose(dialog, "BaudRate", "9600");
            choose(dialog, "DataBits", "7");
            choose(dialog, "Parity", "Even");
            choose(dialog, "StopBits", "2");
            choose(dialog, "FlowControl", "Xon / Xoff");
        });
        QVERIFY(comm.ShowCommDialog(nullptr));
        QVERIFY(comm.GetLastOk());

        // These are the settings the port object has stored; the checks further down ask the
        // terminal itself, since the two could differ.
        const LineSettings& applied = comm.GetCommConfig().dcb;
        QCOMPARE(applied.BaudRate, 9600u);
        QCOMPARE(applied.ByteSize, std::uint8_t(7));
        QCOMPARE(applied.Parity, Parity::Even);
        QCOMPARE(applied.StopBits, StopBits::Two);
        QVERIFY(applied.fOutX && applied.fInX);

        // A pseudo-terminal keeps speed, stop bits and flow control, but its driver forces
        // eight data bits without parity whatever it is given.
        termios tio = lineOf(comm.GetHandle());
        QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
        QCOMPARE(tio.c_cflag & CSTOPB, tcflag_t(CSTOPB));
        QCOMPARE(tio.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
        // The dialog changes the line alone: the read time-out set by the open is still in force
        // afterwards.
        QCOMPARE(comm.GetCommTimeouts().ReadTotalTimeoutMultiplier, 50u);
        QVERIFY(comm.CloseComm());
    }
};

KELVORA_TEST_MAIN(TestCommFunctions)
#include "tst_comm_functions.moc"
