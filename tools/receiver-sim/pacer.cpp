#include "pacer.h"

#include <algorithm>
#include <cstdint>

namespace kelvora {

void Pacer::Send(std::size_t bytes, Clock::time_point now) {
    if (baud_ > 0) {
        freeAt_ = std::max(freeAt_, now) + WireTime(bytes, baud_);
    }
}

Pacer::Clock::duration Pacer::WireTime(std::size_t bytes, int baud) {
    constexpr std::int64_t kBitsPerByte = 10;
    const auto nanoseconds = static_cast<std::int64_t>(bytes) * kBitsPerByte * 1'000'000'000 / baud;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds));
}

} // namespace kelvora
