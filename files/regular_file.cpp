#include "regular_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::files {
namespace {

constexpr const char* kNotRegular = "not a regular file (a device, FIFO, socket or directory)";

// The file itself, reached without opening it: an O_PATH descriptor follows links but calls
// no driver. Creates a missing file, never through a link that leads nowhere.
int PathOnlyDescriptor(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        const int created =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (created >= 0) {
            ::close(created);
            fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        }
    }
    if (fd < 0)
        error = std::strerror(errno);
    return fd;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The mode of a new file as open(2) gives it; an existing report keeps its own.
mode_t ReportMode(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Opens the file that pathFd (an O_PATH descriptor, closed here) stands for with `flags`, if it
// is a regular file. Reopened through the descriptor, so that what is opened is the file just
// looked at even if the name was changed meanwhile.
int ReopenRegular(int pathFd, int flags, std::string& error) {
    if (pathFd < 0)
        return -1;
    struct stat info {};
    if (fstat(pathFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(pathFd);
        error = kNotRegular;
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
    const int fd = ::open(self.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        error = std::strerror(errno);
    ::close(pathFd);
    return fd;
}

} // namespace

int OpenRegularFileForAppending(const std::string& path, std::string& error) {
    return ReopenRegular(PathOnlyDescriptor(path, error), O_WRONLY | O_APPEND, error);
}

int OpenRegularFileForWriting(const std::string& path, std::string& error) {
    return ReopenRegular(PathOnlyDescriptor(path, error), O_WRONLY | O_TRUNC, error);
}

int OpenRegularFileForReading(const std::string& path, std::string& error) {
    const int pathFd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (pathFd < 0)
        error = std::strerror(errno);
    return ReopenRegular(pathFd, O_RDONLY, error);
}

std::string RefusedLogDirectory(const std::string& dir) {
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "not a directory";
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

ReportTarget CheckReportTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return {path, std::strerror(errno)};
        const std::string why = RefusedLogDirectory(DirectoryOf(path));
        return {path, why.empty() ? "" : "its directory: " + why};
    }
    std::string target = path;
    if (S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr)
            return {path, errno == ENOENT ? "a symbolic link that leads nowhere; name the file"
                                            " it should write"
                                          : std::strerror(errno)};
        target = resolved;
        if (stat(target.c_str(), &info) != 0)
            return {target, std::strerror(errno)};
    }
    if (!S_ISREG(info.st_mode))
        return {target, kNotRegular};
    const std::string why = RefusedLogDirectory(DirectoryOf(target));
    return {target, why.empty() ? "" : "its directory: " + why};
}

bool ReplaceFile(const std::string& path, std::string_view text, std::string& error) {
    const std::string dir = DirectoryOf(path);
    std::string temporary = dir + "/." + path.substr(path.rfind('/') + 1) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool written = WriteAll(fd, text) && fchmod(fd, ReportMode(path)) == 0 && fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The new name is durable only once the directory is.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace kelvora::files
