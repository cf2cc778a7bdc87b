#pragma once

#include "gnss_sky.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvora {

// What a restart keeps: a hot start all it knew (time, position, almanac, ephemerides), a warm
// start time, position and almanac but no ephemeris, a cold start nothing.
enum class ResetKind : std::uint8_t { Hot, Warm, Cold };

// "hot", "warm" or "cold".
[[nodiscard]] std::string_view ResetName(ResetKind kind);

// Seconds from a restart to the first fix. Cold and hot are the typical open-sky figures of a
// MediaTek MT3339 module's data sheet (LOCOSYS LS20031: cold 32 s without AGPS, hot under 1 s);
// a warm start must collect every satellite's ephemeris again, which GPS repeats in each 30 s
// frame of its navigation message, so it takes about that long.
struct TtffSettings {
    double cold = 32.0;
    double warm = 30.0;
    double hot = 1.0;

    [[nodiscard]] double Of(ResetKind kind) const;
};

// The first fix after a restart: its dimension (2 or 3) and the seconds from the restart to the
// time of the reporting cycle that carried it.
struct FixReport {
    int dimension = 0;
    double afterSeconds = 0.0;
};

// The receiver from a restart to its first 3D fix. Until the time to first fix has passed it
// reports no fix; a cold start lists satellites only as it acquires them, a warm start lists
// those its almanac puts in view and tracks them as it acquires them, a hot start keeps
// tracking. The first cycle with a solution after that reports a 2D fix, the next one a 3D fix.
class Restart {
public:
    void Begin(ResetKind kind, double atSeconds, double ttffSeconds);

    // The second's view as the receiver reports it; unchanged when no restart is under way.
    [[nodiscard]] SkyView Shape(SkyView view, std::int64_t utcSeconds);

    // The first fixes reported since the last call.
    [[nodiscard]] std::vector<FixReport> TakeReports();

private:
    // Seconds after the restart at which the receiver has acquired the satellite.
    [[nodiscard]] double AcquiredAfter(std::size_t system, int prn) const;
    void Acquire(std::vector<Satellite>& satellites, std::size_t system, double elapsed) const;

    std::optional<ResetKind> kind_;
    double at_ = 0.0;
    double ttff_ = 0.0;
    int dimension_ = 0; // of the last fix reported since the restart
    std::vector<FixReport> reports_;
};

} // namespace kelvora
