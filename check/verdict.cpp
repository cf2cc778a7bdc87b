#include "report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace kelvora::check {
namespace {

// The endings from the one that wins to the one that yields.
constexpr std::array<RunEnd, 5> kPrecedence = {RunEnd::Usage, RunEnd::Interrupted, RunEnd::Error,
                                               RunEnd::Failed, RunEnd::Passed};

std::size_t Rank(RunEnd end) {
    return static_cast<std::size_t>(std::find(kPrecedence.begin(), kPrecedence.end(), end) -
                                    kPrecedence.begin());
}

RunEnd EndOfVerdict(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return RunEnd::Passed;
    case Verdict::Fail:
        return RunEnd::Failed;
    case Verdict::Error:
        return RunEnd::Error;
    }
    return RunEnd::Error;
}

} // namespace

void JudgePort(PortReport& port, std::span<const Expectation> expectations) {
    port.results.clear();
    for (const Expectation& e : expectations) {
        if (port.error.empty())
            port.results.push_back({e.text, Evaluate(e, port.figures), {}});
        else
            port.results.push_back({e.text, {false, "unknown"}, port.error});
    }
}

Verdict VerdictOf(const PortReport& port) {
    if (!port.error.empty())
        return Verdict::Error;
    const bool allHeld = std::all_of(port.results.begin(), port.results.end(),
                                     [](const ExpectationResult& r) { return r.outcome.held; });
    return allHeld ? Verdict::Pass : Verdict::Fail;
}

std::string_view VerdictWord(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Fail:
        return "fail";
    case Verdict::Error:
        return "error";
    }
    return {};
}

RunEnd Worse(RunEnd a, RunEnd b) {
    return Rank(a) <= Rank(b) ? a : b;
}

RunEnd EndOf(const RunReport& run) {
    if (run.interrupted)
        return RunEnd::Interrupted;
    RunEnd end = run.outputError.empty() ? RunEnd::Passed : RunEnd::Error;
    for (const PortReport& port : run.ports)
        end = Worse(end, EndOfVerdict(VerdictOf(port)));
    return end;
}

int ExitCodeOf(RunEnd end) {
    switch (end) {
    case RunEnd::Passed:
        return 0;
    case RunEnd::Failed:
        return 1;
    case RunEnd::Interrupted:
        return 2;
    case RunEnd::Error:
        return 3;
    case RunEnd::Usage:
        return 4;
    }
    return 3;
}

int ExitCode(const RunReport& run) {
    return ExitCodeOf(EndOf(run));
}

std::string_view RunEndWord(RunEnd end) {
    switch (end) {
    case RunEnd::Passed:
        return "passed";
    case RunEnd::Failed:
        return "failed";
    case RunEnd::Error:
        return "error";
    case RunEnd::Interrupted:
        return "interrupted";
    case RunEnd::Usage:
        return "usage";
    }
    return {};
}

std::string Summary(const RunReport& run) {
    std::string out =
        std::to_string(run.ports.size()) + (run.ports.size() == 1 ? " port:" : " ports:");
    const char* separator = " ";
    for (Verdict verdict : {Verdict::Pass, Verdict::Fail, Verdict::Error}) {
        std::vector<std::string> names;
        for (const PortReport& port : run.ports) {
            if (VerdictOf(port) == verdict)
                names.push_back(port.port);
        }
        if (names.empty())
            continue;
        out += separator + std::to_string(names.size()) + " " + std::string(VerdictWord(verdict));
        separator = ", ";
        // Passing ports are the many that need no look; the others are named.
        if (verdict == Verdict::Pass)
            continue;
        out += " (";
        for (std::size_t i = 0; i < names.size(); ++i)
            out += (i ? ", " : "") + names[i];
        out += ")";
    }
    return out;
}

std::string InterruptionText(const RunReport& run) {
    if (!run.interrupted)
        return {};
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1fs",
                  static_cast<double>(run.interrupted->after.count()) / 1000.0);
    return "interrupted by " + run.interrupted->signal + " after " + seconds;
}

std::string UtcText(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace kelvora::check
