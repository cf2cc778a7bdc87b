#pragma once

// What makes a serial device ours alone, the way serial tools on Linux agree on it: only
// terminals are opened; a UUCP lock file names the owner's PID; no other process may have the
// device open; a port that another program made exclusive (TIOCEXCL) is in use.

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace kelvora {

// Why a path must not be opened as a port ("does not exist", "not a terminal"), or nothing
// for a character device of the tty subsystem. Looks at the path only; never opens it.
std::optional<std::string> RefusedDevicePath(const std::string& path);

// The UUCP lock file of a device: LCK..<name of the device file> in /run/lock (or /var/lock).
std::string LockFilePath(const std::string& devicePath);

// A UUCP lock file held by this process. Acquiring fails when a live process holds it; a lock
// of a process that no longer exists is stale and removed. Where the lock directory cannot be
// written, that is said once on standard error and the lock counts as taken.
class UucpLock {
public:
    UucpLock() = default;
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;
    UucpLock(UucpLock&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    UucpLock& operator=(UucpLock&& other) noexcept;
    ~UucpLock() { Release(); }

    // False when another live process holds the lock; holder is then its PID (0 if unknown).
    bool Acquire(const std::string& devicePath, pid_t& holder);
    void Release();

private:
    std::string path_; // the file this object created, empty when none
};

// A process other than this one, or a descriptor of this process other than ownFd, that has
// the character device open; nothing if none is found. Processes whose descriptors cannot be
// read (other users', when not root) are passed over, as fuser does.
std::optional<pid_t> OtherProcessHolding(dev_t device, int ownFd);

} // namespace kelvora
