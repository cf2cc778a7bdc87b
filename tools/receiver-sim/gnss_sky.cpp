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
    int firstPrn;         // NMEA 0183 number of the system's first satellite
    int prnCount;         // numbers to pick the constellation's satellites from
};

// GPS orbits twice a sidereal day, GLONASS in 11 h 15 min, Galileo in 14 h 4 min. GLONASS
// slots are numbered 65 to 88 in NMEA 0183, GPS and Galileo PRNs from 1.
constexpr std::array<ConstellationShape, kGnssSystemCount> kShapes = {{
    {43080, 18000, 1, 32},
    {40500, 14400, 65, 24},
    {50520, 19800, 1, 36},
}};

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
        return "GP";
    case GnssSystem::Glonass:
        return "GL";
    case GnssSystem::Galileo:
        return "GA";
    }
    return "GN";
}

int SystemId(GnssSystem system) {
    return static_cast<int>(system) + 1;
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
    return view;
}

GnssSky::GnssSky(std::uint32_t seed) {
    Random random(seed);
    for (std::size_t s = 0; s < kGnssSystemCount; ++s) {
        const ConstellationShape& shape = kShapes[s];
        Constellation& constellation = constellations_[s];
        constellation.cycle = shape.cycle;
        constellation.visible = shape.visible;
        std::vector<int> prns(static_cast<std::size_t>(shape.prnCount));
        std::iota(prns.begin(), prns.end(), shape.firstPrn);
        // Spread evenly around the cycle, so that the number in view stays about the same.
        const std::int64_t spacing = shape.cycle / static_cast<std::int64_t>(kSatellitesPerSystem);
        for (std::size_t i = 0; i < kSatellitesPerSystem; ++i) {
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
    driveOffset_ = random.Below(86400);
    underpassOffset_ = random.Below(static_cast<std::uint32_t>(kUnderpassEvery));
}

bool GnssSky::InUnderpass(std::int64_t utcSeconds) const {
    return PositiveModulo(utcSeconds + underpassOffset_, kUnderpassEvery) < kUnderpassSeconds;
}

SkyView GnssSky::At(std::int64_t utcSeconds) const {
    const bool underpass = InUnderpass(utcSeconds);
    SkyView view;
    for (std::size_t s = 0; s < kGnssSystemCount; ++s) {
        view.satellites[s] = SatellitesOf(constellations_[s], utcSeconds, underpass);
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
                                             std::int64_t utcSeconds, bool underpass) {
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
        if (!underpass && satellite.elevation >= kTrackedElevation) {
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

} // namespace kelvora
