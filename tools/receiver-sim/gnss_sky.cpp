#include "gnss_sky.h"

#include "random.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

namespace kelvora {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;

// Satellites below this elevation are not listed; between it and kTrackedElevation they are
// listed but not tracked, as buildings and trees hide them.
constexpr int kElevationMask = 5;
constexpr int kTrackedElevation = 10;
// Tracked satellites weaker than this stay out of the solution.
constexpr int kUsedSnr = 27;
// NMEA 0183 GSA has twelve PRN fields, one GSA per system.
constexpr std::size_t kMostUsedPerSystem = 12;

struct ConstellationShape {
    std::int64_t cycle;   // seconds between two rises of one satellite
    std::int64_t visible; // seconds from rise to set
    int firstPrn;         // number of the system's first satellite, as its talker numbers it
    int prnCount;         // numbers to pick the constellation's satellites from
    std::size_t count;    // satellites in the constellation
};

// GPS orbits twice a sidereal day, GLONASS in 11 h 15 min, Galileo in 14 h 4 min, BeiDou's
// medium orbits in 12 h 53 min; QZSS's inclined geosynchronous orbits repeat every sidereal
// day and keep a satellite high for most of it. GLONASS slots are numbered 65 to 96 in
// NMEA 0183; GPS, Galileo, BeiDou (GB) and QZSS (GQ) from 1. SBAS has no passes.
constexpr std::array<ConstellationShape, kGnssSystemCount> kShapes = {{
    {43080, 18000, 1, 32, 24},
    {0, 0, 0, 0, 0},
    {40500, 14400, 65, 24, 24},
    {50520, 19800, 1, 36, 24},
    {46380, 18000, 1, 63, 24},
    {86164, 57600, 1, 7, 5},
}};

// The EGNOS satellites as seen from Cologne: PRN 120 (15.5 degrees west), 123 (31.5 east) and
// 136 (5 east), on the arc of geostationary satellites low in the south.
struct Geostationary {
    int prn;
    int elevation;
    int azimuth;
};
constexpr std::array<Geostationary, 3> kEgnos = {{{120, 28, 208}, {123, 27, 150}, {136, 32, 183}}};
constexpr std::int64_t kSiderealDay = 86164;

std::int64_t PositiveModulo(std::int64_t value, std::int64_t divisor) {
    return (value % divisor + divisor) % divisor;
}

// The DOPs of a solution for east, north, up and the receiver clock from the used
// satellites: the diagonal of the inverse of GᵀG, where each row of G is the unit vector to a
// satellite and a 1 for the clock. Nothing when the geometry gives no solution.
struct Dops {
    double pdop = 0.0;
    double hdop = 0.0;
    double vdop = 0.0;
};

using Matrix4 = std::array<std::array<double, 4>, 4>;

std::optional<Matrix4> Inverse(Matrix4 a) {
    Matrix4 inverse{};
    for (std::size_t i = 0; i < 4; ++i) {
        inverse[i][i] = 1.0;
    }
    for (std::size_t column = 0; column < 4; ++column) {
        std::size_t pivot = column;
        for (std::size_t row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) {
                pivot = row;
            }
        }
        if (std::fabs(a[pivot][column]) < 1e-9) {
            return std::nullopt;
        }
        std::swap(a[column], a[pivot]);
        std::swap(inverse[column], inverse[pivot]);
        const double scale = a[column][column];
        for (std::size_t k = 0; k < 4; ++k) {
            a[column][k] /= scale;
            inverse[column][k] /= scale;
        }
        for (std::size_t row = 0; row < 4; ++row) {
            const double factor = a[row][column];
            if (row == column || factor == 0.0) {
                continue;
            }
            for (std::size_t k = 0; k < 4; ++k) {
                a[row][k] -= factor * a[column][k];
                inverse[row][k] -= factor * inverse[column][k];
            }
        }
    }
    return inverse;
}

std::optional<Dops> DopsOf(const std::array<std::vector<Satellite>, kGnssSystemCount>& skies) {
    Matrix4 normal{};
    int used = 0;
    for (const std::vector<Satellite>& satellites : skies) {
        for (const Satellite& satellite : satellites) {
            if (!satellite.used) {
                continue;
            }
            const double elevation = satellite.elevation * kRadiansPerDegree;
            const double azimuth = satellite.azimuth * kRadiansPerDegree;
            const std::array<double, 4> row = {std::cos(elevation) * std::sin(azimuth),
                                               std::cos(elevation) * std::cos(azimuth),
                                               std::sin(elevation), 1.0};
            for (std::size_t i = 0; i < 4; ++i) {
                for (std::size_t j = 0; j < 4; ++j) {
                    normal[i][j] += row[i] * row[j];
                }
            }
            ++used;
        }
    }
    const auto q = used >= 4 ? Inverse(normal) : std::nullopt;
    if (!q) {
        return std::nullopt;
    }
    const double horizontal = (*q)[0][0] + (*q)[1][1];
    return Dops{std::sqrt(horizontal + (*q)[2][2]), std::sqrt(horizontal), std::sqrt((*q)[2][2])};
}

// Keeps the kMostUsedPerSystem strongest of the used satellites in the solution.
void LimitUsed(std::vector<Satellite>& satellites) {
    std::vector<Satellite*> used;
    for (Satellite& satellite : satellites) {
        if (satellite.used) {
            used.push_back(&satellite);
        }
    }
    if (used.size() <= kMostUsedPerSystem) {
        return;
    }
    std::sort(used.begin(), used.end(),
              [](const Satellite* a, const Satellite* b) { return *a->snr > *b->snr; });
    for (std::size_t i = kMostUsedPerSystem; i < used.size(); ++i) {
        used[i]->used = false;
    }
}

} // namespace

std::string_view GsvTalker(GnssSystem system) {
    switch (system) {
    case GnssSystem::Gps:
    case GnssSystem::Sbas:
        return "GP";
    case GnssSystem::Glonass:
        return "GL";
    case GnssSystem::Galileo:
        return "GA";
    case GnssSystem::BeiDou:
        return "GB";
    case GnssSystem::Qzss:
        return "GQ";
    }
    return "GN";
}

int SystemId(GnssSystem system) {
    switch (system) {
    case GnssSystem::Gps:
    case GnssSystem::Sbas:
        return 1;
    case GnssSystem::Glonass:
        return 2;
    case GnssSystem::Galileo:
        return 3;
    case GnssSystem::BeiDou:
        return 4;
    case GnssSystem::Qzss:
        return 5;
    }
    return 0;
}

int L1SignalId(GnssSystem system) {
    // NMEA 0183 4.11 signal IDs: Galileo numbers E5a 1 .. E6 5 first, then L1-A 6 and L1-BC 7.
    return system == GnssSystem::Galileo ? 7 : 1;
}

std::vector<GnssSystem> SystemsOf(SkySystems systems) {
    if (systems == SkySystems::Three) {
        return {GnssSystem::Gps, GnssSystem::Glonass, GnssSystem::Galileo};
    }
    return {kGnssSystems.begin(), kGnssSystems.end()};
}

std::vector<GsvSet> GsvSets(const SkyView& view, bool sharedGn) {
    const bool signals = view.systems == SkySystems::All;
    const auto signalOf = [&](int id) { return signals ? std::optional<int>(id) : std::nullopt; };
    std::vector<GsvSet> sets;
    if (sharedGn) {
        // NMEA 0183 common numbering: SBAS PRN 120 to 151 are 33 to 64.
        constexpr int kSbasShift = 120 - 33;
        GsvSet shared{"GN", std::nullopt, view.Of(GnssSystem::Gps)};
        for (Satellite satellite : view.Of(GnssSystem::Sbas)) {
            satellite.prn -= kSbasShift;
            shared.satellites.push_back(satellite);
        }
        const auto& glonass = view.Of(GnssSystem::Glonass);
        shared.satellites.insert(shared.satellites.end(), glonass.begin(), glonass.end());
        sets.push_back(std::move(shared));
    } else {
        GsvSet gps{"GP", signalOf(L1SignalId(GnssSystem::Gps)), view.Of(GnssSystem::Gps)};
        const auto& sbas = view.Of(GnssSystem::Sbas);
        gps.satellites.insert(gps.satellites.end(), sbas.begin(), sbas.end());
        sets.push_back(std::move(gps));
        if (signals) {
            sets.push_back({"GP", kGpsL5SignalId, view.gpsL5});
        }
        sets.push_back(
            {"GL", signalOf(L1SignalId(GnssSystem::Glonass)), view.Of(GnssSystem::Glonass)});
    }
    for (GnssSystem system : SystemsOf(view.systems)) {
        if (system == GnssSystem::Galileo || system == GnssSystem::BeiDou ||
            system == GnssSystem::Qzss) {
            sets.push_back({GsvTalker(system), signalOf(L1SignalId(system)), view.Of(system)});
        }
    }
    return sets;
}

int SkyView::Used() const {
    int used = 0;
    for (const std::vector<Satellite>& system : satellites) {
        used += UsedCount(system);
    }
    return used;
}

SkyView WithoutFix(SkyView view) {
    view.fix.valid = false;
    for (std::vector<Satellite>& satellites : view.satellites) {
        ClearUsed(satellites);
    }
    ClearUsed(view.gpsL5);
    return view;
}

bool AzimuthSector::Holds(int azimuth) const {
    return from <= to ? azimuth >= from && azimuth <= to : azimuth >= from || azimuth <= to;
}

GnssSky::GnssSky(std::uint32_t seed, SkySystems systems, const Surroundings& surroundings)
    : systems_(systems), surroundings_(surroundings) {
    Random random(seed);
    // GPS, GLONASS and Galileo first, then the drive: one seed gives the three-system sky it
    // always gave, whichever sky is asked for.
    for (GnssSystem system : {GnssSystem::Gps, GnssSystem::Glonass, GnssSystem::Galileo}) {
        AddConstellation(system, random);
    }
    driveOffset_ = random.Below(86400);
    const std::int64_t every = surroundings.outages ? surroundings.outages->every : 1;
    underpassOffset_ = random.Below(static_cast<std::uint32_t>(every));
    if (systems == SkySystems::All) {
        AddConstellation(GnssSystem::BeiDou, random);
        AddConstellation(GnssSystem::Qzss, random);
        // Block IIF and GPS III satellites send L5: here every other one.
        std::vector<Pass>& gps = constellations_[static_cast<std::size_t>(GnssSystem::Gps)].passes;
        for (std::size_t i = 0; i < gps.size(); i += 2) {
            gps[i].l5 = true;
        }
    }
}

void GnssSky::AddConstellation(GnssSystem system, Random& random) {
    const ConstellationShape& shape = kShapes[static_cast<std::size_t>(system)];
    Constellation& constellation = constellations_[static_cast<std::size_t>(system)];
    constellation.cycle = shape.cycle;
    constellation.visible = shape.visible;
    constellation.passes.resize(shape.count);
    std::vector<int> prns(static_cast<std::size_t>(shape.prnCount));
    std::iota(prns.begin(), prns.end(), shape.firstPrn);
    // Spread evenly around the cycle, so that the number in view stays about the same.
    const std::int64_t spacing = shape.cycle / static_cast<std::int64_t>(shape.count);
    for (std::size_t i = 0; i < shape.count; ++i) {
        const std::size_t pick = i + random.Below(static_cast<std::uint32_t>(prns.size() - i));
        std::swap(prns[i], prns[pick]);
        Pass& pass = constellation.passes[i];
        pass.prn = prns[i];
        pass.phase = static_cast<std::int64_t>(i) * spacing +
                     random.Below(static_cast<std::uint32_t>(spacing / 2));
        pass.peakElevation = 15.0 + random.Below(74);
        pass.riseAzimuth = random.Below(360);
        pass.sweep = (80.0 + random.Below(120)) * (random.Below(2) == 0 ? 1.0 : -1.0);
        pass.snrOffset = static_cast<int>(random.Below(7)) - 3;
    }
}

bool GnssSky::InUnderpass(std::int64_t utcSeconds) const {
    const auto& outages = surroundings_.outages;
    return outages &&
           PositiveModulo(utcSeconds + underpassOffset_, outages->every) < outages->length;
}

SkyView GnssSky::At(std::int64_t utcSeconds) const {
    const bool underpass = InUnderpass(utcSeconds);
    SkyView view;
    view.systems = systems_;
    for (std::size_t s = 0; s < kGnssSystemCount; ++s) {
        view.satellites[s] = SatellitesOf(constellations_[s], utcSeconds, underpass);
    }
    if (systems_ == SkySystems::All) {
        view.satellites[static_cast<std::size_t>(GnssSystem::Sbas)] = SbasAt(utcSeconds, underpass);
        view.gpsL5 = GpsL5(view.Of(GnssSystem::Gps));
    }
    view.fix = DriveAt(utcSeconds, driveOffset_);
    const auto dops = DopsOf(view.satellites);
    if (!dops) {
        return WithoutFix(std::move(view));
    }
    view.fix.pdop = dops->pdop;
    view.fix.hdop = dops->hdop;
    view.fix.vdop = dops->vdop;
    return view;
}

std::vector<Satellite> GnssSky::SatellitesOf(const Constellation& constellation,
                                             std::int64_t utcSeconds, bool underpass) const {
    std::vector<Satellite> satellites;
    for (const Pass& pass : constellation.passes) {
        const std::int64_t sinceRise = PositiveModulo(utcSeconds + pass.phase, constellation.cycle);
        if (sinceRise >= constellation.visible) {
            continue;
        }
        const double progress =
            static_cast<double>(sinceRise) / static_cast<double>(constellation.visible);
        Satellite satellite;
        satellite.prn = pass.prn;
        satellite.elevation =
            static_cast<int>(std::lround(pass.peakElevation * std::sin(kPi * progress)));
        if (satellite.elevation < kElevationMask) {
            continue;
        }
        const double azimuth = std::fmod(pass.riseAzimuth + pass.sweep * progress + 360.0, 360.0);
        satellite.azimuth = static_cast<int>(std::lround(azimuth)) % 360;
        if (!underpass && satellite.elevation >= kTrackedElevation && !Shadowed(satellite)) {
            // Stronger high up, where the signal crosses less air; a slow fading on top.
            const double fading = 1.5 * std::sin(2.0 * kPi * static_cast<double>(sinceRise) / 47.0);
            const double snr = 20.0 + 28.0 * std::sin(satellite.elevation * kRadiansPerDegree) +
                               pass.snrOffset + fading;
            satellite.snr = static_cast<int>(std::lround(snr));
            satellite.used = *satellite.snr >= kUsedSnr;
        }
        satellites.push_back(satellite);
    }
    LimitUsed(satellites);
    std::sort(satellites.begin(), satellites.end(),
              [](const Satellite& a, const Satellite& b) { return a.prn < b.prn; });
    return satellites;
}

bool GnssSky::Shadowed(const Satellite& satellite) const {
    return surroundings_.shadow && satellite.elevation < kShadowTop &&
           surroundings_.shadow->Holds(satellite.azimuth);
}

std::vector<Satellite> GnssSky::SbasAt(std::int64_t utcSeconds, bool underpass) const {
    // An inclined geostationary orbit draws a small figure of eight in the sky once a sidereal
    // day. SBAS satellites send corrections; the solution does not range on them.
    const double angle = 2.0 * kPi * static_cast<double>(PositiveModulo(utcSeconds, kSiderealDay)) /
                         static_cast<double>(kSiderealDay);
    std::vector<Satellite> satellites;
    for (const Geostationary& egnos : kEgnos) {
        Satellite satellite;
        satellite.prn = egnos.prn;
        satellite.elevation = egnos.elevation + static_cast<int>(std::lround(std::sin(angle)));
        satellite.azimuth = egnos.azimuth + static_cast<int>(std::lround(std::sin(2.0 * angle)));
        if (!underpass && !Shadowed(satellite)) {
            const double fading =
                1.5 * std::sin(2.0 * kPi * static_cast<double>(utcSeconds) / 53.0);
            satellite.snr = static_cast<int>(std::lround(38.0 + fading)) + egnos.prn % 3;
        }
        satellites.push_back(satellite);
    }
    return satellites;
}

std::vector<Satellite> GnssSky::GpsL5(const std::vector<Satellite>& gps) const {
    // L5 is sent with more power than L1 C/A: its level is a few dB higher.
    constexpr int kL5Gain = 3;
    const std::vector<Pass>& passes =
        constellations_[static_cast<std::size_t>(GnssSystem::Gps)].passes;
    std::vector<Satellite> l5;
    for (const Satellite& satellite : gps) {
        const auto pass = std::find_if(passes.begin(), passes.end(),
                                       [&](const Pass& p) { return p.prn == satellite.prn; });
        if (pass != passes.end() && pass->l5) {
            Satellite onL5 = satellite;
            if (onL5.snr) {
                *onL5.snr += kL5Gain;
            }
            l5.push_back(onL5);
        }
    }
    return l5;
}

} // namespace kelvora
