#include "pane_log.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora {

namespace {

const QString kNotARegularFile =
    QStringLiteral("it is not a regular file (a device, FIFO, socket or directory)");

} // namespace

std::optional<QString> NotARegularFile(const QString& path) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return kNotARegularFile;
    return std::nullopt;
}

QStringList WordLogFailures(const QList<LogFailure>& failures, bool opening) {
    struct Cause {
        QString dir;
        QString reason;
        QStringList paths;
    };
    QList<Cause> causes;
    for (const LogFailure& failure : failures) {
        const QString dir = QFileInfo(failure.path).absolutePath();
        auto same = std::find_if(causes.begin(), causes.end(), [&](const Cause& cause) {
            return cause.dir == dir && cause.reason == failure.reason;
        });
        if (same == causes.end())
            causes.append({dir, failure.reason, {failure.path}});
        else if (!same->paths.contains(failure.path))
            same->paths.append(failure.path);
    }
    QStringList lines;
    for (const Cause& cause : causes) {
        const QString target =
            cause.paths.size() == 1
                ? cause.paths.first()
                : QStringLiteral("%1 files in %2").arg(cause.paths.size()).arg(cause.dir);
        lines << (opening ? QStringLiteral("Cannot log to %1: %2")
                          : QStringLiteral("Logging to %1 stopped: %2"))
                     .arg(target, cause.reason);
    }
    return lines;
}

PaneLog::PaneLog(const QString& path, QObject* parent) : QObject(parent), path_(path) {
    flushTimer_.setInterval(kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &PaneLog::Flush);
}

PaneLog::~PaneLog() {
    Flush();
}

bool PaneLog::Open(QString& error) {
    if (const std::optional<QString> refused = NotARegularFile(path_)) {
        error = *refused;
        return false;
    }
    // Opened without blocking and then looked at, so that a FIFO put in its place after any
    // check neither hangs the window nor takes the lines.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || fcntl(fd, F_SETFL, O_APPEND) != 0) {
        ::close(fd);
        error = kNotARegularFile;
        return false;
    }
    // Unbuffered: the lines are gathered here, and a failed write must show at once.
    if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file_.errorString();
        return false;
    }
    flushTimer_.start();
    return true;
}

QByteArray PaneLog::TimeStamp(qint64 msecsSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC)
        .toString(Qt::ISODateWithMs)
        .toLatin1();
}

void PaneLog::Append(QStringView line) {
    if (!file_.isOpen())
        return;
    // Many lines arrive within one millisecond in a flood: format the stamp once for them.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now != stampedMs_) {
        stampedMs_ = now;
        stamp_ = TimeStamp(now);
    }
    buffer_ += stamp_;
    buffer_ += ' ';
    buffer_ += line.toUtf8();
    buffer_ += '\n';
    if (buffer_.size() >= kFlushBytes)
        Flush();
}

void PaneLog::Flush() {
    if (!file_.isOpen() || buffer_.isEmpty())
        return;
    qsizetype written = 0;
    while (written < buffer_.size()) {
        const qint64 n = file_.write(buffer_.constData() + written, buffer_.size() - written);
        if (n <= 0) {
            const QString reason = file_.errorString();
            buffer_.clear();
            file_.close();
            flushTimer_.stop();
            emit Failed(reason);
            return;
        }
        written += static_cast<qsizetype>(n);
    }
    buffer_.clear();
}

} // namespace kelvora
