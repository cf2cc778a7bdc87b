// Processor time the program takes per second of wall time, for the whole process (all
// threads), with the port open in three situations:
//   live  the simulator sends as a receiver does, paced at 38400 baud, RDS/TMC on
//   idle  a pseudo-terminal of the harness's own on which nothing arrives
//   gone  that pseudo-terminal's master side closed after Open: the device has gone away
//
// cpu --mode live|idle|gone --seconds S --warmup W [--status status|history]
//   cpu.<mode>.percent, cpu.<mode>.units_per_second; with the Receiver Status window shown,
//   cpu.<mode>_status.*; with the Receiver History window shown on its charts (Over time),
//   cpu.<mode>_history.*, and how often the chart was painted: per second over the
//   measurement, the most within any one second, and the cycles the history held at the end.

#include "bench_support.h"
#include "main_window.h"
#include "measurements.h"
#include "paint_counter.h"
#include "simulator_process.h"

#include "history_window.h"

#include "log_pane.h"
#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <memory>

namespace kelvora::bench {

int MeasureCpu(const Arguments& args) {
    const std::string mode = args.Text("--mode", "idle");
    const long long seconds = args.Number("--seconds", 10);
    const long long warmup = args.Number("--warmup", 2);
    const std::string shown = args.Text("--status", "");
    const bool withStatus = shown == "status";
    const bool withHistory = shown == "history";
    const std::string key =
        "cpu." + mode + (withStatus ? "_status" : "") + (withHistory ? "_history" : "");
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<OwnTerminal> terminal;
    if (mode == "live") {
        sim = std::make_unique<SimulatorProcess>(
            std::vector<std::string>{"--start-rds", "--baud", "38400", "--seed", "7"});
        MapComOne(sim->SlavePath());
    } else {
        terminal = std::make_unique<OwnTerminal>();
        MapComOne(terminal->SlavePath());
    }
    Windows windows;
    LogPane& gps = windows.Pane("GpsMemo");
    LogPane& tmc = windows.Pane("TmcMemo");
    if (withStatus)
        windows.Form().ShowStatusWindow();
    std::unique_ptr<PaintCounter> chartPaints;
    if (withHistory) {
        windows.Form().ShowHistoryWindow();
        auto* history = windows.Form().findChild<views::HistoryWindow*>();
        if (!history) {
            Note("cpu: no Receiver History window");
            return 1;
        }
        history->Tabs()->setCurrentIndex(0);
        chartPaints = std::make_unique<PaintCounter>(history->Chart());
    }
    if (!windows.Open()) {
        Note("cpu: the port did not open");
        return 1;
    }
    // The window says in a box that the device has gone; the box is answered as a user would,
    // so that its own event loop does not hold the measurement up.
    bool lostSaid = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&lostSaid] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->objectName() == QLatin1String("PortLost")) {
            lostSaid = true;
            box->accept();
        }
    });
    if (mode == "gone") {
        answer.start(50);
        terminal->CloseMaster();
    }
    SpinFor(static_cast<int>(warmup * 1000));
    const int linesBefore = gps.LineCount() + tmc.LineCount();
    if (chartPaints)
        chartPaints->Restart();
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    SpinFor(static_cast<int>(seconds * 1000));
    const double cpuAfter = ProcessCpuSeconds();
    const Clock::time_point end = Clock::now();
    const int linesAfter = gps.LineCount() + tmc.LineCount();
    const double wall = SecondsBetween(start, end);
    Emit(key + ".percent", 100.0 * (cpuAfter - cpuBefore) / wall);
    Emit(key + ".units_per_second", (linesAfter - linesBefore) / wall);
    Emit(key + ".port_open", windows.Form().IsPortOpen() ? 1 : 0);
    if (mode == "gone")
        Emit(key + ".port_lost_said", lostSaid ? 1 : 0);
    if (chartPaints) {
        Emit(key + ".chart_paints_per_second", chartPaints->Count() / wall);
        Emit(key + ".chart_paints_most_in_a_second", chartPaints->MostInOneSecond());
        Emit(key + ".history_cycles",
             static_cast<double>(windows.Form().GetReceiverHistory().Cycles().Records().size()));
    }
    Emit("machine.load", std::string_view(LoadAverage()));
    return 0;
}

} // namespace kelvora::bench
