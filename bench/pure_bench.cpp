// The receive path's thread-free parts and the hex-pair conversion, in bytes per second, over
// the units of a simulator trace (a realistic mix of NMEA sentences and RDS frames).
//
// kelvora-bench-pure --stream-trace FILE [Google Benchmark flags]
// Prints Google Benchmark's table on stderr and "pure.<name>.<counter>=<value>" on stdout.

#include "commands.h"
#include "receive_core.h"
#include "tmc_table.h"
#include "trace_file.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::bench {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Inputs {
    std::string stream;             // every unit's wire bytes, in sending order
    std::vector<std::string> lines; // sentences with CR LF
    std::uint64_t lineBytes = 0;
    std::vector<std::string> frames; // ten-byte RDS frames
    std::uint64_t frameBytes = 0;
    std::vector<std::string> hexTexts; // 200 hex digits each, as typed into "Send HEX"
    std::uint64_t hexChars = 0;
};

Inputs MakeInputs(const Trace& trace) {
    Inputs in;
    std::string hexRun;
    for (const TraceUnit& unit : trace.units) {
        in.stream += unit.wire;
        if (unit.kind == TraceUnit::Kind::Sentence) {
            in.lines.push_back(unit.wire);
            in.lineBytes += unit.wire.size();
        } else if (unit.InFramePane()) {
            in.frames.push_back(unit.wire);
            in.frameBytes += unit.wire.size();
            // The frame's digits without blanks, e.g. "3FD392...", feed the hex texts.
            std::string_view digits(unit.paneLine);
            digits.remove_prefix(digits.find(":  ") + 3);
            for (char c : digits)
                if (c != ' ')
                    hexRun.push_back(c);
            while (hexRun.size() >= 2 * kMaxHexCommandBytes) {
                in.hexTexts.push_back(hexRun.substr(0, 2 * kMaxHexCommandBytes));
                in.hexChars += 2 * kMaxHexCommandBytes;
                hexRun.erase(0, 2 * kMaxHexCommandBytes);
            }
        }
    }
    return in;
}

// RouteByte and the line-end test per byte, as the reader does, without hand-overs.
void Splitter(benchmark::State& state, const Inputs* in) {
    ReceiveBuffers buffers;
    std::uint64_t units = 0;
    for (auto _ : state) {
        ResetBuffers(buffers);
        for (char c : in->stream) {
            if (RouteByte(buffers, static_cast<std::uint8_t>(c)) == RouteResult::FrameComplete) {
                benchmark::DoNotOptimize(buffers.FrameBuffer.data());
                buffers.FrameLength = 0;
                ++units;
            }
            if (LineComplete(buffers)) {
                benchmark::DoNotOptimize(buffers.NmeaBuffer.data());
                buffers.NmeaLength = 0;
                ++units;
            }
        }
    }
    benchmark::DoNotOptimize(units);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->stream.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(units));
}

void NmeaCheck(benchmark::State& state, const Inputs* in) {
    SentenceCounters counters{};
    for (auto _ : state) {
        for (const std::string& line : in->lines)
            EvaluateNmeaSentence(bytesOf(line), counters);
        benchmark::DoNotOptimize(counters);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->lineBytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in->lines.size()));
}

// DecodeReceiverFrame into one table: PI text, station name and, for group 8A, DecodeTmcGroup.
void FrameDecode(benchmark::State& state, const Inputs* in) {
    KelvoraDataFunctions table;
    for (auto _ : state) {
        for (const std::string& frame : in->frames) {
            FrameReadout readout = DecodeReceiverFrame(bytesOf(frame), table);
            benchmark::DoNotOptimize(readout);
        }
    }
    benchmark::DoNotOptimize(table.GetCount());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->frameBytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in->frames.size()));
}

// The frame pane's log line, built per frame by the frame handler.
void FramePaneText(benchmark::State& state, const Inputs* in) {
    for (auto _ : state) {
        for (const std::string& frame : in->frames) {
            std::string line = ReceiverFrameLogLine(bytesOf(frame));
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->frameBytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in->frames.size()));
}

// Bytes per second counted in input characters (two per byte converted).
void HexPairs(benchmark::State& state, const Inputs* in) {
    std::uint8_t buffer[kMaxHexCommandBytes];
    for (auto _ : state) {
        for (const std::string& text : in->hexTexts) {
            int converted = HexPairsToBytes(text, buffer, static_cast<int>(kMaxHexCommandBytes));
            benchmark::DoNotOptimize(converted);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->hexChars));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in->hexTexts.size()));
}

// Google Benchmark's console table goes to stderr; the figures go to stdout as key=value.
class KeyValueReporter : public benchmark::ConsoleReporter {
public:
    KeyValueReporter() : ConsoleReporter(OO_Tabular) { SetOutputStream(&std::cerr); }
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            std::string name = run.run_name.function_name;
            for (const char* counter : {"bytes_per_second", "items_per_second"}) {
                auto it = run.counters.find(counter);
                if (it != run.counters.end())
                    std::printf("pure.%s.%s=%.6g\n", name.c_str(), counter,
                                static_cast<double>(it->second.value));
            }
            std::printf("pure.%s.ns_per_iteration=%.6g\n", name.c_str(), run.GetAdjustedCPUTime());
        }
        std::fflush(stdout);
    }
};

} // namespace
} // namespace kelvora::bench

int main(int argc, char** argv) {
    using namespace kelvora::bench;
    std::string tracePath;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stream-trace") == 0 && i + 1 < argc)
            tracePath = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (tracePath.empty()) {
        std::fprintf(stderr, "usage: %s --stream-trace FILE [benchmark flags]\n", argv[0]);
        return 2;
    }
    auto trace = ReadTrace(tracePath);
    if (!trace || trace->units.empty()) {
        std::fprintf(stderr, "%s: cannot read the trace %s\n", argv[0], tracePath.c_str());
        return 1;
    }
    static const Inputs inputs = MakeInputs(*trace);
    if (inputs.lines.empty() || inputs.frames.empty() || inputs.hexTexts.empty()) {
        std::fprintf(stderr, "%s: the trace needs sentences and frames\n", argv[0]);
        return 1;
    }
    std::printf("pure.stream.bytes=%zu\npure.stream.units=%zu\n", inputs.stream.size(),
                trace->units.size());

    benchmark::RegisterBenchmark("splitter", Splitter, &inputs);
    benchmark::RegisterBenchmark("nmea_check", NmeaCheck, &inputs);
    benchmark::RegisterBenchmark("frame_decode", FrameDecode, &inputs);
    benchmark::RegisterBenchmark("frame_log_line", FramePaneText, &inputs);
    benchmark::RegisterBenchmark("hex_pairs", HexPairs, &inputs);

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
        return 2;
    KeyValueReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
