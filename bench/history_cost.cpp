// kelvora-bench-history SUBCOMMAND [--option value ...]
//
// What the history of reporting cycles costs, with the simulator's sentences made by its own
// code (sky_stream.h) and fed as the main window feeds them: ReceiverStatus::FeedNmeaLine
// for each line, then ReceiverHistory::Observe; once a second the window's history timer,
// ReceiverStatus::Tick and ReceiverHistory::Observe. Each line is taken to arrive when its last
// byte would at 38400 baud, ten bits a byte; the timer fires 750 ms into the second or after
// the second's last line, whichever is later. Times are the process's synthetic clock, so the
// benchmark runs as fast as the processor lets it.
//
//   cycle --cycles N --rounds R [--systems three|all] [--pool S]
//     The cost per reporting cycle with every view closed. Three receivers are fed the same
//     sentences: without the history, with it, and with it and each Observe timed on its own.
//     Each round runs N cycles of each, in turns, and takes the thread's processor time; the
//     history's cost is the difference of the first two within a round. The history starts
//     empty and fills, so a run of more than a day's cycles includes its thinning; the thinning
//     is also timed on its own, in a full store. The timed receiver's figures are wall time,
//     with the clock's own cost and whatever preempted the thread.
//     history.cycle.* (microseconds per cycle, the median of the rounds with _min and _max)
//
//   load [--cycles N] [--reps R] [--systems three|all]
//     A history of N cycles (a day by default) of a receiver standing still, then: the
//     adapter's parts (the data the views draw) on their own; for each of the tabs Over time,
//     Deviation and Signal map, from a new window being shown on that tab until its view's
//     first paint has ended (the controller hands the views their data when the window shows);
//     and, with the window shown on Over time, one refresh with all data made anew and the
//     chart repainted, what the window does once a second while cycles come in.
//     history.load.* (milliseconds, median of R with _min and _max; _cpu_ms the thread's
//     processor time, the others wall time)
//
// Run it with QT_QPA_PLATFORM=offscreen (the default here) in a Release build.

#include "bench_support.h"
#include "paint_counter.h"
#include "sky_stream.h"

#include "history_controller.h"
#include "history_views.h"
#include "history_window.h"
#include "receiver_history.h"
#include "receiver_status.h"
#include "window_clock.h"

#include <QApplication>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace kelvora::bench {
namespace {

using namespace std::chrono_literals;
using TimePoint = ReceiverStatus::TimePoint;

constexpr double kBaud = 38400;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Emits key (the median), key_min and key_max.
void emitSpread(const std::string& key, const std::vector<double>& values) {
    Emit(key, Median(values));
    Emit(key + "_min", *std::min_element(values.begin(), values.end()));
    Emit(key + "_max", *std::max_element(values.begin(), values.end()));
}

SkySettings skyOf(const Arguments& args, bool standStill) {
    SkySettings settings;
    settings.allSystems = args.Text("--systems", "three") == "all";
    settings.standStill = standStill;
    return settings;
}

// A receiver as the main window holds it: its status and, unless left out, its history.
class Receiver {
public:
    Receiver(bool withHistory, bool timed)
        : history_(withHistory ? std::make_unique<ReceiverHistory>() : nullptr), timed_(timed) {}

    // One second of sentences, then the history timer.
    void FeedSecond(const std::vector<std::string>& lines) {
        const TimePoint begin = start_ + std::chrono::seconds(second_++);
        TimePoint now = begin;
        std::size_t bytes = 0;
        for (const std::string& line : lines) {
            bytes += line.size();
            now = begin + std::chrono::microseconds(
                              static_cast<long long>(static_cast<double>(bytes) * 10e6 / kBaud));
            status_.FeedNmeaLine(
                std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()), now);
            observe(now);
        }
        if (history_) {
            now = std::max(now, begin + 750ms);
            status_.Tick(now);
            observe(now);
        }
    }

    [[nodiscard]] const ReceiverHistory* History() const { return history_.get(); }
    [[nodiscard]] ReceiverHistory* History() { return history_.get(); }
    // The time spent in Observe when timed, and the longest call.
    [[nodiscard]] double ObserveSeconds() const { return observeSeconds_; }
    [[nodiscard]] double LongestObserveSeconds() const { return longestObserve_; }
    void RestartTimes() { observeSeconds_ = 0; }

private:
    void observe(TimePoint now) {
        if (!history_)
            return;
        if (!timed_) {
            history_->Observe(status_.Gnss(), now);
            return;
        }
        const Clock::time_point before = Clock::now();
        history_->Observe(status_.Gnss(), now);
        const double seconds = SecondsBetween(before, Clock::now());
        observeSeconds_ += seconds;
        longestObserve_ = std::max(longestObserve_, seconds);
    }

    TimePoint start_ = ReceiverStatus::Clock::now();
    ReceiverStatus status_{start_};
    std::unique_ptr<ReceiverHistory> history_;
    bool timed_ = false;
    std::int64_t second_ = 0;
    double observeSeconds_ = 0;
    double longestObserve_ = 0;
};

struct RecordFigures {
    double inView = 0;      // satellites in view, mean over the records that know it
    double signalsKept = 0; // signals kept per record, mean
    std::size_t records = 0;
};

RecordFigures figuresOf(const history::History& cycles) {
    RecordFigures figures;
    std::size_t known = 0;
    for (const history::CycleRecord& record : cycles.Records()) {
        if (const auto inView = record.InViewTotal()) {
            figures.inView += *inView;
            ++known;
        }
        figures.signalsKept += static_cast<double>(record.SignalCount());
    }
    figures.records = cycles.Records().size();
    if (known)
        figures.inView /= static_cast<double>(known);
    if (figures.records)
        figures.signalsKept /= static_cast<double>(figures.records);
    return figures;
}

int measureCycles(const Arguments& args) {
    const long long cycles = args.Number("--cycles", 20'000);
    const long long rounds = args.Number("--rounds", 5);
    const long long poolSeconds = args.Number("--pool", 3600);
    SkyStream sky(skyOf(args, false), poolSeconds);
    std::vector<std::vector<std::string>> pool;
    double lines = 0;
    double bytes = 0;
    for (long long s = 0; s < poolSeconds; ++s) {
        pool.push_back(sky.NextSecond());
        lines += static_cast<double>(pool.back().size());
        for (const std::string& line : pool.back())
            bytes += static_cast<double>(line.size());
    }
    Emit("history.cycle.lines_per_cycle", lines / static_cast<double>(poolSeconds));
    Emit("history.cycle.bytes_per_cycle", bytes / static_cast<double>(poolSeconds));

    Receiver without(false, false);
    Receiver with(true, false);
    Receiver timed(true, true);
    Receiver* receivers[] = {&without, &with, &timed};
    std::vector<double> withoutUs;
    std::vector<double> withUs;
    std::vector<double> historyUs;
    std::vector<double> observeUs;
    std::size_t next = 0;
    for (long long round = 0; round < rounds; ++round) {
        double perCycle[3] = {};
        // Each round starts with another of the three, so that none always runs first.
        for (int turn = 0; turn < 3; ++turn) {
            const int which = static_cast<int>((round + turn) % 3);
            Receiver& receiver = *receivers[which];
            receiver.RestartTimes();
            std::size_t at = next;
            const double before = threadCpuSeconds();
            for (long long c = 0; c < cycles; ++c)
                receiver.FeedSecond(pool[at++ % pool.size()]);
            perCycle[which] = (threadCpuSeconds() - before) * 1e6 / static_cast<double>(cycles);
        }
        next += static_cast<std::size_t>(cycles);
        withoutUs.push_back(perCycle[0]);
        withUs.push_back(perCycle[1]);
        historyUs.push_back(perCycle[1] - perCycle[0]);
        observeUs.push_back(timed.ObserveSeconds() * 1e6 / static_cast<double>(cycles));
        Note("round " + std::to_string(round + 1) + ": without " + std::to_string(perCycle[0]) +
             " us, with " + std::to_string(perCycle[1]) + " us a cycle");
    }
    Emit("history.cycle.cycles", static_cast<double>(cycles * rounds));
    emitSpread("history.cycle.without_us", withoutUs);
    emitSpread("history.cycle.with_us", withUs);
    emitSpread("history.cycle.history_us", historyUs);
    // Microseconds a second at one cycle a second, as a share of one core in percent.
    Emit("history.cycle.history_percent", Median(historyUs) / 1e4);
    Emit("history.cycle.history_percent_max",
         *std::max_element(historyUs.begin(), historyUs.end()) / 1e4);
    emitSpread("history.cycle.observe_timed_us", observeUs);
    Emit("history.cycle.longest_observe_us", timed.LongestObserveSeconds() * 1e6);
    const history::History& store = with.History()->Cycles();
    Emit("history.cycle.thinnings", store.Thinnings());
    // The append that finds the store full and thins it, once in half a day at 1 Hz: its
    // processor time, with a store of the last record seen.
    std::vector<double> thinningMs;
    if (!store.Records().empty()) {
        const history::CycleRecord last = store.Records().back();
        history::History full;
        for (int r = 0; r < 3; ++r) {
            full.Reset();
            history::CycleRecord record = last;
            for (std::size_t i = 0; i < full.Capacity(); ++i) {
                record.SetTime(last.Time() + std::chrono::seconds(i));
                full.Append(record);
            }
            record.SetTime(record.Time() + 1s);
            const double before = threadCpuSeconds();
            full.Append(record);
            thinningMs.push_back((threadCpuSeconds() - before) * 1e3);
        }
        emitSpread("history.cycle.thinning_ms", thinningMs);
        Emit("history.cycle.thinning_us_per_cycle",
             Median(thinningMs) * 1e3 / static_cast<double>(full.Capacity() / 2));
    }
    const RecordFigures figures = figuresOf(store);
    Emit("history.cycle.in_view", figures.inView);
    Emit("history.cycle.signals_per_record", figures.signalsKept);
    return 0;
}

QWidget* viewOf(views::HistoryWindow& window, int tab) {
    switch (tab) {
    case 0:
        return window.Chart();
    case 1:
        return window.Deviation();
    default:
        return window.Signal();
    }
}

// Runs the event loop until the counter saw a paint and the loop has nothing more to do;
// false after timeoutMs without one.
bool waitForPaint(const PaintCounter& paints, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (paints.Count() == 0) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Processor time of the thread, in milliseconds, of each of `reps` calls; a call that returns
// the seconds it took itself is taken at its word, and its first call is left out.
template <typename Function> std::vector<double> cpuTimesMs(long long reps, Function once) {
    std::vector<double> times;
    for (long long r = 0; r < reps; ++r) {
        const double before = threadCpuSeconds();
        if constexpr (std::is_void_v<decltype(once())>) {
            once();
            times.push_back((threadCpuSeconds() - before) * 1e3);
        } else {
            const double seconds = once();
            if (r > 0)
                times.push_back(seconds * 1e3);
        }
    }
    return times;
}

int measureLoad(const Arguments& args) {
    const WindowClock liveClock;
    const long long cycles = args.Number("--cycles", static_cast<long long>(86'400));
    const long long reps = args.Number("--reps", 5);
    const QSize windowSize(900, 560);

    Receiver receiver(true, false);
    {
        SkyStream sky(skyOf(args, true), cycles + 1);
        const Clock::time_point start = Clock::now();
        // A cycle is recorded once the next one begins.
        for (long long s = 0; s <= cycles; ++s)
            receiver.FeedSecond(sky.NextSecond());
        Note("the history of " + std::to_string(cycles) + " cycles took " +
             std::to_string(SecondsBetween(start, Clock::now())) + " s to make");
    }
    ReceiverHistory& history = *receiver.History();
    const RecordFigures figures = figuresOf(history.Cycles());
    Emit("history.load.records", static_cast<double>(figures.records));
    Emit("history.load.in_view", figures.inView);
    Emit("history.load.signals_per_record", figures.signalsKept);

    const auto records = history.Cycles().Records();
    std::vector<history_views::SatelliteKey> strongest;
    emitSpread("history.load.adapter.strongest_cpu_ms", cpuTimesMs(reps, [&] {
                   strongest = history_views::StrongestSatellites(
                       records, history_views::kStrongestSatellites);
               }));
    // As in the window, the data made last is kept while the next is made, and freed after the
    // time is taken. The first call is not timed: it takes fresh pages from the system, which
    // later calls take from the allocator (a page fault costs some microseconds here).
    std::optional<views::TimeChartData> chart;
    emitSpread("history.load.adapter.chart_cpu_ms", cpuTimesMs(reps + 1, [&] {
                   const auto previous = std::move(chart);
                   const double before = threadCpuSeconds();
                   chart = history_views::ChartDataOf(records, strongest);
                   return threadCpuSeconds() - before;
               }));
    chart.reset();
    std::optional<views::DeviationData> deviation;
    emitSpread("history.load.adapter.deviation_cpu_ms", cpuTimesMs(reps + 1, [&] {
                   const auto previous = std::move(deviation);
                   const double before = threadCpuSeconds();
                   deviation = history_views::DeviationDataOf(records, std::nullopt, 1);
                   return threadCpuSeconds() - before;
               }));
    deviation.reset();
    emitSpread("history.load.adapter.signal_map_cpu_ms", cpuTimesMs(reps, [&] {
                   const auto data = history_views::SignalMapDataOf(history.Cycles().Signals());
                   (void)data;
               }));

    const char* tabNames[] = {"over_time", "deviation", "signal_map"};
    // Interleaved: one of each tab in turn, reps times.
    std::vector<double> firstPaintMs[3];
    std::vector<double> firstPaintCpuMs[3];
    for (long long r = 0; r < reps; ++r) {
        for (int tab = 0; tab < 3; ++tab) {
            QWidget owner;
            auto* controller = new HistoryController(history, liveClock, &owner);
            views::HistoryWindow& window = *controller->Window();
            window.resize(windowSize);
            window.Tabs()->setCurrentIndex(tab);
            PaintCounter paints(viewOf(window, tab));
            const double cpuBefore = threadCpuSeconds();
            const Clock::time_point start = Clock::now();
            controller->Show();
            if (!waitForPaint(paints, 60'000)) {
                Note(std::string("load: the ") + tabNames[tab] + " tab was never painted");
                return 1;
            }
            firstPaintMs[tab].push_back(MillisecondsBetween(start, Clock::now()));
            firstPaintCpuMs[tab].push_back((threadCpuSeconds() - cpuBefore) * 1e3);
        }
    }
    for (int tab = 0; tab < 3; ++tab) {
        emitSpread(std::string("history.load.") + tabNames[tab] + "_ms", firstPaintMs[tab]);
        emitSpread(std::string("history.load.") + tabNames[tab] + "_cpu_ms", firstPaintCpuMs[tab]);
    }

    // Shown on Over time with the whole day: a refresh after a change of the history (a trial's
    // start here; a new cycle costs the same, since the tab's data is made anew from the whole
    // history) and the chart's repaint.
    QWidget owner;
    auto* controller = new HistoryController(history, liveClock, &owner);
    views::HistoryWindow& window = *controller->Window();
    window.resize(windowSize);
    PaintCounter paints(window.Chart());
    controller->Show();
    if (!waitForPaint(paints, 60'000))
        return 1;
    std::vector<double> refreshMs;
    std::vector<double> refreshCpuMs;
    for (long long r = 0; r < reps; ++r) {
        SpinFor(50);
        paints.Restart();
        const double cpuBefore = threadCpuSeconds();
        const Clock::time_point start = Clock::now();
        history.MarkStart(history::StartKind::Manual, Clock::now());
        controller->Refresh();
        if (!waitForPaint(paints, 60'000))
            return 1;
        refreshMs.push_back(MillisecondsBetween(start, Clock::now()));
        refreshCpuMs.push_back((threadCpuSeconds() - cpuBefore) * 1e3);
    }
    emitSpread("history.load.refresh_ms", refreshMs);
    emitSpread("history.load.refresh_cpu_ms", refreshCpuMs);

    // The window left open on Over time with the day, the history changing once a second as at
    // 1 Hz: the processor time that its timer's refreshes and the repaints take.
    const long long shownSeconds = args.Number("--shown-seconds", 20);
    paints.Restart();
    const int refreshesBefore = controller->Refreshes();
    const double cpuBefore = threadCpuSeconds();
    const Clock::time_point start = Clock::now();
    for (long long second = 0; second < shownSeconds; ++second) {
        history.MarkStart(history::StartKind::Manual, Clock::now());
        SpinFor(1000);
    }
    const double seconds = SecondsBetween(start, Clock::now());
    Emit("history.load.shown_percent", 100 * (threadCpuSeconds() - cpuBefore) / seconds);
    Emit("history.load.shown_refreshes_per_second",
         (controller->Refreshes() - refreshesBefore) / seconds);
    Emit("history.load.shown_paints_per_second", paints.Count() / seconds);
    return 0;
}

} // namespace
} // namespace kelvora::bench

int main(int argc, char** argv) {
    using namespace kelvora::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s cycle|load [--option value ...]\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string_view command = argv[1];
    Arguments args(argc, argv, 2);
    try {
        Emit("machine.load", std::string_view(LoadAverage()));
        if (command == "cycle")
            return measureCycles(args);
        if (command == "load") {
            QApplication app(argc, argv);
            return measureLoad(args);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s %s: %s\n", argv[0], argv[1], error.what());
        return 1;
    }
    std::fprintf(stderr, "%s: unknown subcommand %s\n", argv[0], argv[1]);
    return 2;
}
