#include "pane_log.h"

#include <QDateTime>

namespace kelvora {

PaneLog::PaneLog(const QString& path, QObject* parent) : QObject(parent), file_(path) {
    flushTimer_.setInterval(kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &PaneLog::Flush);
}

PaneLog::~PaneLog() {
    Flush();
}

bool PaneLog::Open(QString& error) {
    // Unbuffered: the lines are gathered here, and a failed write must show at once.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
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
            const QString message = QStringLiteral("Logging to %1 stopped: %2")
                                        .arg(file_.fileName(), file_.errorString());
            buffer_.clear();
            file_.close();
            flushTimer_.stop();
            emit Failed(message);
            return;
        }
        written += static_cast<qsizetype>(n);
    }
    buffer_.clear();
}

} // namespace kelvora
