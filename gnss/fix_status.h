#pragma once

// What the NMEA 0183 fix fields say: GGA quality, the RMC and GLL status with the mode
// indicator of NMEA 2.3, and the GSA fix mode; and the FixKind they make together.

#include "gnss_status.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvora::gnss {

// What a fix rests on, as GGA, RMC and GLL tell it.
enum class FixStatus : std::uint8_t {
    NoFix,
    Autonomous,
    Differential,
    RtkFixed,
    RtkFloat,
    DeadReckoning
};

// NMEA 0183 GGA quality: 0 invalid, 1 GPS fix, 2 differential, 3 PPS (precise positioning
// service, a fix of its own like 1), 4 RTK fixed, 5 RTK float, 6 estimated (dead reckoning),
// 7 manual input, 8 simulation. Manual and simulated positions count as no fix.
[[nodiscard]] std::optional<FixStatus> StatusOfGgaQuality(std::string_view field);

// NMEA 2.3 mode indicator: A autonomous, D differential, E estimated (dead reckoning),
// F RTK float, M manual input, N not valid, P precise (a fix of its own, as GGA quality 3),
// R RTK fixed, S simulator.
[[nodiscard]] std::optional<FixStatus> StatusOfMode(std::string_view field);

// RMC and GLL status A (valid) or V (warning) with the mode indicator: the mode says what a
// valid fix rests on; V is no fix, except with mode E, which some receivers send with V for
// dead reckoning. Without a status the mode alone decides.
[[nodiscard]] std::optional<FixStatus> StatusOfFlags(std::string_view valid, std::string_view mode);

// NMEA 0183 GSA fix mode: 1 no fix, 2 2D, 3 3D.
[[nodiscard]] std::optional<FixDimension> DimensionOfGsaMode(std::string_view field);

// An autonomous fix is 3D or 2D by its dimension (2D when unknown); without any status the
// dimension alone decides.
[[nodiscard]] FixKind KindOf(std::optional<FixStatus> status,
                             std::optional<FixDimension> dimension);

// The dimension of a fix of this kind: none without a fix, 2D when the receiver did not tell.
[[nodiscard]] FixDimension DimensionOf(FixKind kind, std::optional<FixDimension> dimension);

} // namespace kelvora::gnss
