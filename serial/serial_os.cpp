#include "serial_os.h"

#include "line_settings.h"
#include "port_ownership.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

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
// What an open handle holds until it is closed: its lock file, and the terminal settings the
// device had before this process changed them, to be given back as serial terminals do (a
// login terminal opened by mistake would otherwise be left without echo and line editing).
// Apart from the records, which every read copies.
struct Ownership {
    std::vector<UucpLock> locks;
    termios before{};
};
std::map<PortHandle, Ownership> owned;

bool findRecord(PortHandle handle, PortRecord& record) {
    std::lock_guard lock(registryMutex);
    auto it = registry.find(handle);
    if (it == registry.end())
        return false;
    record = it->second;
    return true;
}

int requestOfTheDevice(PortHandle handle, unsigned long request, int line) {
    return ioctl(handle, request, &line);
}

std::atomic<ModemLineRequest> modemLineRequest{&requestOfTheDevice};

int openTheDevice(const char* path, int flags) {
    return ::open(path, flags);
}

std::atomic<DeviceOpen> deviceOpen{&openTheDevice};

// DTR and RTS follow the settings; a device without modem lines (a pseudo-terminal)
// answers ENOTTY or EINVAL, which is no failure.
bool setModemLine(PortHandle handle, int line, bool on) {
    if (modemLineRequest.load()(handle, on ? TIOCMBIS : TIOCMBIC, line) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

bool applyModemLines(PortHandle handle, const LineSettings& settings) {
    ModemLineLevels levels = ModemLineLevelsFor(settings);
    bool dtrSet = setModemLine(handle, TIOCM_DTR, levels.Dtr);
    return setModemLine(handle, TIOCM_RTS, levels.Rts) && dtrSet;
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

enum class Wait { Ready, TimedOut, HungUp, Failed };

// Waits up to timeoutMs (-1: no limit, 0: no wait) for the handle to become ready. A hang-up
// or error of the device (a USB adapter unplugged, the other end of a pseudo-terminal closed)
// is told apart from a descriptor that is not valid.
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
        if (r > 0 && (pfd.revents & events))
            return Wait::Ready;
        return r > 0 && (pfd.revents & (POLLHUP | POLLERR)) ? Wait::HungUp : Wait::Failed;
    }
}

// A read that moved nothing and will never move anything again: end of file on a terminal
// (a hang-up), or the device reports an I/O error or is no longer there.
bool deviceGone(ssize_t n) {
    return n == 0 || (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV));
}

// A transfer's outcome when the system call moved nothing: go on, wait, or stop.
bool retryable(ssize_t n) {
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

// How a read goes on after a system call that moved nothing: the result it ends with, or
// nothing when it may read again (at once after EINTR; after waiting up to waitMs otherwise).
std::optional<ReadResult> readEndsWith(ssize_t n, PortHandle handle, int waitMs) {
    if (deviceGone(n))
        return ReadResult::DeviceGone;
    if (!retryable(n))
        return ReadResult::Failed;
    if (errno == EINTR)
        return std::nullopt;
    switch (waitFor(handle, POLLIN, waitMs)) {
    case Wait::Ready:
        return std::nullopt;
    case Wait::TimedOut:
        return ReadResult::Received;
    case Wait::HungUp:
        return ReadResult::DeviceGone;
    case Wait::Failed:
        break;
    }
    return ReadResult::Failed;
}

} // namespace

namespace {

// The process that holds the device, for the reason of a refusal: " by PID 4711", or nothing
// when none is found.
std::string byHolder(dev_t device, int ownFd) {
    const std::optional<pid_t> holder = OtherProcessHolding(device, ownFd);
    return holder ? " by PID " + std::to_string(*holder) : std::string();
}

// Why the opened descriptor is not the terminal that was checked, or nothing when it is: the
// path may have been swapped between the check and the open.
std::optional<std::string> notTheCheckedDevice(PortHandle handle, const struct stat& checked) {
    struct stat opened {};
    if (fstat(handle, &opened) != 0)
        return std::string(std::strerror(errno));
    if (!S_ISCHR(opened.st_mode) || opened.st_rdev != checked.st_rdev || !isatty(handle))
        return "changed while being opened";
    return std::nullopt;
}

// Why the device is in use, or nothing when it is free for this process. A port that another
// program has made exclusive (TIOCEXCL) is in use, even for root, who may open it all the same;
// after a holder was killed, a pseudo-terminal keeps the flag while its master lives, so the
// flag is taken for stale when the lock file named an ended process and no process has the
// device open.
std::optional<std::string> inUse(PortHandle handle, dev_t device, pid_t deadLockHolder) {
    int exclusive = 0;
    const bool flagSet = ioctl(handle, TIOCGEXCL, &exclusive) != 0 || exclusive != 0;
    if (flock(handle, LOCK_EX | LOCK_NB) != 0)
        return "in use" + byHolder(device, handle) + " (locked by another program)";
    if (const std::optional<pid_t> other = OtherProcessHolding(device, handle))
        return "in use by PID " + std::to_string(*other) +
               (flagSet ? " (opened exclusively by another program)" : "");
    if (flagSet && deadLockHolder == 0)
        return "in use (opened exclusively by another program)";
    return std::nullopt;
}

} // namespace

PortHandle OpenSerialDevice(const std::string& path, std::string* whyNot) {
    std::string ignored;
    std::string& reason = whyNot ? *whyNot : ignored;
    // The lock files are named after the device itself, also when it is reached through a link
    // such as /dev/serial/by-id/…, so that every program finds the same ones.
    std::error_code error;
    const std::string device = std::filesystem::canonical(path, error).string();
    struct stat checked {};
    if (auto refused = RefusedDevicePath(error ? path : device, &checked)) {
        reason = *refused;
        return kNoPort;
    }
    // The lock files first: a port another tool has locked is not even opened (opening a UART
    // raises its modem lines). Those taken go with their objects when a later one is refused.
    std::vector<UucpLock> locks;
    pid_t deadLockHolder = 0;
    for (const std::string& lockPath : LockFilePaths(path, device, checked.st_rdev)) {
        UucpLock lock;
        const LockOutcome locked = lock.Acquire(lockPath);
        if (!locked.taken) {
            reason = locked.inUse;
            return kNoPort;
        }
        if (deadLockHolder == 0)
            deadLockHolder = locked.deadHolder;
        locks.push_back(std::move(lock));
    }
    PortHandle handle =
        deviceOpen.load()(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        const int openError = errno;
        reason = openError == EACCES  ? "permission denied (is the user in the dialout group?)"
                 : openError == EBUSY ? "in use" + byHolder(checked.st_rdev, -1) +
                                            " (opened exclusively by another program)"
                                      : std::strerror(openError);
        return kNoPort;
    }
    std::optional<std::string> refused = notTheCheckedDevice(handle, checked);
    if (!refused)
        refused = inUse(handle, checked.st_rdev, deadLockHolder);
    termios before{};
    if (!refused && (tcgetattr(handle, &before) != 0 || ioctl(handle, TIOCEXCL) != 0))
        refused = std::strerror(errno);
    if (refused) {
        reason = *refused;
        // Closing drops the flock; the lock files go with their objects.
        ::close(handle);
        return kNoPort;
    }
    for (UucpLock& lock : locks)
        lock.Confirm();
    std::lock_guard registryLock(registryMutex);
    registry[handle] = PortRecord{};
    owned[handle] = Ownership{std::move(locks), before};
    return handle;
}

bool CloseSerialDevice(PortHandle handle) {
    std::optional<Ownership> ownership;
    {
        std::lock_guard registryLock(registryMutex);
        registry.erase(handle);
        if (auto it = owned.find(handle); it != owned.end()) {
            ownership = std::move(it->second);
            owned.erase(it);
        }
    }
    // The settings, the exclusive flag and the flock are ours only for a handle that
    // OpenSerialDevice returned; the lock file goes once the descriptor is closed.
    if (ownership) {
        tcsetattr(handle, TCSANOW, &ownership->before);
        ioctl(handle, TIOCNXCL);
        flock(handle, LOCK_UN);
    }
    bool closed = ::close(handle) == 0;
    // The device's own lock, which every opener takes first, goes last: an opener never finds
    // it free while another of the set is still this process's.
    if (ownership) {
        for (auto lock = ownership->locks.rbegin(); lock != ownership->locks.rend(); ++lock)
            lock->Release();
    }
    return closed;
}

ModemLineRequest ReplaceModemLineRequest(ModemLineRequest request) {
    return modemLineRequest.exchange(request);
}

DeviceOpen ReplaceDeviceOpen(DeviceOpen open) {
    return deviceOpen.exchange(open);
}

bool GetCommState(PortHandle handle, LineSettings& settings) {
    PortRecord record;
    termios tio{};
    if (!findRecord(handle, record) || tcgetattr(handle, &tio) != 0)
        return false;
    // Members without a termios counterpart keep what the port was last given.
    LineSettings s = record.settings;
    s.DCBlength = settings.DCBlength;
    ReadLineSettings(tio, s);
    settings = s;
    return true;
}

bool SetCommState(PortHandle handle, const LineSettings& settings) {
    termios tio{};
    if (tcgetattr(handle, &tio) != 0 || !ApplyLineSettings(settings, tio))
        return false;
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

std::uint32_t ReceivedBytesWaiting(PortHandle handle) {
    int waiting = 0;
    if (ioctl(handle, FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return static_cast<std::uint32_t>(waiting);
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

ReadResult ReadFromPort(PortHandle handle, std::uint8_t* bytes, std::uint32_t count,
                        std::uint32_t& read) {
    read = 0;
    PortRecord record;
    if (!findRecord(handle, record))
        return ReadResult::Failed;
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
        int waitMs = immediate ? 0 : timeout.remainingMs();
        // The interval time-out runs between received bytes, from the first one on.
        if (read > 0 && interval) {
            int gap = static_cast<int>(std::min<std::uint32_t>(t.ReadIntervalTimeout, INT_MAX));
            waitMs = waitMs < 0 ? gap : std::min(waitMs, gap);
        }
        if (auto result = readEndsWith(n, handle, waitMs))
            return *result;
    }
    return ReadResult::Received;
}

bool ReadBytes(PortHandle handle, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& read) {
    return ReadFromPort(handle, bytes, count, read) == ReadResult::Received;
}

ReadResult ReadWaitingBytes(PortHandle handle, std::uint8_t* bytes, std::uint32_t capacity,
                            std::uint32_t& read) {
    read = 0;
    PortRecord record;
    if (!findRecord(handle, record))
        return ReadResult::Failed;
    const CommTimeouts& t = record.timeouts;
    TotalTimeout timeout(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, 1);
    bool immediate = t.ReadIntervalTimeout == UINT32_MAX && !timeout.limited();
    for (;;) {
        ssize_t n = ::read(handle, bytes, capacity);
        if (n > 0) {
            read = static_cast<std::uint32_t>(n);
            return ReadResult::Received;
        }
        if (auto result = readEndsWith(n, handle, immediate ? 0 : timeout.remainingMs()))
            return *result;
    }
}

ReadResult ReadArrivedBytes(PortHandle handle, std::uint8_t* bytes, std::uint32_t capacity,
                            std::uint32_t& read) {
    read = 0;
    for (;;) {
        ssize_t n = ::read(handle, bytes, capacity);
        if (n > 0) {
            read = static_cast<std::uint32_t>(n);
            return ReadResult::Received;
        }
        if (auto result = readEndsWith(n, handle, 0))
            return *result;
    }
}

} // namespace kelvora
