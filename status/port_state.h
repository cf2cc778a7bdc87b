#pragma once

// The port that the receiver's units come through, as the main window opened and closed it, and
// its state in words for the status window.

#include "gnss_status.h"

#include <chrono>
#include <optional>
#include <string>

namespace kelvora {

// A receiver at its default rate sends NMEA every second and a tuner with RDS about eleven
// frames a second: two seconds without either mean the line is quiet, not between two bursts.
inline constexpr std::chrono::seconds kPortQuietAfter{2};

struct PortState {
    std::string name; // as the user chose it; empty before the first opening
    bool open = false;
    std::optional<gnss::TimePoint> openedAt;
    std::optional<gnss::TimePoint> closedAt;
    std::optional<gnss::TimePoint> lastUnitAt; // the last NMEA line or frame since the opening
};

// "COM1 open, receiving", "COM1 open" (just opened, nothing yet), "COM1 open, no data for 12 s",
// "COM1 closed 30 s ago", or "closed" before the first opening.
[[nodiscard]] std::string PortStateText(const PortState& port, gnss::TimePoint now);

} // namespace kelvora
