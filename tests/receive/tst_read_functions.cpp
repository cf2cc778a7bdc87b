#include "comm_functions.h"
#include "pseudo_terminal.h"
#include "read_functions.h"
#include "receive_view.h"
#include "tmc_table.h"
#include "wait_watchdog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace kelvora;
using kelvora::test::guardedWait;
using kelvora::test::PseudoTerminal;

namespace {

// Collects what the handlers write, as the window would show it.
class RecordingView : public ReceiveView {
public:
    void AppendNmeaLine(std::span<const std::uint8_t> text) override {
        lines.append(QByteArray(reinterpret_cast<const char*>(text.data()),
                                static_cast<qsizetype>(text.size())));
    }
    void AppendFrameLine(std::string_view text) override {
        frames.append(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
        if (failOnFrame)
            throw std::runtime_error("frame handler failed");
    }
    void SetPiCaption(std::string_view text) override { pi = QByteArray(text.data(), text.size()); }
    void SetStationCaption(std::string_view text) override {
        station = QByteArray(text.data(), text.size());
    }
    void SetMessageCountCaption(std::string_view text) override {
        count = QByteArray(text.data(), text.size());
    }
    KelvoraDataFunctions& TmcTable() override { return table; }
    void PortLost() override { ++lost; }
    void UnitsHandled() override {
        ++batches;
        framesAtLastBatchEnd = frames.size();
    }

    QByteArrayList lines;
    QByteArrayList frames;
    QByteArray pi, station, count;
    int lost = 0;
    KelvoraDataFunctions table;
    bool failOnFrame = false;
    int batches = 0;
    qsizetype framesAtLastBatchEnd = -1;
};

// Checks on every call that the unit shown is the one in the module buffers, as handed over.
class CheckingView : public RecordingView {
public:
    void AppendNmeaLine(std::span<const std::uint8_t> text) override {
        const ReceiveBuffers& b = ReadModule.Buffers;
        const bool same = b.NmeaLength == static_cast<std::int32_t>(text.size()) + 1 &&
                          text.data() == b.NmeaBuffer.data() && b.NmeaBuffer[text.size()] == '\n' &&
                          b.NmeaBuffer[text.size() + 1] == 0 && b.FrameLength == 0;
        mismatches += same ? 0 : 1;
        RecordingView::AppendNmeaLine(text);
    }
    void AppendFrameLine(std::string_view text) override {
        const ReceiveBuffers& b = ReadModule.Buffers;
        const bool same = b.FrameLength == 10 && b.FrameBuffer[0] == 0x3F &&
                          b.FrameBuffer[9] == 0x3F && b.FrameBuffer[10] == 0 && b.NmeaLength == 0;
        mismatches += same ? 0 : 1;
        RecordingView::AppendFrameLine(text);
    }
    int mismatches = 0;
};

// A thread whose every pass is a hand-over, so that it is nearly always blocked in one.
class HandOverLoop : public KelvoraThread {
public:
    explicit HandOverLoop(bool throwInHandler = false) : throwInHandler_(throwInHandler) {}
    ~HandOverLoop() override {
        Terminate();
        WaitFor();
    }
    void Handler() {
        ++served;
        QVERIFY(QThread::currentThread() == QCoreApplication::instance()->thread());
        if (throwInHandler_)
            throw std::runtime_error("handler failed");
    }
    std::atomic<int> passes{0};
    int served = 0;
    std::atomic<bool> ended{false};

protected:
    void Execute() override {
        while (!Terminated()) {
            Synchronize<&HandOverLoop::Handler>(this);
            ++passes;
        }
        ended = true;
    }

private:
    bool throwInHandler_;
};

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Destroying a reader sets its terminate flag and waits for its end, serving its hand-overs.
void destroy(std::unique_ptr<KelvoraReadFunctions>& reader) {
    guardedWait("destroying the reader", [&] { reader.reset(); });
}

std::unique_ptr<KelvoraReadFunctions> startReader(PortHandle handle, ReceiveView& view) {
    return std::make_unique<KelvoraReadFunctions>(false, handle, view);
}

struct OpenPort {
    PseudoTerminal pty;
    KelvoraCommFunctions comm;
    OpenPort() {
        pty.mapAs("COM1");
        if (!comm.OpenComm("COM1", 38400))
            qFatal("cannot open the pseudo-terminal");
    }
    ~OpenPort() { comm.CloseComm(); }
};

} // namespace

class TestReadFunctions : public QObject {
    Q_OBJECT
private slots:
    // A plain join on the main thread would deadlock here: the worker sits in a hand-over
    // that only the main thread can serve. Destroying must serve it and end.
    void destroyingServesAPendingHandOver() {
        auto loop = std::make_unique<HandOverLoop>();
        loop->Start();
        QTRY_VERIFY(loop->served > 0);
        QElapsedTimer clock;
        clock.start();
        guardedWait("destroying a thread blocked in a hand-over", [&] { loop.reset(); });
        QVERIFY(clock.elapsed() < 1000);
    }

    void handOversAreServedByNestedEventLoops() {
        HandOverLoop loop;
        loop.Start();
        QEventLoop nested;
        QTimer::singleShot(200, &nested, &QEventLoop::quit);
        nested.exec();
        QVERIFY2(loop.served > 10, qPrintable(QString::number(loop.served)));
    }

    void terminatingDuringAHandOverStillRunsTheHandler() {
        HandOverLoop loop;
        loop.Start();
        QTRY_VERIFY(loop.passes > 0 || loop.served > 0);
        loop.Terminate();
        guardedWait("WaitFor after Terminate", [&] { loop.WaitFor(); });
        QVERIFY(loop.ended);
        QCOMPARE(loop.served, loop.passes.load());
    }

    void failureInAHandlerEndsTheThread() {
        HandOverLoop loop(true);
        loop.Start();
        QTRY_COMPARE(loop.served, 1);
        guardedWait("WaitFor a thread ended by its handler", [&] { loop.WaitFor(); });
        QCOMPARE(loop.served, 1);
        QVERIFY(!loop.ended);
    }

    void unitsArriveOnTheMainThreadInOrder() {
        OpenPort port;
        RecordingView view;
        auto reader = startReader(port.comm.GetHandle(), view);
        port.pty.write("$GPGGA,1*00\r\n");
        port.pty.write(QByteArray::fromHex("3FD3918008486530393F"));
        port.pty.write("$GPVTG*00\r\n");
        QVERIFY(waitUntil([&] { return view.lines.size() == 2; }));
        QCOMPARE(view.lines, (QByteArrayList{"$GPGGA,1*00\r", "$GPVTG*00\r"}));
        QCOMPARE(view.frames, QByteArrayList{"Rx 10/10:  3F D3 91 80 08 48 65 30 39 3F "});
        QCOMPARE(view.pi, QByteArray("D3 91"));
        QCOMPARE(view.station, QByteArray("EINSLIVE"));
        QCOMPARE(view.count, QByteArray("1"));
        QCOMPARE(view.table.Message(1).Location, std::uint16_t(12345));
        destroy(reader);
    }

    // A burst that arrives in one read: every handler still sees its own unit in the module
    // buffers, with the zero byte behind it, in arrival order.
    void burstKeepsEveryUnitInOrderInTheModuleBuffers() {
        OpenPort port;
        CheckingView view;
        KelvoraReadFunctions reader(false, port.comm.GetHandle(), view);
        QByteArray burst;
        QByteArrayList lines;
        for (int i = 0; i < 300; ++i) {
            lines.append("$GPGGA," + QByteArray::number(i) + "*00\r");
            burst += lines.last() + "\n" + QByteArray::fromHex("3FD3928008486530393F");
        }
        port.pty.write(burst);
        QVERIFY(waitUntil([&] { return view.lines.size() == 300 && view.frames.size() == 300; }));
        QCOMPARE(view.lines, lines);
        QCOMPARE(view.mismatches, 0);
        QCOMPARE(view.station, QByteArray("WDR2"));
        // One hand-over per read, not per unit.
        QVERIFY2(view.batches < 300, qPrintable(QString::number(view.batches)));
        QCOMPARE(view.framesAtLastBatchEnd, 300);
    }

    void failureInAHandlerEndsTheReader() {
        OpenPort port;
        RecordingView view;
        view.failOnFrame = true;
        KelvoraReadFunctions reader(false, port.comm.GetHandle(), view);
        port.pty.write("$GPGGA,1*00\r\n" + QByteArray::fromHex("3FD3918008486530393F") +
                       "$GPVTG*00\r\n");
        QVERIFY(waitUntil([&] { return view.frames.size() == 1; }));
        port.pty.write("$GPRMC*00\r\n");
        QTest::qWait(200);
        QCOMPARE(view.lines, QByteArrayList{"$GPGGA,1*00\r"});
        // The window still learns that the failed batch has ended.
        QCOMPARE(view.framesAtLastBatchEnd, 1);
    }

    void eachReaderStartsCountsAndBuffersAfresh() {
        OpenPort port;
        RecordingView view;
        ReadModule.SentenceCounters[0].Good = 7;
        auto first = startReader(port.comm.GetHandle(), view);
        QCOMPARE(ReadModule.SentenceCounters[0].Good, 0);
        port.pty.write("$GPGGA,*7A\r\n$GPRMC,half a line ?\x01\x02");
        QVERIFY(waitUntil([&] { return ReadModule.SentenceCounters[0].Good == 1; }));
        QTest::qWait(100);
        destroy(first);
        auto second = startReader(port.comm.GetHandle(), view);
        port.pty.write("$GPVTG*00\r\n");
        QVERIFY(waitUntil([&] { return view.lines.size() == 2; }));
        QCOMPARE(view.lines.last(), QByteArray("$GPVTG*00\r"));
        QVERIFY(view.frames.isEmpty());
        destroy(second);
    }

    void terminatingWhileNothingArrivesEndsWithinAReadTimeout() {
        OpenPort port;
        RecordingView view;
        auto reader = startReader(port.comm.GetHandle(), view);
        QTest::qWait(120);
        QElapsedTimer clock;
        clock.start();
        reader->Terminate();
        destroy(reader);
        QVERIFY2(clock.elapsed() < 80, qPrintable(QString::number(clock.elapsed())));
    }

    // When a unit that completes at `completedMs` is handed over, after the last hand-over at
    // `lastMs` (none when negative).
    void aUnitIsHeldAtMostOneIntervalAndNotAtAllAfterAQuietSpell_data() {
        QTest::addColumn<int>("lastMs");
        QTest::addColumn<int>("completedMs");
        QTest::addColumn<int>("handedOverMs");
        QTest::newRow("first unit") << -1 << 5 << 5;
        QTest::newRow("right after a hand-over") << 100 << 100 << 145;
        QTest::newRow("within the interval") << 100 << 120 << 145;
        QTest::newRow("at its end") << 100 << 145 << 145;
        QTest::newRow("after a quiet spell") << 100 << 900 << 900;
    }
    void aUnitIsHeldAtMostOneIntervalAndNotAtAllAfterAQuietSpell() {
        QFETCH(int, lastMs);
        QFETCH(int, completedMs);
        QFETCH(int, handedOverMs);
        using std::chrono::milliseconds;
        const HandOverPace::Clock::time_point start{std::chrono::hours(1)};
        HandOverPace pace;
        if (lastMs >= 0)
            pace.HandedOver(start + milliseconds(lastMs));
        const auto completed = start + milliseconds(completedMs);
        const auto handedOver = pace.IsDue(completed) ? completed : pace.DueAt();
        QCOMPARE(handedOver, start + milliseconds(handedOverMs));
        QVERIFY(handedOver - completed <= HandOverPace::kHandOverIntervalMs);
    }

    // Lines that trickle in, each in a read of its own, reach the main thread in far fewer
    // hand-overs than reads, every one of them in order.
    void aTrickleIsHandedOverAtThePaceNotPerRead() {
        OpenPort port;
        RecordingView view;
        auto reader = startReader(port.comm.GetHandle(), view);
        QByteArrayList lines;
        for (int i = 0; i < 40; ++i)
            lines.append("$GPGGA," + QByteArray::number(i) + "*00\r");
        std::thread writer([&] {
            for (const QByteArray& line : lines) {
                port.pty.write(line + "\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        QVERIFY(waitUntil([&] { return view.lines.size() == lines.size(); }));
        writer.join();
        QCOMPARE(view.lines, lines);
        // 120 ms of reads, one a line; paced, a hand-over per 45 ms, and a few more when the
        // writer is slowed down by a busy machine.
        QVERIFY2(view.batches <= 20, qPrintable(QString::number(view.batches)));
        destroy(reader);
    }

    // The other end goes away: the reader reports it once and ends, and reads no more.
    void deviceGoneIsReportedAndEndsTheReader() {
        OpenPort port;
        RecordingView view;
        auto reader = startReader(port.comm.GetHandle(), view);
        port.pty.write("$GPGGA,*7A\r\n$GPRMC,cut");
        QVERIFY(waitUntil([&] { return view.lines.size() == 1; }));
        port.pty.closeMaster();
        QVERIFY(waitUntil([&] { return view.lost > 0; }));

        timespec before{}, after{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
        QTest::qWait(300);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
        double cpu = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
        QVERIFY2(cpu < 0.1, qPrintable(QString("cpu %1 s in 0.3 s").arg(cpu)));
        QCOMPARE(view.lost, 1);
        QCOMPARE(view.lines.size(), 1);
        destroy(reader);
    }
};

QTEST_MAIN(TestReadFunctions)
#include "tst_read_functions.moc"
