#pragma once

#include "nmea.h"
#include "random.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvora {

enum class GnssSystem : std::uint8_t { Gps, Sbas, Glonass, Galileo, BeiDou, Qzss };
inline constexpr std::size_t kGnssSystemCount = 6;
inline constexpr std::array<GnssSystem, kGnssSystemCount> kGnssSystems = {
    GnssSystem::Gps,     GnssSystem::Sbas,   GnssSystem::Glonass,
    GnssSystem::Galileo, GnssSystem::BeiDou, GnssSystem::Qzss};

// The talker of the system's GSV sentences in NMEA 0183 4.11: "GP" (GPS and SBAS), "GL",
// "GA", "GB" or "GQ".
[[nodiscard]] std::string_view GsvTalker(GnssSystem system);
// NMEA 0183 4.11 GNSS system ID, the last field of GSA: 1 GPS (SBAS too), 2 GLONASS,
// 3 Galileo, 4 BeiDou, 5 QZSS.
[[nodiscard]] int SystemId(GnssSystem system);

// NMEA 0183 4.11 signal IDs, the last field of GSV, of the signals the receiver tracks: GPS,
// SBAS and QZSS L1 C/A 1, GPS L5-Q 8, GLONASS G1 C/A 1, Galileo E1 B/C 7, BeiDou B1I 1.
[[nodiscard]] int L1SignalId(GnssSystem system);
inline constexpr int kGpsL5SignalId = 8;

// Seconds between the starts of two outages, and how long each lasts: no satellite is tracked
// and there is no fix.
struct OutageSchedule {
    std::int64_t every = 120;
    std::int64_t length = 6;
};

// Azimuths from `from` clockwise to `to`, both included, in whole degrees from true north.
struct AzimuthSector {
    int from = 0;
    int to = 0;

    [[nodiscard]] bool Holds(int azimuth) const;
};

// The receiver's surroundings beyond the satellites: the outages it passes through, and the
// sector an obstacle hides up to kShadowTop degrees of elevation.
struct Surroundings {
    std::optional<OutageSchedule> outages = OutageSchedule{};
    std::optional<AzimuthSector> shadow;
};

// The satellites the sky holds: GPS, GLONASS and Galileo, reported with GSA system IDs but
// without GSV signal IDs; or all six systems, with GPS also tracked on L5, reported as an
// NMEA 0183 4.11 receiver does.
enum class SkySystems : std::uint8_t { Three, All };

// One second as the receiver sees it: the fix and, for each system, the satellites in view
// sorted by PRN, with their level on L1; and the GPS satellites that are also tracked on L5,
// with their level there. The DOPs of the fix come from the geometry of the used satellites.
// Satellites are numbered as their own talker numbers them: GPS 1 to 32, SBAS 120 to 158,
// GLONASS 65 to 96, Galileo 1 to 36, BeiDou 1 to 63, QZSS 1 to 10.
struct SkyView {
    Fix fix;
    SkySystems systems = SkySystems::Three;
    std::array<std::vector<Satellite>, kGnssSystemCount> satellites;
    std::vector<Satellite> gpsL5;

    [[nodiscard]] const std::vector<Satellite>& Of(GnssSystem system) const {
        return satellites[static_cast<std::size_t>(system)];
    }
    [[nodiscard]] int Used() const;
};

// The systems of the sky that report satellites in GSV, in NMEA 0183 system ID order.
[[nodiscard]] std::vector<GnssSystem> SystemsOf(SkySystems systems);

// One GSV set: the sentences of one talker and signal.
struct GsvSet {
    std::string_view talker;
    std::optional<int> signalId; // NMEA 0183 4.10 and later; none in an older set
    std::vector<Satellite> satellites;
};

// The GSV sets of a second, in sending order. Three systems: GP, GL and GA without signal IDs.
// All systems: GP with GPS and SBAS on L1, GP with GPS on L5, then GL, GA, GB and GQ, each
// with its signal ID. With sharedGn, GPS, SBAS and GLONASS share one GN set in NMEA 0183's
// common numbering (GPS 1 to 32, SBAS 33 to 64, GLONASS 65 to 96) without a signal ID, as
// receivers before NMEA 4.10 send them, and no L5 set follows; the other systems keep theirs.
[[nodiscard]] std::vector<GsvSet> GsvSets(const SkyView& view, bool sharedGn);

// The same second for a receiver without a position solution: the satellites stay in view
// and tracked, none is used, and the fix is not valid.
[[nodiscard]] SkyView WithoutFix(SkyView view);

// The receiver's surroundings: the car of DriveAt under GPS, GLONASS and Galileo, or under
// all six systems: then also three EGNOS satellites (SBAS), almost still in the southern sky as
// geostationary satellites are, BeiDou, and QZSS as seen from Japan. Each
// satellite rises, culminates and sets in a pass of some hours, so positions change by about
// a degree a minute. Satellites low above the horizon are in view but not tracked (no SNR);
// weak ones are tracked but left out of the solution. Every two minutes the car passes
// through an underpass for a few seconds: no satellite is tracked and there is no fix. The
// surroundings may move those outages or leave them out, and put satellites of a sector in a
// shadow: in view, but neither tracked nor used.
// Every value is a function of the time alone; the seed picks the satellites, their passes,
// the start of the drive and when the underpasses come.
class GnssSky {
public:
    static constexpr int kShadowTop = 45;

    explicit GnssSky(std::uint32_t seed, SkySystems systems = SkySystems::Three,
                     const Surroundings& surroundings = {});

    [[nodiscard]] SkyView At(std::int64_t utcSeconds) const;
    [[nodiscard]] bool InUnderpass(std::int64_t utcSeconds) const;

private:
    // One satellite's recurring pass over the receiver.
    struct Pass {
        int prn = 0;
        std::int64_t phase = 0; // seconds into its cycle at 1970-01-01
        double peakElevation = 0.0;
        double riseAzimuth = 0.0;
        double sweep = 0.0; // degrees of azimuth crossed from rise to set, either way round
        int snrOffset = 0;
        bool l5 = false; // GPS: also transmits L5
    };

    struct Constellation {
        std::int64_t cycle = 0;   // seconds from one rise to the next
        std::int64_t visible = 0; // seconds from rise to set
        std::vector<Pass> passes;
    };

    void AddConstellation(GnssSystem system, Random& random);
    [[nodiscard]] std::vector<Satellite>
    SatellitesOf(const Constellation& constellation, std::int64_t utcSeconds, bool underpass) const;
    [[nodiscard]] std::vector<Satellite> SbasAt(std::int64_t utcSeconds, bool underpass) const;
    [[nodiscard]] bool Shadowed(const Satellite& satellite) const;
    [[nodiscard]] std::vector<Satellite> GpsL5(const std::vector<Satellite>& gps) const;

    SkySystems systems_;
    Surroundings surroundings_;
    std::array<Constellation, kGnssSystemCount> constellations_{};
    std::int64_t driveOffset_ = 0;
    std::int64_t underpassOffset_ = 0;
};

} // namespace kelvora
