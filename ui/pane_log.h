#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kelvora {

// Appends a pane's lines to a file, each after its time of arrival (ISO 8601, UTC, in
// milliseconds). Lines are gathered in memory and written at least every kFlushIntervalMs,
// or sooner once kFlushBytes have gathered, so the main thread never waits on the disk per
// line. A failed write ends the log and is reported once by Failed.
class PaneLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushIntervalMs = 1000;
    static constexpr qsizetype kFlushBytes = 256 * 1024;

    explicit PaneLog(const QString& path, QObject* parent = nullptr);
    ~PaneLog() override;

    // Opens the file for appending; false with the reason in error if it cannot be opened.
    bool Open(QString& error);
    void Append(QStringView line);
    void Flush();
    [[nodiscard]] QString Path() const { return file_.fileName(); }
    [[nodiscard]] bool IsOpen() const { return file_.isOpen(); }

    // The time stamp written before a line that arrived at msecsSinceEpoch.
    [[nodiscard]] static QByteArray TimeStamp(qint64 msecsSinceEpoch);

signals:
    void Failed(const QString& message);

private:
    QFile file_;
    QByteArray buffer_;
    QTimer flushTimer_;
    qint64 stampedMs_ = -1;
    QByteArray stamp_;
};

} // namespace kelvora
