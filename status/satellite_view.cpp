#include "satellite_view.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace kelvora {

std::vector<SatelliteView> ViewSatellites(std::span<const gnss::SignalReport> all) {
    std::vector<SatelliteView> views;
    views.reserve(all.size());
    for (const gnss::SignalReport& s : all) {
        auto same = std::find_if(views.begin(), views.end(), [&](const SatelliteView& v) {
            return v.system == s.system && v.svid == s.svid;
        });
        if (same == views.end()) {
            views.push_back({s.system, s.svid, s.elevation, s.azimuth, s.snr, s.used});
            continue;
        }
        const std::optional<bool> used = s.used;
        if (used == true || same->used == true)
            same->used = true;
        else if (!used || !same->used)
            same->used = std::nullopt;
        if (s.snr && (!same->snr || *s.snr > *same->snr))
            same->snr = s.snr;
        if (!same->elevation)
            same->elevation = s.elevation;
        if (!same->azimuth)
            same->azimuth = s.azimuth;
    }
    std::sort(views.begin(), views.end(), [](const SatelliteView& a, const SatelliteView& b) {
        return a.system != b.system ? a.system < b.system : a.svid < b.svid;
    });
    return views;
}

std::string SatelliteLabel(gnss::System system, int svid) {
    // RINEX 3 system letters.
    constexpr char kLetters[gnss::kSystemCount] = {'G', 'S', 'R', 'E', 'C', 'J'};
    char text[8];
    std::snprintf(text, sizeof text, "%c%02d", kLetters[static_cast<std::size_t>(system)],
                  std::clamp(svid, 0, 999));
    return text;
}

namespace {

std::string figure(std::optional<int> value, std::string_view unit) {
    return value ? std::to_string(*value) + std::string(unit) : std::string("unknown");
}

} // namespace

std::string SatelliteDescription(const SatelliteView& satellite) {
    std::string text = SatelliteLabel(satellite.system, satellite.svid);
    text += " elevation " + figure(satellite.elevation, "°");
    text += ", azimuth " + figure(satellite.azimuth, "°");
    text += ", SNR " + figure(satellite.snr, " dB-Hz");
    text += !satellite.used ? ", use unknown" : *satellite.used ? ", used" : ", not used";
    return text;
}

} // namespace kelvora
