#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kelvora {

// The counted sentence types, in the order of their counters.
enum class SentenceType { GGA, GSA, GSV, RMC, VTG };

struct SentenceCounter {
    std::int32_t Good = 0;     // sentences whose checksum was correct
    std::int32_t Previous = 0; // Good at the last timer tick
    std::int32_t Bad = 0;      // sentences whose checksum was wrong
};

using SentenceCounters = std::array<SentenceCounter, 5>;

// Tests the NMEA 0183 checksum of one line (its bytes including CR LF) and counts it as a good
// or bad sentence when it is of one of the counted types; other lines change no counter.
void EvaluateNmeaSentence(std::span<const std::uint8_t> line, SentenceCounters& counters);

} // namespace kelvora
