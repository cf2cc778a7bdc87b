#include "json_lines.h"

#include "raw_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelvora::check {

std::string SecondRecord(const PortReport& port, std::chrono::system_clock::time_point at) {
    const auto held = std::count_if(port.results.begin(), port.results.end(),
                                    [](const ExpectationResult& r) { return r.outcome.held; });
    const auto failed = static_cast<std::ptrdiff_t>(port.results.size()) - held;
    return "{\"record\": \"second\", \"time\": \"" + RawLog::TimeStamp(at) +
           "\", \"held\": " + std::to_string(held) + ", \"failed\": " + std::to_string(failed) +
           ", \"port\": " + PortReportJson(port) + "}";
}

void JsonLinesWriter::WriteSecond(const PortReport& port,
                                  std::chrono::system_clock::time_point at) {
    WriteLine(SecondRecord(port, at));
}

bool JsonLinesWriter::WriteReport(const RunReport& run) {
    // The report's line breaks stand between its members only: inside JSON strings a line
    // break is always written escaped.
    std::string report = JsonReport(run);
    report.erase(std::remove(report.begin(), report.end(), '\n'), report.end());
    WriteLine("{\"record\": \"report\", \"report\": " + report + "}");
    if (!ended_ && std::fclose(stdout) != 0)
        Failed(errno);
    return failure_.empty();
}

void JsonLinesWriter::WriteLine(const std::string& line) {
    if (ended_)
        return;
    // SIGPIPE is ignored: a reader that went away shows as a failed write (EPIPE).
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
        std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)
        Failed(errno);
}

void JsonLinesWriter::Failed(int error) {
    ended_ = true;
    std::clearerr(stdout);
    if (error != EPIPE) {
        failure_ =
            std::string("cannot write the JSON lines to standard output: ") + std::strerror(error);
        std::fprintf(stderr, "kelvora-check: %s\n", failure_.c_str());
    }
}

} // namespace kelvora::check
