#include "cycle_rates.h"

#include <cmath>

namespace kelvora::check {
namespace {

using Seconds = std::chrono::duration<double>;

// Two whole cycles lie between the first start and the third.
constexpr std::int64_t kMinStarts = 3;
constexpr Seconds kMinSpan{1.0};

} // namespace

void CycleRates::Count(std::size_t type) {
    ++counts_[type];
}

void CycleRates::CycleBegan(TimePoint at) {
    if (cyclesBegun_++ == 0) {
        firstStart_ = at;
        atFirstStart_ = counts_;
    }
    lastStart_ = at;
    atLastStart_ = counts_;
}

FigureValue CycleRates::PerSecond(std::size_t type, TimePoint now,
                                  Clock::duration staleAfter) const {
    if (cyclesBegun_ < kMinStarts)
        return {false, 0.0, "unknown (fewer than two reporting cycles)"};
    const bool stopped = now - lastStart_ > staleAfter;
    const TimePoint end = stopped ? now : lastStart_;
    const std::int64_t count = (stopped ? counts_ : atLastStart_)[type] - atFirstStart_[type];
    const Seconds span = end - firstStart_;
    if (span < kMinSpan)
        return {false, 0.0, "unknown (less than a second of whole reporting cycles)"};
    const double rate = static_cast<double>(count) / span.count();
    return {true, std::round(rate * 10.0) / 10.0, {}};
}

} // namespace kelvora::check
