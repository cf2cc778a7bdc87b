#pragma once

// Mean carrier-to-noise per cell of the sky, over a whole run: the polar plot of a signal map.
// Cells are 10 degrees of azimuth by 10 degrees of elevation (36 x 9); elevation 90 counts in
// the top row. Every signal sample with a known elevation, azimuth and SNR adds to its cell,
// once per cycle it was reported in, so that a view reads the means without going over the
// records again.

#include "cycle_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvora::history {

class SignalMap {
public:
    static constexpr int kCellDegrees = 10;
    static constexpr std::size_t kAzimuthCells = 360 / kCellDegrees;
    static constexpr std::size_t kElevationCells = 90 / kCellDegrees;

    void Add(const CycleRecord& record);
    void Reset();

    // The mean SNR (dB-Hz) of the cell holding this azimuth and elevation (degrees); unknown
    // while no sample fell in it.
    [[nodiscard]] std::optional<double> MeanAt(int azimuth, int elevation) const;
    // The same by cell index: azimuth cell 0 is 0..9.99 degrees, elevation cell 0 is 0..9.99.
    [[nodiscard]] std::optional<double> Mean(std::size_t azimuthCell,
                                             std::size_t elevationCell) const;
    [[nodiscard]] std::uint64_t Samples(std::size_t azimuthCell, std::size_t elevationCell) const;

private:
    struct Cell {
        std::uint64_t sum = 0; // dB-Hz
        std::uint64_t count = 0;
    };
    std::array<std::array<Cell, kElevationCells>, kAzimuthCells> cells_{};
};

} // namespace kelvora::history
