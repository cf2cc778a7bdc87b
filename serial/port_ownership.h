#pragma once

// What makes a serial device ours alone, the way serial tools on Linux agree on it: only
// terminals are opened; a UUCP lock file names the owner's PID; no other process may have the
// device open; a port that another program made exclusive (TIOCEXCL) is in use.

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kelvora {

// The device numbers of the kernel's active consoles (ActiveConsoles), read from
// sysroot/sys/class/tty/<name>/dev.
std::vector<dev_t> ConsoleDevices(const std::string& sysroot = "");

// Why a path must not be opened as a port ("does not exist", "not a terminal", "the system
// console"), or nothing for a character device of the tty subsystem, whose stat is then left
// in info. Terminals that are no port are refused by their device number, so also through a
// link or another node: the controlling terminal (/dev/tty), the system console (/dev/console
// and the active consoles), pseudo-terminal masters (/dev/ptmx, the devpts ptmx, BSD-style
// masters) and the virtual consoles. Looks at the path only; never opens it.
std::optional<std::string> RefusedDevicePath(const std::string& path, struct stat* info = nullptr);
// The same, with the active consoles given.
std::optional<std::string> RefusedDevicePath(const std::string& path, struct stat* info,
                                             const std::vector<dev_t>& consoles);

// The UUCP lock file of a device path as minicom names it, in /run/lock (or /var/lock): LCK..
// and the path after /dev/ with its slashes turned into underscores (/dev/pts/3 gives
// LCK..pts_3, /dev/ttyUSB0 LCK..ttyUSB0), or the file name of a path outside /dev.
std::string LockFilePath(const std::string& devicePath);

// The lock file that lockdev names after the device number: LCK.MMM.mmm, major and minor with
// at least three digits each (/dev/ttyUSB0 gives LCK.188.000).
std::string DeviceNumberLockFilePath(dev_t device);

// Every lock file an opener takes for a port, in the order taken: that of the device the path
// resolves to, that of its device number, and that of the path given when it names another
// file (a link such as /dev/gps, which minicom locks by its own name when given it).
std::vector<std::string> LockFilePaths(const std::string& given, const std::string& device,
                                       dev_t number);

// How taking a lock file ended.
struct LockOutcome {
    bool taken = false;
    // When not taken: why the port is in use ("in use by PID 4711 (lock file …)").
    std::string inUse;
    // The PID of a stale lock that was replaced or passed over: its process has ended.
    pid_t deadHolder = 0;
};

// A UUCP lock file held by this process. It is made whole before it appears: the PID goes into
// a temporary file in the lock directory, which is then hard-linked to the lock name, so that
// another opener never sees it empty. A lock of a live process means the port is in use; so
// does one that holds no PID yet and is younger than kBeingWritten (another program may be
// writing it in two steps). A lock of an ended process, or an older one without a PID, or
// anything at the lock name that is not a regular file, is stale and removed; one that cannot
// be removed (another user's, in the sticky lock directory) is passed over with a warning on
// standard error, and the port opens without a lock file. So does a lock directory that
// cannot be written (said once).
class UucpLock {
public:
    static constexpr int kBeingWrittenSeconds = 2;

    UucpLock() = default;
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;
    UucpLock(UucpLock&& other) noexcept
        : path_(std::exchange(other.path_, {})), made_(other.made_) {}
    UucpLock& operator=(UucpLock&& other) noexcept;
    ~UucpLock() { Release(); }

    LockOutcome Acquire(const std::string& lockPath);
    // Writes the lock again if it is no longer there: an opener that found a stale lock at the
    // same moment may have removed it. Call once the port is surely this process's.
    void Confirm();
    // Removes the lock file, if it is still the one this object made.
    void Release();

private:
    std::string path_;    // the file this object made, empty when none
    struct stat made_ {}; // what the file was when this object made it
};

// A process other than this one, or a descriptor of this process other than ownFd, that has
// the character device open; nothing if none is found. Processes whose descriptors cannot be
// read (other users', when not root) are passed over, as fuser does.
std::optional<pid_t> OtherProcessHolding(dev_t device, int ownFd);

} // namespace kelvora
