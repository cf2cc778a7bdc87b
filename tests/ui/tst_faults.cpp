// Faults of the device and of the user's timing, against the real window.

#include "comm_config_dialog.h"
#include "error_display.h"
#include "simulator_process.h"
#include "window_fixture.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <thread>

using namespace kelvora;
using namespace kelvora::test;

namespace {

constexpr int kGpsHelpLines = 45;
constexpr int kTmcHelpLines = 40;

// The device KELVORA_PORTS maps comName to.
std::filesystem::path mappedDevice(const QString& comName) {
    const QString prefix = comName + '=';
    for (const QString& entry : qEnvironmentVariable("KELVORA_PORTS").split(','))
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size()).toStdString();
    return {};
}

// This process's descriptors that refer to device. Only these are ours to count: Qt and the
// C library open descriptors of their own (a thread pool's eventfds, for one) whenever they like.
int descriptorsOn(const std::filesystem::path& device) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == device)
            ++count;
    return count;
}

// Milliseconds this thread has spent ready to run but waiting for a processor (the second field
// of /proc/thread-self/schedstat): time that a busy machine took from it, not the program.
double runQueueWaitMs() {
    std::ifstream schedstat("/proc/thread-self/schedstat");
    long long onCpuNs = 0;
    long long waitingNs = 0;
    schedstat >> onCpuNs >> waitingNs;
    return waitingNs / 1e6;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray frame(int n) {
    QByteArray bytes = QByteArray::fromHex("3FD3910000000000003F");
    bytes[5] = char(n >> 8);
    bytes[6] = char(n);
    return bytes;
}

QString frameLine(int n) {
    return QString::asprintf("Rx 10/10:  3F D3 91 00 00 %02X %02X 00 00 3F ", n >> 8 & 0xFF,
                             n & 0xFF);
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    // The receiver goes away: the window says so once, goes to the Closed state as "Close"
    // does and keeps what the panes show; the port opens again once a device is back.
    void deviceGoneMidStream() {
        WindowFixture f;
        f.open();
        f.pty.write("$GPGGA,before*63\r\n" + frame(1) + "$GPRMC,cut off");
        QVERIFY(f.waitForLines("TmcMemo", kTmcHelpLines + 1));
        QVERIFY(f.waitForLines("GpsMemo", kGpsHelpLines + 1));

        const ExpectDialog portLost(QStringLiteral("PortLost"));
        int boxes = 0;
        MessageBoxSeen seen;
        QWidget* owner = nullptr;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                seen = {true, box->windowTitle(), box->text(), box->icon(), nullptr};
                owner = box->parentWidget();
                box->accept();
            }
        });
        answer.start(10);
        f.pty.closeMaster();
        QVERIFY2(serveUntil([&] { return !f.form1->IsPortOpen(); }, 3000),
                 "the window still shows the port as open");
        QVERIFY(serveUntil([&] { return boxes > 0; }, 3000));
        QTest::qWait(300);
        QCOMPARE(boxes, 1);
        QCOMPARE(seen.text, QString("The COM port COM1 is no longer available."));
        QCOMPARE(seen.title, QString("Kelvora"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(owner, f.form1.get());

        QCOMPARE(f.control<QPushButton>("OpenCloseButton")->text(), QString("Open"));
        QVERIFY(!f.control<QPushButton>("SettingsButton")->isEnabled());
        QVERIFY(f.control("ComboBox1")->isEnabled());
        QCOMPARE(f.form1->GetReadThread(), nullptr);
        QCOMPARE(f.pane("GpsMemo").last(), QString("$GPGGA,before*63"));
        QCOMPARE(f.pane("TmcMemo").last(), frameLine(1));
        double before = cpuSeconds();
        QTest::qWait(500);
        double used = cpuSeconds() - before;
        QVERIFY2(used < 0.1, qPrintable(QString("%1 s of CPU in 0.5 s").arg(used)));

        PseudoTerminal back;
        back.mapAs("COM1");
        f.click("OpenCloseButton");
        QVERIFY(f.form1->IsPortOpen());
        back.write("$GPGGA,after*1E\r\n");
        QVERIFY(f.waitForLines("GpsMemo", kGpsHelpLines + 2));
        QCOMPARE(f.pane("GpsMemo").last(), QString("$GPGGA,after*1E"));
        QCOMPARE(boxes, 1);
    }

    // The port goes while its settings dialog is open: the dialog is rejected, so none of its
    // settings apply, before the box says the port is gone, and the window is left Closed.
    void deviceGoneUnderSettingsDialog() {
        WindowFixture f;
        f.open();
        const ExpectDialog settings(QStringLiteral("CommConfigDialog"));
        QPointer<QDialog> dialog;
        auto shown = answerNext<QDialog>("CommConfigDialog", [&](QDialog& opened) {
            dialog = &opened;
            QTimer::singleShot(0, [&] { f.pty.closeMaster(); });
        });
        bool openUnderBox = false;
        int resultUnderBox = -1;
        auto lost = answerNext<QMessageBox>("PortLost", [&](QMessageBox& box) {
            openUnderBox = dialog && dialog->isVisible();
            resultUnderBox = dialog ? dialog->result() : -1;
            // Left open, it would keep the click below from returning.
            if (openUnderBox)
                dialog->reject();
            box.accept();
        });
        f.click("SettingsButton");
        QVERIFY(shown->seen);
        QVERIFY(lost->seen);
        QVERIFY2(!openUnderBox, "the box was shown over the settings dialog");
        QCOMPARE(resultUnderBox, int(QDialog::Rejected));
        QVERIFY(!f.form1->IsPortOpen());
        QCOMPARE(f.control<QPushButton>("OpenCloseButton")->text(), QString("Open"));
        QVERIFY(!f.control<QPushButton>("SettingsButton")->isEnabled());
        QVERIFY(f.control("ComboBox1")->isEnabled());
        QCOMPARE(f.form1->GetReadThread(), nullptr);
    }

    // Every Open starts a new reader and every Close ends it and releases the port, however
    // fast the user clicks and whatever arrives meanwhile.
    void manyOpenCloseCyclesWhileFlooding() {
        SimulatorProcess simulator({"--flood", "100000000", "--flood-kind", "mix", "--seed", "5"});
        WindowFixture f(WindowFixture::kPortsAsSet);
        QCOMPARE(f.control<QComboBox>("ComboBox1")->currentText(), QString("COM1"));
        const std::filesystem::path device = mappedDevice("COM1");
        QVERIFY(!device.empty());
        QCOMPARE(descriptorsOn(device), 0);
        for (int cycle = 0; cycle < 500; ++cycle) {
            // A new reader starts its sentence counters from zero.
            ReadModule.SentenceCounters[0].Good = -1;
            f.form1->OpenCloseButtonClick();
            QVERIFY2(f.form1->IsPortOpen(), qPrintable(QString::number(cycle)));
            QCOMPARE(descriptorsOn(device), 1);
            QVERIFY(f.form1->GetReadThread() != nullptr);
            QCOMPARE(ReadModule.SentenceCounters[0].Good, 0);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            f.form1->OpenCloseButtonClick();
            QVERIFY(!f.form1->IsPortOpen());
            QCOMPARE(f.form1->GetReadThread(), nullptr);
            QCOMPARE(descriptorsOn(device), 0);
        }
        QVERIFY(f.pane("TmcMemo").size() > kTmcHelpLines);

        f.form1->OpenCloseButtonClick();
        QVERIFY(f.form1->IsPortOpen());
        QTest::qWait(50);
        QElapsedTimer clock;
        clock.start();
        f.form1->close();
        QVERIFY(clock.elapsed() < 300);
        QCOMPARE(f.form1->GetReadThread(), nullptr);
    }

    void noiseAtTheWrongBaudRate() {
        WindowFixture f;
        f.open();
        QRandomGenerator random(1234);
        QByteArray noise(10 << 20, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        // 4095 bytes without 0x3F fill whichever buffer the noise left open, and the splitter
        // drops that unit; the LF then ends the dropped line's tail (or a garbage line after a
        // dropped frame) and the sentence stands alone.
        noise += QByteArray(4095, 'A') + "\r\n$GPGGA,after*1E\r\n";
        // The device writes on its own; the window must stay responsive meanwhile: a timer
        // that ticks every 10 ms shows how long the event loop was ever kept from it. Time the
        // main thread only waited for a processor on a busy machine is not the program's.
        QElapsedTimer clock;
        clock.start();
        std::thread device([&] { f.pty.write(noise); });
        double lastTickMs = 0;
        double lastWaitMs = runQueueWaitMs();
        double longestGap = 0;
        double longestWallGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            double nowMs = clock.nsecsElapsed() / 1e6;
            double waitMs = runQueueWaitMs();
            longestWallGap = std::max(longestWallGap, nowMs - lastTickMs);
            longestGap = std::max(longestGap, nowMs - lastTickMs - (waitMs - lastWaitMs));
            lastTickMs = nowMs;
            lastWaitMs = waitMs;
        });
        ticker.start(10);
        QVERIFY(serveUntil([&] { return f.pane("GpsMemo").contains("$GPGGA,after*1E"); }, 120000));
        device.join();
        qInfo("%lld bytes of noise read in %lld ms", qlonglong(noise.size()), clock.elapsed());
        // Each unit handed on fits its buffer with the zero byte behind it. A byte 0x80 to 0x9F
        // shows as the four characters \xNN.
        static const QRegularExpression c1(QStringLiteral(R"(\\x[89][0-9A-F])"));
        for (const QString& line : f.pane("GpsMemo"))
            QVERIFY2(line.size() - 3 * line.count(c1) <= 4094, qPrintable(line.left(80)));
        for (const QString& line : f.pane("TmcMemo").mid(kTmcHelpLines))
            QVERIFY(line.startsWith("Rx ") && line.size() <= 20 + 3 * 4095);
        QVERIFY2(longestGap < 500, qPrintable(QString("event loop kept from its timer for %1 ms "
                                                      "(%2 ms with the waits for a processor)")
                                                  .arg(longestGap)
                                                  .arg(longestWallGap)));
    }

    // Modal loops keep serving the reader's hand-overs: nothing is lost while they are open.
    void modalWindowsWhileFramesArrive_data() {
        QTest::addColumn<QString>("modal");
        QTest::newRow("data window") << "data window";
        QTest::newRow("message box") << "message box";
        QTest::newRow("settings dialog") << "settings dialog";
    }
    void modalWindowsWhileFramesArrive() {
        QFETCH(QString, modal);
        WindowFixture f;
        f.open();
        constexpr int kFrames = 300;
        bool handledWhileOpen = false;
        QTimer::singleShot(0, [&] {
            QByteArray frames;
            for (int n = 0; n < kFrames; ++n)
                frames += frame(n);
            f.pty.write(frames);
            handledWhileOpen = serveUntil(
                [&] {
                    return f.control<LogPane>("TmcMemo")->Lines().size() == kTmcHelpLines + kFrames;
                },
                5000);
            QWidget* box = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->reject();
        });
        const ExpectDialog shown(modal == "data window"   ? "Form2"
                                 : modal == "message box" ? "ErrorDisplay"
                                                          : "CommConfigDialog");
        if (modal == "data window")
            f.click("Button1");
        else if (modal == "message box")
            ShowApplicationError(f.form1.get(), "modal");
        else
            f.click("SettingsButton");
        QVERIFY(handledWhileOpen);
        QStringList lines = f.pane("TmcMemo").mid(kTmcHelpLines);
        QCOMPARE(lines.size(), kFrames);
        for (int n = 0; n < kFrames; ++n)
            QCOMPARE(lines[n], frameLine(n));
    }
};

KELVORA_TEST_MAIN(TestFaults)
#include "tst_faults.moc"
