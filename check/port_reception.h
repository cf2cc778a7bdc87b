#pragma once

// What one port has received, fed with its bytes as they arrive: the stream split into NMEA
// lines and receiver frames as the window splits it, the sentence statistics, the TMC table
// and the receiver's GNSS and RDS status. One object per port, used by one thread at a time;
// no Qt, and nothing is allocated per unit.

#include "figures.h"
#include "message_text.h"
#include "nmea_sentence.h"
#include "receiver_status.h"
#include "stream_splitter.h"
#include "tmc_table.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvora::check {

using Clock = gnss::Clock;
using TimePoint = gnss::TimePoint;

// Good sentences of one type and when the first and the last of them arrived. The rate is
// the count over the time between the first and the last, and never more than the count over
// the time since the first, so that a receiver that stops sending falls behind. Units are
// stamped when they are read, some tens of milliseconds late, so the rate is rounded to
// tenths: over three sentences that lateness would otherwise make 1/s into 0.99/s. Below two
// sentences the rate is 0.
class ArrivalRate {
public:
    void Add(TimePoint at);
    [[nodiscard]] double PerSecond(TimePoint now) const;

private:
    std::int64_t count_ = 0;
    TimePoint first_{};
    TimePoint last_{};
};

class PortReception {
public:
    // The port was opened at `opened`; the time to first fix counts from then.
    explicit PortReception(TimePoint opened);

    // Bytes as read, any split; units completed by them are counted at `now`.
    void Feed(std::span<const std::uint8_t> bytes, TimePoint now);
    // Lets satellites age out while nothing arrives.
    void Tick(TimePoint now);

    // The figures at `now`; the TMC messages in words when the wording has a list or table.
    [[nodiscard]] PortFigures Figures(TimePoint now, const TmcWording& wording) const;

private:
    void HandleLine(TimePoint now);
    void HandleFrame(TimePoint now);

    TimePoint opened_;
    ReceiveBuffers splitter_;
    SentenceCounters counters_{};
    std::array<ArrivalRate, kSentenceNames.size()> rates_{};
    std::uint64_t bytes_ = 0;
    std::int64_t lines_ = 0;
    std::int64_t frames_ = 0;
    ReceiverStatus status_;
    KelvoraDataFunctions tmc_;
    std::string_view station_;
};

} // namespace kelvora::check
