#pragma once

// --json-lines: a live stream for dashboards and soak tests on standard output, one JSON
// object a line, each flushed as written:
//   {"record": "second", "time": "2024-05-02T10:00:01.000Z", "held": 2, "failed": 1,
//    "port": {...}}   per port and second, "port" as in the JSON report;
//   {"record": "report", "report": {...}}   last, the JSON report on one line.
// A reader that goes away ends the stream, never the run: the ports are still closed and the
// reports written.

#include "report.h"

#include <chrono>
#include <string>

namespace kelvora::check {

class JsonLinesWriter {
public:
    void WriteSecond(const PortReport& port, std::chrono::system_clock::time_point at);
    void WriteReport(const RunReport& run);

private:
    void WriteLine(const std::string& line);

    bool readerGone_ = false;
};

// The record of one port at one second, without a line end.
[[nodiscard]] std::string SecondRecord(const PortReport& port,
                                       std::chrono::system_clock::time_point at);

} // namespace kelvora::check
