/*
 * Turns wall-clock readings into session time by way of an anchor, a pair of one wall time and one
 * session time from which the replay runs on at the speed's factor. The caller asks DueAt or
 * WaitUntilDue, feeds the session that far and reports it through Fed, which moves the present
 * forward and ends a seek once its target is reached.
 */
#include "replay_timeline.h"

#include <algorithm>

namespace kelvora::session {

int SpeedFactor(ReplaySpeed speed) {
    switch (speed) {
    case ReplaySpeed::Normal:
        return 1;
    case ReplaySpeed::Double:
        return 2;
    case ReplaySpeed::Ten:
        return 10;
    case ReplaySpeed::Fastest:
        break;
    }
    return 0;
}

ReplayTimeline::Micros ReplayTimeline::ByAnchor(Micros wallNow) const {
    const Micros elapsed = std::max<Micros>(0, wallNow - anchorWall_);
    return std::min(duration_, anchorSession_ + elapsed * SpeedFactor(speed_));
}

void ReplayTimeline::Anchor(Micros session, Micros wallNow) {
    anchorSession_ = session;
    anchorWall_ = wallNow;
}

ReplayTimeline::Micros ReplayTimeline::DueAt(Micros wallNow) const {
    if (seekTarget_)
        return *seekTarget_;
    if (!playing_)
        return std::max(fed_, anchorSession_);
    if (speed_ == ReplaySpeed::Fastest)
        return duration_;
    return std::max(fed_, ByAnchor(wallNow));
}

std::optional<ReplayTimeline::Micros> ReplayTimeline::WaitUntilDue(Micros at,
                                                                   Micros wallNow) const {
    if (at <= DueAt(wallNow))
        return 0;
    if (!playing_ || seekTarget_)
        return std::nullopt;
    // At factor 10, 25 us of session take (25 + 9) / 10 = 3 us of wall time; 2 us would only reach
    // 20.
    const int factor = SpeedFactor(speed_);
    // Rounded up, so that a wait never ends before `at` is due.
    const Micros wall = anchorWall_ + (at - anchorSession_ + factor - 1) / factor;
    return std::max<Micros>(0, wall - wallNow);
}

bool ReplayTimeline::FeedsAtOnce() const {
    if (seekTarget_)
        return fed_ < *seekTarget_;
    return playing_ && speed_ == ReplaySpeed::Fastest && fed_ < duration_;
}

bool ReplayTimeline::Play(Micros wallNow) {
    // A pending seek keeps its target: after a seek back from the end, fed_ still stands there
    // until Restarted.
    const bool fromStart = AtEnd() && !seekTarget_;
    if (fromStart)
        fed_ = 0;
    playing_ = true;
    Anchor(fromStart ? 0 : std::max(fed_, anchorSession_), wallNow);
    return fromStart;
}

void ReplayTimeline::Pause(Micros wallNow) {
    if (!playing_)
        return;
    const Micros held = speed_ == ReplaySpeed::Fastest ? fed_ : std::max(fed_, ByAnchor(wallNow));
    playing_ = false;
    Anchor(held, wallNow);
}

void ReplayTimeline::SetSpeed(ReplaySpeed speed, Micros wallNow) {
    if (playing_ && !seekTarget_) {
        // The anchor moves before speed_ changes, so that time already run counts at its old
        // factor.
        const Micros present =
            speed_ == ReplaySpeed::Fastest ? fed_ : std::max(fed_, ByAnchor(wallNow));
        Anchor(present, wallNow);
    }
    speed_ = speed;
}

bool ReplayTimeline::SeekTo(Micros target, Micros wallNow) {
    target = std::clamp<Micros>(target, 0, duration_);
    const bool back = target < fed_;
    seekTarget_ = target;
    Anchor(target, wallNow);
    return back;
}

void ReplayTimeline::Fed(Micros upTo, Micros wallNow) {
    fed_ = std::max(fed_, std::min(upTo, duration_));
    if (seekTarget_ && fed_ >= *seekTarget_) {
        // Playing goes on from the target as of now; the wall time the seek took is not counted.
        Anchor(*seekTarget_, wallNow);
        seekTarget_.reset();
    }
    if (playing_ && !seekTarget_ && AtEnd())
        playing_ = false;
}

std::optional<std::int64_t> SessionTicks::Take(std::int64_t upTo) {
    if (next_ > upTo)
        return std::nullopt;
    const std::int64_t tick = next_;
    // With period 10 and upTo 25, repeated calls give 10, 20, then nothing.
    next_ += period_;
    return tick;
}

} // namespace kelvora::session
