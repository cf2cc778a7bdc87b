#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace kelvora {

// Why a file of lines must not be written at path: something that is not a regular file stands
// there, also at the end of a symlink (a device, a FIFO, a socket, a directory), and writing
// would replace it, block on it or feed it. Nothing when path is a regular file or does not
// exist yet.
[[nodiscard]] std::optional<QString> NotARegularFile(const QString& path);

// Appends a pane's lines to a file, each after its time of arrival (ISO 8601, UTC, in
// milliseconds). Lines are gathered in memory and written at least every kFlushIntervalMs,
// or sooner once kFlushBytes have gathered, so the main thread never waits on the disk per
// line. A failed write ends the log and is reported once by Failed.
// A pane log that could not be opened, or that stopped writing.
struct LogFailure {
    QString path;
    QString reason;
};

// The failures worded for the error display, one line per cause: the logs of one directory
// that failed for one reason share a line, since the three panes' logs mostly fail together
// (a missing or read-only directory, a full disk). opening: they could not be opened; else
// they stopped while writing.
[[nodiscard]] QStringList WordLogFailures(const QList<LogFailure>& failures, bool opening);

class PaneLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushIntervalMs = 1000;
    static constexpr qsizetype kFlushBytes = 256 * 1024;

    explicit PaneLog(const QString& path, QObject* parent = nullptr);
    ~PaneLog() override;

    // Opens the file for appending, creating it if need be; false with the reason in error if it
    // cannot be opened or is not a regular file. Never blocks on a FIFO.
    bool Open(QString& error);
    void Append(QStringView line);
    void Flush();
    [[nodiscard]] QString Path() const { return path_; }
    [[nodiscard]] bool IsOpen() const { return file_.isOpen(); }

    // The time stamp written before a line that arrived at msecsSinceEpoch.
    [[nodiscard]] static QByteArray TimeStamp(qint64 msecsSinceEpoch);

signals:
    void Failed(const QString& reason);

private:
    QString path_;
    // Opened from a descriptor, so it keeps no name of its own.
    QFile file_;
    QByteArray buffer_;
    QTimer flushTimer_;
    qint64 stampedMs_ = -1;
    QByteArray stamp_;
};

} // namespace kelvora
