#include "restart.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvora {
namespace {

// The share of the time to first fix over which satellites are acquired: a cold start searches
// every code and frequency, a warm one knows where to look. The last is acquired well before the
// fix, which then waits for the ephemerides.
constexpr double kColdAcquisitionShare = 0.7;
constexpr double kWarmAcquisitionShare = 0.4;

} // namespace

std::string_view ResetName(ResetKind kind) {
    switch (kind) {
    case ResetKind::Hot:
        return "hot";
    case ResetKind::Warm:
        return "warm";
    case ResetKind::Cold:
        return "cold";
    }
    return "";
}

double TtffSettings::Of(ResetKind kind) const {
    switch (kind) {
    case ResetKind::Hot:
        return hot;
    case ResetKind::Warm:
        return warm;
    case ResetKind::Cold:
        return cold;
    }
    return cold;
}

void Restart::Begin(ResetKind kind, double atSeconds, double ttffSeconds) {
    kind_ = kind;
    at_ = atSeconds;
    ttff_ = ttffSeconds;
    dimension_ = 0;
}

double Restart::AcquiredAfter(std::size_t system, int prn) const {
    if (kind_ == ResetKind::Hot) {
        return 0.0;
    }
    // An even spread over the acquisition time, the same for a satellite at every restart.
    const double spread = std::fmod(prn * 0.6180339887 + static_cast<double>(system) * 0.377, 1.0);
    const double share = kind_ == ResetKind::Cold ? kColdAcquisitionShare : kWarmAcquisitionShare;
    return spread * share * ttff_;
}

void Restart::Acquire(std::vector<Satellite>& satellites, std::size_t system,
                      double elapsed) const {
    if (kind_ == ResetKind::Cold) {
        std::erase_if(satellites, [&](const Satellite& satellite) {
            return elapsed < AcquiredAfter(system, satellite.prn);
        });
        return;
    }
    for (Satellite& satellite : satellites) {
        if (elapsed < AcquiredAfter(system, satellite.prn)) {
            satellite.snr.reset();
        }
    }
}

SkyView Restart::Shape(SkyView view, std::int64_t utcSeconds) {
    if (!kind_) {
        return view;
    }
    const double elapsed = static_cast<double>(utcSeconds) - at_;
    if (elapsed < ttff_) {
        for (std::size_t system = 0; system < kGnssSystemCount; ++system) {
            Acquire(view.satellites[system], system, elapsed);
        }
        Acquire(view.gpsL5, static_cast<std::size_t>(GnssSystem::Gps), elapsed);
        return WithoutFix(std::move(view));
    }
    if (!view.fix.valid) {
        return view;
    }
    if (dimension_ == 0) {
        // The first solution fixes latitude and longitude on the last known height.
        view.fix.threeD = false;
    }
    dimension_ = view.fix.threeD ? 3 : 2;
    reports_.push_back({dimension_, elapsed});
    if (dimension_ == 3) {
        kind_.reset();
    }
    return view;
}

std::vector<FixReport> Restart::TakeReports() {
    return std::exchange(reports_, {});
}

} // namespace kelvora
