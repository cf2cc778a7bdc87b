#pragma once

// Which satellite a number in a GSV or GSA sentence stands for. NMEA 0183 gives each system a
// range of its own in one numbering for the GP and GN talkers, and lets the other talkers and
// the NMEA 4.10 system id number a system's satellites from 1.

#include "gnss_status.h"

#include <cstdint>
#include <optional>

namespace kelvora::gnss {

// How the satellite numbers of a sentence are to be read.
enum class Numbering : std::uint8_t {
    Shared,  // GP, GN, system id 1: the ranges of all systems, see IdentifySatellite
    Glonass, // GL, system id 2
    Galileo, // GA, system id 3
    BeiDou,  // GB, BD, system id 4
    Qzss,    // GQ, system id 5
};

struct SatelliteId {
    System system = System::Gps;
    std::uint8_t svid = 0;
    friend bool operator==(SatelliteId, SatelliteId) = default;
};

[[nodiscard]] Numbering NumberingOfTalker(Talker talker);

// NMEA 4.10 GSA system id: 1 GPS, 2 GLONASS, 3 Galileo, 4 BeiDou, 5 QZSS (NMEA 4.11); other
// values give nothing.
[[nodiscard]] std::optional<Numbering> NumberingOfSystemId(int systemId);

// The system whose satellites a sentence of this numbering reports for certain, if one: the
// shared numbering mixes several.
[[nodiscard]] std::optional<System> SystemOfNumbering(Numbering numbering);

// The satellite that the number stands for; nothing for numbers outside every range.
// Shared numbering: 1..32 GPS, 33..64 SBAS (PRN - 87), 65..96 GLONASS (slot + 64), 120..158
// SBAS, 193..202 QZSS (+ 192), 203..263 BeiDou (+ 200, used by some receivers; 201 and 202
// are QZSS), 301..336 Galileo (+ 300), 401..463 BeiDou (+ 400).
// A system's own numbering: its satellites from 1 (GLONASS also 65..96), or the shared range
// of that system.
[[nodiscard]] std::optional<SatelliteId> IdentifySatellite(int number, Numbering numbering);

} // namespace kelvora::gnss
