#pragma once

#include "stream_splitter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvora {

enum class UnitKind : std::uint8_t { NmeaLine, ReceiverFrame };

// Room for the units that one read of the reader's input buffer can complete: its own bytes
// plus a partial line and a partial frame carried over from earlier reads.
inline constexpr std::int32_t kBatchBytes = 4 * kReceiveBufferSize;
// A read of kReceiveBufferSize bytes completes at most this many units (each at least CR LF).
inline constexpr std::int32_t kBatchUnits = kReceiveBufferSize / 2;

// Complete units in arrival order, gathered by the reader and handed to the main thread in one
// go. Fixed storage: adding a unit never allocates.
class UnitBatch {
public:
    [[nodiscard]] bool Empty() const { return count_ == 0; }
    [[nodiscard]] std::int32_t Count() const { return count_; }
    // True while any unit the splitter can complete next still fits.
    [[nodiscard]] bool HasRoomForUnit() const {
        return count_ < kBatchUnits && kBatchBytes - used_ >= kMaxUnitLength;
    }
    // The unit's bytes, without the zero byte behind. Requires HasRoomForUnit().
    void Add(UnitKind kind, std::span<const std::uint8_t> unit);
    // Puts unit `index` where the handlers expect it: in NmeaBuffer with NmeaLength, or in
    // FrameBuffer with FrameLength, with a zero byte behind its last byte.
    UnitKind LoadUnit(std::int32_t index, ReceiveBuffers& into) const;
    void Clear() { count_ = used_ = 0; }

private:
    struct Entry {
        UnitKind Kind = UnitKind::NmeaLine;
        std::int32_t Offset = 0;
        std::int32_t Length = 0;
    };
    std::array<std::uint8_t, kBatchBytes> bytes_{};
    std::array<Entry, kBatchUnits> entries_{};
    std::int32_t count_ = 0;
    std::int32_t used_ = 0;
};

// Routes received bytes through the splitter one at a time, each followed by the line-end test,
// exactly as for single bytes, and adds every completed unit to the batch. Stops early when the
// batch might not take the next unit; returns how many bytes it consumed (at least one when the
// batch is empty and bytes were given).
std::size_t SplitIntoBatch(ReceiveBuffers& splitter, std::span<const std::uint8_t> received,
                           UnitBatch& batch);

} // namespace kelvora
