// The time from a unit's last byte written into the line until the window has painted its line
// and handed the paint to the display server, at a serial rate: the harness writes units into
// a pseudo-terminal of its own, byte by byte at the baud rate, and watches the real window in
// the same process. A line counts as shown once its pane has taken it in and the window's next
// repaint (the update request that paints the window's dirty region and flushes it to the
// display) has run.
//
// latency --trace FILE --units N --per-second R --baud B [--key NAME]
//   NAME.median_ms, NAME.p99_ms, NAME.max_ms, NAME.units, NAME.seen (NAME is "latency")

#include "bench_support.h"
#include "main_window.h"
#include "measurements.h"
#include "trace_file.h"

#include "log_pane.h"
#include <QEvent>
#include <ctime>
#include <functional>
#include <thread>

namespace kelvora::bench {

namespace {

timespec monotonicTimespec(Clock::time_point at) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

void sleepUntil(Clock::time_point at) {
    // steady_clock is CLOCK_MONOTONIC here.
    timespec when = monotonicTimespec(at);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

// Calls back after each repaint of a window: the update request that paints its dirty region
// into the backing store and flushes it to the display server.
class RepaintWatch : public QObject {
public:
    RepaintWatch(QWidget& window, std::function<void()> painted)
        : window_(window), painted_(std::move(painted)) {
        window_.installEventFilter(this);
    }
    ~RepaintWatch() override { window_.removeEventFilter(this); }
    RepaintWatch(const RepaintWatch&) = delete;
    RepaintWatch& operator=(const RepaintWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || event->type() != QEvent::UpdateRequest || inside_)
            return false;
        inside_ = true;
        // QWidget::event is protected; QObject's is the same virtual function, public.
        static_cast<QObject&>(window_).event(event);
        inside_ = false;
        painted_();
        return true;
    }

private:
    QWidget& window_;
    std::function<void()> painted_;
    bool inside_ = false;
};

} // namespace

int MeasureLatency(const Arguments& args) {
    const std::string tracePath = args.Text("--trace", "");
    const long long count = args.Number("--units", 300);
    const long long perSecond = args.Number("--per-second", 10);
    const long long baud = args.Number("--baud", 38400);
    const std::string key = args.Text("--key", "latency");
    auto trace = ReadTrace(tracePath);
    if (!trace || trace->units.empty()) {
        Note("latency: cannot read the trace " + tracePath);
        return 1;
    }
    // The units in the order of the trace, as the receiver sent them.
    std::vector<const TraceUnit*> units;
    std::vector<std::size_t> gpsOrder;
    std::vector<std::size_t> tmcOrder;
    for (long long i = 0; i < count; ++i) {
        const TraceUnit& unit = trace->units[static_cast<std::size_t>(i) % trace->units.size()];
        (unit.InFramePane() ? tmcOrder : gpsOrder).push_back(units.size());
        units.push_back(&unit);
    }

    OwnTerminal terminal;
    MapComOne(terminal.SlavePath());
    Windows windows;
    LogPane& gps = windows.Pane("GpsMemo");
    LogPane& tmc = windows.Pane("TmcMemo");
    const int gpsBase = gps.LineCount();
    const int tmcBase = tmc.LineCount();
    if (!windows.Open()) {
        Note("latency: the port did not open");
        return 1;
    }

    std::vector<Clock::time_point> written(units.size());
    std::vector<Clock::time_point> seen(units.size());
    std::size_t seenCount = 0;
    // Units whose lines a pane has taken in and the window has not painted yet.
    std::vector<std::size_t> taken;
    auto watch = [&](LogPane& pane, int base, const std::vector<std::size_t>& order,
                     std::size_t& shown) {
        return QObject::connect(&pane, &LogPane::LinesShown, &pane,
                                [&pane, base, &order, &shown, &taken] {
                                    auto lines = static_cast<std::size_t>(pane.LineCount() - base);
                                    for (; shown < lines && shown < order.size(); ++shown)
                                        taken.push_back(order[shown]);
                                });
    };
    RepaintWatch repaints(windows.Form(), [&] {
        const Clock::time_point now = Clock::now();
        for (std::size_t unit : taken)
            seen[unit] = now;
        seenCount += taken.size();
        taken.clear();
    });
    std::size_t gpsShown = 0;
    std::size_t tmcShown = 0;
    QMetaObject::Connection gpsWatch = watch(gps, gpsBase, gpsOrder, gpsShown);
    QMetaObject::Connection tmcWatch = watch(tmc, tmcBase, tmcOrder, tmcShown);

    // Ten bits a byte on the line; each unit starts at its slot or when the previous has gone.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / baud);
    const auto slot = std::chrono::nanoseconds(1'000'000'000LL / perSecond);
    std::thread writer([&] {
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(200);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const Clock::time_point slotStart = next;
            for (char byte : units[i]->wire) {
                sleepUntil(next);
                terminal.WriteAll(std::string_view(&byte, 1));
                next += byteTime;
            }
            written[i] = Clock::now();
            next = std::max(next, slotStart + slot);
        }
    });
    const std::size_t total = units.size();
    SpinUntil([&] { return seenCount >= total; },
              static_cast<int>(2000 + 2000 * count / perSecond + 5000));
    writer.join();
    SpinFor(200);
    QObject::disconnect(gpsWatch);
    QObject::disconnect(tmcWatch);
    windows.Close();

    std::vector<double> latencies;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (seen[i] != Clock::time_point{})
            latencies.push_back(MillisecondsBetween(written[i], seen[i]));
    Emit(key + ".units", static_cast<double>(units.size()));
    Emit(key + ".seen", static_cast<double>(latencies.size()));
    Emit(key + ".baud", static_cast<double>(baud));
    Emit(key + ".per_second", static_cast<double>(perSecond));
    Emit(key + ".median_ms", Median(latencies));
    Emit(key + ".p99_ms", Percentile(latencies, 0.99));
    Emit(key + ".max_ms", Percentile(latencies, 1.0));
    return latencies.size() == units.size() ? 0 : 1;
}

} // namespace kelvora::bench
