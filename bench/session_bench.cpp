// Recorded sessions measured: how fast a session file reads, how fast kelvora-check replays
// one, and what recording costs it.
//   kelvora-bench-sessions make HOURS FILE SIM       a session of HOURS at 38400 baud, a full
//                                                    line of the simulator's mix
//   kelvora-bench-sessions read FILE RUNS            session::Reader against read() in 1 MB
//   kelvora-bench-sessions replay CHECK FILE RUNS    kelvora-check --replay FILE, end to end
//   kelvora-bench-sessions record CHECK SIM RUNS     kelvora-check's CPU time per MB read of a
//                                                    921600-baud flood, with and without
//                                                    --record-dir, interleaved
// Each prints one line per run, then the median with the minimum and maximum, and the load
// average before and after. Plain C++ and POSIX: no timing here is judged.

#include "session_reader.h"
#include "session_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace kelvora;
using Clock = std::chrono::steady_clock;

// A full 38400-baud line, read as kelvora-check reads it: every 40 ms, 154 bytes.
constexpr std::int64_t kReadMicros = 40'000;
constexpr std::size_t kBytesPerRead = 38400 / 10 * kReadMicros / 1'000'000;
// The writer stops when more than 64 MB wait for the disk; a pause after each slice lets its
// once-a-second thread write them out.
constexpr std::size_t kSliceBytes = 16u << 20;
constexpr double kMB = 1e6;

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void PrintSpread(const char* what, const std::vector<double>& values, const char* unit,
                 int decimals = 2) {
    const Spread s = SpreadOf(values);
    std::printf("%s: median %.*f %s (%.*f-%.*f, %zu runs)\n", what, decimals, s.median, unit,
                decimals, s.min, decimals, s.max, values.size());
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A child process: its output to outFd or else to outPath, stdin and stderr /dev/null.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& outPath, int outFd = -1) {
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child; its CPU seconds (user and system).
double WaitCpu(pid_t pid, int& status) {
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A simulator started with its stdout in a pipe; its slave path from its first lines.
struct Sim {
    pid_t pid = -1;
    int output = -1;
    std::string slave;

    explicit Sim(const std::string& path, std::vector<std::string> options) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            std::exit(1);
        options.insert(options.begin(), path);
        pid = Spawn(options, {}, fds[1]);
        ::close(fds[1]);
        output = fds[0];
        std::string text;
        while (slave.empty()) {
            char buffer[256];
            const ssize_t n = ::read(output, buffer, sizeof buffer);
            if (n <= 0)
                std::exit(1);
            text.append(buffer, static_cast<std::size_t>(n));
            const std::size_t at = text.find("KELVORA_PORTS=COM1=");
            const std::size_t end = text.find('\n', at);
            if (at != std::string::npos && end != std::string::npos)
                slave = text.substr(at + 19, end - at - 19);
        }
    }
    ~Sim() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        ::close(output);
    }
};

// The bytes of an unpaced flood of the simulator's mix, read from its terminal.
std::string FloodBytes(const std::string& simPath, std::size_t units) {
    Sim sim(simPath, {"--flood", std::to_string(units), "--flood-kind", "mix", "--seed", "7"});
    const int fd = ::open(sim.slave.c_str(), O_RDONLY | O_NOCTTY);
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    std::string bytes;
    char buffer[65536];
    // The flood is over once nothing arrives for a second.
    for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 1000) > 0;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

int Make(double hours, const std::string& path, const std::string& simPath) {
    // Units of the mix average about 35 bytes; an hour's line is 13.8 MB.
    const std::string flood = FloodBytes(simPath, 400'000);
    if (flood.size() < kBytesPerRead) {
        std::fprintf(stderr, "the simulator sent %zu bytes\n", flood.size());
        return 1;
    }
    session::SessionInfo info;
    info.Port = "COM1";
    info.Device = "/dev/pts/0";
    info.BaudRate = 38400;
    info.LineSettings = "8N1, no flow control, DTR and RTS off";
    info.StartMicros = 1'797'000'000'000'000;
    info.Program = "kelvora-bench-sessions";
    std::string error;
    auto writer = session::Writer::Create(path, info, error);
    if (!writer) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto reads = static_cast<std::int64_t>(hours * 3600e6 / kReadMicros);
    std::size_t at = 0;
    std::size_t slice = 0;
    for (std::int64_t i = 1; i <= reads; ++i) {
        if (at + kBytesPerRead > flood.size())
            at = 0;
        writer->Add(session::Direction::Received, i * kReadMicros,
                    {reinterpret_cast<const std::uint8_t*>(flood.data() + at), kBytesPerRead});
        at += kBytesPerRead;
        slice += kBytesPerRead;
        if (slice >= kSliceBytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            slice = 0;
        }
    }
    if (!writer->Close(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %.1f h, %.1f MB received, file %.1f MB (the flood: %zu bytes)\n", path.c_str(),
                hours, static_cast<double>(reads) * kBytesPerRead / kMB,
                static_cast<double>(std::filesystem::file_size(path)) / kMB, flood.size());
    return 0;
}

// Reads every chunk; the bytes received.
std::uint64_t ReadSession(const std::string& path) {
    std::string error;
    auto reader = session::Reader::Open(path, error);
    if (!reader) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    std::uint64_t received = 0;
    session::Chunk chunk;
    while (reader->Next(chunk))
        received += chunk.Bytes.size();
    if (reader->Status() != session::Reader::End::Complete)
        std::exit(1);
    return received;
}

std::uint64_t ReadRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> block(1u << 20);
    std::uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;)
        total += static_cast<std::uint64_t>(n);
    ::close(fd);
    return total;
}

// Each timed run reads the file this often, so that it lasts long enough to time.
constexpr int kPassesPerRun = 20;

int Read(const std::string& path, int runs) {
    const double size = static_cast<double>(std::filesystem::file_size(path)) / kMB * kPassesPerRun;
    std::printf("load average before: %s\n", LoadAverage().c_str());
    ReadRaw(path); // into the page cache
    std::vector<double> session, raw;
    for (int run = 0; run < runs; ++run) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        Clock::time_point t0 = Clock::now();
        for (int pass = 0; pass < kPassesPerRun; ++pass)
            a += ReadSession(path);
        const double s = Seconds(Clock::now() - t0);
        t0 = Clock::now();
        for (int pass = 0; pass < kPassesPerRun; ++pass)
            b += ReadRaw(path);
        const double r = Seconds(Clock::now() - t0);
        session.push_back(size / s);
        raw.push_back(size / r);
        std::printf("run %d: session::Reader %.0f MB/s (%.1f MB received), read() 1 MB blocks "
                    "%.0f MB/s (%.1f MB)\n",
                    run + 1, size / s, static_cast<double>(a) / kMB, size / r,
                    static_cast<double>(b) / kMB);
    }
    std::printf("file: %.1f MB, read %d times a run\n", size / kPassesPerRun, kPassesPerRun);
    PrintSpread("session::Reader", session, "MB/s");
    PrintSpread("read() 1 MB blocks", raw, "MB/s");
    std::vector<double> ratio;
    for (std::size_t i = 0; i < session.size(); ++i)
        ratio.push_back(session[i] / raw[i]);
    PrintSpread("Reader / read(), paired", ratio, "x");
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return 0;
}

int Replay(const std::string& check, const std::string& path, int runs) {
    const double size = static_cast<double>(std::filesystem::file_size(path)) / kMB;
    std::printf("load average before: %s\n", LoadAverage().c_str());
    ReadRaw(path);
    std::vector<double> rates, cpu;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point t0 = Clock::now();
        const pid_t pid = Spawn({check, "--replay", path, "--json"}, "/dev/null");
        int status = 0;
        const double seconds = WaitCpu(pid, status);
        const double wall = Seconds(Clock::now() - t0);
        rates.push_back(size / wall);
        cpu.push_back(seconds);
        std::printf("run %d: %.2f s wall, %.2f s CPU, %.1f MB/s, exit %d\n", run + 1, wall, seconds,
                    size / wall, WEXITSTATUS(status));
    }
    std::printf("file: %.1f MB\n", size);
    PrintSpread("kelvora-check --replay", rates, "MB/s");
    PrintSpread("its CPU time", cpu, "s");
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return 0;
}

// The number after "key": in JSON text, or -1.
double JsonNumber(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\"" + key + "\": ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size() + 4);
}

// One check of a 921600-baud flood; its CPU seconds per MB read.
double RecordRun(const std::string& check, const std::string& simPath, bool record,
                 const std::string& work, double& megabytes) {
    // About 8 s of the mix on a 921600-baud line, read for 20 s so that a loaded machine
    // still delivers all of it.
    Sim sim(simPath, {"--flood", "20000", "--baud", "921600", "--wait-for-command", "--seed", "5"});
    const std::string json = work + "/check.json";
    std::vector<std::string> arguments = {check,        "--port", sim.slave, "--baud", "921600",
                                          "--send-hex", "FF",     "--for",   "20s",    "--json"};
    if (record) {
        std::filesystem::remove(work + "/recorded");
        std::filesystem::create_directory(work + "/recorded");
        arguments.insert(arguments.end(), {"--record-dir", work + "/recorded"});
    }
    const pid_t pid = Spawn(arguments, json);
    int status = 0;
    const double cpu = WaitCpu(pid, status);
    std::ifstream in(json);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const double bytes = JsonNumber(text, "bytes");
    megabytes = bytes / kMB;
    std::filesystem::remove_all(work + "/recorded");
    return bytes > 0 ? cpu / (bytes / kMB) : -1;
}

int Record(const std::string& check, const std::string& simPath, int runs) {
    char pattern[] = "/tmp/kelvora-bench-record-XXXXXX";
    const std::string work = mkdtemp(pattern);
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::vector<double> plain, recorded, ratio;
    for (int run = 0; run < runs; ++run) {
        // Alternating which goes first, so that a drift of the machine's load hits both.
        const bool recordFirst = run % 2 == 1;
        double firstMB = 0;
        double secondMB = 0;
        const double first = RecordRun(check, simPath, recordFirst, work, firstMB);
        const double second = RecordRun(check, simPath, !recordFirst, work, secondMB);
        const double without = recordFirst ? second : first;
        const double with = recordFirst ? first : second;
        plain.push_back(without);
        recorded.push_back(with);
        ratio.push_back(with / without);
        std::printf("pair %d: without %.3f CPU s/MB (%.2f MB), with --record-dir %.3f CPU s/MB "
                    "(%.2f MB)\n",
                    run + 1, without, recordFirst ? secondMB : firstMB, with,
                    recordFirst ? firstMB : secondMB);
    }
    PrintSpread("without --record-dir", plain, "CPU s/MB", 3);
    PrintSpread("with --record-dir", recorded, "CPU s/MB", 3);
    PrintSpread("with / without, paired", ratio, "x");
    std::printf("load average after: %s\n", LoadAverage().c_str());
    std::filesystem::remove_all(work);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 4 && a[0] == "make")
        return Make(std::atof(a[1].c_str()), a[2], a[3]);
    if (a.size() == 3 && a[0] == "read")
        return Read(a[1], std::atoi(a[2].c_str()));
    if (a.size() == 4 && a[0] == "replay")
        return Replay(a[1], a[2], std::atoi(a[3].c_str()));
    if (a.size() == 4 && a[0] == "record")
        return Record(a[1], a[2], std::atoi(a[3].c_str()));
    std::fprintf(stderr, "usage: kelvora-bench-sessions make HOURS FILE SIM | read FILE RUNS | "
                         "replay CHECK FILE RUNS | record CHECK SIM RUNS\n");
    return 2;
}
