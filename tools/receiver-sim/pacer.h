#pragma once

#include <chrono>
#include <cstddef>

namespace kelvora {

// Keeps output to the speed of a serial line: every byte takes ten bit times (start bit,
// eight data bits, stop bit), and nothing goes out before the line is free again.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    // A baud rate of 0 means unpaced: the line is always free.
    explicit Pacer(int baud) : baud_(baud) {}

    [[nodiscard]] Clock::time_point FreeAt() const { return freeAt_; }

    // Books `bytes` on the line, from now or from when it is free, whichever is later.
    void Send(std::size_t bytes, Clock::time_point now);

    [[nodiscard]] static Clock::duration WireTime(std::size_t bytes, int baud);

private:
    int baud_ = 0;
    Clock::time_point freeAt_{};
};

} // namespace kelvora
