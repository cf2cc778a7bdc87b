#pragma once
// A recording that starts and stops while its port runs.
//
// The reader thread adds what each read brought and the main thread what it sent, each with the
// moment it happened by the steady clock; the recording turns that into microseconds since it
// began. Start, Stop and Add may run on any thread; Add takes one uncontended lock, allocates
// nothing itself and is a no-op while nothing is recorded, so a reader may call it after every
// read.
#include "session_file.h"
#include "session_writer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace kelvora::session {

class LiveRecording {
public:
    using Clock = std::chrono::steady_clock;

    LiveRecording() = default;
    LiveRecording(const LiveRecording&) = delete;
    LiveRecording& operator=(const LiveRecording&) = delete;
    ~LiveRecording();

    // Starts recording into path from now on, with info's StartMicros set to the wall-clock
    // time now. False with the reason when the file cannot be made (or one is being recorded).
    bool Start(const std::string& path, SessionInfo info, std::string& error);
    // Ends the recording: writes what is gathered and closes the file. False with the reason
    // when writing failed at any time since the start. True when nothing was recorded.
    bool Stop(std::string& error);

    // at: when the bytes were read or written. Times that come out of order (a send and a read
    // racing for the lock) are kept in order by taking the later of the two.
    void Add(Direction dir, Clock::time_point at, std::span<const std::uint8_t> bytes);

    [[nodiscard]] bool Active() const;
    [[nodiscard]] std::string Path() const;
    // Why the writer stopped while the recording runs; empty while all is well.
    [[nodiscard]] std::string Error() const;
    // The file's size so far, and the time since the start.
    [[nodiscard]] std::uint64_t Bytes() const;
    [[nodiscard]] std::chrono::microseconds Elapsed(Clock::time_point now) const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<Writer> writer_;
    std::string path_;
    Clock::time_point start_;
    std::int64_t lastMicros_ = 0;
};

} // namespace kelvora::session
