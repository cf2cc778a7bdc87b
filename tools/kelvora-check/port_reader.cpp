#include "port_reader.h"

#include "exports.h"

#include "line_settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kelvora::check {
namespace {

constexpr std::size_t kReadSize = 4096;

// Several units gather between two wakings: the receiver sends a sentence or frame every
// few milliseconds, and each waking costs more than the bytes it brings. At 38400 baud
// 3.8 bytes arrive per millisecond, so a pause of this length fills a fraction of the read
// size and of the terminal's input buffer.
constexpr std::chrono::milliseconds kGatherPause{40};

// The receiver's line settings, as the window opens a port.
bool Configure(PortHandle handle, std::uint32_t baud) {
    LineSettings dcb;
    if (!GetCommState(handle, dcb))
        return false;
    SetReceiverLineSettings(dcb, baud);
    if (!SetCommState(handle, dcb))
        return false;
    // Writes of commands end by time-out as the window's do: 10 ms a byte.
    CommTimeouts timeouts;
    timeouts.WriteTotalTimeoutMultiplier = 10;
    return SetCommTimeouts(handle, timeouts) && PurgeReceived(handle);
}

} // namespace

PortReader::PortReader(std::string port, std::string device, RunRecording recording)
    : port_(std::move(port)), device_(std::move(device)), recording_(std::move(recording)) {}

PortReader::~PortReader() {
    Join();
    if (handle_ != kNoPort)
        CloseSerialDevice(handle_);
    if (ownStopFd_ >= 0)
        ::close(ownStopFd_);
}

bool PortReader::Open(std::uint32_t baud, std::string& error) {
    handle_ = OpenSerialDevice(device_, &error);
    if (handle_ == kNoPort)
        return false;
    if (!Configure(handle_, baud)) {
        error = std::string("cannot set the line settings: ") + std::strerror(errno);
        CloseSerialDevice(handle_);
        handle_ = kNoPort;
        return false;
    }
    CountFrom(Clock::now());
    return true;
}

void PortReader::CountFrom(TimePoint from) {
    countFrom_ = from;
    reception_ = std::make_unique<PortReception>(from, recording_);
}

bool PortReader::Send(const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::uint32_t written = 0;
    const auto count = static_cast<std::uint32_t>(bytes.size());
    if (!WriteBytes(handle_, bytes.data(), count, written) || written != count) {
        error = "cannot send a command (" + std::to_string(written) + " of " +
                std::to_string(count) + " bytes written)";
        return false;
    }
    Record(session::Direction::Sent, bytes);
    return true;
}

TimePoint PortReader::Record(session::Direction dir, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(recordMutex_);
    const TimePoint now = Clock::now();
    if (log_)
        log_->Record(dir == session::Direction::Received ? "rx" : "tx", bytes,
                     std::chrono::system_clock::now());
    if (session_ != nullptr) {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(now - sessionStart_).count();
        session_->Add(dir, micros, bytes);
    }
    return now;
}

bool PortReader::StartTrial(const std::vector<std::uint8_t>& bytes, history::StartKind kind,
                            std::string& error) {
    if (!Send(bytes, error))
        return false;
    std::lock_guard lock(mutex_);
    reception_->MarkTrialStart(Clock::now(), kind);
    return true;
}

bool PortReader::TrialRunning(TimePoint now) {
    std::lock_guard lock(mutex_);
    reception_->Tick(now);
    return reception_->TrialRunning();
}

void PortReader::ResetHistory() {
    std::lock_guard lock(mutex_);
    reception_->ResetHistory();
}

void PortReader::Start(int stopFd) {
    ownStopFd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this, stopFd] { Run(stopFd); });
}

void PortReader::Stop() {
    if (ownStopFd_ < 0)
        return;
    // An eventfd far below its limit always takes the write.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(ownStopFd_, &one, sizeof one);
}

void PortReader::Join() {
    if (thread_.joinable())
        thread_.join();
}

void PortReader::Run(int stopFd) {
    std::array<pollfd, 3> fds{{{handle_, POLLIN, 0}, {stopFd, POLLIN, 0}, {ownStopFd_, POLLIN, 0}}};
    for (;;) {
        const int ready = poll(fds.data(), fds.size(), -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents != 0 || fds[2].revents != 0)
            break;
        if (!ReadOnce())
            break;
        // A stop that comes during the pause is seen by the next poll.
        std::this_thread::sleep_for(kGatherPause);
    }
    std::lock_guard lock(recordMutex_);
    if (log_)
        log_->Flush();
}

bool PortReader::ReadOnce() {
    std::array<std::uint8_t, kReadSize> buffer;
    for (;;) {
        const ssize_t n = ::read(handle_, buffer.data(), buffer.size());
        if (n > 0) {
            const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(n));
            if (const TimePoint now = Record(session::Direction::Received, bytes);
                now >= countFrom_) {
                std::lock_guard lock(mutex_);
                reception_->Feed(bytes, now);
            }
            if (static_cast<std::size_t>(n) < buffer.size())
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        // End of file or an I/O error on a terminal: it was hung up or unplugged.
        const std::string why = n == 0
                                    ? std::string("the device hung up")
                                    : std::string("the device went away: ") + std::strerror(errno);
        std::lock_guard lock(mutex_);
        lost_ = why;
        lostAt_ = Clock::now();
        return false;
    }
}

PortFigures PortReader::Figures(TimePoint now, const TmcWording& wording) {
    // Before counting starts nothing is counted: the figures are those of its start.
    now = std::max(now, countFrom_);
    std::lock_guard lock(mutex_);
    reception_->Tick(now);
    return reception_->Figures(now, wording);
}

std::string PortReader::Csv() const {
    std::lock_guard lock(mutex_);
    return history::ToCsv(reception_->History().Records());
}

std::string PortReader::Gpx(std::string_view creator) const {
    std::lock_guard lock(mutex_);
    return history::ToGpx(reception_->History().Records(), creator);
}

std::string PortReader::Lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

std::optional<TimePoint> PortReader::LostAt() const {
    std::lock_guard lock(mutex_);
    return lostAt_;
}

} // namespace kelvora::check
