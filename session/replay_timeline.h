#pragma once
// When a replay hands on what: the session's time against the wall clock, at a speed, paused or
// playing, and seeks. Plain time arithmetic in microseconds; the caller reads the wall clock
// (any steady clock) and feeds the session, and tells the timeline how far it has fed.
//
// While playing at a finite speed, session time t falls due at the wall time where the speed
// brings the replay from its anchor to t. "As fast as possible" makes the whole session due at
// once, and so does a seek up to its target; a paused replay holds its session time.
#include <cstdint>
#include <optional>

namespace kelvora::session {

enum class ReplaySpeed : std::uint8_t { Normal, Double, Ten, Fastest };

// The factor of a finite speed; 0 for Fastest.
[[nodiscard]] int SpeedFactor(ReplaySpeed speed);

class ReplayTimeline {
public:
    using Micros = std::int64_t;

    // duration: the session time of the last chunk.
    explicit ReplayTimeline(Micros duration) : duration_(duration) {}

    [[nodiscard]] Micros Duration() const { return duration_; }
    [[nodiscard]] bool Playing() const { return playing_; }
    [[nodiscard]] ReplaySpeed Speed() const { return speed_; }
    [[nodiscard]] bool Seeking() const { return seekTarget_.has_value(); }
    // How far the session has been fed; the replay's present.
    [[nodiscard]] Micros Fed() const { return fed_; }
    [[nodiscard]] bool AtEnd() const { return fed_ >= duration_; }

    // The session time up to which everything is due at wallNow.
    [[nodiscard]] Micros DueAt(Micros wallNow) const;
    // How long from wallNow until session time `at` falls due: 0 when it is due now, nothing
    // while paused (it never falls due until play).
    [[nodiscard]] std::optional<Micros> WaitUntilDue(Micros at, Micros wallNow) const;
    // True while the feed should go on without waiting: a seek or Fastest with more to feed.
    [[nodiscard]] bool FeedsAtOnce() const;

    // Plays on from the present; at the end, plays from the session's start (the caller then
    // starts the feed over, as after a seek back, and Play returns true).
    bool Play(Micros wallNow);
    // Holds the session time that is due at wallNow (at a finite speed), or what was fed.
    void Pause(Micros wallNow);
    void SetSpeed(ReplaySpeed speed, Micros wallNow);
    // Feeds up to target as fast as possible and then goes on as before from there. True when
    // target lies before what was fed: the caller starts the feed over from the session's
    // start (and calls Restarted).
    bool SeekTo(Micros target, Micros wallNow);
    // The feed starts over from the session's start.
    void Restarted() { fed_ = 0; }
    // The feed has handed on everything up to upTo.
    void Fed(Micros upTo, Micros wallNow);

private:
    // Session time at wallNow by the anchor, at a finite speed, within the session.
    [[nodiscard]] Micros ByAnchor(Micros wallNow) const;
    void Anchor(Micros session, Micros wallNow);

    const Micros duration_;
    bool playing_ = false;
    ReplaySpeed speed_ = ReplaySpeed::Normal;
    Micros anchorWall_ = 0;
    Micros anchorSession_ = 0;
    Micros fed_ = 0;
    std::optional<Micros> seekTarget_;
};

// Ticks every period of session time (period, 2 period, ...), as a timer would have fired
// while the session was recorded.
class SessionTicks {
public:
    explicit SessionTicks(std::int64_t period) : period_(period), next_(period) {}
    // The next tick at or before upTo, taken; nothing when none is due.
    std::optional<std::int64_t> Take(std::int64_t upTo);
    [[nodiscard]] std::int64_t Next() const { return next_; }
    void Restart() { next_ = period_; }

private:
    const std::int64_t period_;
    std::int64_t next_;
};

} // namespace kelvora::session
