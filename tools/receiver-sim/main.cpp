/*
 * Turns the command line into one simulator run on a new pseudo-terminal. Options are parsed
 * first, then the replay and trace files are opened, so a bad argument or path ends the program
 * with status 2 before a terminal exists. Stdout carries the help text or the port's path, while
 * errors and the closing summary go to stderr.
 */
#include "options.h"
#include "pty_pair.h"
#include "simulator.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kUsageError = 2;

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "kelvora-receiver-sim: %s\n", message.c_str());
    return code;
}

// Nothing is returned only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The first bytes of every pcapng file: the section header's block type, the same in either
// byte order (draft-ietf-opsawg-pcapng, section 4.1).
constexpr std::string_view kPcapngMagic = "\x0A\x0D\x0D\x0A";

// A file that cannot be opened or has fewer than four bytes counts as no session, so OpenReplay
// goes on to ReadWholeFile, which reports an unreadable path.
bool IsSession(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string start(kPcapngMagic.size(), '\0');
    return file.read(start.data(), static_cast<std::streamsize>(start.size())) &&
           start == kPcapngMagic;
}

// A recorded session is read chunk by chunk as it plays; any other file is sent as it is.
std::string OpenReplay(const kelvora::Options& options, kelvora::Replay& replay) {
    const std::string& path = options.replayPath;
    if (IsSession(path)) {
        if (options.baudGiven || options.unpaced) {
            return path + " is a recorded session, which plays at its recorded times: "
                          "--baud and --unpaced pace raw files";
        }
        std::string error;
        replay.session = kelvora::session::Reader::Open(path, error);
        // An empty string means success here, and main treats any other text as the error message.
        return replay.session ? std::string() : error;
    }
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return "cannot read " + path;
    }
    replay.raw = std::move(*bytes);
    return {};
}

std::uint32_t SeedFromClock() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // The process ID fills the upper half, so simulators started at the same tick still get
    // different seeds unless the low 16 bits of their IDs agree.
    return static_cast<std::uint32_t>(ticks) ^ (static_cast<std::uint32_t>(getpid()) << 16);
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvora;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseOptions(arguments);
    if (!parsed.error.empty()) {
        return Fail(parsed.error + " (see --help)", kUsageError);
    }
    const Options& options = parsed.options;
    if (options.help) {
        const std::string_view help = HelpText();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return 0;
    }

    Replay replay;
    if (!options.replayPath.empty()) {
        if (const std::string error = OpenReplay(options, replay); !error.empty()) {
            return Fail(error, kUsageError);
        }
    }
    std::FILE* trace = nullptr;
    if (!options.tracePath.empty()) {
        trace = std::fopen(options.tracePath.c_str(), "w");
        if (trace == nullptr) {
            return Fail("cannot write " + options.tracePath, kUsageError);
        }
    }

    const sigset_t waitMask = PrepareSignals();
    const PtyPair pty = OpenPtyPair();
    // On failure the path holds the error message instead of a device.
    if (pty.master < 0) {
        return Fail(pty.path, 1);
    }
    std::printf("%s\nKELVORA_PORTS=COM1=%s\n", pty.path.c_str(), pty.path.c_str());
    // Stdout to a pipe is buffered, so without the flush a waiting parent process would not see
    // the port until Run had ended.
    std::fflush(stdout);

    Simulator simulator(options, options.seed.value_or(SeedFromClock()), pty.master, trace,
                        waitMask);
    simulator.Run(replay);
    const std::string summary = simulator.Summary();
    std::fputs(summary.c_str(), stderr);

    // The simulator is destroyed only after both closes, so its destructor must use neither the
    // trace nor the port.
    if (trace != nullptr) {
        std::fclose(trace);
    }
    close(pty.master);
    return 0;
}
