// The replay's time logic driven through scripts of wall-clock moments: what falls due when, at
// each speed, paused, after a seek either way and at the end; the session's timer ticks; and a
// live recording that keeps the times of two threads in order.

#include "live_recording.h"
#include "replay_timeline.h"
#include "session_reader.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kelvora::session;

namespace {

// Scripts count in milliseconds and the timeline in microseconds, so 60'000 * kMs gives a session
// of one minute.
constexpr std::int64_t kMs = 1000;
constexpr std::int64_t kDuration = 60'000 * kMs;

// Runs a script of steps separated by ';', times in milliseconds:
//   play W [restart]   pause W   speed 1|2|10|max W   seek T W back|forward   restarted
//   fed T W   due W T   wait T W D|never   playing yes|no   atonce yes|no
// and fails at the first step whose outcome differs.
void Run(const QString& script) {
    // QVERIFY2 and QFAIL return from the function they stand in, here Run, so a failed step leaves
    // the rest of the script untried.
    ReplayTimeline timeline(kDuration);
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        // Steps are read with no check of their length, so a row must give the words its command
        // uses. The third word of play may be missing: value(2) is then empty and no restart is
        // expected.
        const QStringList w = step.simplified().split(' ');
        auto ms = [&](int i) { return w.at(i).toLongLong() * kMs; };
        const QByteArray where = step.simplified().toUtf8();
        if (w[0] == "play") {
            QVERIFY2(timeline.Play(ms(1)) == (w.value(2) == "restart"), where);
        } else if (w[0] == "pause") {
            timeline.Pause(ms(1));
        } else if (w[0] == "speed") {
            // value() gives a default ReplaySpeed for a word not in the map, so a script must keep
            // to these four.
            const QMap<QString, ReplaySpeed> speeds{{"1", ReplaySpeed::Normal},
                                                    {"2", ReplaySpeed::Double},
                                                    {"10", ReplaySpeed::Ten},
                                                    {"max", ReplaySpeed::Fastest}};
            timeline.SetSpeed(speeds.value(w[1]), ms(2));
        } else if (w[0] == "seek") {
            QVERIFY2(timeline.SeekTo(ms(1), ms(2)) == (w[3] == "back"), where);
        } else if (w[0] == "restarted") {
            timeline.Restarted();
        } else if (w[0] == "fed") {
            timeline.Fed(ms(1), ms(2));
        } else if (w[0] == "due") {
            QVERIFY2(timeline.DueAt(ms(1)) == ms(2),
                     where + " gave " + QByteArray::number(timeline.DueAt(ms(1)) / kMs));
        } else if (w[0] == "wait") {
            const auto wait = timeline.WaitUntilDue(ms(1), ms(2));
            // An empty optional is not the same as zero: "never" means no moment will come by
            // itself, as while paused, and 0 means due now.
            const std::optional<std::int64_t> expected =
                w[3] == "never" ? std::nullopt : std::optional(ms(3));
            QVERIFY2(wait == expected, where);
        } else if (w[0] == "playing") {
            QVERIFY2(timeline.Playing() == (w[1] == "yes"), where);
        } else if (w[0] == "atonce") {
            QVERIFY2(timeline.FeedsAtOnce() == (w[1] == "yes"), where);
        } else {
            QFAIL(where);
        }
    }
}

} // namespace

class TestReplayTimeline : public QObject {
    Q_OBJECT
private slots:
    void followsTheScript_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("nothing is due before play") << "due 5000 0; wait 1 5000 never";
        QTest::newRow("normal speed follows the wall clock, up to the end")
            << "play 1000; due 1000 0; due 2500 1500; due 90000 60000; atonce no";
        // Double speed brings the present to 2000 at moment 1000; the next 500 ms count tenfold,
        // so 2000 + 5000 = 7000.
        QTest::newRow("double and ten times")
            << "play 0; speed 2 0; due 1000 2000; speed 10 1000; due 1500 7000";
        QTest::newRow("a pause holds the present, play goes on from it")
            << "play 0; due 3000 3000; pause 3000; due 10000 3000; playing no;"
               "play 10000; due 11000 4000";
        QTest::newRow("a speed change keeps the present")
            << "play 0; speed 10 2000; due 2000 2000; due 3000 12000";
        // At the fastest speed the wall clock has no say: all 60000 is due at once. A pause then
        // takes the last time fed, 7000, as the present.
        QTest::newRow("as fast as possible makes all due; a pause holds what was fed")
            << "play 0; speed max 0; due 0 60000; atonce yes; fed 7000 5; pause 5; due 100 7000;"
               "atonce no; play 100; atonce yes";
        QTest::newRow("leaving as fast as possible goes on from what was fed")
            << "play 0; speed max 0; fed 7000 5; speed 1 5; due 1005 8000";
        QTest::newRow("a seek forward while paused is fed at once, then holds")
            << "seek 30000 0 forward; due 0 30000; atonce yes; fed 30000 40; atonce no;"
               "playing no; due 5000 30000";
        // The clock stands at the target until the target has been fed, so moment 20050 still
        // gives 5000. It runs on from the feed at 20100: 21100 gives 5000 + 1000.
        QTest::newRow("a seek back starts over and plays on from its target")
            << "play 0; fed 20000 20000; seek 5000 20000 back; restarted; due 20050 5000;"
               "fed 5000 20100; playing yes; due 21100 6000";
        QTest::newRow("a seek is clamped to the session")
            << "seek 99999 0 forward; due 0 60000; fed 60000 1; seek -5 1 back; due 1 0";
        // The wait is wall-clock time: getting from 1000 to 2000 takes 100 ms at ten times the
        // speed. A time already past, such as 500, gives zero and not a negative wait.
        QTest::newRow("waits until due, by the speed, and never while paused")
            << "play 0; wait 2500 1000 1500; speed 10 1000; wait 2000 1000 100;"
               "wait 500 1000 0; pause 1000; wait 2000 1000 never";
        QTest::newRow("the end stops play; play there starts over")
            << "play 0; fed 60000 60000; playing no; play 61000 restart; due 61000 0;"
               "due 62000 1000";
    }
    void followsTheScript() {
        QFETCH(QString, script);
        Run(script);
    }

    void ticksAsTheWindowsTimersWould() {
        // Take hands out one tick per call, so a caller that comes late, at 12'500, asks until it
        // gets nothing: 5'000, then 10'000, while 15'000 is still ahead.
        SessionTicks ticks(5 * kMs);
        QCOMPARE(ticks.Take(4'999), std::nullopt);
        QCOMPARE(ticks.Take(12'500), std::optional<std::int64_t>(5'000));
        QCOMPARE(ticks.Take(12'500), std::optional<std::int64_t>(10'000));
        QCOMPARE(ticks.Take(12'500), std::nullopt);
        ticks.Restart();
        QCOMPARE(ticks.Next(), 5'000);
    }

    // The main thread's send may take the lock after a read that happened later: the file
    // must still hold its times in order, or a reader refuses it as damaged.
    void liveRecordingKeepsTimesInOrder() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("live.pcapng").toStdString();
        LiveRecording recording;
        const auto start = LiveRecording::Clock::now();
        const std::uint8_t early[] = {'a'}, late[] = {'b'}, sent[] = {'c'};
        recording.Add(Direction::Received, start, early); // before Start: not recorded
        std::string error;
        QVERIFY2(recording.Start(path, SessionInfo{}, error), error.c_str());
        // A second Start is refused while a recording runs, and the running one goes on: the
        // chunks added below still reach the file.
        QVERIFY(!recording.Start(path, SessionInfo{}, error));
        const auto now = LiveRecording::Clock::now();
        recording.Add(Direction::Received, now + std::chrono::milliseconds(50), late);
        recording.Add(Direction::Sent, now + std::chrono::milliseconds(10), sent);
        QVERIFY2(recording.Stop(error), error.c_str());
        QVERIFY(!recording.Active());

        auto reader = Reader::Open(path, error);
        QVERIFY2(reader, error.c_str());
        QVERIFY(reader->Info().StartMicros > 0);
        Chunk chunk;
        QVERIFY(reader->Next(chunk));
        QCOMPARE(chunk.Dir, Direction::Received);
        QCOMPARE(chunk.Bytes[0], std::uint8_t('b'));
        const std::int64_t first = chunk.Micros;
        QVERIFY(first >= 50'000);
        QVERIFY(reader->Next(chunk));
        QCOMPARE(chunk.Dir, Direction::Sent);
        // The send was stamped 40 ms before the read already recorded. It is kept, but with the
        // read's time in place of its own.
        QCOMPARE(chunk.Micros, first);
        QVERIFY(!reader->Next(chunk));
        QCOMPARE(reader->Status(), Reader::End::Complete);
    }
};

// This main makes a QCoreApplication, so no display is needed. The moc file is included below it
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestReplayTimeline)
#include "tst_replay_timeline.moc"
