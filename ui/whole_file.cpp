/*
 * Resolves the path to the file that is to be replaced, fills a temporary file and renames it into
 * place. target() gives either a destination or an error text, so nothing is created for a refused
 * path. From then on the steps run in a fixed order, and the first one to fail leaves its errno
 * for the message and has the temporary removed.
 */
#include "whole_file.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora {

namespace {

QString systemError(const QString& what, const QString& path, int error) {
    return QStringLiteral("%1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

// Where the text goes: the path itself, or the file a link names. Nothing when it must not be
// written.
std::optional<QString> target(const QString& path, QString& error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    // lstat sees a link itself, where stat would follow it. A missing path is no error: the file
    // is simply new.
    if (lstat(native.constData(), &status) != 0) {
        if (errno == ENOENT)
            return path;
        error = systemError(QStringLiteral("Cannot look at"), path, errno);
        return std::nullopt;
    }
    if (S_ISLNK(status.st_mode)) {
        if (stat(native.constData(), &status) != 0) {
            error = QStringLiteral("%1 is a link to nothing; not written.").arg(path);
            return std::nullopt;
        }
        if (!S_ISREG(status.st_mode)) {
            error = QStringLiteral("%1 links to something that is not a regular file; not written.")
                        .arg(path);
            return std::nullopt;
        }
        // Renaming over the link would replace the link and leave its file untouched, so the
        // file's own path is used.
        return QFileInfo(path).canonicalFilePath();
    }
    if (!S_ISREG(status.st_mode)) {
        error = QStringLiteral("%1 is not a regular file; not written.").arg(path);
        return std::nullopt;
    }
    return path;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller's message.
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::optional<QString> WriteWholeFile(const QString& path, std::string_view text) {
    QString error;
    const std::optional<QString> destination = target(path, error);
    if (!destination)
        return error;
    // rename works only within one file system, hence the same directory. mkstemp overwrites the
    // X's in this buffer, which then holds the real name.
    QByteArray temporary = QFile::encodeName(*destination) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return systemError(QStringLiteral("Cannot create a file beside"), *destination, errno);
    // mkstemp makes it 0600; an export is as readable as any file the user makes.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644
    // below.
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    // Saved before close, which may change errno.
    int failure = ok ? 0 : errno;
    // Closed in either case, but its error counts only when no earlier step failed.
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && rename(temporary.constData(), QFile::encodeName(*destination).constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(temporary.constData());
        return systemError(QStringLiteral("Cannot write"), *destination, failure);
    }
    return std::nullopt;
}

} // namespace kelvora
