#pragma once

// One port of a check: opened for this process alone with the receiver's line settings, then
// read by a thread of its own into its own reception, until the run's stop event fires. The
// main thread takes the figures under the port's lock; nothing else is shared.

#include "port_reception.h"
#include "raw_log.h"
#include "serial_os.h"
#include "session_writer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvora::check {

class PortReader {
public:
    PortReader(std::string port, std::string device, RunRecording recording = {});
    PortReader(const PortReader&) = delete;
    PortReader& operator=(const PortReader&) = delete;
    // Stops the thread and closes the port, which removes its lock file.
    ~PortReader();

    // Opens and configures the port: 8N1 at baud, no flow control, DTR and RTS off, anything
    // received before discarded.
    bool Open(std::uint32_t baud, std::string& error);
    // Sends one command, and records it in the log and the session.
    bool Send(const std::vector<std::uint8_t>& bytes, std::string& error);
    // Keeps the raw bytes in the log from now on; once started, the reader thread and Send take
    // turns at it (see Record).
    void KeepLog(std::unique_ptr<RawLog> log) { log_ = std::move(log); }
    // Records what is read and sent from now on into the session, timed since start. The
    // writer is the caller's: it outlives the reader, and goes on when the port is opened
    // again.
    void KeepRecording(session::Writer* recording, TimePoint start) {
        session_ = recording;
        sessionStart_ = start;
    }
    // Starts reading; the thread ends when stopFd becomes readable, Stop is called or the
    // device goes away.
    void Start(int stopFd);
    // Ends this port's reading alone, before the run ends.
    void Stop();
    void Join();
    // Counting starts at from: what arrives before it is discarded (but kept in the log), and
    // every figure, rates and the time to first fix included, counts from it. Called before
    // Start.
    void CountFrom(TimePoint from);

    // Sends a reset command and begins a TTFF trial when it went out.
    bool StartTrial(const std::vector<std::uint8_t>& bytes, history::StartKind kind,
                    std::string& error);
    // Whether the trial still waits for its 3D fix at now (its timeout is looked at too).
    [[nodiscard]] bool TrialRunning(TimePoint now);
    // Forgets the reporting cycles counted so far: the figures over the run count from now.
    void ResetHistory();

    // The figures at now, after letting satellites age out.
    [[nodiscard]] PortFigures Figures(TimePoint now, const TmcWording& wording);
    // The reporting cycles counted so far as CSV and as GPX (see exports.h).
    [[nodiscard]] std::string Csv() const;
    [[nodiscard]] std::string Gpx(std::string_view creator) const;
    // Why reading stopped before the run ended, or an empty text.
    [[nodiscard]] std::string Lost() const;
    // When reading stopped before the run ended; set whenever Lost() says why.
    [[nodiscard]] std::optional<TimePoint> LostAt() const;

    [[nodiscard]] const std::string& Port() const { return port_; }
    [[nodiscard]] const std::string& Device() const { return device_; }

private:
    void Run(int stopFd);
    // Handles one read's bytes; false when the device is gone.
    bool ReadOnce();
    // Keeps bytes in the raw log and the session at now, which it returns. Under a lock of its
    // own: the reader thread and a command sent meanwhile (a TTFF trial's reset) take turns,
    // and add their chunks to the session in the order of their times.
    TimePoint Record(session::Direction dir, std::span<const std::uint8_t> bytes);

    std::string port_;
    std::string device_;
    RunRecording recording_;
    PortHandle handle_ = kNoPort;
    int ownStopFd_ = -1;
    TimePoint countFrom_{};
    std::unique_ptr<RawLog> log_;
    session::Writer* session_ = nullptr;
    TimePoint sessionStart_{};
    std::mutex recordMutex_; // over log_ and session_ once the thread runs
    std::thread thread_;

    mutable std::mutex mutex_;
    std::unique_ptr<PortReception> reception_; // guarded by mutex_ while the thread runs
    std::string lost_;                         // guarded by mutex_
    std::optional<TimePoint> lostAt_;          // guarded by mutex_
};

} // namespace kelvora::check
