#include "satellite_numbers.h"

#include <array>

namespace kelvora::gnss {
namespace {

// A range of satellite numbers and the system number its first number stands for.
struct NumberRange {
    int first = 0;
    int last = 0;
    System system = System::Gps;
    int firstSvid = 0;
};

// NMEA 0183 (4.10 and 4.11) satellite numbers of the GP and GN talkers. QZSS 193..202 is
// PRN 193..202, QZSS 1..10 (NMEA 4.11). Receivers that predate BeiDou's 401..463 number it
// from 201 (201 = C01); QZSS takes 201 and 202, so that range is read from 203 = C03 on.
constexpr std::array<NumberRange, 8> kSharedRanges = {{
    {1, 32, System::Gps, 1},
    {33, 64, System::Sbas, 120},
    {65, 96, System::Glonass, 1},
    {120, 158, System::Sbas, 120},
    {193, 202, System::Qzss, 1},
    {203, 263, System::BeiDou, 3},
    {301, 336, System::Galileo, 1},
    {401, 463, System::BeiDou, 1},
}};

// The satellites of a system numbered from 1, as its own talker or system id gives them.
constexpr std::array<NumberRange, 4> kOwnRanges = {{
    {1, 32, System::Glonass, 1},
    {1, 36, System::Galileo, 1},
    {1, 63, System::BeiDou, 1},
    {1, 10, System::Qzss, 1},
}};

std::optional<SatelliteId> FindInRange(int number, const NumberRange& range) {
    if (number < range.first || number > range.last) {
        return std::nullopt;
    }
    return SatelliteId{range.system,
                       static_cast<std::uint8_t>(number - range.first + range.firstSvid)};
}

std::optional<SatelliteId> FindShared(int number, std::optional<System> only) {
    for (const NumberRange& range : kSharedRanges) {
        if (!only || range.system == *only) {
            if (const auto id = FindInRange(number, range)) {
                return id;
            }
        }
    }
    return std::nullopt;
}

} // namespace

Numbering NumberingOfTalker(Talker talker) {
    switch (talker) {
    case Talker::GL:
        return Numbering::Glonass;
    case Talker::GA:
        return Numbering::Galileo;
    case Talker::GB:
    case Talker::BD:
        return Numbering::BeiDou;
    case Talker::GQ:
        return Numbering::Qzss;
    case Talker::GP:
    case Talker::GN:
        break;
    }
    return Numbering::Shared;
}

std::optional<Numbering> NumberingOfSystemId(int systemId) {
    switch (systemId) {
    case 1:
        return Numbering::Shared;
    case 2:
        return Numbering::Glonass;
    case 3:
        return Numbering::Galileo;
    case 4:
        return Numbering::BeiDou;
    case 5:
        return Numbering::Qzss;
    default:
        return std::nullopt;
    }
}

std::optional<System> SystemOfNumbering(Numbering numbering) {
    switch (numbering) {
    case Numbering::Glonass:
        return System::Glonass;
    case Numbering::Galileo:
        return System::Galileo;
    case Numbering::BeiDou:
        return System::BeiDou;
    case Numbering::Qzss:
        return System::Qzss;
    case Numbering::Shared:
        break;
    }
    return std::nullopt;
}

std::optional<SatelliteId> IdentifySatellite(int number, Numbering numbering) {
    const auto system = SystemOfNumbering(numbering);
    if (!system) {
        return FindShared(number, std::nullopt);
    }
    for (const NumberRange& range : kOwnRanges) {
        if (range.system == *system) {
            if (const auto id = FindInRange(number, range)) {
                return id;
            }
        }
    }
    return FindShared(number, system);
}

} // namespace kelvora::gnss
