#pragma once

// The measurements of kelvora-bench-window, one per subcommand. Each prints its results as
// key=value lines on stdout and returns the process's exit code.

namespace kelvora::bench {

class Arguments;

int MeasureThroughput(const Arguments& args);
int MeasureLatency(const Arguments& args);
int MeasurePaneAppend(const Arguments& args);
int MeasurePaneMemory(const Arguments& args);
int MeasurePaneScroll(const Arguments& args);
int MeasureCpu(const Arguments& args);
int MeasureClose(const Arguments& args);
// Not a measurement: the real windows with the port open, for the peer comparison.
int ServeWindow(const Arguments& args);
// startedAtNs: when main() was entered, on the system clock in nanoseconds.
int MeasureStartup(const Arguments& args, long long startedAtNs);

} // namespace kelvora::bench
