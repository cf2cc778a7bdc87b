#pragma once

#include "gnss_model.h"
#include "port_state.h"
#include "rds_status.h"
#include "reception_quality.h"
#include "tmc_decoding.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelvora {

// What the receiver tells of itself: its NMEA lines feed the GNSS model, its RDS frames the
// RDS model, the reception quality and, for groups 8A, the TMC decoding. Fed on the main thread
// after the receive handlers, whether or not a window shows it, so that a window opened later
// starts with what is known; allocates nothing per unit.
class ReceiverStatus {
public:
    using Clock = gnss::Clock;
    using TimePoint = gnss::TimePoint;

    explicit ReceiverStatus(TimePoint start);

    // Starts over: a port was opened, and the time to first fix counts from now.
    void Reset(TimePoint now);
    // The port named name was opened at now: Reset, and the port's state follows it from then.
    void PortOpened(std::string_view name, TimePoint now);
    // The port was closed: its state says so; what the models hold stays, and ages.
    void PortClosed(TimePoint now);

    // A line as the splitter gives it, any bytes.
    void FeedNmeaLine(std::span<const std::uint8_t> line, TimePoint now);
    // A frame from its opening to its closing 0x3F; command answers are passed over by the
    // models but count as data on the port.
    void FeedFrame(std::span<const std::uint8_t> frame, TimePoint now);
    // A command retuned the tuner or switched it on or off: the RDS station is lost until a
    // PI code is confirmed again.
    void TunerChanged(TimePoint now);
    // Lets satellites that are no longer reported age out, the RDS station be lost, and TMC
    // messages expire, while nothing arrives.
    void Tick(TimePoint now);

    [[nodiscard]] const gnss::Model& Gnss() const { return gnss_; }
    [[nodiscard]] const rds::Model& Rds() const { return rds_; }
    // How well the RDS station's groups arrive, measured since it was confirmed or the tuner was
    // last changed.
    [[nodiscard]] const rds::ReceptionQuality& RdsQuality() const { return rdsQuality_; }
    [[nodiscard]] const PortState& Port() const { return port_; }
    [[nodiscard]] const TmcDecoding& Tmc() const { return tmc_; }
    // The event list and location table loaded, for the TMC decoding.
    void SetTmcWording(const TmcWording& wording) { tmc_.SetWording(wording); }
    // When the RDS station was lost, while it is; see rds::Model::LostAt.
    [[nodiscard]] std::optional<TimePoint> StationLostAt(TimePoint now) const {
        return rds_.LostAt(now);
    }
    // Grows with every change of either model, so that a view can tell when to redraw.
    [[nodiscard]] std::uint64_t Generation() const {
        return gnss_.Generation() + rds_.Generation();
    }

private:
    gnss::Model gnss_;
    rds::Model rds_;
    rds::ReceptionQuality rdsQuality_;
    PortState port_;
    TmcDecoding tmc_;
};

} // namespace kelvora
