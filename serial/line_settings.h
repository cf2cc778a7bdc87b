#pragma once

// How the line settings of a port map onto a terminal's termios and onto its modem lines.
// Plain functions without a device: a pseudo-terminal forces eight data bits without parity
// and has no modem lines, so the mapping is checked here and the OS layer only applies it.

#include "serial_os.h"

#include <termios.h>

namespace kelvora {

// Writes the settings into tio, which holds what the terminal had before: raw mode, byte size,
// parity, stop bits, flow control, parity checking and speed. False, tio unchanged, for a rate
// the kernel does not name or a byte size outside 5 to 8.
[[nodiscard]] bool ApplyLineSettings(const LineSettings& settings, termios& tio);

// Replaces the members of settings that termios holds with what tio says; the others keep
// what the port was last given.
void ReadLineSettings(const termios& tio, LineSettings& settings);

// The levels that DTR and RTS take when the settings are applied (true: raised).
struct ModemLineLevels {
    bool Dtr = false;
    bool Rts = false;
    bool operator==(const ModemLineLevels&) const = default;
};
[[nodiscard]] ModemLineLevels ModemLineLevelsFor(const LineSettings& settings);

// The receiver's line settings at baudRate: 8 data bits, no parity, one stop bit, binary, no
// flow control of either kind, DTR and RTS off, no error or null handling.
void SetReceiverLineSettings(LineSettings& settings, std::uint32_t baudRate);

// The termios speed for a rate in bits per second; false for rates the kernel does not name.
bool IsSupportedBaudRate(std::uint32_t rate);

} // namespace kelvora
