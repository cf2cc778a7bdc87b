#include "port_ownership.h"

#include "port_names.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kelvora {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLockDirectories[] = {"/run/lock", "/var/lock"};

bool isTtySubsystem(dev_t device) {
    std::error_code ec;
    fs::path link = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                    std::to_string(minor(device)) + "/subsystem";
    return fs::read_symlink(link, ec).filename() == "tty";
}

// Pseudo-terminal slaves have no sysfs entry; they live on a devpts file system.
bool onDevpts(const std::string& path) {
    struct statfs fileSystem {};
    return statfs(path.c_str(), &fileSystem) == 0 && fileSystem.f_type == DEVPTS_SUPER_MAGIC;
}

std::string lockDirectory() {
    for (const char* directory : kLockDirectories) {
        struct stat info {};
        if (stat(directory, &info) == 0 && S_ISDIR(info.st_mode))
            return directory;
    }
    return kLockDirectories[0];
}

// The PID in a lock file's text: ASCII digits, possibly padded with blanks (HDB UUCP writes
// "%10d\n"); 0 when it holds none.
pid_t pidInLockText(const char* begin, const char* end) {
    while (begin < end && *begin == ' ')
        ++begin;
    pid_t pid = 0;
    auto [last, ec] = std::from_chars(begin, end, pid);
    if (ec != std::errc{} || pid <= 0 || (last != end && *last != '\n' && *last != ' '))
        return 0;
    return pid;
}

bool processExists(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// A file's identity. Device and inode alone do not tell a new file from a removed one on file
// systems that hand a freed inode number out again at once; the change time does.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// What stands at a lock file's name. Read without following a link and without blocking, and
// only from a regular file: a FIFO planted there must not hang the opener.
struct LockFile {
    enum Kind { Absent, Live, BeingWritten, Unreadable, Stale } kind = Absent;
    pid_t pid = 0;
    struct stat identity {};
};

LockFile examine(const std::string& path) {
    LockFile lock;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return lock;
    lock.identity = info;
    if (!S_ISREG(info.st_mode)) {
        lock.kind = LockFile::Stale;
        return lock;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        lock.kind = errno == ENOENT ? LockFile::Absent : LockFile::Unreadable;
        return lock;
    }
    // Replaced between the look and the open: look again.
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !sameFile(opened, info)) {
        ::close(fd);
        return LockFile{};
    }
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    lock.pid = pidInLockText(text, text + (n > 0 ? n : 0));
    if (lock.pid > 0)
        lock.kind = processExists(lock.pid) ? LockFile::Live : LockFile::Stale;
    else
        // A time stamp in the future would make it "being written" for ever.
        lock.kind = std::abs(time(nullptr) - opened.st_mtime) < UucpLock::kBeingWrittenSeconds
                        ? LockFile::BeingWritten
                        : LockFile::Stale;
    return lock;
}

void warnLockDirectoryOnce(const std::string& directory, int error) {
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    std::cerr << "kelvora: cannot write lock files in " << directory << " (" << std::strerror(error)
              << "); ports are opened without one\n";
}

enum class Made { Created, Exists, NoDirectory };

// Makes the lock file whole in a temporary file, then links it to its name, which fails if
// anything stands there already.
Made makeLockFile(const std::string& path, int& error) {
    std::string temporary = fs::path(path).parent_path().string() + "/LTMP.XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return Made::NoDirectory;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    const bool written =
        fchmod(fd, 0644) == 0 && ::write(fd, text, static_cast<std::size_t>(length)) == length;
    error = errno;
    ::close(fd);
    const bool linked = written && ::link(temporary.c_str(), path.c_str()) == 0;
    if (written && !linked)
        error = errno;
    ::unlink(temporary.c_str());
    if (linked)
        return Made::Created;
    return error == EEXIST ? Made::Exists : Made::NoDirectory;
}

// Openers of this program remove stale locks one at a time, holding a flock on the lock
// directory: removing by name could otherwise hit the lock that another opener made a moment
// after it found the same stale file. A lock is made by an atomic link(2) and needs no turn.
// The wait for the turn is bounded, so that a process that keeps the flock cannot keep ports
// closed; after it the removal goes on without one.
class StaleLockTurn {
public:
    explicit StaleLockTurn(const std::string& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        for (int attempt = 0; fd_ >= 0 && attempt < 100; ++attempt) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return;
            usleep(10'000);
        }
    }
    StaleLockTurn(const StaleLockTurn&) = delete;
    StaleLockTurn& operator=(const StaleLockTurn&) = delete;
    ~StaleLockTurn() {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    int fd_;
};

// Removes what examine() saw, in this opener's turn, unless something else has taken its name.
bool removeIfUnchanged(const std::string& path, const LockFile& seen, int& error) {
    const StaleLockTurn turn(fs::path(path).parent_path().string());
    struct stat now {};
    if (lstat(path.c_str(), &now) != 0 || !sameFile(now, seen.identity))
        return true;
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    error = errno;
    return false;
}

std::string deadHolderText(const LockFile& lock) {
    return lock.pid > 0 ? "of ended PID " + std::to_string(lock.pid) : "holding no PID";
}

bool sameDevice(const std::string& link, dev_t device) {
    struct stat info {};
    return stat(link.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device;
}

// The kernel's fixed numbers of the terminals that no receiver sits behind (the Linux
// kernel's Documentation/admin-guide/devices.txt): major 5 holds /dev/tty, /dev/console and
// /dev/ptmx; major 4 below minor 64 the virtual consoles; major 2 the BSD-style masters.
constexpr unsigned int kTtyAuxMajor = 5;
constexpr unsigned int kControllingTerminalMinor = 0;
constexpr unsigned int kConsoleMinor = 1;
constexpr unsigned int kPtmxMinor = 2;
constexpr unsigned int kVirtualConsoleMajor = 4;
constexpr unsigned int kFirstSerialMinor = 64;
constexpr unsigned int kBsdMasterMajor = 2;

// What a terminal is when it is no port, or nothing for one that may be.
std::optional<std::string> terminalThatIsNoPort(dev_t device, const std::vector<dev_t>& consoles) {
    const unsigned int number = major(device);
    const unsigned int index = minor(device);
    if (number == kTtyAuxMajor && index == kControllingTerminalMinor)
        return "the controlling terminal";
    if ((number == kTtyAuxMajor && index == kConsoleMinor) ||
        std::find(consoles.begin(), consoles.end(), device) != consoles.end())
        return "the system console";
    if ((number == kTtyAuxMajor && index == kPtmxMinor) || number == kBsdMasterMajor)
        return "a pseudo-terminal master";
    if (number == kVirtualConsoleMajor && index < kFirstSerialMinor)
        return "a virtual console";
    return std::nullopt;
}

} // namespace

std::vector<dev_t> ConsoleDevices(const std::string& sysroot) {
    std::vector<dev_t> devices;
    for (const std::string& name : ActiveConsoles(sysroot)) {
        std::ifstream file(sysroot + "/sys/class/tty/" + name + "/dev");
        unsigned int majorNumber = 0;
        unsigned int minorNumber = 0;
        char colon = 0;
        if (file >> majorNumber >> colon >> minorNumber && colon == ':')
            devices.push_back(makedev(majorNumber, minorNumber));
    }
    return devices;
}

std::optional<std::string> RefusedDevicePath(const std::string& path, struct stat* info) {
    return RefusedDevicePath(path, info, ConsoleDevices());
}

std::optional<std::string> RefusedDevicePath(const std::string& path, struct stat* info,
                                             const std::vector<dev_t>& consoles) {
    struct stat checked {};
    if (stat(path.c_str(), &checked) != 0)
        return errno == ENOENT ? "does not exist" : std::string(std::strerror(errno));
    if (!S_ISCHR(checked.st_mode) || !(isTtySubsystem(checked.st_rdev) || onDevpts(path)))
        return "not a terminal";
    if (auto terminal = terminalThatIsNoPort(checked.st_rdev, consoles))
        return terminal;
    if (info)
        *info = checked;
    return std::nullopt;
}

std::string LockFilePath(const std::string& devicePath) {
    constexpr std::string_view kDevices = "/dev/";
    std::string name = devicePath.starts_with(kDevices) ? devicePath.substr(kDevices.size())
                                                        : fs::path(devicePath).filename().string();
    std::replace(name.begin(), name.end(), '/', '_');
    return lockDirectory() + "/LCK.." + name;
}

std::string DeviceNumberLockFilePath(dev_t device) {
    char name[32];
    std::snprintf(name, sizeof name, "/LCK.%03u.%03u", major(device), minor(device));
    return lockDirectory() + name;
}

std::vector<std::string> LockFilePaths(const std::string& given, const std::string& device,
                                       dev_t number) {
    std::vector<std::string> paths{LockFilePath(device), DeviceNumberLockFilePath(number)};
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error).lexically_normal();
    if (!error && absolute != fs::path(device)) {
        std::string byName = LockFilePath(absolute.string());
        if (std::find(paths.begin(), paths.end(), byName) == paths.end())
            paths.push_back(std::move(byName));
    }
    return paths;
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::exchange(other.path_, {});
        made_ = other.made_;
    }
    return *this;
}

LockOutcome UucpLock::Acquire(const std::string& lockPath) {
    Release();
    LockOutcome outcome;
    // A few rounds: each lost race (a lock that appeared or went meanwhile) looks again.
    for (int round = 0; round < 4; ++round) {
        int error = 0;
        switch (makeLockFile(lockPath, error)) {
        case Made::Created: {
            struct stat info {};
            if (lstat(lockPath.c_str(), &info) == 0) {
                path_ = lockPath;
                made_ = info;
            }
            outcome.taken = true;
            return outcome;
        }
        case Made::NoDirectory:
            warnLockDirectoryOnce(fs::path(lockPath).parent_path().string(), error);
            outcome.taken = true;
            return outcome;
        case Made::Exists:
            break;
        }
        const LockFile lock = examine(lockPath);
        switch (lock.kind) {
        case LockFile::Absent:
            continue;
        case LockFile::Live:
            outcome.inUse =
                "in use by PID " + std::to_string(lock.pid) + " (lock file " + lockPath + ")";
            return outcome;
        case LockFile::BeingWritten:
            outcome.inUse = "in use (lock file " + lockPath + " is being written)";
            return outcome;
        case LockFile::Unreadable:
            outcome.inUse = "in use (lock file " + lockPath + " cannot be read)";
            return outcome;
        case LockFile::Stale:
            break;
        }
        outcome.deadHolder = lock.pid;
        if (!removeIfUnchanged(lockPath, lock, error)) {
            std::cerr << "kelvora: stale lock file " << lockPath << " " << deadHolderText(lock)
                      << " cannot be removed (" << std::strerror(error)
                      << "); the port is opened without a lock file\n";
            outcome.taken = true;
            return outcome;
        }
    }
    outcome.inUse = "in use (lock file " + lockPath + " keeps changing)";
    return outcome;
}

void UucpLock::Confirm() {
    struct stat info {};
    if (path_.empty() || (lstat(path_.c_str(), &info) == 0 && sameFile(info, made_)))
        return;
    const std::string path = std::exchange(path_, {});
    int error = 0;
    if (makeLockFile(path, error) == Made::Created && lstat(path.c_str(), &info) == 0) {
        path_ = path;
        made_ = info;
    }
}

void UucpLock::Release() {
    if (path_.empty())
        return;
    struct stat info {};
    if (lstat(path_.c_str(), &info) == 0 && sameFile(info, made_))
        ::unlink(path_.c_str());
    path_.clear();
}

std::optional<pid_t> OtherProcessHolding(dev_t device, int ownFd) {
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc)
        return std::nullopt;
    std::optional<pid_t> found;
    while (!found) {
        const dirent* process = readdir(proc);
        if (!process)
            break;
        pid_t pid = 0;
        const char* name = process->d_name;
        auto [end, ec] = std::from_chars(name, name + std::strlen(name), pid);
        if (ec != std::errc{} || *end != '\0')
            continue;
        const std::string fdDirectory = std::string("/proc/") + name + "/fd";
        DIR* fds = opendir(fdDirectory.c_str());
        if (!fds)
            continue;
        while (const dirent* fd = readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            if (pid == self && std::atoi(fd->d_name) == ownFd)
                continue;
            if (sameDevice(fdDirectory + "/" + fd->d_name, device)) {
                found = pid;
                break;
            }
        }
        closedir(fds);
    }
    closedir(proc);
    return found;
}

} // namespace kelvora
