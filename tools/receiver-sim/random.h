#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace kelvora {

// Seeded source of every random choice the simulator makes. std::mt19937's output sequence is
// fixed by the C++ standard, and only plain arithmetic is applied to it, so one seed gives the
// same output with every standard library.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // A value in 0 .. n - 1; n must be at least 1.
    [[nodiscard]] std::uint32_t Below(std::uint32_t n) { return engine_() % n; }

    // A value in (0, 1], never 0, so that its logarithm is finite.
    [[nodiscard]] double Unit() { return (static_cast<double>(engine_()) + 1.0) / 4294967296.0; }

    // A standard normal value (mean 0, standard deviation 1), by the Box-Muller transform of
    // two uniform values; std::normal_distribution differs between standard libraries.
    [[nodiscard]] double Normal() {
        constexpr double kTwoPi = 6.28318530717958647692;
        const double radius = std::sqrt(-2.0 * std::log(Unit()));
        return radius * std::cos(kTwoPi * Unit());
    }

    // True in about percent out of 100 calls: never for 0, always for 100.
    [[nodiscard]] bool Chance(double percent) {
        return static_cast<double>(engine_()) < percent / 100.0 * 4294967296.0;
    }

private:
    std::mt19937 engine_;
};

} // namespace kelvora
