/*
 * Checks how serial ports get their COM names and how those names reach a combo box. The
 * table-driven tests feed in device listings, tty names and values of KELVORA_PORTS, then compare
 * the result with expected lists, while the sysfs scan runs against a directory tree built for the
 * test. KELVORA_PORTS is process-wide: a value set by one test stays until the next setenv, so a
 * test that depends on it sets its own first. Warnings are given once per process, so the rows
 * that count them use entries that no other row uses.
 */
#include "list_com_ports.h"
#include "port_names.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace kelvora;

namespace {

// A device listing that returns the given names as a zero-separated block, or fails.
DeviceListing listingOf(const QStringList& names, bool fails = false) {
    // Captures by copy, because the returned listing is called after this function's parameters
    // are gone. A return of 0 is how a listing reports failure.
    return [=](char* buffer, std::uint32_t size) -> std::uint32_t {
        if (fails)
            return 0;
        std::vector<PortEntry> ports;
        for (const auto& name : names)
            ports.push_back({name.toStdString(), ""});
        return WriteDeviceNameBlock(ports, buffer, size);
    };
}

// Keeps the order of the box, so one comparison checks sorting, filtering and duplicates together.
QStringList itemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// An existing file is truncated, which lets a test write a default and then override it. The
// stream is a temporary, so the text is on disk when the statement ends.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// What the code run wrote to standard error.
QString standardErrorOf(const std::function<void()>& run) {
    // The descriptor itself is redirected, not a stream object, so the output is caught whichever
    // library writes it.
    QTemporaryFile capture;
    if (!capture.open())
        qFatal("no temporary file");
    // Text buffered before the swap must go to the real standard error, or it would be counted as
    // output of run.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    run();
    // Flushed again before the descriptor is put back, otherwise the tail of the output would miss
    // the capture.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file offset with the capture, which therefore stands at
    // the end of what was written.
    capture.seek(0);
    return QString::fromLocal8Bit(capture.readAll());
}

} // namespace

// Qt Test calls each slot with the suffix _data first, then the slot of the same name once per
// row. The column names and types must match the QFETCH lines, or the test aborts.
class TestPortNames : public QObject {
    Q_OBJECT
private slots:
    void listComPorts_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("selected");

        // Names must start with COM in either case and be short enough: COM10 stays, COM123 goes.
        // Sorting is by text without regard to case, so COM10 comes before COM2, and com3 comes
        // before COMX.
        QTest::newRow("mixed names")
            << QStringList{"AUX", "COM2", "COM10", "com3", "COM1", "COM123", "LPT1", "COM", "COMX"}
            << false << QStringList{"COM", "COM1", "COM10", "COM2", "com3", "COMX"} << "COM1";
        QTest::newRow("no COM1") << QStringList{"COM3", "COM4"} << false
                                 << QStringList{"COM3", "COM4"} << "";
        QTest::newRow("lower-case com1")
            << QStringList{"COM5", "com1"} << false << QStringList{"com1", "COM5"} << "com1";
        // Duplicates in the listing are kept; removing them is not the list's job.
        QTest::newRow("listed twice") << QStringList{"COM2", "COM1", "COM2"} << false
                                      << QStringList{"COM1", "COM2", "COM2"} << "COM1";
        QTest::newRow("empty listing") << QStringList{} << false << QStringList{} << "";
        QTest::newRow("failed listing") << QStringList{"COM1"} << true << QStringList{} << "";
    }
    void listComPorts() {
        QFETCH(QStringList, listed);
        QFETCH(bool, fails);
        QFETCH(QStringList, expected);
        QFETCH(QString, selected);

        QComboBox box;
        // An item left from before must disappear in every row, including the one where the
        // listing fails.
        box.addItem("stale");
        ListComPorts(box, listingOf(listed, fails));
        QCOMPARE(itemsOf(box), expected);
        QCOMPARE(box.currentText(), selected);
        // An empty current text could also come from an empty item, so the index is checked as
        // well: without a COM1, nothing is selected.
        QCOMPARE(box.currentIndex() < 0, selected.isEmpty());
        QVERIFY(!box.isEditable());
    }

    void overflowingListingIsAFailure() {
        // Each name takes 6 bytes with its zero, so 6000 of them need 36001 bytes with the closing
        // zero. The block must be refused as a whole, not cut short.
        std::vector<PortEntry> ports(6000, PortEntry{"COM12", ""});
        std::vector<char> buffer(kDeviceListingSize);
        QCOMPARE(WriteDeviceNameBlock(ports, buffer.data(), kDeviceListingSize), 0u);
        ports.resize(2);
        // Two names of 6 bytes plus the closing zero make 13.
        QCOMPARE(WriteDeviceNameBlock(ports, buffer.data(), kDeviceListingSize), 13u);
        // Compared as raw memory, since a string comparison would stop at the first zero.
        QCOMPARE(std::memcmp(buffer.data(), "COM12\0COM12\0\0", 13), 0);
    }

    void comNameForTty_data() {
        QTest::addColumn<QString>("tty");
        QTest::addColumn<QString>("com");
        QTest::newRow("first UART") << "ttyS0"
                                    << "COM1";
        QTest::newRow("last UART") << "ttyS31"
                                   << "COM32";
        // Counting on would give COM33, which belongs to ttyUSB0, so the UART range ends at
        // ttyS31.
        QTest::newRow("UART out of range") << "ttyS32"
                                           << "";
        QTest::newRow("USB adapter") << "ttyUSB0"
                                     << "COM33";
        // ACM numbers start at COM65, so ttyACM2 becomes 65 + 2 = 67.
        QTest::newRow("ACM modem") << "ttyACM2"
                                   << "COM67";
        QTest::newRow("virtual console") << "tty1"
                                         << "";
        QTest::newRow("no number") << "ttyUSB"
                                   << "";
        QTest::newRow("trailing letters") << "ttyUSB1x"
                                          << "";
    }
    void comNameForTty() {
        QFETCH(QString, tty);
        QFETCH(QString, com);
        auto name = ComNameForTty(tty.toStdString());
        // An absent name is compared as an empty string, which is what the rows without a COM name
        // expect.
        QCOMPARE(QString::fromStdString(name.value_or("")), com);
    }

    void portVariable_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("rejected");
        QTest::newRow("two entries")
            << "COM1=/dev/pts/7,COM9=/dev/ttyUSB3"
            << QStringList{"COM1=/dev/pts/7", "COM9=/dev/ttyUSB3"} << QStringList{};
        QTest::newRow("no equals sign")
            << "COM1,COM2=/dev/pts/2" << QStringList{"COM2=/dev/pts/2"} << QStringList{"COM1"};
        QTest::newRow("empty parts")
            << "=/dev/pts/1,COM3=,COM4=/dev/pts/4" << QStringList{"COM4=/dev/pts/4"}
            << QStringList{"=/dev/pts/1", "COM3="};
        // An empty variable gives neither an entry nor a rejected one.
        QTest::newRow("empty variable") << "" << QStringList{} << QStringList{};
        QTest::newRow("name that is not ASCII")
            << "CÖM1=/dev/pts/1,COM2=/dev/pts/2" << QStringList{"COM2=/dev/pts/2"}
            << QStringList{"CÖM1=/dev/pts/1"};
        // The literals are split after \x1b because a hex escape takes in every hex digit that
        // follows, and the 2 would become part of it.
        QTest::newRow("name with a control character")
            << "COM\t1=/dev/pts/1,COM\x1b"
               "2=/dev/pts/2,COM3=/dev/pts/3"
            << QStringList{"COM3=/dev/pts/3"}
            << QStringList{"COM\t1=/dev/pts/1", "COM\x1b"
                                                "2=/dev/pts/2"};
    }
    void portVariable() {
        QFETCH(QString, value);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, rejected);
        std::vector<std::string> skipped;
        QStringList parsed;
        // Rejected parts are collected as they were written, and in order, so that a warning can
        // quote them.
        for (const auto& entry : ParsePortVariable(value.toStdString(), &skipped))
            parsed << QString::fromStdString(entry.name + "=" + entry.path);
        QStringList skippedTexts;
        for (const auto& text : skipped)
            skippedTexts << QString::fromStdString(text);
        QCOMPARE(parsed, entries);
        QCOMPARE(skippedTexts, rejected);
    }

    void variableOverridesAutomaticNameIgnoringCase() {
        // com33 replaces COM33 with both its spelling and its path, COM1 is untouched, and COM7 is
        // added: three ports, not four.
        auto merged = MergePorts({{"COM1", "/dev/ttyS0"}, {"COM33", "/dev/ttyUSB0"}},
                                 {{"com33", "/dev/pts/3"}, {"COM7", "/dev/pts/7"}});
        QCOMPARE(merged.size(), 3u);
        QCOMPARE(merged[0].path, std::string("/dev/ttyS0"));
        QCOMPARE(merged[1].name + "=" + merged[1].path, std::string("com33=/dev/pts/3"));
        QCOMPARE(merged[2].name + "=" + merged[2].path, std::string("COM7=/dev/pts/7"));
    }

    void laterEntryReplacesEarlierWithAWarning() {
        std::vector<PortEntry> configured{{"COM1", "/dev/pts/1"},
                                          {"com1", "/dev/pts/2"},
                                          {"COM123", "/dev/pts/3"},
                                          {"Com1", "/dev/pts/4"}};
        auto merged = MergePorts({}, configured);
        QCOMPARE(merged.size(), 2u);
        // The last of the three spellings wins and stands after COM123, so it does not take over
        // the first one's position. COM123 itself stays in the merged result; only the list drops
        // it.
        QCOMPARE(merged[1].name + "=" + merged[1].path, std::string("Com1=/dev/pts/4"));
        QStringList warnings;
        for (const auto& warning : PortVariableWarnings(configured))
            warnings << QString::fromStdString(warning);
        QCOMPARE(warnings.size(), 3);
        QVERIFY2(warnings[0].startsWith("com1=/dev/pts/2 replaces COM1=/dev/pts/1"),
                 qPrintable(warnings[0]));
        QVERIFY2(warnings[1].startsWith("COM123 is not listed"), qPrintable(warnings[1]));
        // Each names the entry it replaces: the latest before it.
        QVERIFY2(warnings[2].startsWith("Com1=/dev/pts/4 replaces com1=/dev/pts/2"),
                 qPrintable(warnings[2]));

        // A look-up ignores case too: asking for COM1 finds the later com1 entry.
        setenv("KELVORA_PORTS", "COM1=/dev/pts/1,com1=/dev/pts/2", 1);
        QCOMPARE(DevicePathForPort("COM1").value_or(""), std::string("/dev/pts/2"));
    }

    // Every look-up of a port reads the variable (kelvora-check and the window's opening, not
    // only the port list); each entry it ignores or replaces is named once on standard error.
    void variableProblemsAreToldOnce_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("toldByLookUps");
        QTest::addColumn<int>("toldByTheList");
        QTest::newRow("no equals sign") << "COM11,COM12=/dev/pts/12"
                                        << "kelvora: KELVORA_PORTS entry 'COM11' ignored" << 1 << 0;
        QTest::newRow("empty name")
            << "=/dev/pts/13"
            << "kelvora: KELVORA_PORTS entry '=/dev/pts/13' ignored" << 1 << 0;
        QTest::newRow("empty path") << "COM14="
                                    << "kelvora: KELVORA_PORTS entry 'COM14=' ignored" << 1 << 0;
        QTest::newRow("name given twice")
            << "COM15=/dev/pts/15,com15=/dev/pts/16"
            << "kelvora: KELVORA_PORTS: com15=/dev/pts/16 replaces COM15=/dev/pts/15" << 1 << 0;
        // Looked up by name, GPS is a port; only the list drops it.
        QTest::newRow("name the list drops")
            << "GPS=/dev/pts/17"
            << "kelvora: KELVORA_PORTS: GPS is not listed" << 0 << 1;
    }
    void variableProblemsAreToldOnce() {
        QFETCH(QString, value);
        QFETCH(QString, warning);
        QFETCH(int, toldByLookUps);
        QFETCH(int, toldByTheList);
        setenv("KELVORA_PORTS", value.toLocal8Bit().constData(), 1);
        // Two look-ups with one expected warning show that the second stays silent.
        const QString byLookUps = standardErrorOf([] {
            (void)DevicePathForPort("COM1");
            (void)DevicePathForPort("GPS");
        });
        QCOMPARE(byLookUps.count(warning), toldByLookUps);
        // Runs after the look-ups in the same process, so a problem they already told must not
        // appear again here. The names written to the buffer are not examined.
        const QString byTheList = standardErrorOf([] {
            char names[256];
            QueryDosDevice(names, sizeof names);
            QueryDosDevice(names, sizeof names);
        });
        QCOMPARE(byTheList.count(warning), toldByTheList);
    }

    // A sysfs tree of its own: nothing here looks at, let alone opens, a real device. Older
    // kernels bind a ttyS port's device to serial8250, kernels with the serial-base bus to its
    // "port" driver; the UART type is the tty's own attribute in both.
    void systemPortsSkipConsoleAndPlaceholders_data() {
        QTest::addColumn<QString>("uartDriver");
        QTest::newRow("serial8250") << "bus/platform/drivers/serial8250";
        QTest::newRow("serial-base port") << "bus/serial-base/drivers/port";
    }
    void systemPortsSkipConsoleAndPlaceholders() {
        QFETCH(QString, uartDriver);
        QTemporaryDir root;
        std::filesystem::path sys = root.path().toStdString() + "/sys";
        std::filesystem::path tty = sys / "class" / "tty";
        // ttyS1 is named as an active console, so it must be left out although its type is the
        // same as that of ttyS0.
        writeFile(tty / "console" / "active", "ttyS1 tty0\n");
        for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0", "ttyACM0", "tty1"})
            std::filesystem::create_directories(tty / name / "device");
        // Needs the device directories from the loop above, since the driver link is created
        // inside them.
        for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"}) {
            std::filesystem::create_directories(sys / uartDriver.toStdString());
            std::filesystem::create_directory_symlink(sys / uartDriver.toStdString(),
                                                      tty / name / "device" / "driver");
            writeFile(tty / name / "type", "4\n");
        }
        // Overrides the 4 written in the loop: ttyS2 and ttyS3 keep device and driver, and differ
        // from ttyS0 only in this type.
        writeFile(tty / "ttyS2" / "type", "0\n");
        writeFile(tty / "ttyS3" / "type", "0\n");
        // Has a valid name but no device entry, so it must not be found.
        std::filesystem::create_directories(tty / "ttyUSB1");

        QStringList found;
        for (const auto& port : SystemSerialPorts(root.path().toStdString()))
            found << QString::fromStdString(port.name + "=" + port.path);
        // The order follows the tty names, not the COM numbers, and the paths start at /dev
        // without the temporary root. The parentheses around the list keep the macro from
        // splitting it at its commas.
        QCOMPARE(found,
                 (QStringList{"COM65=/dev/ttyACM0", "COM1=/dev/ttyS0", "COM33=/dev/ttyUSB0"}));
    }
};

// The combo box is a widget and needs an application object with GUI support, so the guiless main
// would not do here.
QTEST_MAIN(TestPortNames)
#include "tst_port_names.moc"
