#pragma once

// A thin layer over POSIX termios that gives a serial device the behaviour the port class
// expects of a COM port: exclusive opening, a line-settings record, five time-outs with their
// Windows meaning, discarding received bytes, and reads and writes that end by time-out.
// A port handle is the file descriptor; -1 means none.

#include <cstdint>
#include <string>

namespace kelvora {

using PortHandle = int;
inline constexpr PortHandle kNoPort = -1;

enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : std::uint8_t { One = 0, OneAndHalf = 1, Two = 2 };
enum class DtrControl : std::uint8_t { Disable = 0, Enable = 1, Handshake = 2 };
enum class RtsControl : std::uint8_t { Disable = 0, Enable = 1, Handshake = 2, Toggle = 3 };

// The line settings of a port (the members of a Windows DCB that matter here).
struct LineSettings {
    std::uint32_t DCBlength = 28;
    std::uint32_t BaudRate = 9600;
    std::uint8_t ByteSize = 8;
    kelvora::Parity Parity = kelvora::Parity::None;
    kelvora::StopBits StopBits = kelvora::StopBits::One;
    bool fBinary = true;
    bool fParity = false;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    DtrControl fDtrControl = DtrControl::Enable;
    bool fDsrSensitivity = false;
    bool fTXContinueOnXoff = true;
    bool fOutX = false;
    bool fInX = false;
    bool fErrorChar = false;
    bool fNull = false;
    RtsControl fRtsControl = RtsControl::Enable;
    bool fAbortOnError = false;

    bool operator==(const LineSettings&) const = default;
};

// The port-configuration record that holds the line settings; the settings dialog edits it.
struct CommConfig {
    LineSettings dcb;
};

// Time-outs in milliseconds, with the meaning of Windows COMMTIMEOUTS.
struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;

    bool operator==(const CommTimeouts&) const = default;
};

// Opens an existing terminal device for reading and writing, for this caller alone: only a
// character device of the tty subsystem is opened; its UUCP lock files (LockFilePaths) are taken;
// it fails when another program has made it exclusive (TIOCEXCL), holds its flock or has it open at
// all; then TIOCEXCL keeps other non-root openers out. Never creates the device. Returns kNoPort on
// failure, with the reason in whyNot.
[[nodiscard]] PortHandle OpenSerialDevice(const std::string& path, std::string* whyNot = nullptr);
// Gives the device back the terminal settings it had when opened, clears the exclusive hold,
// closes the descriptor and removes the lock files.
bool CloseSerialDevice(PortHandle handle);

// The one call through which DTR and RTS reach the device: an ioctl with TIOCMBIS (raise) or
// TIOCMBIC (lower) and the line's TIOCM_ bit; returns 0 or -1 with errno set. A
// pseudo-terminal has no modem lines, so tests put a recorder in its place to see what is
// asked of a real port. Returns the call that was in place.
using ModemLineRequest = int (*)(PortHandle handle, unsigned long request, int line);
ModemLineRequest ReplaceModemLineRequest(ModemLineRequest request);

// The one call that opens a device once its path has been checked: open(2) with the given
// flags. Tests put a call in its place that opens something else, as if the path had been
// swapped between the check and the open. Returns the call that was in place.
using DeviceOpen = int (*)(const char* path, int flags);
DeviceOpen ReplaceDeviceOpen(DeviceOpen open);

bool GetCommState(PortHandle handle, LineSettings& settings);
bool SetCommState(PortHandle handle, const LineSettings& settings);
bool GetCommTimeouts(PortHandle handle, CommTimeouts& timeouts);
bool SetCommTimeouts(PortHandle handle, const CommTimeouts& timeouts);
// Discards what the port has received and not yet been read.
bool PurgeReceived(PortHandle handle);
// The bytes the port has received and nobody has read yet; 0 when it cannot tell.
std::uint32_t ReceivedBytesWaiting(PortHandle handle);

// Writes count bytes, waiting at most WriteTotalTimeoutMultiplier * count + constant ms
// (no limit when both are 0). A write that ends by its time-out succeeds with the bytes
// moved until then. Safe to call while another thread reads the same handle.
bool WriteBytes(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count,
                std::uint32_t& written);
// How a read ended: with the bytes received until a time-out (possibly none), with a device
// that is gone (hung up, an I/O error, no longer there: no read will ever succeed again), or
// with another failure. Bytes read before the device went are counted in read.
enum class ReadResult : std::uint8_t { Received, DeviceGone, Failed };

// Reads up to count bytes within the read time-outs.
ReadResult ReadFromPort(PortHandle handle, std::uint8_t* bytes, std::uint32_t count,
                        std::uint32_t& read);
// The same, true when the read ended by its time-out or with count bytes.
bool ReadBytes(PortHandle handle, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& read);
// Reads every byte the port has received, up to capacity. Only when nothing is there does it
// wait, for the first byte, as long as a one-byte read would; then it takes what has come.
// Received with no byte when that wait ends by its time-out; otherwise ends as ReadFromPort.
ReadResult ReadWaitingBytes(PortHandle handle, std::uint8_t* bytes, std::uint32_t capacity,
                            std::uint32_t& read);
// Reads every byte the port has received, up to capacity, and returns at once: Received with
// no byte when nothing is there.
ReadResult ReadArrivedBytes(PortHandle handle, std::uint8_t* bytes, std::uint32_t capacity,
                            std::uint32_t& read);

} // namespace kelvora
