/*
 * Runs the sentence generator through popen() and hands out its output one simulated second at a
 * time, blocking until that second is complete.
 */
#include "sky_stream.h"

#include <stdexcept>

namespace kelvora::bench {

SkyStream::SkyStream(const SkySettings& settings, long long seconds) {
    std::string command = std::string(KELVORA_BENCH_SKY_PATH) + " --seconds " +
                          std::to_string(seconds) + " --seed " + std::to_string(settings.seed);
    if (settings.allSystems)
        command += " --all-systems";
    if (settings.standStill)
        command += " --stand-still";
    pipe_ = popen(command.c_str(), "r");
    if (!pipe_)
        throw std::runtime_error("cannot start " + command);
}

SkyStream::~SkyStream() {
    // Closes the pipe, then waits for the generator to exit.
    pclose(pipe_);
}

std::vector<std::string> SkyStream::NextSecond() {
    std::vector<std::string> lines;
    std::string line;
    for (int c = std::getc(pipe_); c != EOF; c = std::getc(pipe_)) {
        line.push_back(static_cast<char>(c));
        if (c != '\n')
            continue;
        // Sentences end in CR LF, so only the separator between seconds is a bare "\n".
        if (line == "\n")
            return lines;
        lines.push_back(std::move(line));
        line.clear();
    }
    // Also reached when more seconds are asked for than the constructor requested.
    throw std::runtime_error("kelvora-bench-sky ended early");
}

} // namespace kelvora::bench
