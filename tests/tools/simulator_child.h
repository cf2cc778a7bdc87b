#pragma once
// The receiver simulator as a child process of a test of the command-line tools: it makes a
// pseudo-terminal and announces it as "KELVORA_PORTS=COM1=<path>"; the test hands the path to
// the tool it runs. Ended when the test's object goes, and when the test's process ends (its
// standard input closes).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class SimulatorChild {
public:
    explicit SimulatorChild(QStringList arguments) {
        process_.start(QStringLiteral(SIM_PATH), arguments << "--exit-on-stdin-eof");
        if (!process_.waitForStarted(5000))
            qFatal("the receiver simulator did not start");
        path_ = QString::fromLatin1(WaitForLine("KELVORA_PORTS=COM1=", 5000));
        path_ = path_.mid(path_.lastIndexOf('=') + 1);
        if (path_.isEmpty())
            qFatal("the receiver simulator announced no port");
    }
    ~SimulatorChild() { Stop(); }

    [[nodiscard]] QString Path() const { return path_; }
    // A line of its standard output after the port line that starts with prefix, e.g.
    // "FLOOD_DONE lines=... frames=..."; empty when none came within timeoutMs.
    QByteArray WaitForLine(const QByteArray& prefix, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            process_.waitForReadyRead(100);
        }
        return {};
    }
    void Stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
    QString path_;
};
