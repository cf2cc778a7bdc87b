#pragma once

// The raw bytes of one port, kept for the record. A text file, appended to by every run:
//   # kelvora-check COM1 /dev/pts/4 38400 baud, opened 2026-05-04T10:00:00.000Z
//   2026-05-04T10:00:00.120Z rx 244750474741...0D0A
//   2026-05-04T10:00:00.050Z tx FF56787856
// One line per read (rx) or sent command (tx): the UTC time in milliseconds, the direction and
// the bytes in hex, unchanged. `cut -d' ' -f3 | xxd -r -p` gives the bytes back. Lines are
// gathered and written once a second or every 64 KiB; a failed write ends the log, and the
// port's verdict becomes an error: a record with a gap is no record.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

namespace kelvora::check {

class RawLog {
public:
    RawLog() = default;
    RawLog(const RawLog&) = delete;
    RawLog& operator=(const RawLog&) = delete;
    ~RawLog();

    // Opens DIR/<port>.log, or DIR/<port>-<serial>.log for a unit with a serial number, and
    // writes the run's header.
    bool Open(const std::string& dir, const std::string& port, const std::string& serial,
              const std::string& device, std::uint32_t baud, std::string& error);
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

    void Record(std::string_view direction, std::span<const std::uint8_t> bytes,
                std::chrono::system_clock::time_point at);
    void Flush();
    // Why the log stopped: "raw log stopped: No space left on device"; empty while it is kept.
    // Safe to ask from any thread.
    [[nodiscard]] std::string Failure() const;

    // "2026-05-04T10:00:00.120Z".
    [[nodiscard]] static std::string TimeStamp(std::chrono::system_clock::time_point at);
    // The file name of a port's log: "COM1.log", "dev_pts_4.log", "COM1-SN1234.log". Every
    // character but letters, digits, '.', '-' and '_' becomes '_', and a leading '.' too.
    // The file name of a port's log, or of its exports with another extension.
    [[nodiscard]] static std::string FileName(const std::string& port, const std::string& serial,
                                              std::string_view extension = ".log");

private:
    static constexpr std::size_t kFlushBytes = 64 * 1024;
    static constexpr std::chrono::seconds kFlushInterval{1};

    int fd_ = -1;
    std::string path_;
    std::string buffer_;
    std::chrono::system_clock::time_point lastFlush_{};
    mutable std::mutex failureMutex_;
    std::string failure_; // guarded by failureMutex_
};

} // namespace kelvora::check
