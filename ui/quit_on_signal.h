#pragma once

// SIGTERM, SIGINT and SIGHUP end kelvora the way closing its main window does: the reader
// stops, the port is closed (its exclusive flag, flock and lock file go with it) and the pane
// logs are written out. The handler only writes the signal's number into a pipe; the event loop
// reads it and does the rest.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <csignal>

class QSocketNotifier;

namespace kelvora {

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time. A signal that was ignored when the program
    // started (nohup ignores SIGHUP, a shell SIGINT for a background job) stays ignored.
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    // The window whose closing ends the program; without one a signal just quits the loop.
    void SetWindow(QWidget* window) { window_ = window; }
    // The signal that ended the program, or 0.
    [[nodiscard]] int Signal() const { return signal_; }
    // The exit status after that signal, as a shell reports a process the signal ended:
    // 128 plus its number, and 0 without a signal.
    [[nodiscard]] int ExitCode() const { return signal_ == 0 ? 0 : 128 + signal_; }

    static constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

private:
    void readSignals();
    void endWhenUnwound();

    std::array<int, 2> pipe_{-1, -1};
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::array<bool, kSignals.size()> installed_{};
    QSocketNotifier* notifier_ = nullptr;
    QPointer<QWidget> window_;
    int signal_ = 0;
};

} // namespace kelvora
