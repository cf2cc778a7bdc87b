#pragma once
// Records a session into a file while the port runs.
//
// Add may be called from any thread (the reader thread adds what it read, the main thread
// what it sent) and never waits for the disk: it gathers the bytes into blocks in memory, and
// a thread of the writer's own writes them out and syncs the file once a second. A crash of
// the program therefore loses at most the last second; what reached the file before is whole
// blocks, which a reader replays.
//
// Received runs that arrive within kGatherMicros of the run's first byte share one block,
// timed by the last read that added to it; each write of what was sent keeps a block of its
// own, so that a replay shows the commands as they were sent: a byte is never replayed before the
// moment it was read, and a block costs its 32 bytes of framing about once per 20 ms at most (at
// 38400 baud, a day of a full line is under 1.5 times its raw bytes).
//
// When writing fails (a full disk, a file size limit, an I/O error) or the disk falls behind by
// more than kMaxBacklog, the recording stops: Error() says why, and what was written stays a
// readable session up to its last whole block.
#include "session_file.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kelvora::session {

class Writer {
public:
    static constexpr std::int64_t kGatherMicros = 20'000;
    static constexpr std::size_t kMaxBacklog = 64u << 20;
    static constexpr int kSyncMillis = 1000;

    // Opens path for writing (a regular file or a link to one; anything else is refused) and
    // writes the header. nullptr with the reason in error.
    [[nodiscard]] static std::unique_ptr<Writer>
    Create(const std::string& path, const SessionInfo& info, std::string& error);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Closes, writing what is gathered; see Close for the error.
    ~Writer();

    // micros: since the session's start; times come in order. Ignored once stopped.
    void Add(Direction dir, std::int64_t micros, std::span<const std::uint8_t> bytes);
    // Writes what is gathered, syncs and closes the file. False with the reason when any write
    // since the start failed. Further calls return the same.
    bool Close(std::string& error);

    // Why the recording stopped; empty while it runs or after a clean close.
    [[nodiscard]] std::string Error() const;
    // The file's size with what is gathered but not yet written.
    [[nodiscard]] std::uint64_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }
    // The time of the last chunk added, since the start.
    [[nodiscard]] std::int64_t DurationMicros() const {
        return duration_.load(std::memory_order_relaxed);
    }
    [[nodiscard]] const SessionInfo& Info() const { return info_; }

private:
    Writer(int fd, SessionInfo info);
    void Run();
    void EndPending();
    bool WriteOut(std::vector<std::uint8_t>& blocks);
    void Stop(const std::string& why);

    const int fd_;
    const SessionInfo info_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::uint8_t> encoded_; // whole blocks not yet written
    std::vector<std::uint8_t> pending_; // the data of the block still gathering
    Direction pendingDir_ = Direction::Received;
    std::int64_t pendingFirst_ = 0;
    std::int64_t pendingLast_ = 0;
    bool closing_ = false;
    bool stopped_ = false;
    std::string error_;

    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<std::int64_t> duration_{0};
    std::thread thread_;
    bool closed_ = false;
    std::string closeError_;
};

} // namespace kelvora::session
