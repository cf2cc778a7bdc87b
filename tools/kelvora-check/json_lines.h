#pragma once

// --json-lines: a live stream for dashboards and soak tests on standard output, one JSON
// object a line, each flushed as written:
//   {"record": "second", "time": "2024-05-02T10:00:01.000Z", "held": 2, "failed": 1,
//    "port": {...}}   per port and second, "port" as in the JSON report;
//   {"record": "report", "report": {...}}   last, the JSON report on one line.
// A reader that goes away ends the stream, never the run: the ports are still closed and the
// reports written. Any other failed write (a full disk) ends the stream too, and is an output
// error of the run.

#include "report.h"

#include <chrono>
#include <string>

namespace kelvora::check {

class JsonLinesWriter {
public:
    void WriteSecond(const PortReport& port, std::chrono::system_clock::time_point at);
    // The last line, and standard output closed; false when it failed other than by the
    // reader going away.
    bool WriteReport(const RunReport& run);
    // Why a line could not be written, other than by the reader going away; empty when none.
    [[nodiscard]] const std::string& Failure() const { return failure_; }

private:
    void WriteLine(const std::string& line);
    void Failed(int error);

    bool ended_ = false; // the reader went away or a write failed: nothing more is written
    std::string failure_;
};

// The record of one port at one second, without a line end.
[[nodiscard]] std::string SecondRecord(const PortReport& port,
                                       std::chrono::system_clock::time_point at);

} // namespace kelvora::check
