#pragma once

#include "nmea.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvora {

enum class GnssSystem : std::uint8_t { Gps, Glonass, Galileo };
inline constexpr std::size_t kGnssSystemCount = 3;
inline constexpr std::array<GnssSystem, kGnssSystemCount> kGnssSystems = {
    GnssSystem::Gps, GnssSystem::Glonass, GnssSystem::Galileo};

// The talker of the system's GSV sentences: "GP", "GL" or "GA".
[[nodiscard]] std::string_view GsvTalker(GnssSystem system);
// NMEA 0183 4.10 GNSS system ID, the last field of GSA: 1 GPS, 2 GLONASS, 3 Galileo.
[[nodiscard]] int SystemId(GnssSystem system);

// One second as the receiver sees it: the fix and, for each system, the satellites in view
// sorted by PRN. The DOPs of the fix come from the geometry of the used satellites.
struct SkyView {
    Fix fix;
    std::array<std::vector<Satellite>, kGnssSystemCount> satellites;

    [[nodiscard]] int Used() const;
};

// The same second for a receiver without a position solution: the satellites stay in view
// and tracked, none is used, and the fix is not valid.
[[nodiscard]] SkyView WithoutFix(SkyView view);

// The receiver's surroundings: the car of DriveAt under GPS, GLONASS and Galileo. Each
// satellite rises, culminates and sets in a pass of some hours, so positions change by about
// a degree a minute. Satellites low above the horizon are in view but not tracked (no SNR);
// weak ones are tracked but left out of the solution. Every two minutes the car passes
// through an underpass for a few seconds: no satellite is tracked and there is no fix.
// Every value is a function of the time alone; the seed picks the satellites, their passes,
// the start of the drive and when the underpasses come.
class GnssSky {
public:
    static constexpr std::int64_t kUnderpassEvery = 120;
    static constexpr std::int64_t kUnderpassSeconds = 6;

    explicit GnssSky(std::uint32_t seed);

    [[nodiscard]] SkyView At(std::int64_t utcSeconds) const;
    [[nodiscard]] bool InUnderpass(std::int64_t utcSeconds) const;

private:
    static constexpr std::size_t kSatellitesPerSystem = 24;

    // One satellite's recurring pass over the receiver.
    struct Pass {
        int prn = 0;
        std::int64_t phase = 0; // seconds into its cycle at 1970-01-01
        double peakElevation = 0.0;
        double riseAzimuth = 0.0;
        double sweep = 0.0; // degrees of azimuth crossed from rise to set, either way round
        int snrOffset = 0;
    };

    struct Constellation {
        std::int64_t cycle = 0;   // seconds from one rise to the next
        std::int64_t visible = 0; // seconds from rise to set
        std::array<Pass, kSatellitesPerSystem> passes{};
    };

    [[nodiscard]] static std::vector<Satellite>
    SatellitesOf(const Constellation& constellation, std::int64_t utcSeconds, bool underpass);

    std::array<Constellation, kGnssSystemCount> constellations_{};
    std::int64_t driveOffset_ = 0;
    std::int64_t underpassOffset_ = 0;
};

} // namespace kelvora
