#pragma once

#include "gnss_status.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvora {

// One satellite as the sky plot and the signal bars show it: once per system and number,
// with the strongest of its signals.
struct SatelliteView {
    gnss::System system = gnss::System::Gps;
    int svid = 0;
    std::optional<int> elevation;
    std::optional<int> azimuth;
    std::optional<int> snr;
    // Whether the receiver uses it in the fix; unknown when nothing said so either way.
    std::optional<bool> used;

    friend bool operator==(const SatelliteView&, const SatelliteView&) = default;
};

// Ordered by system and number. A satellite counts as used when any of its signals is, as
// unused when all of its signals are known to be unused.
[[nodiscard]] std::vector<SatelliteView> ViewSatellites(std::span<const gnss::SignalReport> all);

// "G12", "R05", "E11", "C07", "J02", "S123": the RINEX letter of the system and the number, so
// that satellites of several systems with the same number are told apart.
[[nodiscard]] std::string SatelliteLabel(gnss::System system, int svid);

// "G05 elevation 45°, azimuth 120°, SNR 44 dB-Hz, used", each unknown value said as such: what
// a screen reader tells of a mark or a bar.
[[nodiscard]] std::string SatelliteDescription(const SatelliteView& satellite);

} // namespace kelvora
