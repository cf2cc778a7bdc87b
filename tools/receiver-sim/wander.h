#pragma once

#include "nmea.h"
#include "random.h"

#include <cstdint>
#include <optional>

namespace kelvora {

// How far a standing receiver's reported position strays: each axis is a first-order
// Gauss-Markov process with this standard deviation and correlation time.
struct WanderSettings {
    double sigmaHorizontal = 2.5; // metres, east and north each
    double sigmaVertical = 4.0;   // metres
    double correlationSeconds = 60.0;
};

// Metres from the true point.
struct Offset {
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;
};

// The error of an autonomous fix at rest: it wanders a few metres around the true point, slowly,
// as satellite geometry, the ionosphere and multipath change. The first call draws from the
// stationary distribution; each later one moves on by the time since the call before, with the
// exact step of the process for that gap, x' = a x + sigma sqrt(1 - a^2) n, a = exp(-gap / tau),
// so gaps of any length give the same statistics. One seed and one sequence of times give
// one path.
class Wander {
public:
    Wander(std::uint32_t seed, const WanderSettings& settings);

    // The offset at that time; times must not go back.
    [[nodiscard]] Offset At(double seconds);

    [[nodiscard]] const WanderSettings& Settings() const { return settings_; }

private:
    WanderSettings settings_;
    Random random_;
    std::optional<double> last_;
    Offset offset_;
};

// The receiver standing on a roof in Cologne (50.9413 N, 6.9583 E, 53 m above mean sea level),
// reported with the offset: position only, no motion, no DOPs.
[[nodiscard]] Fix StandingAt(std::int64_t utcSeconds, const Offset& offset);

} // namespace kelvora
