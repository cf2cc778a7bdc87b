/*
 * Computes position spread and fix availability from cycle records, weighting each by its cycles.
 * PositionStatisticsOf first counts the fixes and averages their position, then measures each
 * fix's distance from the given reference or that mean, and reads the radii from the sorted
 * distances. Distances come from ToEastNorth, which goes through earth-centred coordinates.
 * HasHorizontalFix is the common filter of the position figures, which keeps their counts and sums
 * consistent; AvailabilityOf looks at the fix dimension alone.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvora::history {

namespace {

// WGS-84: semi-major axis and flattening.
constexpr double kSemiMajor = 6'378'137.0;
constexpr double kFlattening = 1.0 / 298.257223563;
// The square of the first eccentricity, from e^2 = f(2 - f), about 0.00669.
constexpr double kEccentricity2 = kFlattening * (2.0 - kFlattening);

constexpr double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

struct Ecef {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

Ecef ToEcef(double latitude, double longitude) {
    const double phi = Radians(latitude);
    const double lambda = Radians(longitude);
    const double sinPhi = std::sin(phi);
    // Length of the ellipsoid's normal from the surface to the polar axis: 6,378,137 m at the
    // equator, growing to about 6,399,594 m at the poles. The factor 1 - e^2 in z accounts for the
    // normal not passing through the earth's centre.
    const double primeVertical = kSemiMajor / std::sqrt(1.0 - kEccentricity2 * sinPhi * sinPhi);
    return {primeVertical * std::cos(phi) * std::cos(lambda),
            primeVertical * std::cos(phi) * std::sin(lambda),
            primeVertical * (1.0 - kEccentricity2) * sinPhi};
}

bool HasHorizontalFix(const CycleRecord& record) {
    return record.Dimension() != gnss::FixDimension::NoFix && record.HasPosition();
}

struct Weighted {
    double value = 0.0;
    std::uint32_t cycles = 0;
};

// The smallest value such that the values at or below it make up at least `share` of the
// cycles: the nearest-rank percentile, weighted. Sorts the values.
double Percentile(std::vector<Weighted>& values, std::uint64_t total, double share) {
    // The values must not be empty, and total must be the sum of their cycles, otherwise the rank
    // is meaningless.
    std::sort(values.begin(), values.end(),
              [](const Weighted& a, const Weighted& b) { return a.value < b.value; });
    // For values 1, 2 and 5 with 3, 1 and 6 cycles and a share of 0.5, wanted is 5; the running
    // sum goes 3, 4, 10, so the result is 5.
    const double wanted = share * static_cast<double>(total);
    std::uint64_t sum = 0;
    for (const Weighted& v : values) {
        sum += v.cycles;
        if (static_cast<double>(sum) >= wanted) {
            return v.value;
        }
    }
    return values.back().value;
}

// The cycle-weighted mean of latitude and longitude. Over the few hundred metres that fixes
// wander it differs from the mean in the tangent plane by far less than a record's rounding
// (1e-7 degree); fixes on both sides of the 180th meridian would need the plane's mean.
Reference MeanPosition(std::span<const CycleRecord> records) {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    std::uint64_t cycles = 0;
    std::uint64_t altitudeCycles = 0;
    for (const CycleRecord& record : records) {
        if (!HasHorizontalFix(record)) {
            continue;
        }
        latitude += *record.Latitude() * record.Cycles();
        longitude += *record.Longitude() * record.Cycles();
        cycles += record.Cycles();
        // Altitude has its own cycle count, since 2D fixes and 3D fixes without an altitude add to
        // the position but not to the height.
        if (record.Dimension() == gnss::FixDimension::ThreeD && record.Altitude()) {
            altitude += *record.Altitude() * record.Cycles();
            altitudeCycles += record.Cycles();
        }
    }
    // Needs at least one horizontal fix, or this divides zero by zero; PositionStatisticsOf
    // returns earlier when there is none.
    Reference mean{latitude / static_cast<double>(cycles), longitude / static_cast<double>(cycles),
                   std::nullopt};
    if (altitudeCycles > 0) {
        mean.altitude = altitude / static_cast<double>(altitudeCycles);
    }
    return mean;
}

} // namespace

EastNorth ToEastNorth(const Reference& reference, double latitude, double longitude) {
    const Ecef origin = ToEcef(reference.latitude, reference.longitude);
    const Ecef point = ToEcef(latitude, longitude);
    const double dx = point.x - origin.x;
    const double dy = point.y - origin.y;
    const double dz = point.z - origin.z;
    const double phi = Radians(reference.latitude);
    const double lambda = Radians(reference.longitude);
    // Projects the difference onto the reference's east and north unit vectors. At latitude 0,
    // longitude 0 this reduces to east = dy and north = dz, so a point 0.001 degree further east
    // comes out about 111.3 m east.
    return {-std::sin(lambda) * dx + std::cos(lambda) * dy,
            -std::sin(phi) * std::cos(lambda) * dx - std::sin(phi) * std::sin(lambda) * dy +
                std::cos(phi) * dz};
}

std::vector<EastNorth> Deviations(std::span<const CycleRecord> records,
                                  const Reference& reference) {
    std::vector<EastNorth> points;
    for (const CycleRecord& record : records) {
        if (HasHorizontalFix(record)) {
            points.push_back(ToEastNorth(reference, *record.Latitude(), *record.Longitude()));
        }
    }
    return points;
}

PositionStatistics PositionStatisticsOf(std::span<const CycleRecord> records,
                                        const std::optional<Reference>& reference) {
    PositionStatistics result;
    std::vector<Weighted> altitudes;
    std::uint64_t altitudeCycles = 0;
    for (const CycleRecord& record : records) {
        if (!HasHorizontalFix(record)) {
            continue;
        }
        if (record.Dimension() == gnss::FixDimension::ThreeD) {
            result.fixes3d += record.Cycles();
            if (record.Altitude()) {
                altitudes.push_back({*record.Altitude(), record.Cycles()});
                altitudeCycles += record.Cycles();
            }
        } else {
            result.fixes2d += record.Cycles();
        }
    }
    const std::uint64_t fixes = result.fixes2d + result.fixes3d;
    if (fixes == 0) {
        return result;
    }
    result.mean = MeanPosition(records);
    const Reference& center = reference ? *reference : *result.mean;
    if (reference) {
        const EastNorth offset =
            ToEastNorth(*reference, result.mean->latitude, result.mean->longitude);
        result.meanOffset = std::hypot(offset.east, offset.north);
        // East goes first, so that the angle runs clockwise from north and not anticlockwise from
        // east. An offset due west gives -90, which the next line turns into 270.
        const double bearing = std::atan2(offset.east, offset.north) * 180.0 / std::numbers::pi;
        result.meanBearing = bearing < 0.0 ? bearing + 360.0 : bearing;
    }
    // Counts cycles, not records: a few thinned records can reach the limit. The mean and its
    // offset are already set and stay known below it.
    if (fixes < kMinFixesForStatistics) {
        return result;
    }

    std::vector<Weighted> distances;
    distances.reserve(records.size());
    double squares = 0.0;
    for (const CycleRecord& record : records) {
        if (!HasHorizontalFix(record)) {
            continue;
        }
        const EastNorth point = ToEastNorth(center, *record.Latitude(), *record.Longitude());
        const double distance = std::hypot(point.east, point.north);
        distances.push_back({distance, record.Cycles()});
        // Weighted like the percentiles, so that a record of 2 cycles counts as two fixes at the
        // same distance.
        squares += distance * distance * record.Cycles();
    }
    // The distances passed the same filter as the first loop, so their cycles add up to fixes, as
    // Percentile requires.
    result.cep50 = Percentile(distances, fixes, 0.50);
    result.cep95 = Percentile(distances, fixes, 0.95);
    result.twoDrms = 2.0 * std::sqrt(squares / static_cast<double>(fixes));

    // Tested apart from the horizontal fixes: 30 cycles with a position of which 10 have a 3D
    // altitude give radii but no altitude figures.
    if (altitudeCycles >= kMinFixesForStatistics) {
        result.altitudeMean = result.mean->altitude;
        result.altitudeLow = Percentile(altitudes, altitudeCycles, 0.025);
        result.altitudeHigh = Percentile(altitudes, altitudeCycles, 0.975);
    }
    return result;
}

Availability AvailabilityOf(std::span<const CycleRecord> records) {
    Availability result;
    std::uint64_t threeD = 0;
    std::uint64_t twoD = 0;
    for (const CycleRecord& record : records) {
        result.cycles += record.Cycles();
        if (record.Dimension() == gnss::FixDimension::ThreeD) {
            threeD += record.Cycles();
        } else if (record.Dimension() == gnss::FixDimension::TwoD) {
            twoD += record.Cycles();
        }
    }
    // Without cycles both shares stay unknown instead of 0. With 6 cycles of 3D, 2 of 2D and 2
    // without a fix they are 0.6 and 0.8.
    if (result.cycles > 0) {
        const auto total = static_cast<double>(result.cycles);
        result.threeD = static_cast<double>(threeD) / total;
        result.twoDOrBetter = static_cast<double>(threeD + twoD) / total;
    }
    return result;
}

} // namespace kelvora::history
