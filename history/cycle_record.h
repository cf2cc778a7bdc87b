#pragma once

// One reporting cycle of the receiver as the history keeps it: the fix, the satellites counted
// per system and each signal in view, as the GNSS model told them at the end of the cycle.
//
// A day at one cycle a second is 86,400 of these, so a record is small and holds no pointer:
// figures are kept as small integers in fixed units with one value that means "unknown"
// (never 0), and the accessors give them back as std::optional in the units of gnss_status.h.
// Rounding: latitude and longitude to 1e-7 degree (at most 1.1 cm), altitude to 1 cm, speed to
// 1 mm/s, DOPs to 0.01.

#include "gnss_status.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace kelvora::history {

// One signal of one satellite in view, as the last GSV set of its talker and signal told it.
class SignalSample {
public:
    SignalSample() = default;
    explicit SignalSample(const gnss::SignalReport& report);

    [[nodiscard]] gnss::System System() const { return system_; }
    [[nodiscard]] int Svid() const { return svid_; }
    [[nodiscard]] int Signal() const { return signal_; } // NMEA 4.10 signal id, 0 when none
    // Inline: the views read some four million of these for a day of records.
    [[nodiscard]] std::optional<int> Elevation() const { // degrees, 0..90
        return elevation_ == kUnknown8 ? std::nullopt : std::optional<int>(elevation_);
    }
    [[nodiscard]] std::optional<int> Azimuth() const { // degrees, 0..359
        return azimuth_ == kUnknown16 ? std::nullopt : std::optional<int>(azimuth_);
    }
    [[nodiscard]] std::optional<int> Snr() const { // dB-Hz
        return snr_ == kUnknown8 ? std::nullopt : std::optional<int>(snr_);
    }
    [[nodiscard]] std::optional<bool> Used() const {
        return used_ == kUnknown8 ? std::nullopt : std::optional<bool>(used_ == 1);
    }

private:
    static constexpr std::uint8_t kUnknown8 = 0xFF;
    static constexpr std::uint16_t kUnknown16 = 0xFFFF;

    gnss::System system_ = gnss::System::Gps;
    std::uint8_t svid_ = 0;
    std::uint8_t signal_ = 0;
    std::uint8_t elevation_ = kUnknown8;
    std::uint16_t azimuth_ = kUnknown16;
    std::uint8_t snr_ = kUnknown8;
    std::uint8_t used_ = kUnknown8; // 0 or 1
};

// The figures of one cycle. Build it with the setters; every figure starts unknown.
class CycleRecord {
public:
    // Signals kept per cycle. 40 satellites in view of a receiver that reports one signal
    // each fit; one that reports two signals per satellite loses the rest (see CutSignals).
    static constexpr std::size_t kMaxSignals = 64;

    CycleRecord();

    // When the cycle began, by the steady clock.
    [[nodiscard]] gnss::TimePoint Time() const { return time_; }
    void SetTime(gnss::TimePoint time) { time_ = time; }

    // UTC of the cycle's time tag, and its date when the receiver told one.
    [[nodiscard]] std::optional<gnss::UtcTime> UtcTime() const;
    [[nodiscard]] std::optional<std::chrono::year_month_day> UtcDate() const;
    void SetUtc(std::optional<gnss::UtcTime> time, std::optional<std::chrono::year_month_day> date);

    // How many reporting cycles this record stands for: 1, more once the store thinned the
    // cycles next to it out (see history.h).
    [[nodiscard]] std::uint32_t Cycles() const { return cycles_; }
    void SetCycles(std::uint32_t cycles) { cycles_ = cycles; }

    [[nodiscard]] gnss::FixDimension Dimension() const { return dimension_; }
    [[nodiscard]] gnss::FixQuality Quality() const { return quality_; }
    void SetFix(gnss::FixDimension dimension, gnss::FixQuality quality) {
        dimension_ = dimension;
        quality_ = quality;
    }

    [[nodiscard]] std::optional<double> Latitude() const;  // degrees, north positive
    [[nodiscard]] std::optional<double> Longitude() const; // degrees, east positive
    // Both or neither are known.
    void SetPosition(std::optional<double> latitude, std::optional<double> longitude);
    [[nodiscard]] bool HasPosition() const { return latitude_ != kUnknown32; }

    [[nodiscard]] std::optional<double> Altitude() const; // metres above mean sea level
    void SetAltitude(std::optional<double> metres);
    [[nodiscard]] std::optional<double> Speed() const; // metres per second over ground
    void SetSpeed(std::optional<double> metresPerSecond);

    [[nodiscard]] std::optional<double> Pdop() const { return Dop(pdop_); }
    [[nodiscard]] std::optional<double> Hdop() const { return Dop(hdop_); }
    [[nodiscard]] std::optional<double> Vdop() const { return Dop(vdop_); }
    void SetDops(std::optional<double> pdop, std::optional<double> hdop,
                 std::optional<double> vdop);

    // Satellites used and in view, per system and in all.
    [[nodiscard]] std::optional<int> Used(gnss::System system) const;
    [[nodiscard]] std::optional<int> InView(gnss::System system) const;
    [[nodiscard]] std::optional<int> UsedTotal() const;
    [[nodiscard]] std::optional<int> InViewTotal() const;
    void SetCounts(gnss::System system, std::optional<int> used, std::optional<int> inView);
    void SetTotals(std::optional<int> used, std::optional<int> inView);

    [[nodiscard]] std::size_t SignalCount() const { return signalCount_; }
    [[nodiscard]] const SignalSample& SignalAt(std::size_t index) const { return signals_[index]; }
    // Signals that did not fit in kMaxSignals.
    [[nodiscard]] int CutSignals() const { return cutSignals_; }
    void AddSignal(const gnss::SignalReport& report);
    void ClearSignals() {
        signalCount_ = 0;
        cutSignals_ = 0;
    }

private:
    static constexpr std::int32_t kUnknown32 = std::numeric_limits<std::int32_t>::min();
    static constexpr std::uint16_t kUnknown16 = 0xFFFF;
    static constexpr std::uint8_t kUnknown8 = 0xFF;

    [[nodiscard]] static std::optional<double> Dop(std::uint16_t hundredths);
    [[nodiscard]] static std::uint16_t DopField(std::optional<double> dop);

    gnss::TimePoint time_{};
    std::int32_t utcDays_ = kUnknown32;   // since 1970-01-01
    std::int32_t utcMillis_ = kUnknown32; // of the day
    std::int32_t latitude_ = kUnknown32;  // 1e-7 degree
    std::int32_t longitude_ = kUnknown32; // 1e-7 degree
    std::int32_t altitude_ = kUnknown32;  // cm
    std::int32_t speed_ = kUnknown32;     // mm/s
    std::uint32_t cycles_ = 1;
    std::uint16_t pdop_ = kUnknown16; // 0.01
    std::uint16_t hdop_ = kUnknown16;
    std::uint16_t vdop_ = kUnknown16;
    std::array<std::uint8_t, gnss::kSystemCount> used_;
    std::array<std::uint8_t, gnss::kSystemCount> inView_;
    std::uint8_t usedTotal_ = kUnknown8;
    std::uint8_t inViewTotal_ = kUnknown8;
    gnss::FixDimension dimension_ = gnss::FixDimension::NoFix;
    gnss::FixQuality quality_ = gnss::FixQuality::None;
    std::uint8_t signalCount_ = 0;
    std::uint8_t cutSignals_ = 0;
    std::array<SignalSample, kMaxSignals> signals_{};
};

// 86,400 records (a day at 1 Hz) in at most 50 MB.
static_assert(sizeof(CycleRecord) * 86'400 <= 50'000'000);

} // namespace kelvora::history
