#pragma once

// Counts the paint events a widget receives and keeps when each arrived, for repaint rates and
// for waiting on a first paint.

#include "bench_support.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace kelvora::bench {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    [[nodiscard]] int Count() const { return static_cast<int>(times_.size()); }
    // Paints from now on only.
    void Restart() { times_.clear(); }
    // The most paints that arrived within any one second.
    [[nodiscard]] int MostInOneSecond() const {
        int most = 0;
        std::size_t first = 0;
        for (std::size_t last = 0; last < times_.size(); ++last) {
            while (times_[last] - times_[first] >= std::chrono::seconds(1))
                ++first;
            most = std::max(most, static_cast<int>(last - first + 1));
        }
        return most;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            times_.push_back(Clock::now());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
    std::vector<Clock::time_point> times_;
};

} // namespace kelvora::bench
