// What the receiver status knows beyond its models: the port's state in words, when the RDS
// station was lost and since when its reception is measured; each case is a short script of
// events at explicit times.

#include "receiver_status.h"

#include <QtTest>

using namespace kelvora;
using namespace std::chrono;

namespace {

// An IEC 62106 group 0A of station D3 92 as the receiver frames it: 0x3F, blocks A to D, 0x3F.
constexpr std::uint8_t kFrame[] = {0x3F, 0xD3, 0x92, 0x05, 0x48, 0xE2, 0x42, 0x57, 0x44, 0x3F};
// Any line is data on the port, whatever it says.
constexpr char kLine[] = "$GPTXT,not read by the model";

// Plays events such as "open COM1 0; line 5; frame 5.2; tuner 6; close 7" (times in seconds
// after start) into a status made at start.
class Script {
public:
    explicit Script(const QString& events) {
        for (const QString& event : events.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList words = event.simplified().split(QLatin1Char(' '));
            const ReceiverStatus::TimePoint at = At(words.last().toDouble());
            const QString& kind = words.first();
            if (kind == "open")
                status.PortOpened(words[1].toStdString(), at);
            else if (kind == "close")
                status.PortClosed(at);
            else if (kind == "line")
                status.FeedNmeaLine(
                    std::span(reinterpret_cast<const std::uint8_t*>(kLine), sizeof kLine - 1), at);
            else if (kind == "frame")
                status.FeedFrame(kFrame, at);
            else if (kind == "tuner")
                status.TunerChanged(at);
            else
                qFatal("unknown event %s", qPrintable(event));
        }
    }
    static ReceiverStatus::TimePoint At(double seconds) {
        return kStart + duration_cast<ReceiverStatus::Clock::duration>(duration<double>(seconds));
    }

    static constexpr ReceiverStatus::TimePoint kStart{hours(1)};
    ReceiverStatus status{kStart};
};

} // namespace

class TestReceiverStatus : public QObject {
    Q_OBJECT
private slots:
    void portState_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<double>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("never opened") << "" << 5.0 << "closed";
        QTest::newRow("just opened, nothing yet") << "open COM1 0" << 1.9 << "COM1 open";
        QTest::newRow("opened, nothing since")
            << "open COM1 0" << 12.5 << "COM1 open, no data for 12 s";
        QTest::newRow("a line lately") << "open COM1 0; line 10" << 11.9 << "COM1 open, receiving";
        QTest::newRow("a frame lately")
            << "open COM1 0; frame 10" << 10.0 << "COM1 open, receiving";
        QTest::newRow("quiet for the limit")
            << "open COM1 0; frame 10" << 12.0 << "COM1 open, no data for 2 s";
        QTest::newRow("quiet for minutes")
            << "open COM1 0; line 10" << 200.0 << "COM1 open, no data for 3 min";
        QTest::newRow("data of the port before does not count")
            << "open COM1 0; line 5; close 6; open COM2 10" << 13.0 << "COM2 open, no data for 3 s";
        QTest::newRow("closed") << "open COM1 0; line 1; close 5" << 35.0 << "COM1 closed 30 s ago";
        QTest::newRow("closed, data served after")
            << "open COM1 0; close 5; line 5.1" << 5.5 << "COM1 closed 0 s ago";
    }
    void portState() {
        QFETCH(QString, events);
        QFETCH(double, now);
        QFETCH(QString, text);
        Script script(events);
        QCOMPARE(QString::fromStdString(PortStateText(script.status.Port(), Script::At(now))),
                 text);
    }

    // The station is confirmed by two groups in a row and lost three seconds after its last,
    // or at once by a tuner command.
    void stationLostAt_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("lostAt"); // negative: unknown
        QTest::newRow("never received") << "frame 0" << 5.0 << -1.0;
        QTest::newRow("received") << "frame 0; frame 0.1; frame 2" << 4.9 << -1.0;
        QTest::newRow("silent") << "frame 0; frame 0.1; frame 0.2" << 10.0 << 3.2;
        QTest::newRow("retuned") << "frame 0; frame 0.1; tuner 1" << 1.0 << 1.0;
        QTest::newRow("retuned after it went silent")
            << "frame 0; frame 0.1; tuner 5" << 6.0 << 3.1;
        QTest::newRow("retuned before it came back")
            << "frame 0; frame 0.1; tuner 1; frame 2; frame 2.1" << 10.0 << 5.1;
        QTest::newRow("port opened again")
            << "frame 0; frame 0.1; tuner 1; open COM1 2" << 3.0 << -1.0;
    }
    void stationLostAt() {
        QFETCH(QString, events);
        QFETCH(double, now);
        QFETCH(double, lostAt);
        Script script(events);
        const auto lost = script.status.StationLostAt(Script::At(now));
        QCOMPARE(lost.has_value(), lostAt >= 0);
        if (lost)
            QCOMPARE(duration<double>(*lost - Script::kStart).count(), lostAt);
    }

    // The reception quality is measured from the station's first group on, anew after a tuner
    // command, and not at all for a port opened again until its station comes.
    void qualityMeasuredSinceStation_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<double>("since"); // negative: unknown
        QTest::newRow("one group confirms no station") << "frame 0" << -1.0;
        QTest::newRow("received") << "frame 0; frame 0.1; frame 0.2" << 0.0;
        QTest::newRow("retuned") << "frame 0; frame 0.1; tuner 1" << -1.0;
        QTest::newRow("received again after retuning")
            << "frame 0; frame 0.1; tuner 1; frame 2; frame 2.1" << 2.0;
        QTest::newRow("port opened again") << "frame 0; frame 0.1; open COM1 2" << -1.0;
    }
    void qualityMeasuredSinceStation() {
        QFETCH(QString, events);
        QFETCH(double, since);
        Script script(events);
        const auto measured = script.status.RdsQuality().Since();
        QCOMPARE(measured.has_value(), since >= 0);
        if (measured)
            QCOMPARE(duration<double>(*measured - Script::kStart).count(), since);
    }
};

QTEST_APPLESS_MAIN(TestReceiverStatus)
#include "tst_receiver_status.moc"
