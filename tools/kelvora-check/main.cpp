// kelvora-check: reads receivers on serial ports and judges them by expectations over their
// figures, for production lines and CI. See kelvora-check(1).

#include "options.h"
#include "port_names.h"
#include "port_reader.h"
#include "progress.h"
#include "regular_file.h"
#include "report.h"

#include "event_list.h"
#include "location_table.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using namespace kelvora;
using namespace kelvora::check;

const int kUsageError = ExitCodeOf(RunEnd::Usage);
// How often the run looks at its ports: for --until-pass, the progress line and lost ports.
constexpr std::chrono::milliseconds kTick{250};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "kelvora-check: %s\n", message.c_str());
    return kUsageError;
}

// The event list and location table that word the TMC messages; either may be missing.
struct Wording {
    std::optional<EventList> events;
    std::optional<LocationTable> locations;

    [[nodiscard]] TmcWording View() const {
        return {events ? &*events : nullptr, locations ? &*locations : nullptr};
    }
};

std::string LoadWording(const Options& options, Wording& wording) {
    LoadNotes notes;
    if (!options.eventList.empty())
        wording.events = EventList::Load(options.eventList, notes);
    if (notes.error.empty() && !options.locationTable.empty())
        wording.locations = LocationTable::Load(options.locationTable, notes);
    for (const std::string& warning : notes.warnings)
        std::fprintf(stderr, "kelvora-check: %s\n", warning.c_str());
    return notes.error;
}

std::optional<std::string> DeviceOf(const std::string& port) {
    if (port.find('/') != std::string::npos)
        return port;
    return DevicePathForPort(port);
}

// A device named twice would be opened twice, and a port is never shared.
std::string PortGivenTwice(const std::vector<std::string>& ports) {
    std::vector<std::string> seen;
    for (const std::string& port : ports) {
        const std::optional<std::string> device = DeviceOf(port);
        if (!device)
            continue;
        std::error_code error;
        const std::string resolved = std::filesystem::weakly_canonical(*device, error).string();
        const std::string& key = error ? *device : resolved;
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return port;
        seen.push_back(key);
    }
    return {};
}

// Signals that end the run are taken by sigtimedwait in the main loop; blocked before any
// reader starts, so that every thread inherits the mask and none is interrupted by them.
sigset_t BlockEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

struct Port {
    PortReport report;
    std::unique_ptr<PortReader> reader; // null when the port could not be opened
    const RawLog* log = nullptr;        // owned by the reader; null without --log-dir
};

std::string SerialOf(const Options& options, const std::string& port) {
    for (const UnitSerial& unit : options.serials) {
        if (unit.port == port)
            return unit.serial;
    }
    return {};
}

void OpenPort(Port& port, const Options& options, int stopFd) {
    const std::optional<std::string> device = DeviceOf(port.report.port);
    if (!device) {
        port.report.error = "no such port (see KELVORA_PORTS)";
        return;
    }
    port.report.device = *device;
    auto reader = std::make_unique<PortReader>(port.report.port, *device);
    std::string error;
    if (!reader->Open(options.baud, error)) {
        port.report.error = "cannot open " + *device + ": " + error;
        return;
    }
    if (!options.logDir.empty()) {
        auto log = std::make_unique<RawLog>();
        if (!log->Open(options.logDir, port.report.port, port.report.serial, *device, options.baud,
                       error)) {
            port.report.error = "cannot log: " + error;
            return;
        }
        port.log = log.get();
        reader->KeepLog(std::move(log));
    }
    for (const std::vector<std::uint8_t>& command : options.commands) {
        if (!reader->Send(command, error)) {
            port.report.error = error;
            return;
        }
    }
    reader->Start(stopFd);
    port.reader = std::move(reader);
}

// Takes a port's figures at now, or at the time it was lost, and notes a port error first.
void TakeFigures(Port& port, const TmcWording& wording, TimePoint now) {
    PortReport& report = port.report;
    if (port.reader) {
        TimePoint at = now;
        if (const std::string lost = port.reader->Lost(); !lost.empty()) {
            at = std::min(now, port.reader->LostAt().value_or(now));
            if (report.error.empty())
                report.error = lost;
        }
        report.opened = true;
        report.figures = port.reader->Figures(at, wording);
    }
    if (port.log != nullptr && report.error.empty())
        report.error = port.log->Failure();
}

// Takes every port's figures at now and judges them.
void Judge(std::vector<Port>& ports, const Options& options, const TmcWording& wording,
           TimePoint now) {
    for (Port& port : ports) {
        TakeFigures(port, wording, now);
        JudgePort(port.report, options.expectations);
    }
}

std::vector<PortReport> Reports(const std::vector<Port>& ports) {
    std::vector<PortReport> reports;
    for (const Port& port : ports)
        reports.push_back(port.report);
    return reports;
}

bool AllLost(const std::vector<Port>& ports) {
    return std::all_of(ports.begin(), ports.end(),
                       [](const Port& p) { return !p.reader || !p.reader->Lost().empty(); });
}

// No port still fails: each passes or has an error, which no more reading mends.
bool NoneFailing(const std::vector<Port>& ports) {
    return std::none_of(ports.begin(), ports.end(),
                        [](const Port& p) { return VerdictOf(p.report) == Verdict::Fail; });
}

// Reads until the duration is over, every expectation holds (--until-pass), every port is
// lost or an ending signal comes; the signal's number, or 0.
int RunUntilDone(std::vector<Port>& ports, const Options& options, const TmcWording& wording,
                 const sigset_t& endingSignals) {
    const bool showProgress = !options.json && isatty(STDOUT_FILENO) == 1;
    ProgressDisplay progress;
    const TimePoint deadline = Clock::now() + options.duration;
    int interruptedBy = 0;
    for (TimePoint now = Clock::now(); now < deadline && !AllLost(ports); now = Clock::now()) {
        const auto wait = std::min<Clock::duration>(kTick, deadline - now);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000),
                               static_cast<long>(ns % 1000000000)};
        if (const int signal = sigtimedwait(&endingSignals, nullptr, &timeout); signal > 0) {
            interruptedBy = signal;
            break;
        }
        if (!showProgress && !options.untilPass)
            continue;
        Judge(ports, options, wording, Clock::now());
        if (showProgress)
            progress.Draw(Reports(ports));
        if (options.untilPass && NoneFailing(ports))
            break;
    }
    if (showProgress)
        progress.Clear();
    return interruptedBy;
}

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// The report on standard output, every write checked up to the close: a report that did not
// reach its file is no report.
bool PrintReport(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    const bool closed = std::fclose(stdout) == 0;
    if (written && flushed && closed)
        return true;
    std::fprintf(stderr, "kelvora-check: cannot write the report to standard output: %s\n",
                 std::strerror(errno));
    return false;
}

// Writes the JUnit report first, so that its failure is part of the report printed after it;
// returns the exit code, which is always the one the printed report gives.
int WriteReports(RunReport& run, const Options& options, const std::string& junitTarget) {
    if (!junitTarget.empty()) {
        std::string error;
        if (!ReplaceFile(junitTarget, JunitReport(run), error)) {
            run.outputError = "cannot write the JUnit report " + options.junitPath + ": " + error;
            std::fprintf(stderr, "kelvora-check: %s\n", run.outputError.c_str());
        }
    }
    RunEnd end = EndOf(run);
    if (!PrintReport(options.json ? JsonReport(run) : TextReport(run)))
        end = Worse(end, RunEnd::Error);
    return ExitCodeOf(end);
}

int Check(const Options& options) {
    Wording wording;
    if (const std::string error = LoadWording(options, wording); !error.empty())
        return UsageError(error);
    if (!options.logDir.empty()) {
        if (const std::string why = RefusedLogDirectory(options.logDir); !why.empty())
            return UsageError("--log-dir " + options.logDir + ": " + why);
    }
    if (const std::string twice = PortGivenTwice(options.ports); !twice.empty())
        return UsageError("port " + twice + " is given twice; a port is never shared");
    std::string junitTarget;
    if (!options.junitPath.empty()) {
        const ReportTarget target = CheckReportTarget(options.junitPath);
        if (!target.error.empty())
            return UsageError("--junit " + options.junitPath + ": " + target.error);
        junitTarget = target.path;
    }
    RunReport run;
    run.station = HostName();
    run.started = std::chrono::system_clock::now();
    run.version = KELVORA_VERSION;
    const TimePoint start = Clock::now();

    const sigset_t endingSignals = BlockEndingSignals();
    const int stopFd = eventfd(0, EFD_CLOEXEC);
    std::vector<Port> ports(options.ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        ports[i].report.port = options.ports[i];
        ports[i].report.serial = SerialOf(options, options.ports[i]);
        OpenPort(ports[i], options, stopFd);
    }
    if (const int signal = RunUntilDone(ports, options, wording.View(), endingSignals))
        run.interrupted = Interruption{
            SignalName(signal),
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
    const std::uint64_t one = 1;
    if (::write(stopFd, &one, sizeof one) != sizeof one)
        std::perror("kelvora-check: stopping the readers");
    for (Port& port : ports) {
        if (port.reader)
            port.reader->Join();
    }
    // Taken once the readers have stopped, so that no unit is later than the figures' time.
    Judge(ports, options, wording.View(), Clock::now());
    // Closing the ports removes their lock files before anything is written out.
    for (Port& port : ports)
        port.reader.reset();
    ::close(stopFd);
    run.ports = Reports(ports);
    return WriteReports(run, options, junitTarget);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseOptions(arguments);
    if (!parsed.error.empty())
        return UsageError(parsed.error + " (see --help)");
    if (parsed.options.help) {
        return PrintReport(std::string(HelpText())) ? 0 : ExitCodeOf(RunEnd::Error);
    }
    if (parsed.options.version)
        return PrintReport("kelvora-check " KELVORA_VERSION "\n") ? 0 : ExitCodeOf(RunEnd::Error);
    // A reader of the output that went away must not end the run before the ports are closed.
    std::signal(SIGPIPE, SIG_IGN);
    return Check(parsed.options);
}
