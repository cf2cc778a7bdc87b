// kelvora-bench-soak [--minutes M] [--baud B] [--bad-checksum P] [--noise P] [--seed S]
//                    [--work DIR] [--pane-lines N] [--settle-minutes S]
//
// A long run of the real main window against the simulator flooding at a fast wire rate,
// with checksum errors and noise: every unit sent must arrive in its pane, in order, and every
// good and bad sentence must be counted exactly. With a line budget the panes keep the newest
// lines, and the resident size after the settling time must stay flat. Prints key=value lines
// on stdout.

#include "bench_support.h"
#include "error_display.h"
#include "log_pane.h"
#include "main_window.h"
#include "read_functions.h"
#include "simulator_process.h"
#include "trace_file.h"

#include <QApplication>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <malloc.h>

namespace kelvora::bench {

namespace {

constexpr int kGpsHelpLines = 45;
constexpr int kTmcHelpLines = 40;
// A mixed flood averages about this many bytes a unit on the wire.
constexpr double kMixBytesPerUnit = 36.0;

struct Counts {
    std::array<SentenceCounter, 5> perType{};
};

// Good and bad sentences per type, decided from the bytes sent: NMEA 0183 checksum over the
// bytes between "$" and "*", two hexadecimal digits after it.
Counts countSent(const Trace& trace) {
    static constexpr std::array<std::string_view, 5> kTypes{"GGA", "GSA", "GSV", "RMC", "VTG"};
    Counts counts;
    for (const TraceUnit& unit : trace.units) {
        if (unit.kind != TraceUnit::Kind::Sentence || unit.wire.size() < 6)
            continue;
        std::string_view wire = unit.wire;
        for (std::size_t type = 0; type < kTypes.size(); ++type) {
            if (wire.substr(3, 3) != kTypes[type])
                continue;
            auto star = wire.find('*');
            unsigned sum = 0;
            for (std::size_t i = 1; i < star && i < wire.size(); ++i)
                sum ^= static_cast<unsigned char>(wire[i]);
            bool good =
                star != std::string_view::npos &&
                std::strtoul(std::string(wire.substr(star + 1, 2)).c_str(), nullptr, 16) == sum;
            ++(good ? counts.perType[type].Good : counts.perType[type].Bad);
        }
    }
    return counts;
}

// Compares the pane's lines after its help text with the units of the trace that belong to it.
// Compares the pane's lines with the help text and then the units of the trace that belong to
// it. A pane with a line budget holds only the newest lines: they must be the end of that
// sequence.
std::string comparePane(const LogPane& pane, int helpLines, const Trace& trace, bool framePane,
                        std::uint64_t& lines) {
    std::vector<const TraceUnit*> units;
    for (const TraceUnit& unit : trace.units)
        if (unit.InFramePane() == framePane)
            units.push_back(&unit);
    const std::uint64_t total = static_cast<std::uint64_t>(helpLines) + units.size();
    const std::uint64_t kept = pane.LineCount();
    if (kept > total)
        return "more lines than units sent";
    if (pane.Store().EndNumber() != total)
        return std::to_string(pane.Store().EndNumber()) + " lines reached the pane, " +
               std::to_string(total) + " expected";
    lines = 0;
    for (std::uint64_t index = 0; index < kept; ++index) {
        const std::uint64_t at = total - kept + index;
        if (at < static_cast<std::uint64_t>(helpLines))
            continue;
        const std::string& expected = units[at - static_cast<std::uint64_t>(helpLines)]->paneLine;
        const QString shown = pane.Line(index);
        if (shown != QString::fromLatin1(expected.data(), static_cast<qsizetype>(expected.size())))
            return "line " + std::to_string(at) + " differs: '" + shown.toStdString() + "'";
        ++lines;
    }
    return "";
}

int runSoak(const Arguments& args) {
    const long long minutes = args.Number("--minutes", 30);
    const long long baud = args.Number("--baud", 921600);
    const std::string work = args.Text("--work", "/tmp/kelvora-soak");
    std::filesystem::create_directories(work);
    const std::string tracePath = work + "/soak.trace";
    const auto units = static_cast<long long>(minutes * 60.0 * baud / 10.0 / kMixBytesPerUnit);

    SimulatorProcess simulator(
        {"--flood", std::to_string(units), "--flood-kind", "mix", "--baud", std::to_string(baud),
         "--bad-checksum", args.Text("--bad-checksum", "5"), "--noise", args.Text("--noise", "2"),
         "--seed", args.Text("--seed", "42"), "--wait-for-command", "--trace", tracePath});
    MapComOne(simulator.SlavePath());
    Windows windows;
    const long long budget = args.Number("--pane-lines", 0);
    if (budget > 0)
        (void)windows.Form().ApplyPaneOptions({static_cast<std::uint64_t>(budget), {}});
    const double settleSeconds = 60.0 * static_cast<double>(args.Number("--settle-minutes", 5));
    if (!windows.Open())
        throw std::runtime_error("the port did not open");
    const std::int64_t residentBefore = ResidentBytes();
    std::int64_t residentSettled = 0;
    std::int64_t residentHighest = 0;
    std::int64_t residentLowest = 0;
    const auto started = Clock::now();
    windows.Form().SendButton2Click(); // any byte starts the flood

    std::optional<std::string> done;
    while (!done) {
        SpinFor(1000);
        done = simulator.Line("FLOOD_DONE", 0);
        const std::int64_t resident = ResidentBytes();
        if (SecondsBetween(started, Clock::now()) >= settleSeconds && !done) {
            if (residentSettled == 0)
                residentSettled = residentHighest = residentLowest = resident;
            residentHighest = std::max(residentHighest, resident);
            residentLowest = std::min(residentLowest, resident);
        }
        Note("soak: " + std::to_string(static_cast<int>(SecondsBetween(started, Clock::now()))) +
             " s, resident " + std::to_string(ResidentBytes() >> 20) + " MiB");
    }
    const double floodSeconds = SecondsBetween(started, Clock::now());

    // "FLOOD_DONE lines=L frames=F noise=K": what to wait for, before the trace is read, so
    // that the memory figure is the window's own.
    auto sentCount = [&](const std::string& key) {
        auto at = done->find(key + "=");
        return at == std::string::npos ? 0 : std::stoi(done->substr(at + key.size() + 1));
    };
    const int expectedLines = sentCount("lines") + sentCount("noise") + kGpsHelpLines;
    const int expectedFrames = sentCount("frames") + kTmcHelpLines;
    SpinUntil(
        [&] {
            windows.Pane("GpsMemo").Flush();
            windows.Pane("TmcMemo").Flush();
            return windows.Pane("GpsMemo").Store().EndNumber() >= std::uint64_t(expectedLines) &&
                   windows.Pane("TmcMemo").Store().EndNumber() >= std::uint64_t(expectedFrames);
        },
        60'000, 100);
    const double seconds = SecondsBetween(started, Clock::now());
    const std::int64_t residentAfter = ResidentBytes();
    // The heap that glibc keeps after frees is not the panes' own.
    malloc_trim(0);
    const std::int64_t residentTrimmed = ResidentBytes();

    auto trace = ReadTrace(tracePath);
    if (!trace)
        throw std::runtime_error("unreadable trace " + tracePath);
    std::uint64_t gpsLines = 0;
    std::uint64_t tmcLines = 0;
    std::string gpsCheck =
        comparePane(windows.Pane("GpsMemo"), kGpsHelpLines, *trace, false, gpsLines);
    std::string tmcCheck =
        comparePane(windows.Pane("TmcMemo"), kTmcHelpLines, *trace, true, tmcLines);
    Counts sent = countSent(*trace);
    std::string countCheck;
    std::uint64_t good = 0;
    std::uint64_t bad = 0;
    for (std::size_t type = 0; type < sent.perType.size(); ++type) {
        const SentenceCounter& shown = ReadModule.SentenceCounters[type];
        good += static_cast<std::uint64_t>(shown.Good);
        bad += static_cast<std::uint64_t>(shown.Bad);
        if (shown.Good != sent.perType[type].Good || shown.Bad != sent.perType[type].Bad)
            countCheck += "type " + std::to_string(type) + " counted " +
                          std::to_string(shown.Good) + "/" + std::to_string(shown.Bad) + ", sent " +
                          std::to_string(sent.perType[type].Good) + "/" +
                          std::to_string(sent.perType[type].Bad) + "; ";
    }

    Emit("soak.seconds", seconds);
    Emit("soak.flood_seconds", floodSeconds);
    Emit("soak.wire_bytes", static_cast<double>(trace->wireBytes));
    Emit("soak.bytes_per_second", trace->wireBytes / floodSeconds);
    Emit("soak.units", static_cast<double>(trace->units.size()));
    Emit("soak.sentences", static_cast<double>(trace->sentences));
    Emit("soak.frames", static_cast<double>(trace->frames));
    Emit("soak.noise_lines", static_cast<double>(trace->noise));
    Emit("soak.good_counted", static_cast<double>(good));
    Emit("soak.bad_counted", static_cast<double>(bad));
    Emit("soak.gps_check", gpsCheck.empty() ? "OK" : "FAIL " + gpsCheck);
    Emit("soak.tmc_check", tmcCheck.empty() ? "OK" : "FAIL " + tmcCheck);
    Emit("soak.count_check", countCheck.empty() ? "OK" : "FAIL " + countCheck);
    Emit("soak.pane_lines_kept", static_cast<double>(windows.Pane("GpsMemo").LineCount() +
                                                     windows.Pane("TmcMemo").LineCount()));
    if (residentSettled > 0) {
        Emit("soak.settle_seconds", settleSeconds);
        Emit("soak.resident_settled_bytes", static_cast<double>(residentSettled));
        Emit("soak.resident_highest_after_bytes", static_cast<double>(residentHighest));
        Emit("soak.resident_lowest_after_bytes", static_cast<double>(residentLowest));
        Emit("soak.resident_drift_percent",
             100.0 *
                 static_cast<double>(std::max(residentHighest - residentSettled,
                                              residentSettled - residentLowest)) /
                 static_cast<double>(residentSettled));
    }
    Emit("soak.resident_growth_bytes", static_cast<double>(residentAfter - residentBefore));
    Emit("soak.bytes_per_pane_line", static_cast<double>(residentAfter - residentBefore) /
                                         static_cast<double>(gpsLines + tmcLines));
    Emit("soak.bytes_per_pane_line_trimmed", static_cast<double>(residentTrimmed - residentBefore) /
                                                 static_cast<double>(gpsLines + tmcLines));
    windows.Close();
    return gpsCheck.empty() && tmcCheck.empty() && countCheck.empty() ? 0 : 1;
}

} // namespace

} // namespace kelvora::bench

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);
    kelvora::bench::Arguments args(argc, argv, 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(kelvora::kApplicationTitle);
    try {
        return kelvora::bench::runSoak(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
}
