/*
 * Gathers timestamped hex lines in a memory buffer and appends them to a port's log file. Open
 * must succeed first; until then, and after a failed write, Record returns without storing
 * anything. Record calls Flush once the buffer is large or old enough, and the destructor flushes
 * what remains. Only the failure text has a lock here, so callers must take turns at Record and
 * Flush, as PortReader does under its recordMutex_.
 */
#include "raw_log.h"

#include "regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace kelvora::check {

RawLog::~RawLog() {
    Flush();
    // Tested after the flush, because a failed write there has already closed the descriptor and
    // set it to -1.
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

// Leading slashes go first, so "/dev/pts/4" gives "dev_pts_4" and not "_dev_pts_4".
std::string FileNamePart(const std::string& text) {
    std::string part = text;
    while (!part.empty() && part.front() == '/')
        part.erase(0, 1);
    for (char& c : part) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        c = kept ? c : '_';
    }
    if (!part.empty() && part.front() == '.')
        part.front() = '_';
    return part;
}

} // namespace

std::string RawLog::FileName(const std::string& port, const std::string& serial,
                             std::string_view extension) {
    std::string name = FileNamePart(port);
    if (!serial.empty())
        name += "-" + FileNamePart(serial);
    return name + std::string(extension);
}

bool RawLog::Open(const std::string& dir, const std::string& port, const std::string& serial,
                  const std::string& device, std::uint32_t baud, std::string& error) {
    path_ = dir + "/" + FileName(port, serial);
    fd_ = files::OpenRegularFileForAppending(path_, error);
    if (fd_ < 0) {
        error = path_ + ": " + error;
        return false;
    }
    const auto now = std::chrono::system_clock::now();
    // The header is only buffered here and reaches the file with the first flush.
    buffer_ = "# kelvora-check " + port + " " + device + " " + std::to_string(baud) +
              " baud, opened " + TimeStamp(now) + "\n";
    lastFlush_ = now;
    return true;
}

std::string RawLog::TimeStamp(std::chrono::system_clock::time_point at) {
    // Split into whole seconds and a remainder: 1500 ms gives second 1 and ".500".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms.count() % 1000));
    return text;
}

void RawLog::Record(std::string_view direction, std::span<const std::uint8_t> bytes,
                    std::chrono::system_clock::time_point at) {
    if (fd_ < 0)
        return;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    buffer_ += TimeStamp(at);
    buffer_ += ' ';
    buffer_ += direction;
    buffer_ += ' ';
    for (std::uint8_t b : bytes) {
        // High nibble first: 0x24 becomes "24".
        buffer_ += kDigits[b >> 4];
        buffer_ += kDigits[b & 0xF];
    }
    buffer_ += '\n';
    if (buffer_.size() >= kFlushBytes || at - lastFlush_ >= kFlushInterval)
        Flush();
}

void RawLog::Flush() {
    lastFlush_ = std::chrono::system_clock::now();
    std::size_t written = 0;
    // A write may take only part of the buffer, so the loop goes on from the count already
    // written.
    while (fd_ >= 0 && written < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            {
                std::lock_guard lock(failureMutex_);
                failure_ = std::string("raw log stopped: ") + std::strerror(errno);
            }
            ::close(fd_);
            // Ends the loop's condition, makes later Record calls return early and keeps the
            // destructor from closing twice.
            fd_ = -1;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

std::string RawLog::Failure() const {
    std::lock_guard lock(failureMutex_);
    return failure_;
}

} // namespace kelvora::check
