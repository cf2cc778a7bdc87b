// kelvora-check: reads receivers on serial ports and judges them by expectations over their
// figures, for production lines and CI. See kelvora-check(1).

#include "json_lines.h"
#include "options.h"
#include "port_names.h"
#include "port_reader.h"
#include "port_waiting.h"
#include "progress.h"
#include "regular_file.h"
#include "replay.h"
#include "report.h"
#include "run_spread.h"
#include "session_reader.h"
#include "session_writer.h"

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
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

using namespace kelvora;
using namespace kelvora::check;
using namespace kelvora::files;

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
    // Its session with --record-dir, from its first opening on; before the reader, which adds
    // to it, so that it goes after the reader.
    std::unique_ptr<session::Writer> recording;
    std::string recordingPath;
    std::optional<TimePoint> recordingStart; // set at the first commands
    std::unique_ptr<PortReader> reader;      // null when the port could not be opened
    const RawLog* log = nullptr;             // owned by the reader; null without --log-dir
    // When it is opened (--wait-for-port, --retries); its figures count from countFrom, after
    // the settle time, and it is read until end.
    PortWaiting waiting{std::chrono::milliseconds(0), 0, TimePoint()};
    TimePoint countFrom{};
    TimePoint end{};
    int trialsLeft = 0;       // TTFF trials still to begin
    bool inTrials = false;    // its TTFF trials run; its end is set once they are over
    bool done = false;        // judged for good, its port closed
    bool toldWaiting = false; // the wait of this try is told on standard error
    RunSpread spread;         // its figures over the run, sampled once a second
    // Its reporting cycles as --csv and --gpx write them, kept when its port is closed.
    std::string csv;
    std::string gpx;
};

std::string SerialOf(const Options& options, const std::string& port) {
    for (const UnitSerial& unit : options.serials) {
        if (unit.port == port)
            return unit.serial;
    }
    return {};
}

// Begins the port's session file at its first opening; it goes on when the port is opened
// again. The start written in its header is the wall-clock time of its creation, which its
// header's sync may put some milliseconds before the time its chunks count from.
bool StartRecording(Port& port, const Options& options, const std::string& device,
                    std::string& error) {
    if (port.recording)
        return true;
    session::SessionInfo info;
    info.Port = port.report.port;
    info.Device = device;
    info.BaudRate = options.baud;
    info.LineSettings = "8N1, no flow control, DTR and RTS off";
    info.StartMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    info.Program = "kelvora-check " KELVORA_VERSION;
    port.recordingPath =
        options.recordDir + "/" + RawLog::FileName(port.report.port, port.report.serial, ".pcapng");
    port.recording = session::Writer::Create(port.recordingPath, info, error);
    if (!port.recording)
        error = port.recordingPath + ": " + error;
    return port.recording != nullptr;
}

// Why the port's recording stopped, or an empty text.
std::string RecordingFailure(const Port& port) {
    if (!port.recording)
        return {};
    const std::string error = port.recording->Error();
    return error.empty() ? error : "recording " + port.recordingPath + " stopped: " + error;
}

// Writes out and closes the port's session; a failure then is a port error, judged again.
void CloseRecording(Port& port, const Options& options) {
    if (!port.recording)
        return;
    std::string error;
    if (!port.recording->Close(error) && port.report.error.empty()) {
        port.report.error = "recording " + port.recordingPath + " stopped: " + error;
        JudgePort(port.report, options.expectations);
    }
}

void OpenPort(Port& port, const Options& options, int stopFd) {
    const std::optional<std::string> device = DeviceOf(port.report.port);
    if (!device) {
        port.report.error = "no such port (see KELVORA_PORTS)";
        return;
    }
    port.report.device = *device;
    // Sized for the run, not for a day: a ten-minute check keeps ten minutes per port.
    const RunRecording recording{HistoryCapacityFor(options.duration), options.reference,
                                 options.ttffTimeout};
    auto reader = std::make_unique<PortReader>(port.report.port, *device, recording);
    std::string error;
    const RawLog* keptLog = nullptr;
    if (!reader->Open(options.baud, error)) {
        port.report.error = "cannot open " + *device + ": " + error;
        return;
    }
    if (!options.recordDir.empty() && !StartRecording(port, options, *device, error)) {
        port.report.error = "cannot record: " + error;
        return;
    }
    if (!options.logDir.empty()) {
        auto log = std::make_unique<RawLog>();
        if (!log->Open(options.logDir, port.report.port, port.report.serial, *device, options.baud,
                       error)) {
            port.report.error = "cannot log: " + error;
            return;
        }
        keptLog = log.get();
        reader->KeepLog(std::move(log));
    }
    // The session's time counts from here, as the reception does after the commands: the
    // replay's time to first fix is then the live run's within their sending time.
    if (port.recording) {
        if (!port.recordingStart)
            port.recordingStart = Clock::now();
        reader->KeepRecording(port.recording.get(), *port.recordingStart);
    }
    for (const std::vector<std::uint8_t>& command : options.commands) {
        if (!reader->Send(command, error)) {
            port.report.error = error;
            return;
        }
    }
    port.countFrom = Clock::now() + options.settle;
    port.end = port.countFrom + options.duration;
    port.trialsLeft = options.ttffTrials;
    port.inTrials = options.ttffTrials > 0;
    reader->CountFrom(port.countFrom);
    reader->Start(stopFd);
    port.reader = std::move(reader);
    port.log = keptLog;
}

// Takes an open port's figures at now, or at the time it was lost, and notes a port error
// first: the port lost, or its raw log stopped.
void TakeFigures(Port& port, const TmcWording& wording, TimePoint now) {
    PortReport& report = port.report;
    TimePoint at = now;
    if (const std::string lost = port.reader->Lost(); !lost.empty()) {
        at = std::min(now, port.reader->LostAt().value_or(now));
        if (report.error.empty())
            report.error = lost;
    }
    report.opened = true;
    report.tries = port.waiting.Tries();
    report.figures = port.reader->Figures(at, wording);
    if (port.log != nullptr && report.error.empty())
        report.error = port.log->Failure();
    if (report.error.empty())
        report.error = RecordingFailure(port);
}

// Judges the figures taken, with their spread over the run.
void JudgeTaken(Port& port, const Options& options) {
    port.spread.FillIn(port.report.figures);
    JudgePort(port.report, options.expectations);
}

void JudgeOpenPort(Port& port, const Options& options, const TmcWording& wording, TimePoint now) {
    TakeFigures(port, wording, now);
    JudgeTaken(port, options);
}

// Judges every port at now: an open one by its figures now, one that is closed by the figures
// it was last judged by, or by its error, so that every port has a result per expectation.
void Judge(std::vector<Port>& ports, const Options& options, const TmcWording& wording,
           TimePoint now) {
    for (Port& port : ports) {
        if (port.reader)
            JudgeOpenPort(port, options, wording, now);
        else
            JudgePort(port.report, options.expectations);
    }
}

// Keeps what --csv and --gpx write of the port's reporting cycles, before its reader goes.
void KeepExports(Port& port, const Options& options) {
    if (!options.csvDir.empty())
        port.csv = port.reader->Csv();
    if (!options.gpxDir.empty())
        port.gpx = port.reader->Gpx("kelvora-check " KELVORA_VERSION);
}

// Closes a port (which removes its lock file) with the log its reader kept.
void ClosePort(Port& port) {
    port.reader.reset();
    port.log = nullptr;
}

// Ends one port's reading before the run ends: judged once its reader has stopped, then
// closed, which removes its lock file.
void FinishPort(Port& port, const Options& options, const TmcWording& wording) {
    port.reader->Stop();
    port.reader->Join();
    JudgeOpenPort(port, options, wording, Clock::now());
    KeepExports(port, options);
    ClosePort(port);
    CloseRecording(port, options);
    port.done = true;
}

// Opens a port that is due, waiting for it or trying again as --wait-for-port and --retries
// say, and tells on standard error what is waited for.
void TryOpening(Port& port, const Options& options, int stopFd, TimePoint now) {
    const std::string& name = port.report.port;
    port.report.error.clear();
    OpenPort(port, options, stopFd);
    port.report.tries = port.waiting.Tries();
    if (port.reader)
        return;
    switch (port.waiting.Failed(now)) {
    case PortWaiting::Next::Wait:
        if (!std::exchange(port.toldWaiting, true))
            std::fprintf(stderr, "kelvora-check: %s: waiting up to %.1f s for it to open (%s)\n",
                         name.c_str(), static_cast<double>(options.waitForPort.count()) / 1000.0,
                         port.report.error.c_str());
        return;
    case PortWaiting::Next::Retry:
        port.toldWaiting = false;
        std::fprintf(stderr, "kelvora-check: %s: %s; trying again (try %d of %d)\n", name.c_str(),
                     port.report.error.c_str(), port.waiting.Tries(), options.retries + 1);
        return;
    case PortWaiting::Next::GiveUp:
        port.done = true;
        return;
    }
}

// A lost port is opened again while retries are left, and counted afresh; else it is done.
void HandleLost(Port& port, const Options& options, const TmcWording& wording, TimePoint now) {
    const std::string lost = port.reader->Lost();
    if (!port.waiting.Lost(now)) {
        FinishPort(port, options, wording);
        return;
    }
    port.reader->Join();
    ClosePort(port);
    std::fprintf(stderr, "kelvora-check: %s: %s; opening it again (try %d of %d)\n",
                 port.report.port.c_str(), lost.c_str(), port.waiting.Tries(), options.retries + 1);
    PortReport fresh;
    fresh.port = port.report.port;
    fresh.device = port.report.device;
    fresh.tries = port.waiting.Tries();
    fresh.serial = port.report.serial;
    port.report = std::move(fresh);
    port.spread = RunSpread();
    port.toldWaiting = false;
}

// The TTFF trials after the settle time, one after the other, each once the previous one has
// its 3D fix or timed out; then the run of --for, whose figures over the run count from there.
void StepTrials(Port& port, const Options& options, const TmcWording& wording, TimePoint now) {
    if (now < port.countFrom || port.reader->TrialRunning(now))
        return;
    if (port.trialsLeft > 0) {
        --port.trialsLeft;
        std::string error;
        if (!port.reader->StartTrial(options.resetCommand, options.resetKind, error)) {
            port.report.error = error;
            FinishPort(port, options, wording);
        }
        return;
    }
    port.inTrials = false;
    port.reader->ResetHistory();
    port.spread = RunSpread();
    port.end = now + options.duration;
}

// One port's step in the run: opened when due, reopened when lost, finished at its end or,
// with --until-pass, as soon as every expectation holds.
void StepPort(Port& port, const Options& options, const TmcWording& wording, int stopFd,
              TimePoint now) {
    if (port.done)
        return;
    if (!port.reader) {
        if (port.waiting.Due(now))
            TryOpening(port, options, stopFd, now);
        return;
    }
    if (!port.reader->Lost().empty()) {
        HandleLost(port, options, wording, now);
        return;
    }
    if (port.inTrials) {
        StepTrials(port, options, wording, now);
        return;
    }
    if (now >= port.end) {
        FinishPort(port, options, wording);
        return;
    }
    if (options.untilPass && now >= port.countFrom) {
        JudgeOpenPort(port, options, wording, now);
        if (VerdictOf(port.report) == Verdict::Pass)
            FinishPort(port, options, wording);
    }
}

// Once a second: every port that is being counted has its figures taken and judged, and
// with --json-lines written as a line of its own.
void EverySecond(std::vector<Port>& ports, const Options& options, const TmcWording& wording,
                 TimePoint now, JsonLinesWriter& lines) {
    const auto wallTime = std::chrono::system_clock::now();
    for (Port& port : ports) {
        if (!port.reader || now < port.countFrom)
            continue;
        TakeFigures(port, wording, now);
        JudgeTaken(port, options);
        if (options.jsonLines)
            lines.WriteSecond(port.report, wallTime);
        // After judging, which counts the figures of this moment once by itself.
        port.spread.Sample(port.report.figures);
    }
}

// A port that was still waited for when the run was interrupted was never read.
void MarkNeverOpened(std::vector<Port>& ports) {
    for (Port& port : ports) {
        if (!port.done && !port.reader) {
            port.report.opened = false;
            port.report.error = "not opened: the run ended while it was waited for";
        }
    }
}

std::vector<PortReport> Reports(const std::vector<Port>& ports) {
    std::vector<PortReport> reports;
    for (const Port& port : ports)
        reports.push_back(port.report);
    return reports;
}

bool AllDone(const std::vector<Port>& ports) {
    return std::all_of(ports.begin(), ports.end(), [](const Port& p) { return p.done; });
}

// The end of the port that is read the shortest, so that no port is read much longer.
TimePoint EarliestEnd(const std::vector<Port>& ports) {
    TimePoint earliest = TimePoint::max();
    for (const Port& port : ports) {
        if (port.reader && !port.inTrials)
            earliest = std::min(earliest, port.end);
    }
    return earliest;
}

bool AnyWaiting(const std::vector<Port>& ports) {
    return std::any_of(ports.begin(), ports.end(),
                       [](const Port& p) { return !p.done && !p.reader; });
}

// Opens the ports and reads each for the duration after its settle time, until every
// expectation holds on it (--until-pass), it is lost for good, or an ending signal comes;
// the signal's number, or 0.
int RunUntilDone(std::vector<Port>& ports, const Options& options, const TmcWording& wording,
                 const sigset_t& endingSignals, int stopFd, JsonLinesWriter& lines) {
    const bool showProgress = !options.json && !options.jsonLines && isatty(STDOUT_FILENO) == 1;
    ProgressDisplay progress;
    TimePoint nextSecond = Clock::now() + std::chrono::seconds(1);
    int interruptedBy = 0;
    for (TimePoint now = Clock::now();; now = Clock::now()) {
        for (Port& port : ports)
            StepPort(port, options, wording, stopFd, now);
        if (AllDone(ports))
            break;
        if (now >= nextSecond) {
            EverySecond(ports, options, wording, now, lines);
            nextSecond += std::chrono::seconds(1);
        }
        if (showProgress) {
            Judge(ports, options, wording, now);
            progress.Draw(Reports(ports));
        }
        const TimePoint wake = std::min({now + (AnyWaiting(ports) ? PortWaiting::kPoll : kTick),
                                         nextSecond, EarliestEnd(ports)});
        const auto wait = std::max<Clock::duration>(Clock::duration::zero(), wake - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000),
                               static_cast<long>(ns % 1000000000)};
        if (const int signal = sigtimedwait(&endingSignals, nullptr, &timeout); signal > 0) {
            interruptedBy = signal;
            break;
        }
    }
    if (showProgress)
        progress.Clear();
    if (interruptedBy != 0)
        MarkNeverOpened(ports);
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

// Writes one export file whole or not at all; why it could not, or an empty text.
std::string WriteExport(const std::string& dir, const PortReport& report,
                        std::string_view extension, const std::string& text) {
    const std::string path = dir + "/" + RawLog::FileName(report.port, report.serial, extension);
    const ReportTarget target = CheckReportTarget(path);
    std::string error = target.error;
    if (error.empty() && ReplaceFile(target.path, text, error))
        return {};
    return "cannot write " + path + ": " + error;
}

// The CSV and GPX files of every port that was read; the first failure, or an empty text.
std::string WriteExports(const std::vector<Port>& ports, const Options& options) {
    std::string failure;
    for (const Port& port : ports) {
        if (!port.report.opened)
            continue;
        for (const auto& [dir, extension, text] :
             {std::tuple{&options.csvDir, ".csv", &port.csv},
              std::tuple{&options.gpxDir, ".gpx", &port.gpx}}) {
            if (dir->empty())
                continue;
            const std::string error = WriteExport(*dir, port.report, extension, *text);
            if (error.empty())
                continue;
            std::fprintf(stderr, "kelvora-check: %s\n", error.c_str());
            if (failure.empty())
                failure = error;
        }
    }
    return failure;
}

// Writes the JUnit report first, so that its failure is part of the report printed after it;
// returns the exit code, which is always the one the printed report gives.
int WriteReports(RunReport& run, const Options& options, const std::string& junitTarget,
                 JsonLinesWriter& lines) {
    if (!junitTarget.empty()) {
        std::string error;
        if (!ReplaceFile(junitTarget, JunitReport(run), error)) {
            const std::string failure =
                "cannot write the JUnit report " + options.junitPath + ": " + error;
            std::fprintf(stderr, "kelvora-check: %s\n", failure.c_str());
            if (run.outputError.empty())
                run.outputError = failure;
        }
    }
    if (run.outputError.empty() && !lines.Failure().empty())
        run.outputError = lines.Failure();
    RunEnd end = EndOf(run);
    const bool printed = options.jsonLines
                             ? lines.WriteReport(run)
                             : PrintReport(options.json ? JsonReport(run) : TextReport(run));
    if (!printed)
        end = Worse(end, RunEnd::Error);
    return ExitCodeOf(end);
}

// Replays every recording, one port each, and writes the reports as a live run does. A
// recording that cannot be opened as a session is a usage error, found before any replay.
int ReplayRecordings(const Options& options, const Wording& wording,
                     const std::string& junitTarget) {
    std::vector<std::unique_ptr<session::Reader>> recordings;
    for (const std::string& path : options.replays) {
        std::string error;
        recordings.push_back(session::Reader::Open(path, error));
        if (!recordings.back())
            return UsageError("--replay " + error);
    }
    RunReport run;
    run.station = HostName();
    run.started = std::chrono::system_clock::now();
    run.version = KELVORA_VERSION;
    std::vector<Port> ports(recordings.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        ReplayedPort replayed = Replay(options.replays[i], *recordings[i], options, wording.View());
        if (const std::string& cut = replayed.report.replay->cutOff; !cut.empty())
            std::fprintf(stderr, "kelvora-check: warning: %s: %s; replayed up to the cut\n",
                         options.replays[i].c_str(), cut.c_str());
        ports[i].report = std::move(replayed.report);
        ports[i].csv = std::move(replayed.csv);
        ports[i].gpx = std::move(replayed.gpx);
    }
    if (const std::string error = WriteExports(ports, options); !error.empty())
        run.outputError = error;
    run.ports = Reports(ports);
    JsonLinesWriter lines;
    return WriteReports(run, options, junitTarget, lines);
}

int Check(const Options& options) {
    Wording wording;
    if (const std::string error = LoadWording(options, wording); !error.empty())
        return UsageError(error);
    for (const auto& [option, dir] :
         {std::pair{"--log-dir", &options.logDir}, std::pair{"--record-dir", &options.recordDir},
          std::pair{"--csv", &options.csvDir}, std::pair{"--gpx", &options.gpxDir}}) {
        if (dir->empty())
            continue;
        if (const std::string why = RefusedLogDirectory(*dir); !why.empty())
            return UsageError(std::string(option) + " " + *dir + ": " + why);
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
    if (!options.replays.empty())
        return ReplayRecordings(options, wording, junitTarget);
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
        ports[i].waiting = PortWaiting(options.waitForPort, options.retries, Clock::now());
    }
    JsonLinesWriter lines;
    if (const int signal =
            RunUntilDone(ports, options, wording.View(), endingSignals, stopFd, lines))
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
    for (Port& port : ports) {
        if (port.reader)
            KeepExports(port, options);
        ClosePort(port);
        CloseRecording(port, options);
    }
    if (const std::string error = WriteExports(ports, options); !error.empty())
        run.outputError = error;
    ::close(stopFd);
    run.ports = Reports(ports);
    return WriteReports(run, options, junitTarget, lines);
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
