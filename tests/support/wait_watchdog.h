#pragma once

// A wait that deadlocks never comes back to a check: the binary would hang until ctest's
// time-out without saying where. A watchdog ends the binary instead, with a message that names
// the wait.

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kelvora::test {

// Long enough for a busy machine and the sanitizer builds; the waits it guards take
// milliseconds.
inline constexpr std::chrono::seconds kWaitLimit{15};

class WaitWatchdog {
public:
    explicit WaitWatchdog(std::string wait, std::chrono::milliseconds limit = kWaitLimit)
        : watcher_([this, wait = std::move(wait), limit] {
              std::unique_lock lock(mutex_);
              if (!returned_.wait_for(lock, limit, [this] { return done_; }))
                  qFatal("%s did not return within %lld ms: deadlocked", wait.c_str(),
                         static_cast<long long>(limit.count()));
          }) {}
    WaitWatchdog(const WaitWatchdog&) = delete;
    WaitWatchdog& operator=(const WaitWatchdog&) = delete;
    ~WaitWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        returned_.notify_all();
        watcher_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable returned_;
    bool done_ = false;
    std::thread watcher_;
};

// Runs the wait and ends the binary with its name if it has not returned within the limit.
template <class Wait> void guardedWait(const char* name, Wait&& wait) {
    WaitWatchdog watchdog(name);
    wait();
}

} // namespace kelvora::test
