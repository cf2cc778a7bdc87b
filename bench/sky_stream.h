#pragma once

// The receiver simulator's NMEA sentences of consecutive seconds, as kelvora-bench-sky writes
// them (see sky_seconds.cpp), read from that process while it makes them.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvora::bench {

struct SkySettings {
    bool allSystems = false; // GPS, SBAS, GLONASS, Galileo, BeiDou, QZSS; else the first three
    bool standStill = false; // the simulator's --stand-still, without outages
    std::uint32_t seed = 7;
};

class SkyStream {
public:
    // Starts kelvora-bench-sky for `seconds` seconds; throws when it cannot be started.
    SkyStream(const SkySettings& settings, long long seconds);
    ~SkyStream();
    SkyStream(const SkyStream&) = delete;
    SkyStream& operator=(const SkyStream&) = delete;

    // The sentences of the next second, each with its CR LF; throws after the last second.
    [[nodiscard]] std::vector<std::string> NextSecond();

private:
    std::FILE* pipe_ = nullptr;
};

} // namespace kelvora::bench
