/*
 * Keeps the cycle records in one vector reserved at construction, and thins its older half
 * whenever it is full. Append feeds the records and the signal map together, so the map has
 * already counted the cycles that thinning later merges. Between searches by halving, which works
 * only while records arrive in time order.
 */
#include "history.h"

#include <algorithm>

namespace kelvora::history {

History::History(std::size_t capacity) {
    records_.reserve(std::max(capacity, kMinCapacity));
}

void History::Append(const CycleRecord& record) {
    if (records_.size() == records_.capacity()) {
        Thin();
    }
    records_.push_back(record);
    signals_.Add(record);
    cyclesAppended_ += record.Cycles();
    ++version_;
}

void History::Reset() {
    records_.clear();
    signals_.Reset();
    cyclesAppended_ = 0;
    thinnings_ = 0;
    // Moves on instead of returning to 0, so that a view which drew the old records sees a change.
    ++version_;
}

std::span<const CycleRecord> History::Between(gnss::TimePoint from, gnss::TimePoint to) const {
    const auto before = [](const CycleRecord& record, gnss::TimePoint time) {
        return record.Time() < time;
    };
    const auto first = std::lower_bound(records_.begin(), records_.end(), from, before);
    const auto last = std::lower_bound(first, records_.end(), to, before);
    return {first, last};
}

void History::Thin() {
    const std::size_t older = records_.size() / 2;
    std::size_t kept = 0;
    // Each pair merges into its first record, so the sum of cycles stays the same. With older = 5,
    // records 0, 2 and 4 stay; 4 has no partner and keeps its own count.
    for (std::size_t i = 0; i < older; i += 2) {
        CycleRecord& record = records_[kept++];
        record = records_[i];
        if (i + 1 < older) {
            record.SetCycles(record.Cycles() + records_[i + 1].Cycles());
        }
    }
    const auto recent = records_.begin() + static_cast<std::ptrdiff_t>(older);
    const auto end =
        std::move(recent, records_.end(), records_.begin() + static_cast<std::ptrdiff_t>(kept));
    records_.erase(end, records_.end());
    ++thinnings_;
}

} // namespace kelvora::history
