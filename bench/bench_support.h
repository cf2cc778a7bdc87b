#pragma once

// What the window benchmarks share: clocks, process figures, statistics, the real main
// window with its panes, and a pseudo-terminal the harness holds itself.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {
class LogPane;
class TForm1;
class TForm2;
} // namespace kelvora

namespace kelvora::bench {

using Clock = std::chrono::steady_clock;

[[nodiscard]] double SecondsBetween(Clock::time_point from, Clock::time_point to);
[[nodiscard]] double MillisecondsBetween(Clock::time_point from, Clock::time_point to);

// User plus system CPU time of the whole process, in seconds.
[[nodiscard]] double ProcessCpuSeconds();
// Resident set size of the process, in bytes.
[[nodiscard]] std::int64_t ResidentBytes();
// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
[[nodiscard]] std::string LoadAverage();

[[nodiscard]] double Median(std::vector<double> values);
// The value below which the given share (0..1) of the values lies, nearest rank.
[[nodiscard]] double Percentile(std::vector<double> values, double share);

// One result line on stdout, "key=value", for the table.
void Emit(std::string_view key, double value);
void Emit(std::string_view key, std::string_view value);
// Progress for the person watching, on stderr.
void Note(const std::string& text);

// Runs the event loop until done() holds or timeoutMs pass; true when done() held.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs, int checkMs = 5);
// Runs the event loop for a while.
void SpinFor(int milliseconds);

// The program's windows as its start-up builds them, the main window shown and exposed.
// Build it after KELVORA_PORTS names the port, since the window lists the ports when created.
class Windows {
public:
    Windows();
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    [[nodiscard]] TForm1& Form() { return *form1_; }
    [[nodiscard]] LogPane& Pane(const char* name) const;
    // Opens the port named in the port list, as the "Open" button does; false if it stays closed.
    bool Open();
    // Closes the port, as the "Close" button does; false if the window stays open.
    bool Close();

private:
    std::unique_ptr<TForm1> form1_;
    TForm2* form2_ = nullptr;
};

// A pseudo-terminal whose master side the harness holds; the slave side is mapped as COM1.
class OwnTerminal {
public:
    OwnTerminal();
    ~OwnTerminal();
    OwnTerminal(const OwnTerminal&) = delete;
    OwnTerminal& operator=(const OwnTerminal&) = delete;

    [[nodiscard]] int Master() const { return master_; }
    [[nodiscard]] const std::string& SlavePath() const { return slavePath_; }
    // Writes all bytes, blocking while the terminal is full.
    void WriteAll(std::string_view bytes) const;
    // The device goes away: the slave side reports a hang-up from now on.
    void CloseMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};

// Maps COM1 to the device for every later port look-up of this process.
void MapComOne(const std::string& devicePath);

// Arguments of a subcommand: "--name value" pairs.
class Arguments {
public:
    Arguments(int argc, char** argv, int first);
    [[nodiscard]] std::string Text(std::string_view name, std::string fallback) const;
    [[nodiscard]] long long Number(std::string_view name, long long fallback) const;

private:
    std::vector<std::string> items_;
};

} // namespace kelvora::bench
