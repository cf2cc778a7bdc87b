#include "serial_os.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvora {

namespace {

// termios keeps no time-outs and only part of the line settings, so what a port was given
// is kept here per open handle. Reads look up the time-outs on every call; the lock is
// uncontended but for the moments a setting changes.
struct PortRecord {
    CommTimeouts timeouts;
    LineSettings settings;
};

std::mutex registryMutex;
std::map<PortHandle, PortRecord> registry;

bool findRecord(PortHandle handle, PortRecord& record) {
    std::lock_guard lock(registryMutex);
    auto it = registry.find(handle);
    if (it == registry.end())
        return false;
    record = it->second;
    return true;
}

struct BaudName {
    std::uint32_t rate;
    speed_t speed;
};

constexpr BaudName kBaudNames[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speedForRate(std::uint32_t rate, speed_t& speed) {
    for (const auto& name : kBaudNames) {
        if (name.rate == rate) {
            speed = name.speed;
            return true;
        }
    }
    return false;
}

std::uint32_t rateForSpeed(speed_t speed) {
    for (const auto& name : kBaudNames) {
        if (name.speed == speed)
            return name.rate;
    }
    return 0;
}

tcflag_t sizeFlag(std::uint8_t byteSize) {
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

std::uint8_t byteSizeOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

tcflag_t parityFlags(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return PARENB | PARODD;
    case Parity::Even:
        return PARENB;
    case Parity::Mark:
        return PARENB | CMSPAR | PARODD;
    case Parity::Space:
        return PARENB | CMSPAR;
    case Parity::None:
        break;
    }
    return 0;
}

Parity parityOf(tcflag_t cflag) {
    if (!(cflag & PARENB))
        return Parity::None;
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? Parity::Mark : Parity::Space;
    return (cflag & PARODD) ? Parity::Odd : Parity::Even;
}

// DTR and RTS follow the settings; a device without modem lines (a pseudo-terminal)
// answers ENOTTY or EINVAL, which is no failure.
bool setModemLine(PortHandle handle, int line, bool on) {
    if (ioctl(handle, on ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

bool applyModemLines(PortHandle handle, const LineSettings& s) {
    bool dtrOn = s.fDtrControl != DtrControl::Disable;
    bool rtsOn = s.fRtsControl == RtsControl::Enable || s.fRtsControl == RtsControl::Toggle;
    bool ok = setModemLine(handle, TIOCM_DTR, dtrOn);
    if (s.fRtsControl != RtsControl::Handshake)
        ok = setModemLine(handle, TIOCM_RTS, rtsOn) && ok;
    return ok;
}

void applyToTermios(const LineSettings& s, termios& tio, speed_t speed) {
    // Raw mode: no line editing, echo, signal characters or CR/LF translation; every byte
    // arrives as sent, zero bytes included.
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CREAD | CLOCAL | sizeFlag(s.ByteSize) | parityFlags(s.Parity);
    if (s.StopBits != StopBits::One)
        tio.c_cflag |= CSTOPB;
    if (s.fOutxCtsFlow || s.fRtsControl == RtsControl::Handshake)
        tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (s.fParity)
        tio.c_iflag |= INPCK;
    if (s.fOutX)
        tio.c_iflag |= IXON;
    if (s.fInX)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
}

using Clock = std::chrono::steady_clock;

// The total time-out of one read or write: multiplier * count + constant ms from the start of
// the call, and no limit when both are 0.
class TotalTimeout {
public:
    TotalTimeout(std::uint32_t multiplier, std::uint32_t constant, std::uint32_t count)
        : limited_(multiplier != 0 || constant != 0),
          deadline_(Clock::now() +
                    std::chrono::milliseconds(std::uint64_t{multiplier} * count + constant)) {}

    [[nodiscard]] bool limited() const { return limited_; }
    // Milliseconds left, -1 for no limit.
    [[nodiscard]] int remainingMs() const {
        if (!limited_)
            return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
    }

private:
    bool limited_;
    Clock::time_point deadline_;
};

enum class Wait { Ready, TimedOut, Failed };

// Waits up to timeoutMs (-1: no limit, 0: no wait) for the handle to become ready; a hang-up
// or error of the device is a failure.
Wait waitFor(PortHandle handle, short events, int timeoutMs) {
    if (timeoutMs == 0)
        return Wait::TimedOut;
    pollfd pfd{handle, events, 0};
    for (;;) {
        int r = poll(&pfd, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            return Wait::TimedOut;
        return r > 0 && (pfd.revents & events) ? Wait::Ready : Wait::Failed;
    }
}

// A transfer's outcome when the system call moved nothing: go on, wait, or stop.
bool retryable(ssize_t n) {
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

} // namespace

PortHandle OpenSerialDevice(const std::string& path) {
    PortHandle handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return kNoPort;
    bool exclusive = ioctl(handle, TIOCEXCL) == 0 || errno == ENOTTY;
    if (!exclusive || flock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        return kNoPort;
    }
    std::lock_guard lock(registryMutex);
    registry[handle] = PortRecord{};
    return handle;
}

bool CloseSerialDevice(PortHandle handle) {
    {
        std::lock_guard lock(registryMutex);
        registry.erase(handle);
    }
    ioctl(handle, TIOCNXCL);
    flock(handle, LOCK_UN);
    return ::close(handle) == 0;
}

bool GetCommState(PortHandle handle, LineSettings& settings) {
    PortRecord record;
    termios tio{};
    if (!findRecord(handle, record) || tcgetattr(handle, &tio) != 0)
        return false;
    // Members without a termios counterpart keep what the port was last given.
    LineSettings s = record.settings;
    s.DCBlength = settings.DCBlength;
    s.BaudRate = rateForSpeed(cfgetospeed(&tio));
    s.ByteSize = byteSizeOf(tio.c_cflag);
    s.Parity = parityOf(tio.c_cflag);
    if (!(tio.c_cflag & CSTOPB))
        s.StopBits = StopBits::One;
    else if (s.StopBits == StopBits::One)
        s.StopBits = StopBits::Two;
    s.fBinary = true;
    s.fParity = (tio.c_iflag & INPCK) != 0;
    s.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) != 0;
    s.fOutX = (tio.c_iflag & IXON) != 0;
    s.fInX = (tio.c_iflag & IXOFF) != 0;
    settings = s;
    return true;
}

bool SetCommState(PortHandle handle, const LineSettings& settings) {
    speed_t speed = B0;
    termios tio{};
    if (!speedForRate(settings.BaudRate, speed) || settings.ByteSize < 5 || settings.ByteSize > 8)
        return false;
    if (tcgetattr(handle, &tio) != 0)
        return false;
    applyToTermios(settings, tio, speed);
    if (tcsetattr(handle, TCSANOW, &tio) != 0 || !applyModemLines(handle, settings))
        return false;
    std::lock_guard lock(registryMutex);
    auto it = registry.find(handle);
    if (it == registry.end())
        return false;
    it->second.settings = settings;
    return true;
}

bool GetCommTimeouts(PortHandle handle, CommTimeouts& timeouts) {
    PortRecord record;
    if (!findRecord(handle, record))
        return false;
    timeouts = record.timeouts;
    return true;
}

bool SetCommTimeouts(PortHandle handle, const CommTimeouts& timeouts) {
    std::lock_guard lock(registryMutex);
    auto it = registry.find(handle);
    if (it == registry.end())
        return false;
    it->second.timeouts = timeouts;
    return true;
}

bool PurgeReceived(PortHandle handle) {
    return tcflush(handle, TCIFLUSH) == 0;
}

bool WriteBytes(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count,
                std::uint32_t& written) {
    written = 0;
    PortRecord record;
    if (!findRecord(handle, record))
        return false;
    const CommTimeouts& t = record.timeouts;
    TotalTimeout timeout(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, count);
    while (written < count) {
        ssize_t n = ::write(handle, bytes + written, count - written);
        if (n > 0) {
            written += static_cast<std::uint32_t>(n);
            continue;
        }
        if (!retryable(n))
            return false;
        if (errno == EINTR)
            continue;
        Wait wait = waitFor(handle, POLLOUT, timeout.remainingMs());
        if (wait != Wait::Ready)
            return wait == Wait::TimedOut;
    }
    return true;
}

bool ReadBytes(PortHandle handle, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& read) {
    read = 0;
    PortRecord record;
    if (!findRecord(handle, record))
        return false;
    const CommTimeouts& t = record.timeouts;
    TotalTimeout timeout(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, count);
    // Windows: an interval of MAXDWORD with no total time-out returns at once with what is there.
    bool immediate = t.ReadIntervalTimeout == UINT32_MAX && !timeout.limited();
    bool interval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != UINT32_MAX;
    while (read < count) {
        // Try first and wait only when nothing is there: while data streams in, a byte costs
        // one system call.
        ssize_t n = ::read(handle, bytes + read, count - read);
        if (n > 0) {
            read += static_cast<std::uint32_t>(n);
            continue;
        }
        if (!retryable(n))
            return false;
        if (errno == EINTR)
            continue;
        int waitMs = immediate ? 0 : timeout.remainingMs();
        // The interval time-out runs between received bytes, from the first one on.
        if (read > 0 && interval) {
            int gap = static_cast<int>(std::min<std::uint32_t>(t.ReadIntervalTimeout, INT_MAX));
            waitMs = waitMs < 0 ? gap : std::min(waitMs, gap);
        }
        Wait wait = waitFor(handle, POLLIN, waitMs);
        if (wait != Wait::Ready)
            return wait == Wait::TimedOut;
    }
    return true;
}

bool IsSupportedBaudRate(std::uint32_t rate) {
    speed_t speed = B0;
    return speedForRate(rate, speed);
}

} // namespace kelvora
