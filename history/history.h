#pragma once

// The bounded store of reporting cycles that the charts, the deviation and signal maps and the
// exports read.
//
// Memory: all of it is taken at construction, capacity records of sizeof(CycleRecord) bytes
// (576 bytes: 86,400 records, a day at 1 Hz, are 49.8 MB); appending never allocates.
//
// Thinning, when the store is full: every other record of the older half is dropped, and the
// record kept before it takes over its cycles (CycleRecord::Cycles). The recent half keeps full
// resolution; a store that thinned once holds its older cycles at one record in two, and each
// further thinning halves the resolution of the older half again, so the oldest data is the
// coarsest. The default capacity keeps 24 hours at 1 Hz unthinned. Statistics weigh each
// record by its cycles, so that shares of time stay right; what thinning loses is the spread of
// the dropped cycles, which the kept neighbour stands for: for the CEP figures of a stationary
// receiver that is a sampling error of about 1/sqrt(records) (tested: within 3 % of the
// unthinned figures; measured under 0.5 % for a day in half a day's store). Shares of cycles
// with a fix lose the same way: single lost cycles among fixes alias with the halving, so the
// 3D share of a thinned range can be off by up to the rate of such losses (measured 96.75 %
// against 98.00 % for one lost cycle in 49); long outages keep their share.
//
// The signal map counts every cycle as it is appended and is not thinned.

#include "cycle_record.h"
#include "signal_map.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvora::history {

class History {
public:
    // A day at one cycle a second.
    static constexpr std::size_t kDayAtOneHertz = 86'400;
    static constexpr std::size_t kMinCapacity = 4;

    explicit History(std::size_t capacity = kDayAtOneHertz);

    // Takes the record of the cycle that ended; records come in the order of their times.
    void Append(const CycleRecord& record);
    // Forgets every record and the signal map.
    void Reset();

    // All records, oldest first.
    [[nodiscard]] std::span<const CycleRecord> Records() const { return records_; }
    // The records whose time is in [from, to), oldest first.
    [[nodiscard]] std::span<const CycleRecord> Between(gnss::TimePoint from,
                                                       gnss::TimePoint to) const;
    [[nodiscard]] const SignalMap& Signals() const { return signals_; }

    [[nodiscard]] std::size_t Capacity() const { return records_.capacity(); }
    // Cycles appended since construction or reset, thinned ones included.
    [[nodiscard]] std::uint64_t CyclesAppended() const { return cyclesAppended_; }
    [[nodiscard]] std::uint32_t Thinnings() const { return thinnings_; }
    // Changes with every append and reset: a view redraws when it differs from the one it drew.
    [[nodiscard]] std::uint64_t Version() const { return version_; }

private:
    void Thin();

    std::vector<CycleRecord> records_;
    SignalMap signals_;
    std::uint64_t cyclesAppended_ = 0;
    std::uint32_t thinnings_ = 0;
    std::uint64_t version_ = 0;
};

} // namespace kelvora::history
