#pragma once

#include "commands.h"
#include "options.h"
#include "pacer.h"
#include "random.h"
#include "session_reader.h"
#include "units.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora {

// Installs the SIGINT and SIGTERM handlers and blocks both signals, so that they arrive only
// while the simulator waits. Returns the signal mask to wait with.
[[nodiscard]] sigset_t PrepareSignals();

// What --replay sends: a recorded session's received chunks at their recorded times, or else
// a file's bytes as they are, at the baud rate.
struct Replay {
    std::unique_ptr<session::Reader> session;
    std::string raw;
};

// The receiver behind the master side of the pseudo-terminal.
class Simulator {
public:
    Simulator(const Options& options, std::uint32_t seed, int master, std::FILE* trace,
              const sigset_t& waitMask);

    // Runs the mode the options chose, then stays idle, until SIGINT or SIGTERM arrives or,
    // when asked to, standard input ends.
    void Run(Replay& replay);

    // The summary printed at exit.
    [[nodiscard]] std::string Summary() const;

private:
    using Clock = Pacer::Clock;
    using Wall = std::chrono::system_clock;

    [[nodiscard]] bool Live() const { return !options_.flood && options_.replayPath.empty(); }

    // Waits for input, the deadline, a writable master (forWrite) or a signal, and reads
    // what came in. False once the simulator is to quit.
    bool Wait(std::optional<Clock::time_point> deadline, bool forWrite);
    bool WaitUntil(Clock::time_point deadline);
    void ReadInput();
    void ReadStdin();
    void HandleCommand(const Command& command);
    // Restarts the receiver and prints "RESET <kind> at <UTC time>" on stdout.
    void TakeReset(ResetKind kind);
    // Prints "FIX 2d after <seconds> s" and "FIX 3d after ..." for the first fixes after a
    // restart, the seconds from the restart to the reporting cycle that carried the fix.
    void PrintFixReports();

    void RunLive();
    void ProduceDue(Wall::time_point& nextSecond, Clock::time_point& nextGroup);
    [[nodiscard]] Clock::time_point NextDeadline(Wall::time_point nextSecond,
                                                 Clock::time_point nextGroup) const;
    void SendDue();
    void StartUnit(const Unit& unit);
    void WriteSome(std::string& bytes);

    void RunFlood();
    [[nodiscard]] Unit NextFloodUnit();
    void RunReplay(std::string_view bytes);
    void RunSessionReplay(session::Reader& session);
    void ReplayDone();
    bool SendWhole(const Unit& unit);
    bool WriteAll(std::string_view bytes);

    void Record(const Unit& unit);

    Options options_;
    int master_ = -1;
    std::FILE* trace_ = nullptr;
    sigset_t waitMask_{};
    ReceiverState state_;
    CommandParser parser_;
    UnitMaker maker_;
    Random floodMix_; // picks sentence or frame in a mixed flood
    Pacer pacer_;
    Tally tally_;
    std::deque<Unit> queue_;
    std::string unfinished_; // the rest of a unit that went out in part
    std::deque<Unit> floodSentences_;
    std::int64_t floodSecond_ = 0;
    std::uint64_t replayed_ = 0;
    bool triggered_ = false;
    bool nobodyListening_ = false; // the master reported a hang-up: the slave side is closed
    bool quit_ = false;
};

} // namespace kelvora
