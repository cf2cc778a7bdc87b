#pragma once

// When a port is opened: --wait-for-port keeps trying to open a device that does not exist
// yet or is held by another process, until the wait is over; --retries opens a port again
// after the try failed or the port was lost while read, each retry with a wait of its own.

#include "port_reception.h"

#include <chrono>

namespace kelvora::check {

class PortWaiting {
public:
    // How often a port that is waited for is tried: a booting receiver's device appears
    // within a fraction of this, and trying costs one open call.
    static constexpr std::chrono::milliseconds kPoll{100};
    // A port that failed is opened again after this pause, so that what held it can let go.
    static constexpr std::chrono::milliseconds kRetryPause{1000};

    enum class Next : std::uint8_t { Wait, Retry, GiveUp };

    PortWaiting(std::chrono::milliseconds wait, int retries, TimePoint start)
        : wait_(wait), retries_(retries), next_(start), waitEnd_(start + wait) {}

    [[nodiscard]] bool Due(TimePoint now) const { return now >= next_; }
    // An open that failed at now: tried again soon while waiting, after a pause as a retry,
    // or given up.
    Next Failed(TimePoint now) {
        if (now + kPoll <= waitEnd_) {
            next_ = now + kPoll;
            return Next::Wait;
        }
        return Retry(now) ? Next::Retry : Next::GiveUp;
    }
    // The port was lost at now: true when it is to be opened again.
    bool Lost(TimePoint now) { return Retry(now); }
    [[nodiscard]] int Tries() const { return tries_; }

private:
    bool Retry(TimePoint now) {
        if (tries_ > retries_)
            return false;
        ++tries_;
        next_ = now + kRetryPause;
        waitEnd_ = next_ + wait_;
        return true;
    }

    std::chrono::milliseconds wait_;
    int retries_;
    int tries_ = 1;
    TimePoint next_;
    TimePoint waitEnd_;
};

} // namespace kelvora::check
