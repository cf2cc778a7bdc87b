// A port whose line settings cannot be applied once it is open is closed again, by the window's
// port class and by kelvora-check's reader alike: no lock file and no exclusive flag stays
// behind to keep the next opener out.

#include "comm_functions.h"
#include "line_settings.h"
#include "port_ownership.h"
#include "port_reader.h"
#include "pseudo_terminal.h"
#include "serial_os.h"

#include <QFile>
#include <QtTest>
#include <fcntl.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>

using namespace kelvora;
using kelvora::test::PseudoTerminal;

namespace {

// A rate with no termios speed: the port opens, and its settings are then refused.
constexpr std::uint32_t kRateWithoutSpeed = 12345;

} // namespace

class TestFailedConfiguration : public QObject {
    Q_OBJECT

private slots:
    void failedConfigurationLeavesNothingHeld_data() {
        QTest::addColumn<QString>("opener");
        QTest::newRow("window's port") << "window";
        QTest::newRow("kelvora-check's reader") << "check";
    }
    void failedConfigurationLeavesNothingHeld() {
        QFETCH(QString, opener);
        QVERIFY(!IsSupportedBaudRate(kRateWithoutSpeed));
        PseudoTerminal pty;
        pty.mapAs("COM4");
        // Both stay alive while the port is looked at: what they hold is not left to their
        // destructors.
        KelvoraCommFunctions comm;
        check::PortReader reader("COM4", pty.slavePath());
        if (opener == "window") {
            QVERIFY(!comm.OpenComm("COM4", kRateWithoutSpeed));
            QCOMPARE(comm.GetHandle(), kNoPort);
        } else {
            std::string error;
            QVERIFY(!reader.Open(kRateWithoutSpeed, error));
            QVERIFY2(QString::fromStdString(error).startsWith("cannot set the line settings"),
                     error.c_str());
        }

        struct stat device {};
        QCOMPARE(stat(pty.slavePath().c_str(), &device), 0);
        for (const std::string& lock :
             LockFilePaths(pty.slavePath(), pty.slavePath(), device.st_rdev))
            QVERIFY2(!QFile::exists(QString::fromStdString(lock)), lock.c_str());
        // Root opens despite the flag, so it is read rather than tried.
        const int plain = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(plain >= 0);
        int exclusive = -1;
        QCOMPARE(ioctl(plain, TIOCGEXCL, &exclusive), 0);
        ::close(plain);
        QCOMPARE(exclusive, 0);
        std::string why;
        const PortHandle again = OpenSerialDevice(pty.slavePath(), &why);
        QVERIFY2(again != kNoPort, why.c_str());
        QVERIFY(CloseSerialDevice(again));
    }
};

QTEST_GUILESS_MAIN(TestFailedConfiguration)
#include "tst_failed_configuration.moc"
