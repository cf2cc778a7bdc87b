#pragma once

// The receiver simulator as a child process: started with the given options, its pseudo-
// terminal's slave path read from its first line, its later lines ("FLOOD_DONE ...") watched.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kelvora::bench {

class SimulatorProcess {
public:
    // Starts the simulator and waits until it has printed its slave path.
    explicit SimulatorProcess(const std::vector<std::string>& options);
    // Asks it to quit (SIGTERM) and waits for it.
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    [[nodiscard]] const std::string& SlavePath() const { return slavePath_; }
    // The first line it printed that begins with prefix, waiting up to timeoutMs for it.
    std::optional<std::string> Line(std::string_view prefix, int timeoutMs = 0);

private:
    // Reads what the simulator has printed, waiting up to timeoutMs for more.
    void readOutput(int timeoutMs);

    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    std::string slavePath_;
};

// The simulator's path: $KELVORA_SIM if set, else the one built with the benchmarks.
[[nodiscard]] std::string SimulatorPath();

} // namespace kelvora::bench
