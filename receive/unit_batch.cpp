#include "unit_batch.h"

#include <algorithm>

namespace kelvora {

void UnitBatch::Add(UnitKind kind, std::span<const std::uint8_t> unit) {
    const auto length = static_cast<std::int32_t>(unit.size());
    std::copy(unit.begin(), unit.end(), bytes_.begin() + used_);
    entries_[static_cast<std::size_t>(count_++)] = {kind, used_, length};
    used_ += length;
}

UnitKind UnitBatch::LoadUnit(std::int32_t index, ReceiveBuffers& into) const {
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    const auto first = bytes_.begin() + entry.Offset;
    const auto last = first + entry.Length;
    if (entry.Kind == UnitKind::ReceiverFrame) {
        *std::copy(first, last, into.FrameBuffer.begin()) = 0;
        into.FrameLength = entry.Length;
    } else {
        *std::copy(first, last, into.NmeaBuffer.begin()) = 0;
        into.NmeaLength = entry.Length;
    }
    return entry.Kind;
}

std::size_t SplitIntoBatch(ReceiveBuffers& splitter, std::span<const std::uint8_t> received,
                           UnitBatch& batch) {
    std::size_t consumed = 0;
    for (; consumed < received.size() && batch.HasRoomForUnit(); ++consumed) {
        if (RouteByte(splitter, received[consumed]) == RouteResult::FrameComplete) {
            batch.Add(UnitKind::ReceiverFrame,
                      std::span(splitter.FrameBuffer)
                          .first(static_cast<std::size_t>(splitter.FrameLength)));
            splitter.FrameLength = 0;
        }
        if (LineComplete(splitter)) {
            batch.Add(UnitKind::NmeaLine,
                      std::span(splitter.NmeaBuffer)
                          .first(static_cast<std::size_t>(splitter.NmeaLength)));
            splitter.NmeaLength = 0;
        }
    }
    return consumed;
}

} // namespace kelvora
