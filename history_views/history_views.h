#pragma once

// The history of reporting cycles as the views' data: pure functions, no widget is touched.
// Times on the charts are seconds since the first record's cycle began, by the steady clock.

#include "history.h"
#include "statistics.h"
#include "ttff_trials.h"

// history/ and views/ each have a signal_map.h: the views' one comes in through the window's
// header, which finds it beside itself.
#include "history_window.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kelvora::history_views {

// Satellites drawn on the SNR chart unless the user chose others.
inline constexpr std::size_t kStrongestSatellites = 4;

// A satellite by its system and number; a satellite's SNR in a cycle is that of its strongest
// signal.
struct SatelliteKey {
    gnss::System system = gnss::System::Gps;
    int svid = 0;
    friend auto operator<=>(const SatelliteKey&, const SatelliteKey&) = default;
};

// The `count` satellites with the highest mean SNR over the records, strongest first.
[[nodiscard]] std::vector<SatelliteKey>
StrongestSatellites(std::span<const history::CycleRecord> records, std::size_t count);

// Panels: SNR of `satellites` and the mean SNR of the signals used in the fix; satellites used
// and in view per system that was seen; HDOP and PDOP. The fix band from each record.
[[nodiscard]] views::TimeChartData ChartDataOf(std::span<const history::CycleRecord> records,
                                               std::span<const SatelliteKey> satellites);

// The fixes as metres from `reference`, or from their mean when none is given, and the figures
// of PositionStatisticsOf around the same point. `version` goes to the map unchanged.
[[nodiscard]] views::DeviationData
DeviationDataOf(std::span<const history::CycleRecord> records,
                const std::optional<history::Reference>& reference, std::uint64_t version);

[[nodiscard]] views::SignalMapData SignalMapDataOf(const history::SignalMap& map);

// One row per trial, labelled with its number and how it was started.
[[nodiscard]] std::vector<views::TtffTrial> TtffTrialsOf(std::span<const history::Trial> trials);

} // namespace kelvora::history_views
