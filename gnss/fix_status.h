#pragma once

// What the NMEA 0183 fix fields say: GGA quality, the RMC and GLL status with the mode
// indicator of NMEA 2.3, and the GSA fix mode; and the fix they make together.

#include "gnss_status.h"

#include <optional>
#include <string_view>

namespace kelvora::gnss {

// NMEA 0183 GGA quality: 0 invalid, 1 GPS fix, 2 differential, 3 PPS (precise positioning
// service), 4 RTK fixed, 5 RTK float, 6 estimated (dead reckoning), 7 manual input,
// 8 simulation.
[[nodiscard]] std::optional<FixQuality> QualityOfGga(std::string_view field);

// NMEA 2.3 mode indicator: A autonomous, D differential, E estimated (dead reckoning),
// F RTK float, M manual input, N not valid, P precise, R RTK fixed, S simulator.
[[nodiscard]] std::optional<FixQuality> QualityOfMode(std::string_view field);

// RMC and GLL status A (valid) or V (warning) without a mode indicator: Autonomous or None.
[[nodiscard]] std::optional<FixQuality> QualityOfStatus(std::string_view valid);

// RMC and GLL status with the mode indicator: the mode says what a valid fix rests on; V is
// no fix, except with mode E, which some receivers send with V for dead reckoning. Without a
// status the mode alone decides; without a mode, nothing (QualityOfStatus reads the status).
[[nodiscard]] std::optional<FixQuality> QualityOfFlags(std::string_view valid,
                                                       std::string_view mode);

// NMEA 0183 GSA fix mode: 1 no fix, 2 2D, 3 3D.
[[nodiscard]] std::optional<FixDimension> DimensionOfGsaMode(std::string_view field);

// What the sources of one reporting cycle said, each unknown when it did not speak.
struct FixReports {
    std::optional<FixQuality> ggaQuality;
    std::optional<FixQuality> modeQuality;   // RMC or GLL mode indicator
    std::optional<FixQuality> statusQuality; // RMC or GLL status without mode
    std::optional<FixDimension> gsaDimension;
    std::optional<bool> ggaAltitude; // a GGA with a position had an altitude
};

struct FixDecision {
    FixDimension dimension = FixDimension::NoFix;
    FixQuality quality = FixQuality::None;
    friend bool operator==(FixDecision, FixDecision) = default;
};

// The most specific source decides each property: the quality by GGA quality over a mode
// indicator over a status; without any of them a GSA with a 2D or 3D fix means an autonomous
// one. The dimension is NoFix without a position, else by GSA mode 3 or otherwise 2D, without
// a GSA by GGA altitude, and 2D when neither told.
[[nodiscard]] FixDecision DecideFix(const FixReports& reports);

} // namespace kelvora::gnss
