#pragma once

// What one port has received, fed with its bytes as they arrive: the stream split into NMEA
// lines and receiver frames as the window splits it, every line and frame judged (see
// JudgeLine and IsValidFrame), the sentence rates, the TMC table and the receiver's GNSS and
// RDS status. One object per port, used by one thread at a time;
// no Qt, and nothing is allocated per unit.

#include "cycle_rates.h"
#include "figures.h"
#include "message_text.h"
#include "receiver_status.h"
#include "stream_splitter.h"
#include "tmc_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelvora::check {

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
    void CountLine(const LineVerdict& verdict, TimePoint now);
    void HandleFrame(TimePoint now);

    TimePoint opened_;
    ReceiveBuffers splitter_;
    std::array<SentenceFigures, kSentenceNames.size()> sentences_{};
    CycleRates rates_;
    std::uint64_t bytes_ = 0;
    std::int64_t bad_ = 0;
    std::int64_t invalid_ = 0;
    std::optional<TimePoint> lastGsv_;
    std::int64_t lines_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t framesInvalid_ = 0;
    ReceiverStatus status_;
    KelvoraDataFunctions tmc_;
    std::string_view station_;
    std::optional<TimePoint> firstGroup_;
};

} // namespace kelvora::check
