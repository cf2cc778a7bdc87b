#pragma once

// The receiver simulator as a child process: it makes a pseudo-terminal and announces it
// with "KELVORA_PORTS=COM1=<path>", which is exported for the window to find.

#include "event_wait.h"

#include <QByteArrayList>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

namespace kelvora::test {

class SimulatorProcess {
public:
    explicit SimulatorProcess(QStringList arguments) {
        arguments << "--trace" << tracePath() << "--exit-on-stdin-eof";
        process_.start(QStringLiteral(SIM_PATH), arguments);
        if (!process_.waitForStarted(5000))
            qFatal("the receiver simulator did not start");
        QByteArray ports = waitForLine("KELVORA_PORTS=", 5000);
        if (ports.isEmpty())
            qFatal("the receiver simulator announced no port");
        setenv("KELVORA_PORTS", ports.mid(ports.indexOf('=') + 1).trimmed().constData(), 1);
    }
    ~SimulatorProcess() { stop(); }

    // Waits for a line of standard output that starts with prefix, and returns it. The event
    // loop runs meanwhile, so that a window keeps reading what the simulator sends.
    QByteArray waitForLine(const QByteArray& prefix, int timeoutMs) {
        QByteArray found;
        serveUntil(
            [&] {
                while (found.isEmpty() && process_.canReadLine()) {
                    QByteArray line = process_.readLine();
                    if (line.startsWith(prefix))
                        found = line.trimmed();
                }
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }

    // The units it has sent so far, one trace line each ("NMEA ...", "FRAME ...", "TMC ...").
    QByteArrayList trace() const {
        QFile file(tracePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().split('\n');
    }

    // Ends it and returns its summary.
    QByteArray stop() {
        if (process_.state() == QProcess::NotRunning)
            return summary_;
        process_.terminate();
        process_.waitForFinished(5000);
        summary_ = process_.readAllStandardError();
        return summary_;
    }

private:
    QString tracePath() const { return dir_.filePath("trace.txt"); }

    QTemporaryDir dir_;
    QProcess process_;
    QByteArray summary_;
};

} // namespace kelvora::test
