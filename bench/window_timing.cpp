// Two moments the user waits for: "Close" while data floods in, and the start-up.
//
// close --reps R --flood-ms F
//   close.ms (one per repetition): OpenCloseButtonClick from its call until it has returned
//   with the window Closed, after F ms of an unpaced mixed flood
// startup [--exec-ns T]
//   startup.construct_to_painted_ms: from before the main window is created, as the program's
//     start-up creates it (main window, data window, centred, shown), until its first paint
//     has been done
//   startup.main_to_painted_ms: from entering main(), before the application object
//   startup.exec_to_painted_ms: from T, the system clock in ns just before the process was
//     started (given by the caller)

#include "bench_support.h"
#include "data_window.h"
#include "main_window.h"
#include "measurements.h"
#include "simulator_process.h"

#include "log_pane.h"
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace kelvora::bench {

int MeasureClose(const Arguments& args) {
    const long long reps = args.Number("--reps", 10);
    const long long floodMs = args.Number("--flood-ms", 500);
    SimulatorProcess sim(
        {"--flood", "1000000000", "--flood-kind", "mix", "--wait-for-command", "--seed", "11"});
    MapComOne(sim.SlavePath());
    Windows windows;
    LogPane& gps = windows.Pane("GpsMemo");
    LogPane& tmc = windows.Pane("TmcMemo");
    bool flooding = true;
    for (long long rep = 0; rep < reps; ++rep) {
        if (!windows.Open()) {
            Note("close: the port did not open");
            return 1;
        }
        if (rep == 0)
            windows.Form().SendButton1Click();
        const int before = gps.LineCount() + tmc.LineCount();
        SpinFor(static_cast<int>(floodMs));
        const int arrived = gps.LineCount() + tmc.LineCount() - before;
        flooding = flooding && arrived > 100;
        const Clock::time_point start = Clock::now();
        windows.Form().OpenCloseButtonClick();
        const Clock::time_point end = Clock::now();
        if (windows.Form().IsPortOpen()) {
            Note("close: the window stayed open");
            return 1;
        }
        Emit("close.ms", MillisecondsBetween(start, end));
        Emit("close.units_during_flood", arrived);
    }
    Emit("close.flooding", flooding ? "yes" : "no");
    return 0;
}

namespace {

// Notes the end of the main window's first paint: the paint event is seen on its way in, and
// the time taken once the event loop comes back, when the whole window has been painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] {
                paintedAt_ = Clock::now();
                done_ = true;
            });
        }
        return QObject::eventFilter(watched, event);
    }
    [[nodiscard]] bool Done() const { return done_; }
    [[nodiscard]] Clock::time_point PaintedAt() const { return paintedAt_; }

private:
    bool seen_ = false;
    bool done_ = false;
    Clock::time_point paintedAt_;
};

long long systemNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int MeasureStartup(const Arguments& args, long long startedAtNs) {
    const long long execNs = args.Number("--exec-ns", 0);
    const Clock::time_point before = Clock::now();
    const long long beforeNs = systemNs();
    // As the program's start-up does it.
    TForm1 form1;
    auto* form2 = new TForm2(form1);
    form1.SetDataWindow(form2);
    FirstPaint paint;
    form1.installEventFilter(&paint);
    QRect area = form1.screen()->availableGeometry();
    QRect frame = form1.frameGeometry();
    frame.moveCenter(area.center());
    form1.move(frame.topLeft());
    form1.show();
    if (!SpinUntil([&] { return paint.Done(); }, 10'000, 1)) {
        Note("startup: the main window was never painted");
        return 1;
    }
    const double constructToPainted = MillisecondsBetween(before, paint.PaintedAt());
    const double beforeAfterMain = static_cast<double>(beforeNs - startedAtNs) / 1e6;
    Emit("qt.version", qVersion());
    Emit("startup.construct_to_painted_ms", constructToPainted);
    Emit("startup.main_to_painted_ms", beforeAfterMain + constructToPainted);
    if (execNs > 0)
        Emit("startup.exec_to_painted_ms",
             static_cast<double>(beforeNs - execNs) / 1e6 + constructToPainted);
    return 0;
}

} // namespace kelvora::bench
