#include "receiver_status.h"

#include "rds_group.h"

namespace kelvora {

ReceiverStatus::ReceiverStatus(TimePoint start) : gnss_(start) {}

void ReceiverStatus::Reset(TimePoint now) {
    gnss_.Reset(now);
    rds_.Clear();
    rdsQuality_.Clear();
    tmc_.Reset();
}

void ReceiverStatus::PortOpened(std::string_view name, TimePoint now) {
    Reset(now);
    port_.name = name;
    port_.open = true;
    port_.openedAt = now;
    port_.closedAt.reset();
}

void ReceiverStatus::PortClosed(TimePoint now) {
    port_.open = false;
    port_.closedAt = now;
}

void ReceiverStatus::FeedNmeaLine(std::span<const std::uint8_t> line, TimePoint now) {
    port_.lastUnitAt = now;
    gnss_.Feed(line, now);
}

void ReceiverStatus::FeedFrame(std::span<const std::uint8_t> frame, TimePoint now) {
    port_.lastUnitAt = now;
    if (const auto group = rds::ReadGroup(frame)) {
        rds_.Feed(*group, now);
        rdsQuality_.Feed(*group, rds_, now);
        tmc_.FeedGroup(*group, rds_, now);
    }
}

void ReceiverStatus::TunerChanged(TimePoint now) {
    rds_.TunerChanged(now);
    rdsQuality_.TunerChanged();
}

void ReceiverStatus::Tick(TimePoint now) {
    gnss_.Tick(now);
    rds_.Tick(now);
    tmc_.Expire(now);
}

} // namespace kelvora
