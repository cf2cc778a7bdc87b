#include "report.h"

#include <algorithm>

namespace kelvora::check {

Verdict VerdictOf(const PortReport& port) {
    if (!port.error.empty())
        return Verdict::Error;
    const bool allHeld = std::all_of(port.results.begin(), port.results.end(),
                                     [](const ExpectationResult& r) { return r.outcome.held; });
    return allHeld ? Verdict::Pass : Verdict::Fail;
}

int ExitCode(const RunReport& run) {
    int code = 0;
    for (const PortReport& port : run.ports)
        code = std::max(code, static_cast<int>(VerdictOf(port)));
    return code;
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

} // namespace kelvora::check
