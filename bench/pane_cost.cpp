// The cost of one line appended to a log pane of the real window, with the pane already
// holding many lines, and the memory a pane line takes.
//
// pane-append --batch B --batches K --paint-rounds R
//   pane.append_us.<lines already there>  for 0, 100000 and 1000000 lines, median of K
//   pane.append_ratio.1000000.median      append at 1000000 lines / at 0, median of the rounds
//   pane.paint_ms.<lines already there>   one repaint of the view at the bottom, median of R
//   pane.paint_ratio.1000000.median       repaint at 1000000 lines / at 0, median of the rounds
// pane-scroll --lines N --jumps J
//   pane.scroll_paint_ms.median, pane.scroll_paint_ms.max: a jump to a random line and the
//   repaint of the view there
// pane-memory --lines N --length L
//   pane.memory.bytes_per_line, pane.memory.lines, pane.memory.line_length

#include "bench_support.h"
#include "log_pane.h"
#include "measurements.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QString>
#include <cstdio>
#include <malloc.h>
#include <utility>
#include <vector>

namespace kelvora::bench {

namespace {

// An NMEA-like line of exactly length characters, different for every number.
QString paneLine(long long number, int length) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "$GPGGA,%06lld.00,5107.%04lld,N,00657.%04lld,E,1,08,0.9,45.3,M,47.0,M,,*4F"
                  "0123456789012345678901234567890123456789",
                  number % 1'000'000, number % 10'000, (number * 7) % 10'000);
    return QString::fromLatin1(text, length);
}

// Fills the pane as a flood does: many lines per repaint interval, one edit each time.
void fill(LogPane& pane, long long lines, int length, long long perFlush) {
    for (long long i = 0; i < lines; ++i) {
        pane.AppendLine(paneLine(i, length));
        if ((i + 1) % perFlush == 0) {
            pane.Flush();
            QCoreApplication::processEvents();
        }
    }
    pane.Flush();
    QCoreApplication::processEvents();
}

double repaintMilliseconds(LogPane& pane) {
    const Clock::time_point start = Clock::now();
    pane.viewport()->repaint();
    return MillisecondsBetween(start, Clock::now());
}

} // namespace

int MeasurePaneScroll(const Arguments& args) {
    const long long lines = args.Number("--lines", 1'000'000);
    const long long jumps = args.Number("--jumps", 200);
    const int length = static_cast<int>(args.Number("--length", 70));
    Windows windows;
    LogPane& pane = windows.Pane("GpsMemo");
    fill(pane, lines, length, 10'000);
    QRandomGenerator random(15);
    std::vector<double> paints;
    for (long long i = 0; i < jumps; ++i) {
        const Clock::time_point start = Clock::now();
        pane.ScrollToLine(random.bounded(static_cast<quint64>(pane.LineCount())));
        pane.viewport()->repaint();
        paints.push_back(MillisecondsBetween(start, Clock::now()));
    }
    Emit("pane.scroll_paint_ms.median", Median(paints));
    Emit("pane.scroll_paint_ms.max", *std::max_element(paints.begin(), paints.end()));
    return 0;
}

int MeasurePaneAppend(const Arguments& args) {
    const long long batch = args.Number("--batch", 2000);
    const long long batches = args.Number("--batches", 5);
    const int length = static_cast<int>(args.Number("--length", 70));
    const long long paintRounds = args.Number("--paint-rounds", 200);
    Windows windows;
    // The three panes of the window have the same size and font: each holds one of the sizes,
    // so that their repaints can be measured in turn, under the same load.
    const std::vector<std::pair<long long, LogPane*>> sizes{{0, &windows.Pane("SendMemo")},
                                                            {100'000, &windows.Pane("TmcMemo")},
                                                            {1'000'000, &windows.Pane("GpsMemo")}};
    for (const auto& [already, pane] : sizes) {
        pane->Clear();
        fill(*pane, already, length, 10'000);
    }
    SpinFor(100);
    // Batches in paired rounds, as the repaints below.
    std::vector<std::vector<double>> perLine(sizes.size());
    std::vector<double> appendRatios;
    for (long long b = 0; b < batches; ++b) {
        std::vector<double> inRound(sizes.size());
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const std::size_t which = (k + static_cast<std::size_t>(b)) % sizes.size();
            const auto& [already, pane] = sizes[which];
            const Clock::time_point start = Clock::now();
            for (long long i = 0; i < batch; ++i) {
                pane->AppendLine(paneLine(already + b * batch + i, length));
                pane->Flush();
            }
            inRound[which] =
                MillisecondsBetween(start, Clock::now()) * 1000.0 / static_cast<double>(batch);
            // Repaints and layout that the batch left pending happen between batches.
            SpinFor(20);
        }
        for (std::size_t which = 0; which < sizes.size(); ++which)
            perLine[which].push_back(inRound[which]);
        appendRatios.push_back(inRound.back() / inRound.front());
    }
    for (std::size_t which = 0; which < sizes.size(); ++which) {
        const std::string already = std::to_string(sizes[which].first);
        Emit("pane.append_us." + already, Median(perLine[which]));
        Note("append with " + already + " lines: " + std::to_string(Median(perLine[which])) +
             " us");
    }
    Emit("pane.append_ratio.1000000.median", Median(appendRatios));
    // Paired rounds, the order rotating from round to round, so that neither size is measured
    // in a quieter moment of the machine than the other.
    std::vector<std::vector<double>> paints(sizes.size());
    std::vector<double> ratios;
    for (long long round = 0; round < paintRounds; ++round) {
        std::vector<double> inRound(sizes.size());
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const std::size_t which = (k + static_cast<std::size_t>(round)) % sizes.size();
            inRound[which] = repaintMilliseconds(*sizes[which].second);
        }
        for (std::size_t which = 0; which < sizes.size(); ++which)
            paints[which].push_back(inRound[which]);
        ratios.push_back(inRound.back() / inRound.front());
    }
    for (std::size_t which = 0; which < sizes.size(); ++which)
        Emit("pane.paint_ms." + std::to_string(sizes[which].first), Median(paints[which]));
    Emit("pane.paint_ratio.1000000.median", Median(ratios));
    return 0;
}

int MeasurePaneMemory(const Arguments& args) {
    const long long lines = args.Number("--lines", 1'000'000);
    const int length = static_cast<int>(args.Number("--length", 70));
    Windows windows;
    LogPane& pane = windows.Pane("GpsMemo");
    SpinFor(200);
    const std::int64_t before = ResidentBytes();
    // About what a fast receiver brings in one repaint interval.
    fill(pane, lines, length, 1000);
    SpinFor(200);
    const std::int64_t after = ResidentBytes();
    malloc_trim(0);
    const std::int64_t afterTrim = ResidentBytes();
    Emit("pane.memory.lines", static_cast<double>(lines));
    Emit("pane.memory.line_length", length);
    Emit("pane.memory.bytes_per_line",
         static_cast<double>(after - before) / static_cast<double>(lines));
    Emit("pane.memory.bytes_per_line_trimmed",
         static_cast<double>(afterTrim - before) / static_cast<double>(lines));
    return 0;
}

} // namespace kelvora::bench
