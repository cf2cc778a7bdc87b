/*
 * Plays a GNSS and RDS receiver on the master side of a pseudo-terminal, as live output, a flood
 * of units or a replay of recorded bytes. Whatever sleeps goes through Wait, the one place where
 * the quit signals get in and incoming bytes are read. Live output loops over making what is due,
 * queueing it and sending it as the pacer frees the line, and drops units that no reader takes.
 * Flood and replay instead hold on until their bytes are written, and discard incoming commands.
 * PrepareSignals has to run first, since Wait sleeps with the mask it returns.
 */
#include "simulator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace kelvora {
namespace {

volatile std::sig_atomic_t gQuitRequested = 0;

void RequestQuit(int) {
    gQuitRequested = 1;
}

// IEC 62106: RDS carries 1187.5 bit/s in groups of 104 bits, so a group is decoded every
// 208/2375 s, about 11.4 groups a second; the receiver passes each on as it comes.
constexpr std::chrono::nanoseconds kGroupPeriod{208'000'000'000 / 2375};

// Replay goes out in pieces of 10 ms of line time.
constexpr int kReplayPiecesPerSecond = 100;
constexpr std::size_t kUnpacedReplayPiece = 4096;

// Far beyond any recording, and far within what the clock's nanoseconds hold (292 years): a
// later chunk comes from a damaged or forged file.
constexpr std::int64_t kLongestSessionMicros = std::int64_t{3650} * 86'400'000'000;

// How often the master is asked again whether someone has opened the slave side.
constexpr std::chrono::milliseconds kListenerCheck{20};

// "2026-03-01T12:00:05.250Z".
std::string UtcText(double seconds) {
    const auto whole = static_cast<time_t>(std::floor(seconds));
    // Rounding can reach 1000, as 5.9996 s does, and the seconds are already split off, so the
    // printing caps it at 999 instead of carrying: 05.999.
    const auto millis = static_cast<int>(std::lround((seconds - std::floor(seconds)) * 1000.0));
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  std::min(millis, 999));
    return text;
}

// A deadline already past gives zero, because ppoll refuses a negative timeout; 1.25 s left
// becomes 1 s and 250,000,000 ns.
timespec TimeLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                               std::chrono::steady_clock::duration::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

} // namespace

sigset_t PrepareSignals() {
    struct sigaction action {};
    action.sa_handler = RequestQuit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    sigset_t waitMask;
    // The mask in force before the call lands in waitMask, and both signals are then taken out of
    // it in case they were inherited blocked. A signal that comes between a check of the flag and
    // the sleep thus stays pending and ends the sleep instead of being missed.
    sigprocmask(SIG_BLOCK, &quitSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    return waitMask;
}

Simulator::Simulator(const Options& options, std::uint32_t seed, int master, std::FILE* trace,
                     const sigset_t& waitMask)
    : options_(options), master_(master), trace_(trace), waitMask_(waitMask),
      maker_(UnitSettings{options.badChecksumPercent, options.noisePercent, seed, options.noFix,
                          options.allSystems ? SkySystems::All : SkySystems::Three, options.gnGsv,
                          options.oddPi, options.piChangeSeconds,
                          options.standStill ? std::optional(WanderSettings{}) : std::nullopt,
                          options.SurroundingsChosen(), options.loseTmcGroup}),
      floodMix_(seed + 3), pacer_(options.PacedBaud()) {
    state_.rdsStarted = options.startRds;
}

// Any byte from the slave side ends the first wait, and in live mode the same read also feeds the
// command parser, so the command that starts the output is carried out too.
void Simulator::Run(Replay& replay) {
    triggered_ = !options_.waitForCommand;
    while (!triggered_ && Wait(std::nullopt, false)) {
    }
    if (!quit_) {
        if (options_.flood) {
            RunFlood();
        } else if (replay.session) {
            RunSessionReplay(*replay.session);
        } else if (!options_.replayPath.empty()) {
            RunReplay(replay.raw);
        } else {
            RunLive();
        }
    }
    while (Wait(std::nullopt, false)) {
    }
}

std::string Simulator::Summary() const {
    std::string summary = tally_.Summary();
    if (!options_.replayPath.empty()) {
        summary += "replayed bytes=" + std::to_string(replayed_) + "\n";
    }
    return summary;
}

// Polls at most once, and true does not say what happened: input, the deadline, room to write or
// only the listener check. Callers therefore test their own condition again.
bool Simulator::Wait(std::optional<Clock::time_point> deadline, bool forWrite) {
    if (quit_) {
        return false;
    }
    // While no one has the slave side open the master reports a hang-up at once on every
    // poll; it is then left out and looked at again after kListenerCheck.
    const bool skipMaster = nobodyListening_;
    std::array<pollfd, 2> fds{{
        {skipMaster ? -1 : master_, static_cast<short>(POLLIN | (forWrite ? POLLOUT : 0)), 0},
        {STDIN_FILENO, POLLIN, 0},
    }};
    const nfds_t count = options_.exitOnStdinEof ? 2 : 1;
    if (skipMaster) {
        const Clock::time_point check = Clock::now() + kListenerCheck;
        deadline = deadline ? std::min(*deadline, check) : check;
    }
    timespec timeout{};
    if (deadline) {
        timeout = TimeLeft(*deadline);
    }
    // ppoll swaps in waitMask_ and sleeps as one step. A signal makes it return -1, which is why
    // the flag is read whatever the result, and the revents only when ready is above 0.
    const int ready = ppoll(fds.data(), count, deadline ? &timeout : nullptr, &waitMask_);
    if (gQuitRequested != 0) {
        quit_ = true;
    }
    // A round that left the master out clears the flag, so the next one polls it again: hang-up,
    // up to 20 ms without it, another look.
    nobodyListening_ = !skipMaster && ready > 0 && (fds[0].revents & POLLHUP) != 0;
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
        ReadInput();
    }
    if (ready > 0 && count == 2 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
        ReadStdin();
    }
    return !quit_;
}

bool Simulator::WaitUntil(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        if (!Wait(deadline, false)) {
            return false;
        }
    }
    return !quit_;
}

void Simulator::ReadInput() {
    std::array<std::uint8_t, 256> buffer{};
    const ssize_t count = read(master_, buffer.data(), buffer.size());
    if (count <= 0) {
        return;
    }
    triggered_ = true;
    if (!Live()) {
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (const auto command = parser_.Feed(buffer[static_cast<std::size_t>(i)])) {
            HandleCommand(*command);
        }
    }
}

void Simulator::ReadStdin() {
    std::array<char, 256> buffer{};
    const ssize_t count = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        quit_ = true;
    }
}

void Simulator::HandleCommand(const Command& command) {
    if (command.kind == CommandKind::Reset) {
        TakeReset(command.reset);
        return;
    }
    const bool wasStopped = state_.stopped;
    const auto reply = ApplyCommand(state_, command);
    // Only the change to stopped empties the queue, and it does so before the reply goes in, so
    // the reply survives. unfinished_ is left alone, so the rest of a unit already partly written
    // is still sent.
    if (state_.stopped && !wasStopped) {
        queue_.clear();
    }
    if (reply) {
        queue_.push_front(UnitMaker::Reply(*reply));
    }
}

void Simulator::TakeReset(ResetKind kind) {
    const double now = std::chrono::duration<double>(Wall::now().time_since_epoch()).count();
    // The time keeps its fraction while reporting cycles fall on whole seconds. With a restart at
    // 100.4 and 1.0 s to the fix, cycle 101 is 0.6 s in and has none; cycle 102 reports the first
    // at 1.6 s, if the sky gives one.
    maker_.Reset(kind, now, options_.ttff.Of(kind));
    std::printf("RESET %s at %s\n", std::string(ResetName(kind)).c_str(), UtcText(now).c_str());
    std::fflush(stdout);
    // The restart drops what was waiting to go out; the receiver then says it is up again.
    queue_.clear();
    if (state_.SendsNmea()) {
        for (Unit& unit : UnitMaker::StartupNotices()) {
            queue_.push_back(std::move(unit));
        }
    }
}

void Simulator::PrintFixReports() {
    for (const FixReport& report : maker_.TakeFixReports()) {
        std::printf("FIX %dd after %.1f s\n", report.dimension, report.afterSeconds);
    }
    std::fflush(stdout);
}

// Sentences follow the wall clock, as they carry UTC, while groups and pacing follow the steady
// clock, which setting the time does not move. The first pass finds both due.
void Simulator::RunLive() {
    Wall::time_point nextSecond{};
    Clock::time_point nextGroup = Clock::now();
    while (!quit_) {
        ProduceDue(nextSecond, nextGroup);
        SendDue();
        Wait(NextDeadline(nextSecond, nextGroup), !unfinished_.empty());
    }
}

void Simulator::ProduceDue(Wall::time_point& nextSecond, Clock::time_point& nextGroup) {
    const auto second = std::chrono::floor<std::chrono::seconds>(Wall::now());
    const std::int64_t utcSeconds = second.time_since_epoch().count();
    if (second >= nextSecond) {
        nextSecond = second + std::chrono::seconds(1);
        SentenceSelection due{};
        for (SentenceType type : kSentenceTypes) {
            due[static_cast<std::size_t>(type)] = state_.SentenceDue(type, utcSeconds);
        }
        // Runs even when no sentence is due, because making the view is what carries a restart on
        // to its fixes; PrintFixReports below then finds the reports it left.
        for (Unit& unit : maker_.Sentences(utcSeconds, due)) {
            queue_.push_back(std::move(unit));
        }
        PrintFixReports();
    }
    const Clock::time_point now = Clock::now();
    if (now >= nextGroup) {
        if (const Station* station = state_.RdsStation()) {
            queue_.push_back(maker_.Group(*station, utcSeconds));
        }
        const auto period = std::chrono::duration_cast<Clock::duration>(kGroupPeriod);
        // After a stall the next group follows one period later, without a burst to catch up.
        nextGroup = nextGroup + period < now ? now + period : nextGroup + period;
    }
}

// nextSecond is a wall time, so its distance from now is carried over to the steady clock. The
// pacer counts only while something is queued; otherwise a line long free would give a deadline
// already past and the loop would spin.
Simulator::Clock::time_point Simulator::NextDeadline(Wall::time_point nextSecond,
                                                     Clock::time_point nextGroup) const {
    const Clock::time_point now = Clock::now();
    Clock::time_point deadline = std::min(
        nextGroup, now + std::chrono::duration_cast<Clock::duration>(nextSecond - Wall::now()));
    if (!queue_.empty()) {
        deadline = std::min(deadline, pacer_.FreeAt());
    }
    return deadline;
}

// The rest of a unit cut short goes first, so that no other bytes land inside it. If it is still
// stuck when the line is free, the next unit is charged its line time and dropped, which keeps the
// queue from growing while nobody reads.
void Simulator::SendDue() {
    for (;;) {
        if (!unfinished_.empty()) {
            WriteSome(unfinished_);
        }
        const Clock::time_point now = Clock::now();
        if (queue_.empty() || now < pacer_.FreeAt()) {
            return;
        }
        const Unit unit = std::move(queue_.front());
        queue_.pop_front();
        // The line time passes whether or not anyone reads, as on a real serial line.
        pacer_.Send(unit.bytes.size(), now);
        if (unfinished_.empty()) {
            StartUnit(unit);
        } else {
            ++tally_.dropped;
        }
        if (unit.kind != UnitKind::Noise) {
            if (auto noise = maker_.NoiseAfterUnit()) {
                queue_.push_front(std::move(*noise));
            }
        }
    }
}

// A unit counts as sent once its first bytes are taken: of 70 bytes with 50 written it is recorded
// and the last 20 wait in unfinished_. If nothing is taken it is dropped and leaves no trace.
void Simulator::StartUnit(const Unit& unit) {
    const ssize_t written = write(master_, unit.bytes.data(), unit.bytes.size());
    if (written <= 0) {
        ++tally_.dropped;
        return;
    }
    Record(unit);
    unfinished_ = unit.bytes.substr(static_cast<std::size_t>(written));
}

void Simulator::WriteSome(std::string& bytes) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
        bytes.erase(0, static_cast<std::size_t>(written));
    }
}

void Simulator::RunFlood() {
    floodSecond_ = std::chrono::floor<std::chrono::seconds>(Wall::now()).time_since_epoch().count();
    for (std::uint64_t i = 0; i < *options_.flood; ++i) {
        if (!SendWhole(NextFloodUnit())) {
            return;
        }
        if (auto noise = maker_.NoiseAfterUnit(); noise && !SendWhole(*noise)) {
            return;
        }
    }
    std::printf("FLOOD_DONE lines=%llu frames=%llu noise=%llu\n",
                static_cast<unsigned long long>(tally_.lines),
                static_cast<unsigned long long>(tally_.frames),
                static_cast<unsigned long long>(tally_.noise));
    std::fflush(stdout);
}

Unit Simulator::NextFloodUnit() {
    const FloodKind kind = options_.floodKind.value_or(FloodKind::Mix);
    const bool sentence =
        kind == FloodKind::Nmea || (kind == FloodKind::Mix && floodMix_.Below(2) == 0);
    if (!sentence) {
        // Commands are not parsed in a flood, so the frequency is the one state_ began with; it
        // must be one FindStation knows, as the result is dereferenced.
        return maker_.FloodGroup(*FindStation(state_.frequency));
    }
    if (floodSentences_.empty()) {
        for (Unit& unit : maker_.FloodSentences(floodSecond_++)) {
            floodSentences_.push_back(std::move(unit));
        }
    }
    Unit unit = std::move(floodSentences_.front());
    floodSentences_.pop_front();
    return unit;
}

void Simulator::RunReplay(std::string_view bytes) {
    const int baud = options_.PacedBaud();
    // baud / 10 is bytes a second, with a start and a stop bit around eight data bits. 115200 baud
    // gives 115 bytes a piece; 600 baud would give 0 and the loop would not advance, hence the
    // minimum of 1.
    const std::size_t piece =
        baud > 0
            ? std::max<std::size_t>(1, static_cast<std::size_t>(baud) / 10 / kReplayPiecesPerSecond)
            : kUnpacedReplayPiece;
    while (!bytes.empty()) {
        const std::string_view next = bytes.substr(0, piece);
        if (!WaitUntil(pacer_.FreeAt())) {
            return;
        }
        pacer_.Send(next.size(), Clock::now());
        if (!WriteAll(next)) {
            return;
        }
        replayed_ += next.size();
        bytes.remove_prefix(next.size());
    }
    ReplayDone();
}

// The bytes the receiver sent, each chunk at its time since the recording began, counted from
// now; the bytes the tool sent then are left out. A chunk was recorded when its last byte had
// arrived, so it goes out whole at that time.
void Simulator::RunSessionReplay(session::Reader& session) {
    // Chunk times are added to this one start, so small delays do not add up; after a slow reader
    // has held things up, overdue chunks follow without a wait.
    const Clock::time_point start = Clock::now();
    session::Chunk chunk;
    while (session.Next(chunk)) {
        if (chunk.Dir != session::Direction::Received) {
            continue;
        }
        if (chunk.Micros > kLongestSessionMicros) {
            std::fprintf(stderr,
                         "kelvora-receiver-sim: %s: a chunk is timed %lld s after the start, "
                         "beyond the ten years a replay takes; replayed up to there\n",
                         options_.replayPath.c_str(),
                         static_cast<long long>(chunk.Micros / 1'000'000));
            break;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(chunk.Bytes.data()),
                                     chunk.Bytes.size());
        if (!WaitUntil(start + std::chrono::microseconds(chunk.Micros)) || !WriteAll(bytes)) {
            return;
        }
        replayed_ += bytes.size();
    }
    if (session.Status() != session::Reader::End::Complete) {
        std::fprintf(stderr, "kelvora-receiver-sim: %s: %s %s; replayed up to there\n",
                     options_.replayPath.c_str(),
                     session.Status() == session::Reader::End::CutOff ? "cut off at" : "damaged at",
                     session.Problem().c_str());
    }
    ReplayDone();
}

void Simulator::ReplayDone() {
    std::printf("REPLAY_DONE bytes=%llu\n", static_cast<unsigned long long>(replayed_));
    std::fflush(stdout);
}

// Unlike StartUnit it waits for the reader instead of dropping, so a slow reader costs a flood
// time, not units. The unit is recorded only once all its bytes are out.
bool Simulator::SendWhole(const Unit& unit) {
    if (!WaitUntil(pacer_.FreeAt())) {
        return false;
    }
    pacer_.Send(unit.bytes.size(), Clock::now());
    if (!WriteAll(unit.bytes)) {
        return false;
    }
    Record(unit);
    return true;
}

// Waiting between tries lets signals and incoming bytes through while the reader is slow. After
// EIO it does not ask for room to write; the listener check in Wait slows the tries down.
bool Simulator::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EINTR || errno == EIO) {
            // EIO: no one has the port open yet; the bytes go out once someone does.
            if (!Wait(std::nullopt, errno != EIO)) {
                return false;
            }
        } else {
            std::fprintf(stderr, "kelvora-receiver-sim: write: %s\n", std::strerror(errno));
            quit_ = true;
            return false;
        }
    }
    return true;
}

void Simulator::Record(const Unit& unit) {
    tally_.Count(unit);
    if (trace_ != nullptr) {
        std::fputs(unit.trace.c_str(), trace_);
        std::fflush(trace_);
    }
}

} // namespace kelvora
