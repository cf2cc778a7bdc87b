#include "session_replay.h"

#include "error_display.h"

#include <QWidget>
#include <chrono>

namespace kelvora {

namespace {

std::int64_t wallMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::unique_ptr<SessionReplay> SessionReplay::Open(const QString& path, ReplayTarget& target,
                                                   QWidget* owner, QString& error) {
    std::string why;
    std::unique_ptr<session::Reader> reader = session::Reader::Open(path.toStdString(), why);
    if (!reader) {
        error = QString::fromStdString(why);
        return nullptr;
    }
    std::int64_t duration = 0;
    session::Chunk chunk;
    while (reader->Next(chunk))
        duration = chunk.Micros;
    reader->Rewind();
    return std::unique_ptr<SessionReplay>(
        new SessionReplay(std::move(reader), duration, path, target, owner));
}

SessionReplay::SessionReplay(std::unique_ptr<session::Reader> reader, std::int64_t duration,
                             QString path, ReplayTarget& target, QWidget* owner)
    : reader_(std::move(reader)), path_(std::move(path)), target_(target), owner_(owner),
      timeline_(duration) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { RunHandler(owner_, [this] { step(); }); });
}

SessionReplay::~SessionReplay() = default;

void SessionReplay::Start() {
    startOver();
    timeline_.Play(wallMicros());
    step();
}

void SessionReplay::startOver() {
    reader_->Rewind();
    pending_ = false;
    ended_ = false;
    seconds_.Restart();
    statistics_.Restart();
    timeline_.Restarted();
    target_.ReplayStartOver();
    target_.ReplayTimeIs(0);
}

void SessionReplay::Play() {
    if (timeline_.Play(wallMicros()))
        startOver();
    step();
}

void SessionReplay::Pause() {
    // What was due until now is fed first, so that the pause holds the present.
    step();
    timeline_.Pause(wallMicros());
    step();
}

void SessionReplay::SetSpeed(session::ReplaySpeed speed) {
    step();
    timeline_.SetSpeed(speed, wallMicros());
    step();
}

void SessionReplay::SeekTo(std::int64_t micros) {
    if (timeline_.SeekTo(micros, wallMicros()))
        startOver();
    step();
}

void SessionReplay::step() {
    timer_.stop();
    const std::int64_t sliceEnd = wallMicros() + kSliceMs * 1000;
    const std::int64_t due = timeline_.DueAt(wallMicros());
    if (feedUpTo(due, sliceEnd)) {
        tickUpTo(due);
        target_.ReplayTimeIs(due);
        timeline_.Fed(due, wallMicros());
    }
    schedule();
    emit Moved();
}

bool SessionReplay::feedUpTo(std::int64_t due, std::int64_t sliceEnd) {
    for (;;) {
        if (!pending_ && !ended_) {
            pending_ = reader_->Next(chunk_);
            if (!pending_) {
                ended_ = true;
                target_.ReplayReachedEnd(reader_->Status(), reader_->Problem());
            }
        }
        if (!pending_ || chunk_.Micros > due)
            return true;
        tickUpTo(chunk_.Micros);
        target_.ReplayTimeIs(chunk_.Micros);
        if (chunk_.Dir == session::Direction::Received)
            target_.ReplayReceived(chunk_.Bytes);
        else
            target_.ReplaySent(chunk_.Bytes);
        pending_ = false;
        timeline_.Fed(chunk_.Micros, wallMicros());
        if (wallMicros() >= sliceEnd)
            return false;
    }
}

void SessionReplay::tickUpTo(std::int64_t micros) {
    // Whichever of the two falls due first goes first; at the same time the second's tick
    // goes before the statistics, as either order could happen live.
    for (;;) {
        const bool second = seconds_.Next() <= micros;
        const bool statistics = statistics_.Next() <= micros;
        if (!second && !statistics)
            return;
        if (second && (!statistics || seconds_.Next() <= statistics_.Next())) {
            target_.ReplayTimeIs(*seconds_.Take(micros));
            target_.ReplaySecondTick();
        } else {
            target_.ReplayTimeIs(*statistics_.Take(micros));
            target_.ReplayStatisticsTick();
        }
    }
}

void SessionReplay::schedule() {
    if (timeline_.FeedsAtOnce()) {
        timer_.start(0);
        return;
    }
    if (!timeline_.Playing())
        return;
    const std::int64_t next = pending_ ? chunk_.Micros : timeline_.Duration();
    const std::optional<std::int64_t> wait = timeline_.WaitUntilDue(next, wallMicros());
    const std::int64_t waitMs = wait ? (*wait + 999) / 1000 : kStepMs;
    timer_.start(static_cast<int>(std::min<std::int64_t>(waitMs, kStepMs)));
}

} // namespace kelvora
