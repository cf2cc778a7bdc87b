// The Receiver History window and the history behind it: the controller hands the views new
// data only when the history changed, Reset History empties it, and a send field marked as a
// reset starts a time-to-first-fix trial when its command goes out.

#include "history_controller.h"
#include "history_window.h"
#include "nmea_text.h"
#include "receiver_history.h"
#include "receiver_status.h"
#include "simulator_process.h"
#include "status_window.h"
#include "window_fixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <chrono>

using namespace kelvora;
using namespace kelvora::test;
using namespace std::chrono_literals;

namespace {

// A 3D fix in Cologne, its cycle tagged hh:mm:ss = 12:00:`second`.
QList<QByteArray> epoch(int second) {
    const QByteArray time = "1200" + QByteArray::number(second).rightJustified(2, '0') + ".00";
    return {sentence("GPGGA," + time + ",5056.478,N,00657.498,E,1,05,1.1,53.0,M,46.9,M,,"),
            sentence("GPGSA,A,3,05,13,17,22,28,,,,,,,,2.0,1.1,1.6"),
            sentence("GPGSV,2,1,05,05,45,120,44,13,30,250,38,17,60,045,41,22,20,300,35"),
            sentence("GPGSV,2,2,05,28,75,180,47"),
            sentence("GPRMC," + time + ",A,5056.478,N,00657.498,E,0.0,0.0,171226,,,A")};
}

// Feeds `cycles` one-second cycles through a receiver status into the history, as the main
// window does; a cycle is recorded once the next one's time tag shows it ended.
class Feeder {
public:
    explicit Feeder(ReceiverHistory& history) : history_(history) {}
    void feed(int cycles) {
        for (int i = 0; i < cycles; ++i, ++second_) {
            now_ += 1s;
            for (const QByteArray& line : epoch(second_ % 60)) {
                status_.FeedNmeaLine(
                    std::span(reinterpret_cast<const std::uint8_t*>(line.constData()),
                              static_cast<std::size_t>(line.size())),
                    now_);
                history_.Observe(status_.Gnss(), now_);
            }
        }
    }

private:
    ReceiverHistory& history_;
    ReceiverStatus::TimePoint now_ = ReceiverStatus::Clock::now();
    ReceiverStatus status_{now_};
    int second_ = 0;
};

// "Counts as reset" in the context menu of `field`, as the user picks it.
void markAsReset(QLineEdit* field, const QString& choice) {
    // The line edit's standard menu, with the choice added.
    auto answer = answerNext<QMenu>(QStringLiteral("qt_edit_menu"), [&choice](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->menu() && action->text() == QStringLiteral("Counts as reset")) {
                for (QAction* kind : action->menu()->actions())
                    if (kind->text() == choice)
                        kind->trigger();
            }
        }
        menu.close();
    });
    emit field->customContextMenuRequested(QPoint(2, 2));
    QVERIFY(answer->seen);
}

// "FIX 3d after 3.0 s" as seconds.
double secondsOf(const QByteArray& fixLine) {
    static const QRegularExpression seconds(QStringLiteral("after ([0-9.]+) s"));
    const auto match = seconds.match(QString::fromLatin1(fixLine));
    if (!match.hasMatch())
        qFatal("no time in %s", fixLine.constData());
    return match.captured(1).toDouble();
}

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The send fields' reset marks go to a directory of this test, not the user's settings.
        QVERIFY(settingsDir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    }
    void init() { QSettings().clear(); }

    void refreshesOnlyWhenTheHistoryChanged() {
        ReceiverHistory history;
        Feeder feeder(history);
        QWidget owner;
        const WindowClock liveClock;
        HistoryController controller(history, liveClock, &owner);
        views::HistoryWindow* window = controller.Window();
        window->Tabs()->setCurrentIndex(views::HistoryWindow::kDeviationTab);

        controller.Refresh();
        QCOMPARE(controller.Refreshes(), 1);
        QVERIFY(window->Deviation()->Data().points.empty());
        controller.Refresh();
        QCOMPARE(controller.Refreshes(), 1);

        feeder.feed(4);
        QCOMPARE(history.Cycles().Records().size(), 3u); // the fourth cycle has not ended
        controller.Refresh();
        QCOMPARE(controller.Refreshes(), 2);
        QCOMPARE(window->Deviation()->Data().points.size(), 3u);
        controller.Refresh();
        QCOMPARE(controller.Refreshes(), 2);

        // A trial's start is a change too, with no record appended.
        history.MarkStart(history::StartKind::Manual, ReceiverStatus::Clock::now());
        controller.Refresh();
        QCOMPARE(controller.Refreshes(), 3);

        // A tab behind the one shown is not given data until it comes to the front, and then
        // only once for the history as it is.
        QVERIFY(window->Chart()->Data().fixes.empty());
        window->Tabs()->setCurrentIndex(views::HistoryWindow::kOverTimeTab);
        QCOMPARE(controller.Refreshes(), 4);
        QCOMPARE(window->Chart()->Data().fixes.size(), 3u);
        window->Tabs()->setCurrentIndex(views::HistoryWindow::kDeviationTab);
        QCOMPARE(controller.Refreshes(), 4);
    }

    void resetHistoryEmptiesIt() {
        ReceiverHistory history;
        Feeder feeder(history);
        QWidget owner;
        const WindowClock liveClock;
        HistoryController controller(history, liveClock, &owner);
        controller.Window()->Tabs()->setCurrentIndex(views::HistoryWindow::kDeviationTab);
        feeder.feed(6);
        history.MarkStart(history::StartKind::Cold, ReceiverStatus::Clock::now());
        controller.Refresh();
        QCOMPARE(controller.Window()->Deviation()->Data().points.size(), 5u);
        QVERIFY(history.Cycles().Signals().MeanAt(120, 45).has_value()); // satellite 05

        auto* reset = controller.Window()->findChild<QPushButton*>("ResetHistory");
        QVERIFY(reset);
        QTest::mouseClick(reset, Qt::LeftButton);
        QVERIFY(history.Cycles().Records().empty());
        QVERIFY(history.Trials().Trials().empty());
        QVERIFY(!history.Cycles().Signals().MeanAt(120, 45).has_value());
        QVERIFY(controller.Window()->Deviation()->Data().points.empty());

        // It records again afterwards, from a cycle that began after the reset.
        feeder.feed(3);
        QCOMPARE(history.Cycles().Records().size(), 2u);
    }

    void aFieldMarkedAsResetStartsATrial_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("trials");
        QTest::addColumn<history::StartKind>("kind");
        QTest::newRow("not marked") << QString() << 0 << history::StartKind::Manual;
        QTest::newRow("marked No") << QStringLiteral("No") << 0 << history::StartKind::Manual;
        QTest::newRow("cold") << QStringLiteral("Cold") << 1 << history::StartKind::Cold;
        QTest::newRow("hot") << QStringLiteral("Hot") << 1 << history::StartKind::Hot;
    }
    void aFieldMarkedAsResetStartsATrial() {
        QFETCH(QString, choice);
        QFETCH(int, trials);
        QFETCH(history::StartKind, kind);
        WindowFixture f;
        auto* field = f.control<QLineEdit>("Edit41");
        if (!choice.isEmpty())
            markAsReset(field, choice);
        f.open();
        field->setText(QStringLiteral("$PMTK103"));
        f.click("SendButton4");
        QVERIFY(f.waitForLines("SendMemo", 1));
        const auto& started = f.form1->GetReceiverHistory().Trials().Trials();
        QCOMPARE(static_cast<int>(started.size()), trials);
        if (trials == 1)
            QCOMPARE(started.front().kind, kind);

        // The mark belongs to its field: another send field sends without a trial.
        f.click("SendButton3");
        QCOMPARE(static_cast<int>(f.form1->GetReceiverHistory().Trials().Trials().size()), trials);
    }

    void theStatusWindowsMenuOpensIt() {
        WindowFixture f;
        f.form1->ShowStatusWindow();
        auto* status = f.form1->findChild<StatusWindow*>();
        QVERIFY(!f.form1->GetHistoryController());
        auto answer = answerNext<QMenu>(QStringLiteral("StatusMenu"), [](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text() == QStringLiteral("Receiver History…"))
                    action->trigger();
            menu.close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                status->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(status, &event);
        QVERIFY(answer->seen);
        QVERIFY(f.form1->GetHistoryController());
        QVERIFY(f.form1->GetHistoryController()->Window()->isVisible());
    }

    // The simulator standing still: the history records its cycles and the deviation map shows
    // them; a cold start sent from a field marked as one is timed as the simulator timed it.
    void aColdStartOfTheSimulatorIsTimed() {
        SimulatorProcess simulator({"--stand-still", "--ttff-cold", "3"});
        WindowFixture f(WindowFixture::kPortsAsSet);
        auto* field = f.control<QLineEdit>("Edit41");
        markAsReset(field, QStringLiteral("Cold"));
        f.open();
        const ReceiverHistory& history = f.form1->GetReceiverHistory();
        QVERIFY(serveUntil([&] { return history.Cycles().Records().size() >= 3; }, 8000));
        f.form1->ShowHistoryWindow();
        views::HistoryWindow* window = f.form1->GetHistoryController()->Window();
        window->Tabs()->setCurrentIndex(views::HistoryWindow::kDeviationTab);
        QVERIFY(serveUntil([&] { return !window->Deviation()->Data().points.empty(); }, 2000));

        field->setText(QStringLiteral("$PMTK103"));
        f.click("SendButton4");
        const QByteArray fix3d = simulator.waitForLine("FIX 3d after", 10000);
        QVERIFY(!fix3d.isEmpty());
        const auto& trials = history.Trials().Trials();
        QVERIFY(serveUntil([&] { return trials.size() == 1 && trials.front().to3d.has_value(); },
                           3000));
        QCOMPARE(trials.front().kind, history::StartKind::Cold);
        QCOMPARE(trials.front().outcome, history::Trial::Outcome::Fixed);

        // The simulator times from the restart to the time tag of the cycle with the fix;
        // kelvora from the write of the command to reading that cycle's sentences. The command
        // reaches the simulator within a few milliseconds, and the cycle's GGA and GSA are read
        // within its first tenth of a second at 38400 baud; 0.6 s leaves room for a loaded
        // machine's scheduling without letting a whole cycle late (1 s) pass.
        const double simulated = secondsOf(fix3d);
        const double measured = std::chrono::duration<double>(*trials.front().to3d).count();
        qInfo("time to 3D: kelvora %.3f s, simulator %.1f s", measured, simulated);
        QVERIFY2(std::abs(measured - simulated) <= 0.6,
                 qPrintable(
                     QStringLiteral("kelvora %1 s, simulator %2 s").arg(measured).arg(simulated)));
    }

private:
    QTemporaryDir settingsDir_;
};

KELVORA_TEST_MAIN(TestHistoryWindow)
#include "tst_history_window.moc"
