#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace kelvora {

// One paint cadence for a window, tied to its screen. Whatever arrives asks for a tick; the
// panes and captions that have something new catch up on the tick, so the window is painted
// once for all of them. After a quiet spell the tick comes in the next turn of the event loop,
// so that a single line shows at once; under a steady stream it comes at most once per
// interval, a whole number of the display's frames.
class PaintCadence : public QObject {
    Q_OBJECT
public:
    // The slowest a stream may be painted: a line waits at most this long to be seen.
    static constexpr int kMaxIntervalMs = 33;
    // The fastest: painting costs the same whether a tick brings one line or ten, and a
    // serial line at 38400 baud brings a unit every few milliseconds.
    static constexpr int kMinIntervalMs = 25;

    explicit PaintCadence(QObject* parent = nullptr);

    // Whole frames of a display of refreshHz, as few as keep the interval at or above
    // kMinIntervalMs, and never above kMaxIntervalMs; a display that does not say its rate
    // counts as 60 Hz.
    [[nodiscard]] static int IntervalForRefreshRate(double refreshHz);

    // Takes the interval from the screen, and again whenever the window moves to another.
    void FollowScreen(QScreen* screen);

    void Request();
    // A tick has been asked for and has not come yet.
    [[nodiscard]] bool Pending() const { return timer_.isActive(); }

signals:
    void Tick();

private:
    void tick();

    QTimer timer_;
    QElapsedTimer sinceTick_;
    QPointer<QScreen> screen_;
    int intervalMs_ = kMaxIntervalMs;
};

} // namespace kelvora
