// kelvora-bench-window SUBCOMMAND [--option value ...]
//
// Measures the program with its real main window (QT_QPA_PLATFORM=offscreen unless set
// otherwise) and prints the results as key=value lines on stdout, progress on stderr.
// Subcommands: throughput, latency, pane-append, pane-scroll, pane-memory, cpu, close, startup,
// and serve (the windows with the port open, as a process for the peer comparison).

#include "bench_support.h"
#include "error_display.h"
#include "measurements.h"

#include <QApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string_view>

int main(int argc, char** argv) {
    using namespace kelvora::bench;
    const long long startedAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s throughput|latency|pane-append|pane-scroll|pane-memory|cpu|close|"
                     "startup|serve [--option value ...]\n",
                     argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);
    const std::string_view command = argv[1];
    Arguments args(argc, argv, 2);
    QApplication app(argc, argv);
    QApplication::setApplicationName(kelvora::kApplicationTitle);
    try {
        if (command == "throughput")
            return MeasureThroughput(args);
        if (command == "latency")
            return MeasureLatency(args);
        if (command == "pane-append")
            return MeasurePaneAppend(args);
        if (command == "pane-scroll")
            return MeasurePaneScroll(args);
        if (command == "pane-memory")
            return MeasurePaneMemory(args);
        if (command == "cpu")
            return MeasureCpu(args);
        if (command == "close")
            return MeasureClose(args);
        if (command == "serve")
            return ServeWindow(args);
        if (command == "startup")
            return MeasureStartup(args, startedAtNs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s %s: %s\n", argv[0], argv[1], error.what());
        return 1;
    }
    std::fprintf(stderr, "%s: unknown subcommand %s\n", argv[0], argv[1]);
    return 2;
}
