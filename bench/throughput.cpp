// The whole receive path under an unpaced flood from the simulator, against the two ceilings
// of a reader on the same kind of pseudo-terminal and flood: a plain blocking read of one byte
// per call, and a bulk read of up to 4096 bytes per call. Each repetition runs all three, in
// an order that rotates, so that a change in the machine's load falls on all alike; the
// ratios are taken within a repetition.
//
// throughput --kind nmea|frames|mix --units N --reps R --seed S --work DIR
//            [--only window|plain|bulk]
//   throughput.<kind>.window.bytes_per_second, .window.units_per_second  (one per repetition)
//   throughput.<kind>.plain.bytes_per_second, .bulk.bytes_per_second     (one per repetition)
//   throughput.<kind>.ratio_plain, .ratio_bulk: window / loop of the same repetition
//   throughput.<kind>.check=OK|FAIL and throughput.<kind>.check_detail   (every repetition)

#include "bench_support.h"
#include "log_pane.h"
#include "main_window.h"
#include "measurements.h"
#include "simulator_process.h"
#include "trace_file.h"

#include "log_pane.h"
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace kelvora::bench {

namespace {

constexpr int kFloodTimeoutMs = 300'000;

struct FloodRun {
    double seconds = 0;
    std::uint64_t bytes = 0;
    std::uint64_t units = 0;
    bool ok = false;
    std::string detail;
};

std::vector<std::string> floodOptions(const std::string& kind, long long units, long long seed,
                                      const std::string& tracePath) {
    return {"--flood", std::to_string(units), "--flood-kind", kind,     "--wait-for-command",
            "--seed",  std::to_string(seed),  "--trace",      tracePath};
}

// Every unit of the trace in its pane, in order: sentences and noise in the NMEA pane,
// frames and replies in the frame pane.
std::string compareWithTrace(const Trace& trace, const QStringList& gps, const QStringList& tmc) {
    qsizetype g = 0;
    qsizetype t = 0;
    for (std::size_t i = 0; i < trace.units.size(); ++i) {
        const TraceUnit& unit = trace.units[i];
        const QStringList& pane = unit.InFramePane() ? tmc : gps;
        qsizetype& at = unit.InFramePane() ? t : g;
        const char* name = unit.InFramePane() ? "TmcMemo" : "GpsMemo";
        QString expected =
            QString::fromLatin1(unit.paneLine.data(), static_cast<qsizetype>(unit.paneLine.size()));
        if (at >= pane.size())
            return "unit " + std::to_string(i) + " missing from " + name;
        if (pane[at] != expected)
            return "unit " + std::to_string(i) + " differs in " + name + " line " +
                   std::to_string(at) + ": '" + pane[at].toStdString() + "'";
        ++at;
    }
    if (g != gps.size() || t != tmc.size())
        return "the panes hold lines that were not sent";
    return {};
}

FloodRun windowFlood(const std::string& kind, long long units, long long seed,
                     const std::string& tracePath, bool withStatus) {
    FloodRun run;
    SimulatorProcess sim(floodOptions(kind, units, seed, tracePath));
    MapComOne(sim.SlavePath());
    Windows windows;
    if (withStatus)
        windows.Form().ShowStatusWindow();
    LogPane& gps = windows.Pane("GpsMemo");
    LogPane& tmc = windows.Pane("TmcMemo");
    const int gpsBase = gps.LineCount();
    const int tmcBase = tmc.LineCount();
    if (!windows.Open()) {
        run.detail = "the port did not open";
        return run;
    }
    // The moment the last unit became a line of its pane's document.
    bool complete = false;
    Clock::time_point end;
    Clock::time_point lastLine = Clock::now();
    auto look = [&] {
        lastLine = Clock::now();
        if (!complete &&
            static_cast<long long>(gps.LineCount() + tmc.LineCount()) - gpsBase - tmcBase >=
                units) {
            complete = true;
            end = lastLine;
        }
    };
    QMetaObject::Connection gpsWatch = QObject::connect(&gps, &LogPane::LinesShown, &gps, look);
    QMetaObject::Connection tmcWatch = QObject::connect(&tmc, &LogPane::LinesShown, &tmc, look);

    // "Send 01" writes the start command through the port, which sets the flood going.
    const Clock::time_point start = Clock::now();
    windows.Form().SendButton1Click();
    // Units that never come: the flood is over and no line has come for a while.
    auto givenUp = [&] {
        return SecondsBetween(lastLine, Clock::now()) > 3 && sim.Line("FLOOD_DONE");
    };
    SpinUntil([&] { return complete || givenUp(); }, kFloodTimeoutMs);
    QObject::disconnect(gpsWatch);
    QObject::disconnect(tmcWatch);
    windows.Close();
    if (!sim.Line("FLOOD_DONE", 10'000)) {
        run.detail = "the simulator did not finish";
        return run;
    }
    auto trace = ReadTrace(tracePath);
    if (!trace) {
        run.detail = "unreadable trace " + tracePath;
        return run;
    }
    // What was sent against what the panes show, whether or not every unit came.
    QStringList gpsLines = windows.Pane("GpsMemo").Lines().mid(gpsBase);
    QStringList tmcLines = windows.Pane("TmcMemo").Lines().mid(tmcBase);
    run.detail = compareWithTrace(*trace, gpsLines, tmcLines);
    if (run.detail.empty() && trace->units.size() != static_cast<std::size_t>(units))
        run.detail = "the simulator sent " + std::to_string(trace->units.size()) + " units";
    if (run.detail.empty() && !complete)
        run.detail = "the last unit came too late";
    run.ok = run.detail.empty();
    if (run.ok)
        run.detail = std::to_string(gpsLines.size()) + " NMEA lines, " +
                     std::to_string(tmcLines.size()) + " frame lines, in order";
    run.seconds = SecondsBetween(start, end);
    run.bytes = trace->wireBytes;
    run.units = trace->units.size();
    return run;
}

// The least a reader can do: one blocking read call per byte (plain), or per whatever is
// waiting, up to 4096 bytes (bulk). A read waits up to 200 ms (VTIME) so that the end of the
// flood can be noticed; while bytes stream in it returns at once.
FloodRun loopFlood(const std::string& kind, long long units, long long seed,
                   const std::string& tracePath, bool bulk) {
    FloodRun run;
    SimulatorProcess sim(floodOptions(kind, units, seed, tracePath));
    int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        run.detail = "cannot open " + sim.SlavePath();
        return run;
    }
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 2;
    tcsetattr(fd, TCSANOW, &settings);
    tcflush(fd, TCIFLUSH);

    std::uint64_t count = 0;
    std::optional<std::uint64_t> expected;
    const std::uint8_t startByte = 0xFF;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    if (::write(fd, &startByte, 1) != 1) {
        ::close(fd);
        run.detail = "cannot write to " + sim.SlavePath();
        return run;
    }
    std::uint8_t buffer[4096];
    const std::size_t size = bulk ? sizeof buffer : 1;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n > 0) {
            count += static_cast<std::uint64_t>(n);
            last = Clock::now();
        } else if (n == 0) {
            // Quiet for a while: the flood may be over. Its size is in the trace once it is.
            if (!expected && sim.Line("FLOOD_DONE")) {
                if (auto trace = ReadTrace(tracePath)) {
                    expected = trace->wireBytes;
                    run.units = trace->units.size();
                }
            }
            if (!expected && SecondsBetween(last, Clock::now()) * 1000 > kFloodTimeoutMs) {
                run.detail = "the flood stopped";
                break;
            }
        } else if (errno != EINTR) {
            run.detail = "read failed";
            break;
        }
        if (expected && count >= *expected) {
            run.ok = count == *expected;
            break;
        }
    }
    ::close(fd);
    run.seconds = SecondsBetween(start, last);
    run.bytes = count;
    return run;
}

} // namespace

int MeasureThroughput(const Arguments& args) {
    const std::string kind = args.Text("--kind", "mix");
    const long long units = args.Number("--units", 30'000);
    const long long reps = args.Number("--reps", 3);
    const long long seed = args.Number("--seed", 1);
    const std::string work = args.Text("--work", "/tmp");
    // One side only, e.g. under a profiler.
    const std::string only = args.Text("--only", "");
    // "status": the window once more with the Receiver Status window shown, in the same rounds.
    const bool withStatus = args.Text("--status", "") == "status";
    const std::string key = "throughput." + kind;
    Emit(key + ".units_sent", static_cast<double>(units));
    bool allOk = true;
    std::string details;
    std::vector<std::string> sides = {"window", "plain", "bulk"};
    if (withStatus)
        sides.push_back("status");
    for (long long rep = 0; rep < reps; ++rep) {
        std::string progress = kind + " repetition " + std::to_string(rep + 1) + ":";
        std::map<std::string, double> rates;
        for (std::size_t i = 0; i < sides.size(); ++i) {
            const std::string& side = sides[(i + static_cast<std::size_t>(rep)) % sides.size()];
            if (!only.empty() && only != side)
                continue;
            const std::string trace = work + "/" + side + "-" + kind + ".trace";
            const bool window = side == "window" || side == "status";
            FloodRun run = window ? windowFlood(kind, units, seed + rep, trace, side == "status")
                                  : loopFlood(kind, units, seed + rep, trace, side == "bulk");
            if (run.ok) {
                const double rate = static_cast<double>(run.bytes) / run.seconds;
                rates[side] = rate;
                Emit(key + "." + side + ".bytes_per_second", rate);
                Emit(key + "." + side + ".units_per_second",
                     static_cast<double>(run.units) / run.seconds);
                progress += " " + side + " " + std::to_string(std::lround(rate)) + " B/s";
            } else {
                progress += " " + side + " failed: " + run.detail;
            }
            if (window) {
                allOk = allOk && run.ok;
                if (details.empty() || !run.ok)
                    details = run.detail;
            }
        }
        for (const char* other : {"plain", "bulk"}) {
            if (rates.count("window") && rates.count(other))
                Emit(key + ".ratio_" + other, rates["window"] / rates[other]);
        }
        if (rates.count("window") && rates.count("status"))
            Emit(key + ".ratio_status", rates["status"] / rates["window"]);
        Note(progress);
    }
    Emit(key + ".check", allOk ? "OK" : "FAIL");
    Emit(key + ".check_detail", details);
    return 0;
}

} // namespace kelvora::bench
