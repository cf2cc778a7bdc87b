/*
 * Sums signal strength per cell of the sky and divides only when a mean is asked for. Add and
 * MeanAt turn degrees into cells through the same two helpers, so a sample is found again under
 * the angles it was stored with. Sums and counts are both weighted by cycles.
 */
#include "signal_map.h"

#include <algorithm>

namespace kelvora::history {

namespace {

std::size_t AzimuthCell(int azimuth) {
    // The second remainder brings negative angles into 0..359: -10 becomes 350 and falls in cell
    // 35, while 360 falls in cell 0.
    return static_cast<std::size_t>(((azimuth % 360) + 360) % 360 / SignalMap::kCellDegrees);
}
std::size_t ElevationCell(int elevation) {
    // Clamping to 89 keeps 90 in the top row, cell 8, instead of one past the end.
    return static_cast<std::size_t>(std::clamp(elevation, 0, 89) / SignalMap::kCellDegrees);
}

} // namespace

void SignalMap::Add(const CycleRecord& record) {
    for (std::size_t i = 0; i < record.SignalCount(); ++i) {
        const SignalSample& signal = record.SignalAt(i);
        const std::optional<int> azimuth = signal.Azimuth();
        const std::optional<int> elevation = signal.Elevation();
        const std::optional<int> snr = signal.Snr();
        if (!azimuth || !elevation || !snr) {
            continue;
        }
        Cell& cell = cells_[AzimuthCell(*azimuth)][ElevationCell(*elevation)];
        // An SNR of 40 in a record of 2 cycles adds 80 here and 2 to the count, so the mean stays
        // 40.
        cell.sum += static_cast<std::uint64_t>(*snr) * record.Cycles();
        cell.count += record.Cycles();
    }
}

void SignalMap::Reset() {
    cells_ = {};
}

std::optional<double> SignalMap::MeanAt(int azimuth, int elevation) const {
    return Mean(AzimuthCell(azimuth), ElevationCell(elevation));
}

std::optional<double> SignalMap::Mean(std::size_t azimuthCell, std::size_t elevationCell) const {
    // Both indices must be below kAzimuthCells and kElevationCells; the array does not check them.
    const Cell& cell = cells_[azimuthCell][elevationCell];
    if (cell.count == 0) {
        return std::nullopt;
    }
    return static_cast<double>(cell.sum) / static_cast<double>(cell.count);
}

std::uint64_t SignalMap::Samples(std::size_t azimuthCell, std::size_t elevationCell) const {
    return cells_[azimuthCell][elevationCell].count;
}

} // namespace kelvora::history
