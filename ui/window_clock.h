#pragma once

#include "receiver_status.h"

#include <chrono>
#include <cstdint>

namespace kelvora {

// The one clock of the main window that its models and views read: the steady clock while a
// port runs, and the session's own time while a session is replayed, so that a paused replay
// ages nothing and a fast one ages as fast as it plays.
class WindowClock {
public:
    using TimePoint = ReceiverStatus::TimePoint;

    [[nodiscard]] TimePoint Now() const {
        return replaying_ ? base_ + std::chrono::microseconds(micros_)
                          : ReceiverStatus::Clock::now();
    }
    [[nodiscard]] bool Replaying() const { return replaying_; }

    // A replay starts, or starts over, at session time 0. Its times lie after every time this
    // clock has given before, so that no model sees its time go back.
    void StartReplay() {
        base_ = std::max(ReceiverStatus::Clock::now(), Now() + std::chrono::seconds(1));
        micros_ = 0;
        replaying_ = true;
    }
    // Session time since the recording began.
    void SetReplayMicros(std::int64_t micros) { micros_ = micros; }
    // Live time again, once a port opens (its models start over then).
    void FollowLive() { replaying_ = false; }

private:
    bool replaying_ = false;
    TimePoint base_{};
    std::int64_t micros_ = 0;
};

} // namespace kelvora
