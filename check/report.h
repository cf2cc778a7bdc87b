#pragma once

// The outcome of a check, port by port, and its three written forms: text for a person, JSON
// for scripts and JUnit XML for CI servers. Plain C++; the formats are described in the man
// page kelvora-check(1).

#include "expectation.h"
#include "figures.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvora::check {

// A port's verdict, from best to worst.
enum class Verdict : std::uint8_t { Pass = 0, Fail = 1, Error = 2 };

// How a run ended. The exit codes follow pytest's: 0 passed, 1 failed, 2 interrupted, 3 a port
// or output error, 4 a usage error. When several apply, the first of usage, interrupted,
// error, failed, passed is taken.
enum class RunEnd : std::uint8_t { Passed, Failed, Error, Interrupted, Usage };

struct ExpectationResult {
    std::string expression;
    Outcome outcome;
    // Why the expectation could not be judged: the port's error; empty when it was judged.
    std::string unknownBecause;
};

// Where a replayed port's bytes come from: a recorded session.
struct ReplayOrigin {
    std::string file;       // as given with --replay
    std::string port;       // the port's name when it was recorded
    std::string device;     // the device it was recorded from
    std::string recordedAt; // ISO 8601 UTC, when the recording began
    std::string program;    // the program that recorded it, with its version
    std::string cutOff;     // "byte N: ..." when the file ends inside a block; else empty
};

struct PortReport {
    std::string port;   // as given: a COM name or a device path
    std::string device; // the device path it stands for; empty when there is none
    std::string serial; // the unit's serial number as given with --serial; empty when not given
    // A port error: the port could not be opened or configured, went away while it was read,
    // or its raw log stopped.
    std::string error;
    bool opened = false; // figures and results are those of the time it was read
    PortFigures figures;
    std::vector<ExpectationResult> results; // one per expectation, in every verdict
    // How often the port was opened or tried, the first time included: more than one when a
    // port error was retried (--retries); the figures are those of the last time.
    int tries = 1;
    // Set when the figures are those of a recorded session replayed, not of a port read.
    std::optional<ReplayOrigin> replay;
};

struct Interruption {
    std::string signal;                 // "SIGINT", "SIGTERM", "SIGHUP"
    std::chrono::milliseconds after{0}; // since the run started
};

struct RunReport {
    std::vector<PortReport> ports;
    std::optional<Interruption> interrupted; // the signal that ended the run early
    // A report that could not be written, such as the JUnit file; empty when all were.
    std::string outputError;
    std::string station; // the host name
    std::chrono::system_clock::time_point started{};
    std::string version;
};

// Judges a port's figures by the expectations, one result each. A port with an error has
// each result unknown, with the error as the reason, whether or not it was ever read.
void JudgePort(PortReport& port, std::span<const Expectation> expectations);

// Error for a port error, Fail when an expectation did not hold, else Pass.
[[nodiscard]] Verdict VerdictOf(const PortReport& port);
[[nodiscard]] std::string_view VerdictWord(Verdict verdict); // "pass", "fail", "error"

// The worse of two endings, in the order usage, interrupted, error, failed, passed.
[[nodiscard]] RunEnd Worse(RunEnd a, RunEnd b);
// Interrupted, else Error for an output error or the worst port's verdict.
[[nodiscard]] RunEnd EndOf(const RunReport& run);
[[nodiscard]] int ExitCodeOf(RunEnd end);
[[nodiscard]] int ExitCode(const RunReport& run);
// "passed", "failed", "error", "interrupted", "usage".
[[nodiscard]] std::string_view RunEndWord(RunEnd end);
// "16 ports: 14 pass, 1 fail (COM3), 1 error (COM7)"; verdicts no port has are left out.
[[nodiscard]] std::string Summary(const RunReport& run);
// "interrupted by SIGTERM after 0.3s"; empty for a run that was not interrupted.
[[nodiscard]] std::string InterruptionText(const RunReport& run);
// UTC in ISO 8601 to the second: "2026-05-04T10:00:00Z".
[[nodiscard]] std::string UtcText(std::chrono::system_clock::time_point at);

[[nodiscard]] std::string TextReport(const RunReport& run);
[[nodiscard]] std::string JsonReport(const RunReport& run);
[[nodiscard]] std::string JunitReport(const RunReport& run);
// One port as the JSON report writes it, on one line: for --json-lines.
[[nodiscard]] std::string PortReportJson(const PortReport& port);

// One line of a port's progress while it is read, without a line end, at most width bytes:
// "COM1  3/3 held  12.3s  lines 120 bad 0  frames 140  fix 3d  sats 18/30  PI D392  TMC 4".
// The port and its verdict so far come first and are kept; the details go when space is short.
[[nodiscard]] std::string ProgressLine(const PortReport& port, std::size_t width);
// The progress of every port in at most rows lines: when they do not all fit, the first ports
// and a last line that sums up the others.
[[nodiscard]] std::vector<std::string> ProgressLines(const std::vector<PortReport>& ports,
                                                     std::size_t width, std::size_t rows);

} // namespace kelvora::check
