/*
 * Starts the simulator with its stdout in a pipe and turns what it prints into lines that callers
 * can wait for. The constructor spawns the child, then uses Line() itself to wait for the port
 * announcement. Line() searches the lines gathered so far and calls readOutput() for more until
 * its deadline. Nothing reads the pipe in the background, so output is collected only during a
 * Line() call.
 */
#include "simulator_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvora::bench {

std::string SimulatorPath() {
    const char* configured = std::getenv("KELVORA_SIM");
    // A variable that is set but empty counts as unset.
    return configured && *configured ? configured : KELVORA_SIM_PATH;
}

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& options) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::string program = SimulatorPath();
    std::vector<char*> argv{program.data()};
    // argv points into these strings, so the vector must not change before the spawn.
    std::vector<std::string> copies(options);
    for (std::string& option : copies)
        argv.push_back(option.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    output_ = pipeFds[0];
    if (failed != 0) {
        ::close(output_);
        throw std::runtime_error("cannot start " + program);
    }
    // Non-blocking, so that the read loop in readOutput() ends once the pipe is drained instead of
    // hanging.
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
    auto ports = Line("KELVORA_PORTS=COM1=", 5000);
    if (!ports)
        throw std::runtime_error("the simulator printed no port");
    slavePath_ = ports->substr(std::string_view("KELVORA_PORTS=COM1=").size());
}

SimulatorProcess::~SimulatorProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // A signal can interrupt the wait; retrying makes sure the child is reaped.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (output_ >= 0)
        ::close(output_);
}

void SimulatorProcess::readOutput(int timeoutMs) {
    pollfd p{output_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    // An unfinished line stays in pending_ for the next call: "A\nB" yields "A" and keeps "B".
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
}

std::optional<std::string> SimulatorProcess::Line(std::string_view prefix, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines are never removed, so asking again for the same prefix returns the same line.
        for (const std::string& line : lines_)
            if (std::string_view(line).starts_with(prefix))
                return line;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Clamped at 0 because poll() takes a negative timeout as waiting forever.
        readOutput(static_cast<int>(std::max<long long>(left, 0)));
        // The last read may have brought the line, so look once more; a timeout of 0 thus still
        // sees output already waiting.
        if (left <= 0) {
            for (const std::string& line : lines_)
                if (std::string_view(line).starts_with(prefix))
                    return line;
            return std::nullopt;
        }
    }
}

} // namespace kelvora::bench
