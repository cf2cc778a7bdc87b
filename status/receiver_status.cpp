#include "receiver_status.h"

#include "rds_group.h"

namespace kelvora {

ReceiverStatus::ReceiverStatus(TimePoint start) : gnss_(start) {}

void ReceiverStatus::Reset(TimePoint now) {
    gnss_.Reset(now);
    rds_.Clear();
}

void ReceiverStatus::FeedNmeaLine(std::span<const std::uint8_t> line, TimePoint now) {
    gnss_.Feed(line, now);
}

void ReceiverStatus::FeedFrame(std::span<const std::uint8_t> frame, TimePoint now) {
    if (const auto group = rds::ReadGroup(frame))
        rds_.Feed(*group, now);
}

void ReceiverStatus::TunerChanged(TimePoint now) {
    rds_.TunerChanged(now);
}

void ReceiverStatus::Tick(TimePoint now) {
    gnss_.Tick(now);
    rds_.Tick(now);
}

} // namespace kelvora
