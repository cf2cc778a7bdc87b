#pragma once

// The outcome of a check, port by port, and its three written forms: text for a person, JSON
// for scripts and JUnit XML for CI servers. Plain C++; the formats are described in the man
// page kelvora-check(1).

#include "expectation.h"
#include "figures.h"

#include <string>
#include <vector>

namespace kelvora::check {

// Ordered as the exit codes: the worst port decides.
enum class Verdict : std::uint8_t { Pass = 0, Fail = 1, Error = 2 };

struct ExpectationResult {
    std::string expression;
    Outcome outcome;
};

struct PortReport {
    std::string port;   // as given: a COM name or a device path
    std::string device; // the device path it stands for; empty when there is none
    // A port error: the port could not be opened or configured, or went away while it was read.
    std::string error;
    bool opened = false; // figures and results are those of the time it was read
    PortFigures figures;
    std::vector<ExpectationResult> results;
    // How often the port was opened or tried, the first time included: more than one when a
    // port error was retried (--retries); the figures are those of the last time.
    int tries = 1;
};

struct RunReport {
    std::vector<PortReport> ports;
    bool interrupted = false; // ended early by SIGINT or SIGTERM
};

// Error for a port error, Fail when an expectation did not hold, else Pass.
[[nodiscard]] Verdict VerdictOf(const PortReport& port);
// 2 when any port has an error, else 1 when any failed, else 0.
[[nodiscard]] int ExitCode(const RunReport& run);
[[nodiscard]] std::string_view VerdictWord(Verdict verdict); // "pass", "fail", "error"

[[nodiscard]] std::string TextReport(const RunReport& run);
[[nodiscard]] std::string JsonReport(const RunReport& run);
[[nodiscard]] std::string JunitReport(const RunReport& run);
// One port as the JSON report writes it, on one line: for --json-lines.
[[nodiscard]] std::string PortReportJson(const PortReport& port);

// One line of a port's progress while it is read, without a line end:
// "COM1  12.3s  lines 120 bad 0  frames 140  fix 3d  sats 18/30  PI D392  TMC 4  3/3 held".
[[nodiscard]] std::string ProgressLine(const PortReport& port);

} // namespace kelvora::check
