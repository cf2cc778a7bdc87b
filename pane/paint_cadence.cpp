#include "paint_cadence.h"

#include <QScreen>
#include <algorithm>
#include <cmath>

namespace kelvora {

PaintCadence::PaintCadence(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PaintCadence::tick);
}

int PaintCadence::IntervalForRefreshRate(double refreshHz) {
    const double frameMs = 1000.0 / (refreshHz >= 1.0 ? refreshHz : 60.0);
    const double frames = std::max(1.0, std::ceil(kMinIntervalMs / frameMs - 1e-6));
    const int interval = static_cast<int>(std::lround(frames * frameMs));
    return std::clamp(interval, 1, kMaxIntervalMs);
}

void PaintCadence::FollowScreen(QScreen* screen) {
    if (!screen)
        return;
    if (screen_)
        disconnect(screen_, nullptr, this, nullptr);
    screen_ = screen;
    const auto follow = [this](qreal hz) { intervalMs_ = IntervalForRefreshRate(hz); };
    follow(screen->refreshRate());
    connect(screen, &QScreen::refreshRateChanged, this, follow);
}

void PaintCadence::Request() {
    if (timer_.isActive())
        return;
    // After a quiet spell, the next turn of the event loop: what this hand-over brings in the
    // other panes is gathered into the same paint.
    const qint64 since = sinceTick_.isValid() ? sinceTick_.elapsed() : intervalMs_;
    timer_.start(static_cast<int>(std::max<qint64>(0, intervalMs_ - since)));
}

void PaintCadence::tick() {
    sinceTick_.start();
    emit Tick();
}

} // namespace kelvora
