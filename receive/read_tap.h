#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace kelvora {

// Sees every byte the reader thread reads, right after the read, on the reader thread (a
// recording of the session). It must be quick and thread-safe: the main thread may change what
// it does while the reader runs.
class ReadTap {
public:
    virtual void BytesRead(std::span<const std::uint8_t> bytes,
                           std::chrono::steady_clock::time_point at) = 0;

protected:
    ~ReadTap() = default;
};

} // namespace kelvora
