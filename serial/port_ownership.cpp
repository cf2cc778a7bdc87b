#include "port_ownership.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <linux/magic.h>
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

// The PID a lock file holds: ASCII digits, possibly padded with blanks (HDB UUCP writes
// "%10d\n"); 0 when it holds none.
pid_t lockHolder(const std::string& path) {
    char text[32] = {};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const char* begin = text;
    const char* end = text + (n > 0 ? n : 0);
    while (begin < end && *begin == ' ')
        ++begin;
    pid_t pid = 0;
    std::from_chars(begin, end, pid);
    return pid;
}

bool processExists(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

void warnLockDirectoryOnce(const std::string& directory, int error) {
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    std::cerr << "kelvora: cannot write lock files in " << directory << " (" << std::strerror(error)
              << "); ports are opened without one\n";
}

bool sameDevice(const std::string& link, dev_t device) {
    struct stat info {};
    return stat(link.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device;
}

} // namespace

std::optional<std::string> RefusedDevicePath(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "does not exist" : std::string(std::strerror(errno));
    if (!S_ISCHR(info.st_mode) || !(isTtySubsystem(info.st_rdev) || onDevpts(path)))
        return "not a terminal";
    return std::nullopt;
}

std::string LockFilePath(const std::string& devicePath) {
    return lockDirectory() + "/LCK.." + fs::path(devicePath).filename().string();
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

bool UucpLock::Acquire(const std::string& devicePath, pid_t& holder) {
    Release();
    holder = 0;
    const std::string path = LockFilePath(devicePath);
    // Two rounds: the second after removing a stale lock.
    for (int round = 0; round < 2; ++round) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            char text[16];
            int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
            bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
            ::close(fd);
            if (!written) {
                ::unlink(path.c_str());
                return false;
            }
            path_ = path;
            return true;
        }
        if (errno != EEXIST) {
            warnLockDirectoryOnce(fs::path(path).parent_path().string(), errno);
            return true;
        }
        holder = lockHolder(path);
        if (processExists(holder))
            return false;
        ::unlink(path.c_str());
    }
    return false;
}

void UucpLock::Release() {
    if (!path_.empty())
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
