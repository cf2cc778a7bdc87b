#include "cycle_record.h"

#include <algorithm>
#include <cmath>

namespace kelvora::history {

namespace {

constexpr std::int32_t kMillisPerDay = 86'400'000;

// A value in units of `unit` rounded to the nearest, or `unknown` when it is unknown or does
// not fit between `low` and `high` (a receiver's "nan" or a figure beyond any real one).
template <typename T>
T Scaled(std::optional<double> value, double unit, double low, double high, T unknown) {
    if (!value || !std::isfinite(*value) || *value < low || *value > high) {
        return unknown;
    }
    return static_cast<T>(std::lround(*value / unit));
}

template <typename T> std::optional<double> Unscaled(T field, double unit, T unknown) {
    if (field == unknown) {
        return std::nullopt;
    }
    return static_cast<double>(field) * unit;
}

std::uint8_t Count(std::optional<int> count) {
    // 255 means unknown; no receiver tracks that many.
    return count && *count >= 0 && *count < 0xFF ? static_cast<std::uint8_t>(*count) : 0xFF;
}

std::optional<int> Count(std::uint8_t field) {
    return field == 0xFF ? std::nullopt : std::optional<int>(field);
}

} // namespace

SignalSample::SignalSample(const gnss::SignalReport& report)
    : system_(report.system), svid_(report.svid), signal_(report.signal),
      elevation_(report.elevation && *report.elevation >= 0 && *report.elevation <= 90
                     ? static_cast<std::uint8_t>(*report.elevation)
                     : kUnknown8),
      azimuth_(report.azimuth && *report.azimuth >= 0 && *report.azimuth < 360
                   ? static_cast<std::uint16_t>(*report.azimuth)
                   : kUnknown16),
      snr_(report.snr && *report.snr >= 0 && *report.snr < 0xFF
               ? static_cast<std::uint8_t>(*report.snr)
               : kUnknown8),
      used_(report.used ? static_cast<std::uint8_t>(*report.used) : kUnknown8) {}

CycleRecord::CycleRecord() {
    used_.fill(kUnknown8);
    inView_.fill(kUnknown8);
}

std::optional<gnss::UtcTime> CycleRecord::UtcTime() const {
    if (utcMillis_ == kUnknown32) {
        return std::nullopt;
    }
    // A leap second, 23:59:60, is kept as the day's 86,400th second.
    if (utcMillis_ >= kMillisPerDay) {
        return gnss::UtcTime{23, 59, 60, utcMillis_ % 1000};
    }
    return gnss::UtcTime{utcMillis_ / 3'600'000, utcMillis_ / 60'000 % 60, utcMillis_ / 1000 % 60,
                         utcMillis_ % 1000};
}

std::optional<std::chrono::year_month_day> CycleRecord::UtcDate() const {
    if (utcDays_ == kUnknown32) {
        return std::nullopt;
    }
    return std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(utcDays_)));
}

void CycleRecord::SetUtc(std::optional<gnss::UtcTime> time,
                         std::optional<std::chrono::year_month_day> date) {
    utcMillis_ =
        time ? ((time->hour * 60 + time->minute) * 60 + time->second) * 1000 + time->millisecond
             : kUnknown32;
    if (utcMillis_ != kUnknown32 && (utcMillis_ < 0 || utcMillis_ >= kMillisPerDay + 1000)) {
        utcMillis_ = kUnknown32;
    }
    utcDays_ =
        date && date->ok()
            ? static_cast<std::int32_t>(std::chrono::sys_days(*date).time_since_epoch().count())
            : kUnknown32;
}

std::optional<double> CycleRecord::Latitude() const {
    return Unscaled(latitude_, 1e-7, kUnknown32);
}
std::optional<double> CycleRecord::Longitude() const {
    return Unscaled(longitude_, 1e-7, kUnknown32);
}
void CycleRecord::SetPosition(std::optional<double> latitude, std::optional<double> longitude) {
    latitude_ = Scaled(latitude, 1e-7, -90.0, 90.0, kUnknown32);
    longitude_ = Scaled(longitude, 1e-7, -180.0, 180.0, kUnknown32);
    if (latitude_ == kUnknown32 || longitude_ == kUnknown32) {
        latitude_ = kUnknown32;
        longitude_ = kUnknown32;
    }
}

std::optional<double> CycleRecord::Altitude() const {
    return Unscaled(altitude_, 0.01, kUnknown32);
}
void CycleRecord::SetAltitude(std::optional<double> metres) {
    altitude_ = Scaled(metres, 0.01, -2e7, 2e7, kUnknown32);
}

std::optional<double> CycleRecord::Speed() const {
    return Unscaled(speed_, 0.001, kUnknown32);
}
void CycleRecord::SetSpeed(std::optional<double> metresPerSecond) {
    speed_ = Scaled(metresPerSecond, 0.001, 0.0, 2e6, kUnknown32);
}

std::optional<double> CycleRecord::Dop(std::uint16_t hundredths) {
    return Unscaled(hundredths, 0.01, kUnknown16);
}
std::uint16_t CycleRecord::DopField(std::optional<double> dop) {
    return Scaled(dop, 0.01, 0.0, 655.0, kUnknown16);
}
void CycleRecord::SetDops(std::optional<double> pdop, std::optional<double> hdop,
                          std::optional<double> vdop) {
    pdop_ = DopField(pdop);
    hdop_ = DopField(hdop);
    vdop_ = DopField(vdop);
}

std::optional<int> CycleRecord::Used(gnss::System system) const {
    return Count(used_[static_cast<std::size_t>(system)]);
}
std::optional<int> CycleRecord::InView(gnss::System system) const {
    return Count(inView_[static_cast<std::size_t>(system)]);
}
std::optional<int> CycleRecord::UsedTotal() const {
    return Count(usedTotal_);
}
std::optional<int> CycleRecord::InViewTotal() const {
    return Count(inViewTotal_);
}
void CycleRecord::SetCounts(gnss::System system, std::optional<int> used,
                            std::optional<int> inView) {
    used_[static_cast<std::size_t>(system)] = Count(used);
    inView_[static_cast<std::size_t>(system)] = Count(inView);
}
void CycleRecord::SetTotals(std::optional<int> used, std::optional<int> inView) {
    usedTotal_ = Count(used);
    inViewTotal_ = Count(inView);
}

void CycleRecord::AddSignal(const gnss::SignalReport& report) {
    if (signalCount_ == kMaxSignals) {
        cutSignals_ = static_cast<std::uint8_t>(std::min(cutSignals_ + 1, 0xFF));
        return;
    }
    signals_[signalCount_++] = SignalSample(report);
}

} // namespace kelvora::history
