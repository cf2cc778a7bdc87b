#include "quit_on_signal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kelvora {

namespace {

constexpr int kUnwindRetryMs = 10;
// More than can ever be stacked: a widget that will not close must not hold the loop here.
constexpr int kMaxStackedWidgets = 16;

// The pipe's write end, for the handler; set before any handler is installed.
volatile std::sig_atomic_t writeEnd = -1;

// Only write(2), which is async-signal-safe, and errno left as the interrupted code had it. A
// full pipe drops the byte: one number waiting is enough to start the quit.
void writeSignalNumber(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    if (::write(writeEnd, &byte, 1) < 0) {
        // Nothing more can be done inside a handler.
    }
    errno = saved;
}

bool ignoredAtStart(int number) {
    struct sigaction current {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Closes the open popups and rejects the open dialogs and message boxes, the top one first;
// true if there was any.
bool closeStackedWidgets() {
    bool closed = false;
    for (int i = 0; i < kMaxStackedWidgets; ++i) {
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (!shown)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(shown))
            dialog->reject();
        else
            shown->close();
        closed = true;
    }
    return closed;
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    if (writeEnd != -1 || ::pipe2(pipe_.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
        std::fputs("kelvora: signals will end the program without closing the port\n", stderr);
        return;
    }
    writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::readSignals);
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (!ignoredAtStart(kSignals[i]))
            installed_[i] = sigaction(kSignals[i], &action, &previous_[i]) == 0;
}

QuitOnSignal::~QuitOnSignal() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (installed_[i])
            sigaction(kSignals[i], &previous_[i], nullptr);
    delete notifier_;
    if (pipe_[1] >= 0)
        writeEnd = -1;
    for (int end : pipe_)
        if (end >= 0)
            ::close(end);
}

void QuitOnSignal::readSignals() {
    bool first = false;
    unsigned char number = 0;
    while (::read(pipe_[0], &number, 1) == 1) {
        // Later signals, while the quit runs, change nothing.
        if (signal_ == 0) {
            signal_ = number;
            first = true;
        }
    }
    if (first)
        endWhenUnwound();
}

void QuitOnSignal::endWhenUnwound() {
    // A dialog or message box runs an event loop of its own inside the main one, and the code
    // that showed it goes on once it returns; closing the window under it would leave that code
    // with a closed port and a deleted reader. So the window closes only once every such loop
    // has returned, after each was answered as Cancel would answer it.
    const bool stacked = closeStackedWidgets();
    if (stacked || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(kUnwindRetryMs, this, &QuitOnSignal::endWhenUnwound);
        return;
    }
    if (window_)
        window_->close();
    // Closing the last window has ended the loop already; any other window would keep it.
    QCoreApplication::quit();
}

} // namespace kelvora
