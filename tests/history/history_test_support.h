#pragma once

// Records for the history tests: fixes placed by metres east and north of a point, through the
// WGS-84 radii of curvature there, which is what the tangent plane gives back within
// micrometres over the tens of metres used here.

#include "cycle_record.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>

namespace history_test {

using namespace kelvora;
using namespace std::chrono_literals;

inline constexpr double kLatitude = 47.2855665; // the simulator's default position
inline constexpr double kLongitude = 8.5652650;

inline gnss::TimePoint At(std::chrono::milliseconds sinceStart) {
    return gnss::TimePoint{} + sinceStart;
}

inline history::CycleRecord Fix(gnss::TimePoint time, double east, double north,
                                gnss::FixDimension dimension = gnss::FixDimension::ThreeD,
                                std::optional<double> altitude = 500.0) {
    constexpr double a = 6'378'137.0;
    constexpr double f = 1.0 / 298.257223563;
    constexpr double e2 = f * (2.0 - f);
    const double phi = kLatitude * std::numbers::pi / 180.0;
    const double w = 1.0 - e2 * std::sin(phi) * std::sin(phi);
    const double meridian = a * (1.0 - e2) / std::pow(w, 1.5);
    const double primeVertical = a / std::sqrt(w);
    history::CycleRecord record;
    record.SetTime(time);
    record.SetFix(dimension, gnss::FixQuality::Autonomous);
    record.SetPosition(kLatitude + north / meridian * 180.0 / std::numbers::pi,
                       kLongitude +
                           east / (primeVertical * std::cos(phi)) * 180.0 / std::numbers::pi);
    record.SetAltitude(dimension == gnss::FixDimension::ThreeD ? altitude : std::nullopt);
    return record;
}

inline history::CycleRecord NoFix(gnss::TimePoint time) {
    history::CycleRecord record;
    record.SetTime(time);
    return record;
}

} // namespace history_test
