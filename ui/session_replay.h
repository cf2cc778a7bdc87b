#pragma once

#include "replay_timeline.h"
#include "session_reader.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class QWidget;

namespace kelvora {

// What a replay feeds, at the session's time: the window's receive path, its send pane, and
// what the window's timers do live. All on the main thread.
class ReplayTarget {
public:
    // The feed starts (again) at the session's start: the panes, counts, table and models start
    // over, as when a port opens.
    virtual void ReplayStartOver() = 0;
    // Session time, in microseconds since the recording began, moves on to micros: what
    // follows happens then.
    virtual void ReplayTimeIs(std::int64_t micros) = 0;
    virtual void ReplayReceived(std::span<const std::uint8_t> bytes) = 0;
    virtual void ReplaySent(std::span<const std::uint8_t> bytes) = 0;
    // Each second and each five seconds of session time, as the window's timers tick live.
    virtual void ReplaySecondTick() = 0;
    virtual void ReplayStatisticsTick() = 0;
    // Everything that could be read has been fed; end says how the file ended, problem where.
    virtual void ReplayReachedEnd(session::Reader::End end, const std::string& problem) = 0;

protected:
    ~ReplayTarget() = default;
};

// Replays a recorded session into a target on the main thread: the received bytes and those
// sent, each at its session time by the timeline, the ticks in between, and seeks. While the
// feed runs as fast as possible it hands on for at most kSliceMs at a time, then lets the event
// loop paint and take the user's clicks.
class SessionReplay : public QObject {
    Q_OBJECT
public:
    static constexpr int kSliceMs = 25;
    // While playing, the session's time moves on at least this often.
    static constexpr int kStepMs = 100;
    static constexpr std::int64_t kSecondTick = 1'000'000;
    static constexpr std::int64_t kStatisticsTick = 5'000'000;

    // Opens the session and reads it once to its end for its length. nullptr with the reason
    // (which names the file) when it is no session.
    // owner: the window whose error display says what goes wrong in a step.
    [[nodiscard]] static std::unique_ptr<SessionReplay>
    Open(const QString& path, ReplayTarget& target, QWidget* owner, QString& error);
    ~SessionReplay() override;

    [[nodiscard]] const session::SessionInfo& Info() const { return reader_->Info(); }
    [[nodiscard]] const QString& Path() const { return path_; }
    [[nodiscard]] std::int64_t Duration() const { return timeline_.Duration(); }
    // The session time fed so far: the replay's present.
    [[nodiscard]] std::int64_t Position() const { return timeline_.Fed(); }
    [[nodiscard]] bool Playing() const { return timeline_.Playing(); }
    [[nodiscard]] bool Seeking() const { return timeline_.Seeking(); }
    [[nodiscard]] session::ReplaySpeed Speed() const { return timeline_.Speed(); }
    [[nodiscard]] bool Ended() const { return ended_; }

    // Starts the feed at the session's start, playing at normal speed.
    void Start();
    void Play();
    void Pause();
    void SetSpeed(session::ReplaySpeed speed);
    void SeekTo(std::int64_t micros);

signals:
    // The present, the state or the speed changed.
    void Moved();

private:
    SessionReplay(std::unique_ptr<session::Reader> reader, std::int64_t duration, QString path,
                  ReplayTarget& target, QWidget* owner);
    void startOver();
    void step();
    // Feeds what is due up to `due`; false when the slice ran out first.
    bool feedUpTo(std::int64_t due, std::int64_t sliceEnd);
    void tickUpTo(std::int64_t micros);
    void schedule();

    std::unique_ptr<session::Reader> reader_;
    QString path_;
    ReplayTarget& target_;
    QWidget* owner_;
    session::ReplayTimeline timeline_;
    session::SessionTicks seconds_{kSecondTick};
    session::SessionTicks statistics_{kStatisticsTick};
    session::Chunk chunk_;
    bool pending_ = false; // chunk_ is read and waits for its time
    bool ended_ = false;
    QTimer timer_;
};

} // namespace kelvora
