#include "regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::check {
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

} // namespace

int OpenRegularFileForWriting(const std::string& path, bool truncate, std::string& error) {
    const int pathFd = PathOnlyDescriptor(path, error);
    if (pathFd < 0)
        return -1;
    struct stat info {};
    if (fstat(pathFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(pathFd);
        error = kNotRegular;
        return -1;
    }
    // Reopened through the descriptor, so that what is opened is the file just looked at even
    // if the name was changed meanwhile.
    const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(self.c_str(), flags);
    if (fd < 0)
        error = std::strerror(errno);
    ::close(pathFd);
    return fd;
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

} // namespace kelvora::check
