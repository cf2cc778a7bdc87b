// The recorder: one record per reporting cycle with the state at its end, a last record when
// the receiver falls silent, none without time tags; and TTFF trial bookkeeping.

#include "../gnss/gnss_test_support.h"
#include "recorder.h"
#include "ttff_trials.h"

#include <QTest>

using namespace gnss_test;
using kelvora::history::History;
using kelvora::history::Recorder;
using kelvora::history::StartKind;
using kelvora::history::Trial;
using kelvora::history::TtffTrials;

class HistoryRecorderTest : public QObject {
    Q_OBJECT

private slots:
    void recordsEachCycleAtItsEnd();
    void silentReceiverEndsItsLastCycleOnce();
    void noTimeTagsNoCycles();
    void ttffTrials_data();
    void ttffTrials();
    void ttffFigures();
};

using Observations = QList<QPair<int, int>>;

namespace {

// Feeds the lines of each epoch a second apart, the recorder after each line and each tick.
void Run(Model& model, Recorder& recorder, int firstSecond, int seconds) {
    for (int second = firstSecond; second < firstSecond + seconds; ++second) {
        const TimePoint now = At(std::chrono::seconds(second));
        for (const QByteArray& line : EpochLines(second)) {
            model.Feed(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                       now);
            recorder.Observe(model, now);
        }
        model.Tick(now + 500ms);
        recorder.Observe(model, now + 500ms);
    }
}

} // namespace

void HistoryRecorderTest::recordsEachCycleAtItsEnd() {
    Model model(At(0ms));
    History history(100);
    Recorder recorder(history);
    Run(model, recorder, 0, 5);
    // Five cycles begun, four ended.
    QCOMPARE(history.Records().size(), 4u);
    const auto& second = history.Records()[1];
    QCOMPARE(second.Time(), At(1s));
    QVERIFY(*second.UtcTime() == (UtcTime{8, 35, 1, 0}));
    QVERIFY(second.Dimension() == FixDimension::ThreeD);
    QVERIFY(second.Quality() == FixQuality::Autonomous);
    // Each epoch's position differs (wobble), so the record is of its own cycle, not the next.
    QVERIFY(std::abs(*second.Latitude() - (47.0 + 17.11400 / 60.0)) < 1e-7); // kept to 1e-7
    QCOMPARE(*second.Altitude(), 499.6);
    QCOMPARE(*second.Hdop(), 1.18);
    QCOMPARE(*second.UsedTotal(), 12);
    QCOMPARE(*second.InViewTotal(), 19);
    QCOMPARE(*second.InView(System::Glonass), 6);
    QCOMPARE(second.SignalCount(), 19u);
    QCOMPARE(second.CutSignals(), 0);
    QVERIFY(std::abs(*history.Records()[2].Latitude() - (47.0 + 17.11401 / 60.0)) < 1e-7);
}

void HistoryRecorderTest::silentReceiverEndsItsLastCycleOnce() {
    Model model(At(0ms));
    History history(100);
    Recorder recorder(history);
    Run(model, recorder, 0, 3);
    QCOMPARE(history.Records().size(), 2u);
    QVERIFY(!recorder.Observe(model, At(4s)));
    // Stale after kMinStaleAfter (3 s) from the last time tag at 2 s.
    model.Tick(At(5500ms));
    QVERIFY(recorder.Observe(model, At(5500ms)));
    QCOMPARE(history.Records().size(), 3u);
    const auto& last = history.Records().back();
    QCOMPARE(last.Time(), At(2s));
    QVERIFY(last.HasPosition()); // the state before it went stale
    model.Tick(At(9s));
    QVERIFY(!recorder.Observe(model, At(9s)));
    QCOMPARE(history.Records().size(), 3u);
    // The receiver comes back: the earlier cycle is not appended again.
    Run(model, recorder, 20, 2);
    QCOMPARE(history.Records().size(), 4u);
    QCOMPARE(history.Records().back().Time(), At(20s));
    // A model reset ends the current cycle too.
    model.Reset(At(22s));
    QVERIFY(recorder.Observe(model, At(22s)));
    QCOMPARE(history.Records().size(), 5u);
}

void HistoryRecorderTest::noTimeTagsNoCycles() {
    Model model(At(0ms));
    History history(100);
    Recorder recorder(history);
    for (int second = 0; second < 10; ++second) {
        for (const QByteArray& line : EpochLines(second)) {
            // Only the sentences without a time tag: VTG, GSA, GSV.
            if (line.mid(3, 3) == "VTG" || line.mid(3, 3) == "GSA" || line.mid(3, 3) == "GSV") {
                model.Feed(
                    std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                    At(std::chrono::seconds(second)));
                recorder.Observe(model, At(std::chrono::seconds(second)));
            }
        }
    }
    QCOMPARE(model.CyclesBegun(), 0u);
    QCOMPARE(history.Records().size(), 0u);
}

void HistoryRecorderTest::ttffTrials_data() {
    // Observations: dimension (0 none, 2, 3) at seconds after the mark.
    QTest::addColumn<Observations>("observations");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("to2d"); // -1 unknown
    QTest::addColumn<int>("to3d");
    QTest::newRow("no fix at the mark") << Observations{{0, 0}, {0, 20}, {2, 31}, {3, 35}}
                                        << int(Trial::Outcome::Fixed) << 31 << 35;
    QTest::newRow("straight to 3D")
        << Observations{{0, 1}, {3, 40}} << int(Trial::Outcome::Fixed) << 40 << 40;
    QTest::newRow("old fix counts only after it is lost")
        << Observations{{3, 0}, {3, 1}, {0, 2}, {3, 9}} << int(Trial::Outcome::Fixed) << 9 << 9;
    QTest::newRow("fix never lost times out")
        << Observations{{3, 0}, {3, 100}, {3, 901}} << int(Trial::Outcome::TimedOut) << -1 << -1;
    QTest::newRow("only 2D until the timeout")
        << Observations{{0, 0}, {2, 50}, {2, 901}} << int(Trial::Outcome::TimedOut) << 50 << -1;
    QTest::newRow("still running")
        << Observations{{0, 0}, {2, 50}} << int(Trial::Outcome::Running) << 50 << -1;
}

void HistoryRecorderTest::ttffTrials() {
    QFETCH(Observations, observations);
    QFETCH(int, outcome);
    QFETCH(int, to2d);
    QFETCH(int, to3d);
    TtffTrials trials;
    trials.MarkStart(At(100s), StartKind::Cold);
    for (const auto& [dimension, second] : observations) {
        trials.Observe(dimension == 0   ? FixDimension::NoFix
                       : dimension == 2 ? FixDimension::TwoD
                                        : FixDimension::ThreeD,
                       At(100s + std::chrono::seconds(second)));
    }
    const Trial& trial = trials.Trials().back();
    QCOMPARE(int(trial.outcome), outcome);
    QCOMPARE(trial.to2d ? int(trial.to2d->count() / 1000) : -1, to2d);
    QCOMPARE(trial.to3d ? int(trial.to3d->count() / 1000) : -1, to3d);
}

// Min, median and max over the trials that reached the fix; abandoned and running ones do not
// count, a timed-out one counts for the 2D fix it had.
void HistoryRecorderTest::ttffFigures() {
    TtffTrials trials(60s);
    const auto trial = [&trials](int start, std::initializer_list<QPair<int, int>> steps) {
        trials.MarkStart(At(std::chrono::seconds(start)), StartKind::Hot);
        for (const auto& [dimension, second] : steps) {
            trials.Observe(dimension == 0   ? FixDimension::NoFix
                           : dimension == 2 ? FixDimension::TwoD
                                            : FixDimension::ThreeD,
                           At(std::chrono::seconds(start + second)));
        }
    };
    trial(0, {{0, 0}, {3, 30}});
    trial(100, {{0, 0}, {3, 10}});
    trial(200, {{0, 0}, {2, 5}, {2, 61}}); // times out with a 2D fix
    trial(300, {{0, 0}, {3, 20}});
    trial(400, {{0, 0}});         // abandoned by the next mark
    trial(500, {{0, 0}, {2, 1}}); // still running
    const auto threeD = trials.FiguresOf(FixDimension::ThreeD);
    QCOMPARE(threeD.count, 3u);
    QCOMPARE(*threeD.min, 10'000ms);
    QCOMPARE(*threeD.median, 20'000ms);
    QCOMPARE(*threeD.max, 30'000ms);
    const auto twoD = trials.FiguresOf(FixDimension::TwoD);
    QCOMPARE(twoD.count, 4u);
    QCOMPARE(*twoD.min, 5'000ms);
    QCOMPARE(*twoD.median, 10'000ms); // the lower of the middle two
    QVERIFY(int(trials.Trials()[4].outcome) == int(Trial::Outcome::Abandoned));
    QVERIFY(trials.Running());
}

QTEST_APPLESS_MAIN(HistoryRecorderTest)

#include "tst_history_recorder.moc"
