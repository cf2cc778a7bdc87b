#pragma once

#include <cstdint>

namespace kelvora {

inline constexpr std::int64_t kSecondsPerDay = 86400;

struct CivilDate {
    std::int64_t year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
};

// Whole days since 1970-01-01, rounded down, so a time before the epoch falls on its own day.
[[nodiscard]] constexpr std::int64_t DaysSinceEpoch(std::int64_t utcSeconds) {
    return (utcSeconds >= 0 ? utcSeconds : utcSeconds - kSecondsPerDay + 1) / kSecondsPerDay;
}

// Seconds since midnight of the UTC day.
[[nodiscard]] constexpr std::int64_t SecondOfDay(std::int64_t utcSeconds) {
    return utcSeconds - DaysSinceEpoch(utcSeconds) * kSecondsPerDay;
}

// The days-to-civil-date conversion of the proleptic Gregorian calendar: eras of 400 years,
// years that begin in March so that the leap day comes last.
[[nodiscard]] constexpr CivilDate DateOfDay(std::int64_t daysSinceEpoch) {
    const std::int64_t days = daysSinceEpoch + 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const auto month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The inverse of DateOfDay.
[[nodiscard]] constexpr std::int64_t DayOfDate(const CivilDate& date) {
    const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear =
        (153 * (date.month > 2 ? date.month - 3 : date.month + 9) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// 0 for Sunday to 6 for Saturday; 1970-01-01 was a Thursday.
[[nodiscard]] constexpr int Weekday(std::int64_t daysSinceEpoch) {
    return static_cast<int>(((daysSinceEpoch + 4) % 7 + 7) % 7);
}

} // namespace kelvora
