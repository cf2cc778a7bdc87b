#include "comm_config_dialog.h"
#include "comm_functions.h"
#include "pseudo_terminal.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <sys/file.h>
#include <termios.h>

using namespace kelvora;
using kelvora::test::PseudoTerminal;

namespace {

termios lineOf(PortHandle handle) {
    termios tio{};
    if (tcgetattr(handle, &tio) != 0)
        qFatal("tcgetattr failed");
    return tio;
}

// Answers the next modal port-settings dialog: with a setter it edits and confirms,
// without one it cancels.
void answerSettingsDialog(std::function<void(CommConfigDialog&)> edit) {
    QTimer::singleShot(0, [edit] {
        auto* dialog = qobject_cast<CommConfigDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        if (edit) {
            edit(*dialog);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

void choose(CommConfigDialog& dialog, const char* box, const QString& text) {
    auto* combo = dialog.findChild<QComboBox*>(box);
    QVERIFY(combo);
    int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

} // namespace

class TestCommFunctions : public QObject {
    Q_OBJECT
private slots:
    void openConfiguresRawLine() {
        PseudoTerminal pty;
        pty.mapAs("COM7");
        KelvoraCommFunctions comm;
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

        CommTimeouts expected{50, 50, 0, 10, 0};
        QVERIFY(comm.GetCommTimeouts() == expected);
        QCOMPARE(comm.GetCommConfig().dcb.fDtrControl, DtrControl::Disable);
        QCOMPARE(comm.GetCommConfig().dcb.fRtsControl, RtsControl::Disable);
        QVERIFY(comm.CloseComm());
    }

    void openDiscardsWhatArrivedBefore() {
        PseudoTerminal pty;
        pty.mapAs("COM7");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM7", 38400));
        QVERIFY(comm.CloseComm());
        pty.write("stale bytes");
        QVERIFY(comm.OpenComm("COM7", 38400));
        std::uint8_t byte = 0;
        std::uint32_t got = 1;
        QVERIFY(ReadBytes(comm.GetHandle(), &byte, 1, got));
        QCOMPARE(got, 0u);
        QVERIFY(comm.CloseComm());
    }

    void writeDataLogsWhatWasSent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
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
        QCOMPARE(pty.read(bytes.size() + 1, 200), bytes);
        QVERIFY(comm.CloseComm());
    }

    void writeWithoutPortIsFalseData() {
        const std::uint8_t byte = 0x05;
        KelvoraCommFunctions comm;
        QCOMPARE(comm.WriteData(&byte, 1), std::string("false data"));

        PseudoTerminal pty;
        pty.mapAs("COM2");
        QVERIFY(comm.OpenComm("COM2", 38400));
        QVERIFY(comm.CloseComm());
        QCOMPARE(comm.WriteData(&byte, 1), std::string("false data"));
        QVERIFY(!comm.CloseComm());
    }

    void writeCutShortByItsTimeoutIsFalseData() {
        PseudoTerminal pty;
        pty.mapAs("COM2");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM2", 38400));
        QVERIFY(comm.SetTimeouts(50, 50, 0, 0, 30));
        std::vector<std::uint8_t> flood(1 << 20, 0x55);
        QElapsedTimer clock;
        clock.start();
        auto line = comm.WriteData(flood.data(), static_cast<std::int32_t>(flood.size()));
        QCOMPARE(line, std::string("false data"));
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
        QVERIFY(!second.OpenComm("COM4", 38400));
        QCOMPARE(second.GetHandle(), kNoPort);
        QCOMPARE(second.GetPortName(), std::string("INVALID_COMM_PORT"));
        QVERIFY(first.CloseComm());
        QVERIFY(second.OpenComm("COM4", 38400));
        QVERIFY(second.CloseComm());
    }

    void portLockedByAnotherProgramFails() {
        PseudoTerminal pty;
        pty.mapAs("COM4");
        int other = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
        QVERIFY(other >= 0);
        QCOMPARE(flock(other, LOCK_EX | LOCK_NB), 0);
        KelvoraCommFunctions comm;
        QVERIFY(!comm.OpenComm("COM4", 38400));
        QCOMPARE(comm.GetHandle(), kNoPort);
        ::close(other);
        QVERIFY(comm.OpenComm("COM4", 38400));
        QVERIFY(comm.CloseComm());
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
        QVERIFY(!comm.OpenComm(name.toStdString(), 38400));
        QVERIFY(!comm.OpenPort(name.toStdString()));
        QCOMPARE(comm.GetHandle(), kNoPort);
        QCOMPARE(comm.GetPortName(), std::string("INVALID_COMM_PORT"));
    }

    void unknownComNameFailsLikeAMissingPort() {
        PseudoTerminal pty;
        pty.mapAs("COM4");
        KelvoraCommFunctions comm;
        QVERIFY(!comm.OpenComm("COM5", 38400));
        QCOMPARE(comm.GetHandle(), kNoPort);
    }

    void deviceThatCannotBeConfiguredIsNotLeftOpen() {
        setenv("KELVORA_PORTS", "COM8=/dev/null", 1);
        KelvoraCommFunctions comm;
        QVERIFY(!comm.OpenComm("COM8", 38400));
        QCOMPARE(comm.GetHandle(), kNoPort);
        KelvoraCommFunctions other;
        QVERIFY(other.OpenPort("COM8"));
        QVERIFY(other.CloseComm());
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
        QVERIFY(ReadBytes(comm.GetHandle(), &byte, 1, got));
        qint64 waited = clock.elapsed();
        QCOMPARE(got, 0u);
        QVERIFY2(waited >= 45 && waited < 150, qPrintable(QString::number(waited)));

        pty.write("$");
        QVERIFY(ReadBytes(comm.GetHandle(), &byte, 1, got));
        QCOMPARE(got, 1u);
        QCOMPARE(byte, std::uint8_t('$'));

        pty.closeMaster();
        clock.restart();
        QVERIFY(!ReadBytes(comm.GetHandle(), &byte, 1, got));
        QVERIFY(clock.elapsed() < 45);
        QVERIFY(comm.CloseComm());
    }

    void settingsDialogNeedsAnOpenPort() {
        KelvoraCommFunctions comm;
        QVERIFY(!comm.ShowCommDialog(nullptr));
    }

    void cancelledSettingsDialogChangesNothing() {
        PseudoTerminal pty;
        pty.mapAs("COM6");
        KelvoraCommFunctions comm;
        QVERIFY(comm.OpenComm("COM6", 38400));
        termios before = lineOf(comm.GetHandle());
        answerSettingsDialog({});
        QVERIFY(comm.ShowCommDialog(nullptr));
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
        answerSettingsDialog([](CommConfigDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("COM6"));
            choose(dialog, "BaudRate", "9600");
            choose(dialog, "DataBits", "7");
            choose(dialog, "Parity", "Even");
            choose(dialog, "StopBits", "2");
            choose(dialog, "FlowControl", "Xon / Xoff");
        });
        QVERIFY(comm.ShowCommDialog(nullptr));
        QVERIFY(comm.GetLastOk());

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
        QCOMPARE(comm.GetCommTimeouts().ReadTotalTimeoutMultiplier, 50u);
        QVERIFY(comm.CloseComm());
    }
};

QTEST_MAIN(TestCommFunctions)
#include "tst_comm_functions.moc"
