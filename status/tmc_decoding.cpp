#include "tmc_decoding.h"

#include <chrono>
#include <optional>

namespace kelvora {
namespace {

// IEC 62106: group type 8, version A.
constexpr std::uint8_t kGroup8A = 16;

// The station's local time at `at`: its last clock time, which group 4A sends at the start of
// a minute, run on by the time since that group.
std::optional<std::chrono::local_seconds> LocalTimeAt(const rds::Model& rds,
                                                      TmcDecoding::TimePoint at) {
    const std::optional<rds::ClockTime>& clock = rds.ClockTime();
    const std::optional<TmcDecoding::TimePoint> sentAt = rds.ReportedAt(rds::Figure::ClockTime);
    if (!clock || !sentAt || at < *sentAt)
        return std::nullopt;
    return clock->Local() + std::chrono::duration_cast<std::chrono::seconds>(at - *sentAt);
}

} // namespace

bool TmcDecoding::FeedGroup(const rds::Group& group, const rds::Model& rds, TimePoint at) {
    if (rds::GroupTypeIndex(group.b) != kGroup8A)
        return false;
    const std::optional<rds::TmcNetworkInfo>& network = rds.Tmc().network;
    decoder_.SetLocationTableNumber(network ? std::optional<std::uint8_t>(network->ltn)
                                            : std::nullopt);
    return decoder_.Feed(group.b, group.c, group.d, at, LocalTimeAt(rds, at));
}

void TmcDecoding::SetWording(const TmcWording& wording) {
    wording_ = wording;
    decoder_.SetEventList(wording.events);
    ++wordingChanges_;
}

} // namespace kelvora
