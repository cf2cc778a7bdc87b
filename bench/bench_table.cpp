// kelvora-bench-table RESULTS
//
// Reads the key=value lines that the benchmarks printed and prints one Markdown table:
// every figure, and each goal with PASS or FAIL. A goal without its figure fails.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// This comes to 92,160 B/s, the divisor of the wire ratio in flood().
constexpr double kWireBytesPerSecond = 921'600.0 / 10.0; // 921600 baud, ten bits a byte

// Keeps the values of the results file as text, listed per key in file order, and converts them
// when a figure is asked for. A key printed several times stands for several runs: Median and Max
// look at the whole list, Text at its last entry. A file that cannot be opened leaves the map
// empty, so look-ups come back without a figure.
class Results {
public:
    explicit Results(const std::string& path) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            // Lines without "=" or with nothing before it are skipped. The split is at the first
            // "=", so a value may itself contain the sign.
            auto equals = line.find('=');
            if (equals != std::string::npos && equals > 0)
                values_[line.substr(0, equals)].push_back(line.substr(equals + 1));
        }
    }
    [[nodiscard]] std::vector<double> All(const std::string& key) const {
        std::vector<double> numbers;
        // find() is used because operator[] would insert the missing key, which a const method
        // cannot do. An unknown key therefore gives an empty list. An empty value is passed over,
        // but other text that does not begin with a number makes std::stod throw.
        auto it = values_.find(key);
        if (it != values_.end())
            for (const std::string& text : it->second)
                if (!text.empty())
                    numbers.push_back(std::stod(text));
        return numbers;
    }
    [[nodiscard]] std::optional<double> Median(const std::string& key) const {
        std::vector<double> numbers = All(key);
        if (numbers.empty())
            return std::nullopt;
        std::sort(numbers.begin(), numbers.end());
        std::size_t n = numbers.size();
        // For 1, 2, 3, 4 this gives (2 + 3) / 2 = 2.5, and for three values the one at index 1.
        // Taking the mean of the middle pair differs from the nearest-rank Median of the bench
        // support code, which would give 2.
        return n % 2 ? numbers[n / 2] : (numbers[n / 2 - 1] + numbers[n / 2]) / 2;
    }
    [[nodiscard]] std::optional<double> Max(const std::string& key) const {
        std::vector<double> numbers = All(key);
        if (numbers.empty())
            return std::nullopt;
        return *std::max_element(numbers.begin(), numbers.end());
    }
    [[nodiscard]] std::string Text(const std::string& key) const {
        auto it = values_.find(key);
        return it == values_.end() || it->second.empty() ? std::string() : it->second.back();
    }

private:
    std::map<std::string, std::vector<std::string>> values_;
};

// 1234567.8 -> "1,234,568"
std::string grouped(double value) {
    // Callers turn a missing figure into NAN with value_or(NAN) and rely on this branch to show it
    // as "n/a"; llround has no defined result for it.
    if (!std::isfinite(value))
        return "n/a";
    // Rounding is done on the magnitude and the minus sign is put back at the end, so the digit
    // loop does not meet a sign.
    auto whole = static_cast<long long>(std::llround(std::fabs(value)));
    std::string digits = std::to_string(whole);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the number of digits still to come is a multiple of three. For
        // 1234568 that is at i = 1 and i = 4, with 6 and 3 digits left. The test on i keeps a
        // six-digit number from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(',');
        text.push_back(digits[i]);
    }
    return value < 0 ? "-" + text : text;
}

std::string fixed(double value, int decimals) {
    char text[64];
    // snprintf cuts off a text longer than the buffer instead of writing past its end.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The unit is added just to a value that is there, so longer explanations passed as the unit
// disappear together with a missing figure.
std::string opt(const std::optional<double>& value, int decimals, const std::string& unit) {
    return value ? fixed(*value, decimals) + unit : "n/a";
}

// One line of the printed table. Section titles and plain figures leave the goal and verdict
// empty. The texts go into the Markdown as they are, so a "|" inside one would split its cell.
struct Row {
    std::string what;
    std::string result;
    std::string goal;
    std::string verdict;
};

// Collects rows in the order of the calls and prints them together at the end. Goal and Check both
// go through record(), the one place that counts, so the PASS and FAIL totals match the verdicts
// shown; sections and figures do not change them.
class Table {
public:
    void Section(const std::string& title) { rows_.push_back({"**" + title + "**", "", "", ""}); }
    void Figure(const std::string& what, const std::string& result) {
        rows_.push_back({what, result, "", ""});
    }
    // A goal: value must be at least (or at most) the limit.
    void Goal(const std::string& what, const std::optional<double>& value, bool atLeast,
              double limit, const std::string& shown, const std::string& goalText) {
        // An absent value is false before it is dereferenced, which is how a goal without its
        // figure fails. A value equal to the limit passes in both directions, and a NaN fails
        // since both comparisons are false for it.
        bool pass = value && (atLeast ? *value >= limit : *value <= limit);
        record(what, value ? shown : "n/a", goalText, pass);
    }
    void Check(const std::string& what, bool pass, const std::string& shown,
               const std::string& goalText) {
        record(what, shown, goalText, pass);
    }
    void Print() const {
        std::printf("| Measurement | Result | Goal | Verdict |\n|---|---|---|---|\n");
        for (const Row& row : rows_)
            std::printf("| %s | %s | %s | %s |\n", row.what.c_str(), row.result.c_str(),
                        row.goal.c_str(), row.verdict.c_str());
        std::printf("\nGoals: %d PASS, %d FAIL\n", passed_, failed_);
    }

private:
    void record(const std::string& what, const std::string& shown, const std::string& goalText,
                bool pass) {
        rows_.push_back({what, shown, goalText, pass ? "PASS" : "**FAIL**"});
        // The conditional yields the counter itself, not a copy, so the increment reaches the
        // right member.
        ++(pass ? passed_ : failed_);
    }
    std::vector<Row> rows_;
    int passed_ = 0;
    int failed_ = 0;
};

// Adds one figure without a goal, from the keys "pure.<name>.bytes_per_second" and
// ".items_per_second". The byte rate leads, with "n/a" in its place if missing, and the item rate
// is added in brackets when there is one.
void pure(const Results& r, Table& t, const std::string& name, const std::string& what,
          const std::string& items) {
    auto bytes = r.Median("pure." + name + ".bytes_per_second");
    auto perSecond = r.Median("pure." + name + ".items_per_second");
    std::string text = bytes ? grouped(*bytes) + " B/s" : "n/a";
    if (perSecond)
        text += " (" + grouped(*perSecond) + " " + items + "/s)";
    t.Figure(what, text);
}

// "1.23 x (1.10-1.40, 5 pairs)": the median of paired ratios with their range.
std::string pairedText(const Results& r, const std::string& key) {
    std::vector<double> ratios = r.All(key);
    if (ratios.empty())
        return "n/a";
    // The empty case has returned above, so both iterators and the Median below can be
    // dereferenced.
    auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    return fixed(*r.Median(key), 2) + " x (" + fixed(*low, 2) + "-" + fixed(*high, 2) + ", " +
           std::to_string(ratios.size()) + " pairs)";
}

// Writes the rows for one kind of flood, read from keys under "throughput.<kind>". The window's
// own rate comes first, then the two simple read loops on the same flood as yardsticks, then the
// goals. minPlainRatio is the one limit that varies by kind; the wire, status window and order
// goals are the same for each.
void flood(const Results& r, Table& t, const std::string& kind, const std::string& title,
           double minPlainRatio) {
    const std::string key = "throughput." + kind;
    auto window = r.Median(key + ".window.bytes_per_second");
    auto windowUnits = r.Median(key + ".window.units_per_second");
    // The number of values under the key is the number of runs behind the median.
    auto runs = r.All(key + ".window.bytes_per_second").size();
    const std::string units = kind == "nmea" ? "lines" : kind == "frames" ? "frames" : "units";
    t.Figure(title + ": real window, " + grouped(r.Median(key + ".units_sent").value_or(NAN)) +
                 " " + units + " (median of " + std::to_string(runs) + ")",
             window ? grouped(*window) + " B/s, " + grouped(windowUnits.value_or(NAN)) + " " +
                          units + "/s"
                    : "n/a");
    auto plain = r.Median(key + ".plain.bytes_per_second");
    auto bulk = r.Median(key + ".bulk.bytes_per_second");
    t.Figure(title + ": plain blocking one-byte read loop, same flood",
             plain ? grouped(*plain) + " B/s" : "n/a");
    t.Figure(title + ": bulk read loop (4096 bytes a call), same flood",
             bulk ? grouped(*bulk) + " B/s" : "n/a");
    // The ratio has a key of its own and is not worked out from the two medians above, so window
    // and plain loop are compared pair by pair and the range of the pairs can be shown.
    t.Goal(title + ": window / plain loop, paired", r.Median(key + ".ratio_plain"), true,
           minPlainRatio, pairedText(r, key + ".ratio_plain"),
           ">= " + fixed(minPlainRatio, 2) + " x");
    t.Figure(title + ": window / bulk loop, paired", pairedText(r, key + ".ratio_bulk"));
    std::optional<double> wire;
    // A median of 184,320 B/s would give 2.00 x. Without a window figure wire stays empty and the
    // goal below fails.
    if (window)
        wire = *window / kWireBytesPerSecond;
    t.Goal(title + ": window / 921600-baud wire (92,160 B/s)", wire, true, 1.0, opt(wire, 2, " x"),
           ">= 1.00 x");
    // These rows appear just when the status window was measured; leaving that run out does not
    // count as a failed goal.
    if (!r.All(key + ".status.bytes_per_second").empty()) {
        t.Figure(title + ": real window with the Receiver Status window shown",
                 grouped(r.Median(key + ".status.bytes_per_second").value_or(NAN)) + " B/s");
        t.Goal(title + ": with the status window / without, paired",
               r.Median(key + ".ratio_status"), true, 0.9, pairedText(r, key + ".ratio_status"),
               ">= 0.90 x");
    }
    const std::string check = r.Text(key + ".check");
    const std::string detail = r.Text(key + ".check_detail");
    // A missing check shows "n/a" and fails, because nothing but the exact text "OK" passes.
    t.Check(title + ": every unit in its pane, in order", check == "OK",
            (check.empty() ? "n/a" : check) + (detail.empty() ? "" : " (" + detail + ")"), "OK");
}

// "0.87 (0.80-0.95)": a median with its range, or "n/a".
std::string spreadText(const Results& r, const std::string& key, int decimals) {
    std::vector<double> values = r.All(key);
    // Needed before the Median below is dereferenced, as in pairedText.
    if (values.empty())
        return "n/a";
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    return fixed(*r.Median(key), decimals) + " (" + fixed(*low, decimals) + "-" +
           fixed(*high, decimals) + ")";
}

// These names are parts of the result keys as well as the order of the rows. A new reader also
// needs a branch in readerName, where an unlisted name gets the bulk loop's label.
const char* const kPeerReaders[] = {"kelvora", "cutecom", "gpsd", "plain", "bulk"};

std::string readerName(const std::string& reader) {
    if (reader == "kelvora")
        return "Kelvora";
    if (reader == "cutecom")
        return "CuteCom";
    if (reader == "gpsd")
        return "gpsd -N -n -b";
    if (reader == "plain")
        return "plain blocking one-byte read loop";
    return "bulk read loop (4096 bytes a call)";
}

// Held against the panes' budget of 160 B of resident memory per 68-byte line: the units of
// these streams are 50- to 82-byte lines in the panes.
void kelvoraMemoryGoal(const Results& r, Table& t, const std::string& key,
                       const std::string& title) {
    const std::string rss = key + ".kelvora.rss_bytes_per_unit";
    // A run without memory figures gets no row here, so it does not count as a failure.
    if (r.All(rss).empty())
        return;
    t.Goal(title + ": resident growth per unit, Kelvora", r.Median(rss), false, 160,
           spreadText(r, rss, 0) + " B", "<= 160 B");
}

// Kelvora's processor time per MB against CuteCom's, paired within rounds; a goal if given.
void cpuAgainstCuteCom(const Results& r, Table& t, const std::string& key, const std::string& title,
                       std::optional<double> maxRatio) {
    // Below 1 means that Kelvora needs less processor time. With a limit of 0.80, a median of 0.75
    // passes and 0.85 fails. Without a limit the same ratio is shown as a figure and leaves the
    // totals alone.
    const std::string cpu = key + ".ratio.cpu_s_per_mb.kelvora_over_cutecom";
    const std::string what = title + ": CPU per MB, Kelvora / CuteCom, paired";
    if (maxRatio)
        t.Goal(what, r.Median(cpu), false, *maxRatio, pairedText(r, cpu),
               "<= " + fixed(*maxRatio, 2) + " x");
    else
        t.Figure(what, pairedText(r, cpu));
}

// Writes a row for each reader that took part in one unpaced test, then compares Kelvora with the
// others. An absent limit does not mean the same throughout: without minOverPlain the plain loop
// comparison is left out, while without minOverCuteCom or maxCpuOverCuteCom the ratio is still
// shown as a figure. The memory goal does not depend on these limits but on whether its figure was
// measured.
void peerFlood(const Results& r, Table& t, const std::string& test, const std::string& title,
               std::optional<double> minOverPlain, std::optional<double> minOverCuteCom,
               std::optional<double> maxCpuOverCuteCom) {
    const std::string key = "peers." + test;
    const std::string size = grouped(r.Median(key + ".bytes").value_or(NAN)) + " B, " +
                             grouped(r.Median(key + ".units").value_or(NAN)) + " units";
    for (const char* reader : kPeerReaders) {
        const std::string base = key + "." + reader;
        // A reader without a throughput figure for this test gets no row, instead of a row of
        // "n/a".
        if (r.All(base + ".mb_per_s").empty())
            continue;
        t.Figure(title + " (" + size + "): " + readerName(reader),
                 spreadText(r, base + ".mb_per_s", 2) + " MB/s, " +
                     spreadText(r, base + ".cpu_s_per_mb", 2) + " CPU s/MB, memory " +
                     spreadText(r, base + ".rss_bytes_per_unit", 0) + " B/unit, load " +
                     spreadText(r, base + ".load", 1));
    }
    kelvoraMemoryGoal(r, t, key, title);
    // A common prefix: the name of the other reader is added to it to give the key of the paired
    // ratio.
    const std::string ratio = key + ".ratio.mb_per_s.kelvora_over_";
    if (minOverPlain)
        t.Goal(title + ": Kelvora / plain loop, paired", r.Median(ratio + "plain"), true,
               *minOverPlain, pairedText(r, ratio + "plain"),
               ">= " + fixed(*minOverPlain, 2) + " x");
    t.Figure(title + ": Kelvora / bulk loop, paired", pairedText(r, ratio + "bulk"));
    if (minOverCuteCom)
        t.Goal(title + ": Kelvora / CuteCom, paired", r.Median(ratio + "cutecom"), true,
               *minOverCuteCom, pairedText(r, ratio + "cutecom"),
               ">= " + fixed(*minOverCuteCom, 2) + " x");
    else
        t.Figure(title + ": Kelvora / CuteCom, paired", pairedText(r, ratio + "cutecom"));
    // The gpsd comparison is shown just if there is one, whereas the bulk loop's row above appears
    // in either case.
    if (!r.All(ratio + "gpsd").empty())
        t.Figure(title + ": Kelvora / gpsd, paired", pairedText(r, ratio + "gpsd"));
    cpuAgainstCuteCom(r, t, key, title, maxCpuOverCuteCom);
}

// The counterpart of peerFlood for tests where the sender sets the pace. Throughput would then say
// little about the reader, so the rows hold processor time, memory and load, and a reader is
// recognised as present by its CPU figure.
void peerPaced(const Results& r, Table& t, const std::string& test, const std::string& title,
               std::optional<double> maxCpuOverCuteCom) {
    const std::string key = "peers." + test;
    for (const char* reader : kPeerReaders) {
        const std::string base = key + "." + reader;
        if (r.All(base + ".cpu_s_per_mb").empty())
            continue;
        t.Figure(title + ": " + readerName(reader),
                 spreadText(r, base + ".cpu_s_per_mb", 2) + " CPU s/MB (its own " +
                     spreadText(r, base + ".own_cpu_s_per_mb", 2) + "), memory " +
                     spreadText(r, base + ".rss_bytes_per_unit", 0) + " B/unit, load " +
                     spreadText(r, base + ".load", 1));
    }
    // A second pass puts the request rows after the CPU rows of the readers, and just for those
    // with such a count.
    for (const char* reader : kPeerReaders) {
        const std::string requests = key + "." + reader + ".x_requests_per_s";
        if (!r.All(requests).empty())
            t.Figure(title + ": " + readerName(reader) + ", X requests a second (behind xtrace)",
                     spreadText(r, requests, 0));
    }
    kelvoraMemoryGoal(r, t, key, title);
    cpuAgainstCuteCom(r, t, key, title, maxCpuOverCuteCom);
}

// Latency of units written byte by byte at the baud rate: a few a second, each after a quiet
// spell, or back to back as a busy receiver sends them.
void latency(const Results& r, Table& t, const std::string& key, double maxMedianMs,
             double maxP99Ms) {
    // The unit count marks whether the test was run. Without it the function adds neither rows nor
    // goals, so a skipped latency test does not fail.
    const auto units = r.Median(key + ".units");
    if (!units)
        return;
    // The rate goes into the row titles, which is what tells the rows of the two latency calls in
    // main apart.
    const std::string rate = grouped(r.Median(key + ".per_second").value_or(NAN)) + " a second";
    t.Figure("Units written at " + grouped(r.Median(key + ".baud").value_or(NAN)) + " baud, " +
                 rate,
             grouped(*units) + " (" + grouped(r.Median(key + ".seen").value_or(NAN)) + " seen)");
    const auto median = r.Median(key + ".median_ms");
    t.Goal("Latency median, " + rate, median, false, maxMedianMs, opt(median, 1, " ms"),
           "<= " + fixed(maxMedianMs, 0) + " ms");
    const auto p99 = r.Median(key + ".p99_ms");
    t.Goal("Latency 99th percentile, " + rate, p99, false, maxP99Ms, opt(p99, 1, " ms"),
           "<= " + fixed(maxP99Ms, 0) + " ms");
    t.Figure("Latency maximum, " + rate, opt(r.Median(key + ".max_ms"), 1, " ms"));
}

} // namespace

// Reads the results once and then adds the rows section by section, so the order of the calls is
// the order of the table. A wrong argument count returns 2. Otherwise the status is 0 even with
// failed goals, so a script that wants the verdicts has to read the printed text.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESULTS\n", argv[0]);
        return 2;
    }
    Results r(argv[1]);
    Table t;

    t.Section("Pure paths, one thread, no I/O (Google Benchmark, CPU time)");
    pure(r, t, "splitter", "Splitter: RouteByte + LineComplete over a mixed NMEA/frame stream",
         "units");
    pure(r, t, "nmea_check", "EvaluateNmeaSentence", "sentences");
    pure(r, t, "frame_decode", "DecodeReceiverFrame into a table (DecodeTmcGroup for 8A)",
         "frames");
    pure(r, t, "frame_log_line", "ReceiverFrameLogLine (the frame pane's text)", "frames");
    pure(r, t, "hex_pairs", "HexPairsToBytes, 100-byte commands (B = hex characters)", "commands");

    t.Section("TMC location table (ISO 14819-3 exchange format), generated, Latin-1 names");
    const auto tableMs = r.Median("locations.load_ms");
    // The size stands in the title; the result column just says whether a count was recorded.
    t.Figure("Size: " + grouped(r.Median("locations.loaded").value_or(NAN)) + " locations, " +
                 grouped(r.Median("locations.bytes").value_or(NAN)) + " bytes",
             r.Text("locations.loaded").empty() ? "n/a" : "loaded");
    t.Goal("LocationTable::Load, median of " + r.Text("locations.reps") + " loads", tableMs, false,
           500, opt(tableMs, 1, " ms"), "<= 500 ms");
    t.Figure("LocationTable::Load, slowest load", opt(r.Median("locations.load_ms_max"), 1, " ms"));

    t.Section("Whole receive path, real main window, unpaced simulator flood on a pty");
    // The last argument is the least window to plain loop ratio: 1.5 for NMEA and the mix, 1.0 for
    // frames.
    flood(r, t, "nmea", "NMEA only", 1.5);
    flood(r, t, "frames", "Frames only", 1.0);
    flood(r, t, "mix", "Mix", 1.5);

    // The NMEA flood decides for the whole section. Once its size is in the results, the other
    // peer tests are reported too, and a throughput or CPU goal among them without a figure fails.
    if (!r.All("peers.nmea.bytes").empty()) {
        t.Section("Peers, separate processes on one pty each, shown windows under Xvfb (X server "
                  "CPU included for Kelvora and CuteCom); median (min-max) of interleaved rounds");
        peerFlood(r, t, "nmea", "NMEA flood", 3.0, 1.0, 1.0);
        peerFlood(r, t, "mix", "Simulator mix flood", 3.0, 1.0, 1.0);
        peerFlood(r, t, "frames", "Simulator frames flood", 1.0, std::nullopt, std::nullopt);
        // With no limits given, this test adds ratios as plain figures; the memory goal is then
        // the one verdict it can bring.
        peerFlood(r, t, "frames-pi", "Frames flood, PI changing every frame", std::nullopt,
                  std::nullopt, std::nullopt);
        peerPaced(r, t, "paced-nmea", "NMEA paced at 921600 baud", 0.8);
        peerPaced(r, t, "paced-pi", "Frames, PI changing every frame, paced at 921600 baud", 0.8);
        peerPaced(r, t, "paced-38400", "Simulator mix paced at 38400 baud", std::nullopt);
        peerPaced(r, t, "paced-38400-station", "One station's frames and NMEA paced at 38400 baud",
                  0.8);
    }

    t.Section("Latency, last byte written to line in the pane's document");
    // The limits are the median and the 99th percentile in milliseconds: 10 and 50 for this key,
    // 20 and 40 for the steady one.
    latency(r, t, "latency", 10, 50);
    latency(r, t, "latency_steady", 20, 40);

    t.Section("Log pane");
    // The number at the end of each key is the count of lines that the pane held while it was
    // measured.
    auto at0 = r.Median("pane.append_us.0");
    auto at100k = r.Median("pane.append_us.100000");
    auto at1m = r.Median("pane.append_us.1000000");
    t.Figure("AppendLine + Flush per line, pane holding 0 lines", opt(at0, 1, " us"));
    t.Figure("AppendLine + Flush per line, pane holding 100,000 lines", opt(at100k, 1, " us"));
    t.Figure("AppendLine + Flush per line, pane holding 1,000,000 lines", opt(at1m, 1, " us"));
    // Batches of all three panes are measured in turn: the ratio within each round is the figure.
    auto growth = r.Median("pane.append_ratio.1000000.median");
    t.Goal("Append cost at 1,000,000 lines / at 0 lines (median of paired rounds)", growth, false,
           1.2, opt(growth, 2, " x"), "<= 1.20 x");
    auto paint0 = r.Median("pane.paint_ms.0");
    auto paint1m = r.Median("pane.paint_ms.1000000");
    t.Figure("Repaint of the view at the bottom, pane holding 0 lines", opt(paint0, 2, " ms"));
    t.Figure("Repaint of the view at the bottom, pane holding 1,000,000 lines",
             opt(paint1m, 2, " ms"));
    // Repaints of both panes are measured in turn: the ratio within each round is the figure.
    auto paintGrowth = r.Median("pane.paint_ratio.1000000.median");
    t.Goal("Paint cost at 1,000,000 lines / at 0 lines (median of paired rounds)", paintGrowth,
           false, 1.2, opt(paintGrowth, 2, " x"), "<= 1.20 x");
    t.Figure("Jump to a random line of 1,000,000 and repaint, median",
             opt(r.Median("pane.scroll_paint_ms.median"), 2, " ms"));
    auto scrollMax = r.Median("pane.scroll_paint_ms.max");
    t.Goal("Jump to a random line of 1,000,000 and repaint, slowest", scrollMax, false, 16,
           opt(scrollMax, 2, " ms"), "< 16 ms");
    // The title below carries the line count and line length of the run, since the bytes per line
    // mean little without them.
    auto memory = r.Median("pane.memory.bytes_per_line");
    t.Goal("Memory per pane line (RSS growth / " +
               grouped(r.Median("pane.memory.lines").value_or(NAN)) + " lines of " +
               grouped(r.Median("pane.memory.line_length").value_or(NAN)) + " characters)",
           memory, false, 160, opt(memory, 0, " B"), "<= 160 B");
    t.Figure("The same after malloc_trim (heap freed but kept by the allocator returned)",
             opt(r.Median("pane.memory.bytes_per_line_trimmed"), 0, " B"));

    t.Section("Processor time of the whole process, per second of wall time");
    auto live = r.Median("cpu.live.percent");
    t.Goal("Simulator live at 38400 baud, RDS on (" +
               opt(r.Median("cpu.live.units_per_second"), 1, " units/s") + ")",
           live, false, 5, opt(live, 2, " %"), "<= 5 % of one core");
    auto withStatus = r.Median("cpu.live_status.percent");
    std::optional<double> statusCost;
    // The cost is a difference in percentage points: 1.8 % without the window and 2.5 % with it
    // give 0.7, within the limit of 1. If either figure is missing, the cost stays empty and the
    // goal fails.
    if (live && withStatus)
        statusCost = *withStatus - *live;
    t.Goal("The same with the Receiver Status window shown: added", statusCost, false, 1,
           opt(statusCost, 2, " % (" + opt(withStatus, 2, " %") + " in all)"),
           "<= 1 % of one core");
    auto idle = r.Median("cpu.idle.percent");
    t.Goal("Port open, nothing arriving", idle, false, 1, opt(idle, 2, " %"), "<= 1 %");
    auto gone = r.Median("cpu.gone.percent");
    // A missing key counts as no box. The flag changes just the title of the row; the goal itself
    // depends on the processor time alone.
    const bool goneSaid = r.Median("cpu.gone.port_lost_said").value_or(0) > 0;
    t.Goal(std::string("Device gone after Open (pty master closed)") +
               (goneSaid ? ", its box answered" : ", no box came"),
           gone, false, 3, opt(gone, 2, " %"), "<= 3 %");

    t.Section("The receiver history");
    // The goal is on the share in percent. The times per cycle, with and without the history, are
    // put in the title so that the share can be judged against them.
    auto historyShare = r.Median("history.cycle.history_percent");
    t.Goal("History with every view closed: recorder and store per 1 Hz cycle (" +
               opt(r.Median("history.cycle.lines_per_cycle"), 0, " lines, ") +
               opt(r.Median("history.cycle.history_us"), 1, " us a cycle; ") +
               opt(r.Median("history.cycle.without_us"), 1, " us without, ") +
               opt(r.Median("history.cycle.with_us"), 1, " us with") + ")",
           historyShare, false, 0.5, opt(historyShare, 4, " %"), "<= 0.5 % of one core");
    auto withHistory = r.Median("cpu.live_history.percent");
    t.Goal("Simulator live at 38400 baud with the Receiver History window shown on its charts",
           withHistory, false, 2, opt(withHistory, 2, " %"), "<= 2 % of one core");
    // The limit holds for any one second, so the worst run counts, not the median: runs with 1, 2
    // and 3 repaints give 3 and fail.
    auto paints = r.Max("cpu.live_history.chart_paints_most_in_a_second");
    t.Goal("The same: chart repaints within any one second (" +
               opt(r.Median("cpu.live_history.chart_paints_per_second"), 2, " a second") +
               " on average)",
           paints, false, 2, opt(paints, 0, ""), "<= 2");
    const std::string day = grouped(r.Median("history.load.records").value_or(NAN)) + " cycles, " +
                            opt(r.Median("history.load.in_view"), 0, " satellites in view");
    // The first of each pair completes the key, so "over_time" reads
    // "history.load.over_time_ms_max", and the second is the name shown in the row.
    for (const auto& [key, name] :
         {std::pair{"over_time", "Over time"}, std::pair{"deviation", "Deviation"},
          std::pair{"signal_map", "Signal map"}}) {
        auto ms = r.Median(std::string("history.load.") + key + "_ms_max");
        t.Goal(std::string("History of ") + day + ": window shown on " + name +
                   " until its first paint (slowest)",
               ms, false, 1000, opt(ms, 0, " ms"), "<= 1000 ms");
    }
    t.Figure("The same history shown on Over time: processor time of one refresh with new data "
             "and the repaint, which a new cycle brings once a second",
             opt(r.Median("history.load.refresh_cpu_ms"), 0, " ms"));

    t.Section("Waiting times");
    // The longest wait is held against the limit; the median and the number of closes stand in the
    // title.
    auto closeMax = r.Max("close.ms");
    t.Goal("\"Close\" during an unpaced flood until Closed (max of " +
               std::to_string(r.All("close.ms").size()) + ", median " +
               opt(r.Median("close.ms"), 1, " ms") + ")",
           closeMax, false, 100, opt(closeMax, 1, " ms"), "<= 100 ms");
    auto exec = r.Median("startup.exec_to_painted_ms");
    t.Figure("Start-up: creating the windows until the first paint (median of " +
                 std::to_string(r.All("startup.construct_to_painted_ms").size()) + ")",
             opt(r.Median("startup.construct_to_painted_ms"), 1, " ms"));
    t.Figure("Start-up: main() entered until the first paint",
             opt(r.Median("startup.main_to_painted_ms"), 1, " ms"));
    // Unlike "Close" above, start-up is judged by its median, and the slowest start is given in
    // the title without affecting the verdict.
    t.Goal("Start-up: process started until the main window's first paint (median; slowest " +
               opt(r.Max("startup.exec_to_painted_ms"), 0, " ms") + ")",
           exec, false, 500, opt(exec, 1, " ms"), "<= 500 ms");

    // Printing comes last because the totals are complete just when the last goal has been
    // recorded.
    t.Print();
    return 0;
}
