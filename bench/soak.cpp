// kelvora-bench-soak [--minutes M] [--baud B] [--bad-checksum P] [--noise P] [--seed S]
//                    [--work DIR]
//
// A long run of the real main window against the simulator flooding at a fast wire rate,
// with checksum errors and noise: every unit sent must arrive in its pane, in order, and every
// good and bad sentence must be counted exactly. Prints key=value lines on stdout.

#include "bench_support.h"
#include "error_display.h"
#include "log_pane.h"
#include "main_window.h"
#include "read_functions.h"
#include "simulator_process.h"
#include "trace_file.h"

#include <QApplication>

#include "log_pane.h"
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
std::string comparePane(const LogPane& pane, int helpLines, const Trace& trace, bool framePane,
                        std::uint64_t& lines) {
    std::uint64_t index = static_cast<std::uint64_t>(helpLines);
    lines = 0;
    for (const TraceUnit& unit : trace.units) {
        if (unit.InFramePane() != framePane)
            continue;
        QString expected =
            QString::fromLatin1(unit.paneLine.data(), static_cast<qsizetype>(unit.paneLine.size()));
        if (index >= pane.LineCount())
            return "line " + std::to_string(lines) + " missing";
        const QString shown = pane.Line(index);
        if (shown != expected)
            return "line " + std::to_string(lines) + " differs: '" + shown.toStdString() + "'";
        ++index;
        ++lines;
    }
    return index < pane.LineCount() ? "more lines than units sent" : "";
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
    if (!windows.Open())
        throw std::runtime_error("the port did not open");
    const std::int64_t residentBefore = ResidentBytes();
    const auto started = Clock::now();
    windows.Form().SendButton2Click(); // any byte starts the flood

    std::optional<std::string> done;
    while (!done) {
        SpinFor(1000);
        done = simulator.Line("FLOOD_DONE", 0);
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
            return windows.Pane("GpsMemo").LineCount() >= expectedLines &&
                   windows.Pane("TmcMemo").LineCount() >= expectedFrames;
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
