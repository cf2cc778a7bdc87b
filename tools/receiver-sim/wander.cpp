/*
 * Simulates the position error of a receiver at rest and turns it into a fix. Wander::At carries
 * the last offset and time from call to call, so its result depends on the calls before it;
 * StandingAt keeps no state and adds an offset in metres to a fixed point.
 */
#include "wander.h"

#include <algorithm>
#include <cmath>

namespace kelvora {
namespace {

constexpr double kLatitude = 50.9413;
constexpr double kLongitude = 6.9583;
constexpr double kAltitude = 53.0;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

double Step(double value, double sigma, double a, Random& random) {
    return a * value + sigma * std::sqrt(1.0 - a * a) * random.Normal();
}

} // namespace

Wander::Wander(std::uint32_t seed, const WanderSettings& settings)
    : settings_(settings), random_(seed) {}

Offset Wander::At(double seconds) {
    // a = 0 for the first call: a draw from the stationary distribution.
    const double a =
        last_ ? std::exp(-std::max(0.0, seconds - *last_) / settings_.correlationSeconds) : 0.0;
    offset_.east = Step(offset_.east, settings_.sigmaHorizontal, a, random_);
    offset_.north = Step(offset_.north, settings_.sigmaHorizontal, a, random_);
    offset_.up = Step(offset_.up, settings_.sigmaVertical, a, random_);
    last_ = seconds;
    return offset_;
}

Fix StandingAt(std::int64_t utcSeconds, const Offset& offset) {
    Fix fix;
    fix.utcSeconds = utcSeconds;
    fix.latitude = kLatitude + offset.north / kMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude: here about 0.63 * 111320 =
    // 70150 m, so 7 m east adds about 0.0001 degrees.
    fix.longitude =
        kLongitude + offset.east / (kMetresPerDegree * std::cos(kLatitude * kRadiansPerDegree));
    fix.altitude = kAltitude + offset.up;
    return fix;
}

} // namespace kelvora
