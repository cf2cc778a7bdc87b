#pragma once

#include <cstdint>
#include <optional>

namespace kelvora::rds {

// IEC 62106 programme item number (PIN): the scheduled start of the programme item, as day of
// the month, hour and minute. Day 0 says that the station has no valid PIN to send.
struct ProgrammeItemNumber {
    std::uint8_t day = 0; // 1..31; 0: none
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;

    [[nodiscard]] bool None() const { return day == 0; }

    friend bool operator==(const ProgrammeItemNumber&, const ProgrammeItemNumber&) = default;
};

// IEC 62106: the day in bits 15..11 of the PIN's block, the hour in bits 10..6 and the minute in
// bits 5..0. An hour past 23 or a minute past 59 is a corrupted block, not a PIN; with day 0 the
// rest means nothing and reads as zero.
[[nodiscard]] constexpr std::optional<ProgrammeItemNumber>
ReadProgrammeItemNumber(std::uint16_t block) {
    constexpr unsigned kDayShift = 11;
    constexpr unsigned kHourShift = 6;
    constexpr std::uint16_t kHourMask = 0x1F;
    constexpr std::uint16_t kMinuteMask = 0x3F;
    constexpr unsigned kLastHour = 23;
    constexpr unsigned kLastMinute = 59;
    const auto day = static_cast<std::uint8_t>(block >> kDayShift);
    const auto hour = static_cast<std::uint8_t>((block >> kHourShift) & kHourMask);
    const auto minute = static_cast<std::uint8_t>(block & kMinuteMask);
    if (day == 0) {
        return ProgrammeItemNumber{};
    }
    if (hour > kLastHour || minute > kLastMinute) {
        return std::nullopt;
    }
    return ProgrammeItemNumber{day, hour, minute};
}

} // namespace kelvora::rds
