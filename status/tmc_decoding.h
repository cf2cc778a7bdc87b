#pragma once

#include "decoder.h"
#include "message_text.h"
#include "rds_status.h"

#include <cstdint>

namespace kelvora {

// The receiver's TMC messages as ISO 14819-1 (ALERT-C) defines them, fed with every group 8A
// beside the TMC table. At each group it gives the decoder the location table number of the
// station's last group 3A and the station's local time from its last group 4A, as the RDS
// model holds them. Allocates nothing per group.
class TmcDecoding {
public:
    using Clock = alertc::Clock;
    using TimePoint = alertc::TimePoint;

    // Any group: a group 8A goes to the decoder, received at `at` from the station that `rds`
    // (already fed with the group) describes. True when the messages or their history changed.
    bool FeedGroup(const rds::Group& group, const rds::Model& rds, TimePoint at);
    // Removes the messages whose persistence ended by `now`; true when some did.
    bool Expire(TimePoint now) { return decoder_.Expire(now); }
    // Starts over: a port was opened.
    void Reset() { decoder_.Clear(); }

    // The lists that word the messages; the event list also gives the decoder the update
    // classes, duration types and cancellations. Either may be null; both must outlive their
    // use here.
    void SetWording(const TmcWording& wording);
    [[nodiscard]] const TmcWording& Wording() const { return wording_; }

    [[nodiscard]] const alertc::Decoder& Decoder() const { return decoder_; }
    // Grows with every change of the messages, their history or the lists that word them.
    [[nodiscard]] std::uint64_t Generation() const {
        return decoder_.Generation() + wordingChanges_;
    }

private:
    alertc::Decoder decoder_;
    TmcWording wording_;
    std::uint64_t wordingChanges_ = 0;
};

} // namespace kelvora
