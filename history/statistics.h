#pragma once

// Figures over a range of cycle records: how far the fixes wander, and how often there was a
// fix. Pure functions; each record counts with its cycles (CycleRecord::Cycles), so that a
// thinned store gives shares of time, not of records.

#include "cycle_record.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvora::history {

// A point the deviation is measured from.
struct Reference {
    double latitude = 0.0;          // degrees
    double longitude = 0.0;         // degrees
    std::optional<double> altitude; // metres above mean sea level
};

// Metres east and north of a reference in its local tangent plane.
struct EastNorth {
    double east = 0.0;
    double north = 0.0;
};

// The point's east and north in the local tangent plane at the reference on the WGS-84
// ellipsoid: both go to earth-centred coordinates at height 0 and their difference is turned
// into the reference's east, north, up axes; up is left out. The plane is exact as such: a
// point d away lies d^2/2R below it (2 m at 5 km), and its distance in the plane falls short
// of the distance along the ellipsoid by about d^3/6R^2 (under 1 mm within 5 km).
[[nodiscard]] EastNorth ToEastNorth(const Reference& reference, double latitude, double longitude);

// Fixes with a position (2D or 3D with latitude and longitude) as metres from the reference,
// oldest first, for the deviation map.
[[nodiscard]] std::vector<EastNorth> Deviations(std::span<const CycleRecord> records,
                                                const Reference& reference);

// Below this many cycles with a position the spread figures are unknown: fewer points do not
// tell a 95 % radius from the largest distance.
inline constexpr std::uint64_t kMinFixesForStatistics = 20;

struct PositionStatistics {
    std::uint64_t fixes2d = 0; // cycles with a 2D fix and a position
    std::uint64_t fixes3d = 0; // cycles with a 3D fix and a position
    // The mean position of the fixes; unknown without any.
    std::optional<Reference> mean;
    // Empirical radii around the reference (or the mean, when none was given) that hold 50 %
    // and 95 % of the horizontal fixes: the smallest distance such that the fixes at or within
    // it make up at least that share of the cycles.
    std::optional<double> cep50;
    std::optional<double> cep95;
    // Twice the root mean square of the horizontal distances.
    std::optional<double> twoDrms;
    // How far the mean lies from the given reference, and in which direction (degrees from
    // true north); unknown without a reference.
    std::optional<double> meanOffset;
    std::optional<double> meanBearing;
    // Altitude of the 3D fixes: mean, and the empirical 2.5 and 97.5 percentiles, which hold
    // 95 % of them.
    std::optional<double> altitudeMean;
    std::optional<double> altitudeLow;
    std::optional<double> altitudeHigh;
};

[[nodiscard]] PositionStatistics
PositionStatisticsOf(std::span<const CycleRecord> records,
                     const std::optional<Reference>& reference = std::nullopt);

struct Availability {
    std::uint64_t cycles = 0;
    std::optional<double> threeD;       // share of the cycles with a 3D fix, 0..1
    std::optional<double> twoDOrBetter; // with a 2D or 3D fix
};

[[nodiscard]] Availability AvailabilityOf(std::span<const CycleRecord> records);

} // namespace kelvora::history
