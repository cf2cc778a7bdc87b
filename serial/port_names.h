#pragma once

// COM port names on Linux. A name such as COM3 stands for a serial device path; the table of
// names comes from the serial devices that exist and from the KELVORA_PORTS variable.
//
// Devices are numbered by a fixed convention: ttyS<n> is COM<n+1>, ttyUSB<n> is COM<n+33>,
// ttyACM<n> is COM<n+65> (n < 32 each). KELVORA_PORTS ("COM1=/dev/pts/7,COM9=/dev/ttyUSB3")
// adds names and overrides an automatic name that is equal without regard to case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

struct PortEntry {
    std::string name;
    std::string path;
};

// The COM name of a kernel tty name (ttyUSB0 gives COM33), or nothing for other kinds.
std::optional<std::string> ComNameForTty(std::string_view tty);

// The serial devices of the system, found under sysroot/sys/class/tty. A serial8250 port counts
// only when its UART type is known, and the kernel's console is never listed.
std::vector<PortEntry> SystemSerialPorts(const std::string& sysroot = "");

// The kernel's active consoles under sysroot/sys/class/tty (console/active), as tty names such as
// ttyS0; a serial console is no port for a receiver.
std::vector<std::string> ActiveConsoles(const std::string& sysroot = "");

// Parses a KELVORA_PORTS value. Entries without "=", with an empty part or with a name that is
// not ASCII are skipped and their text is added to rejected.
std::vector<PortEntry> ParsePortVariable(std::string_view value,
                                         std::vector<std::string>* rejected = nullptr);

// Merges the automatic ports with the variable's entries; an entry replaces an automatic port,
// or an earlier entry, of the same name without regard to case.
std::vector<PortEntry> MergePorts(std::vector<PortEntry> automatic,
                                  const std::vector<PortEntry>& configured);

// What the user should hear about the variable's entries: a later entry that replaces an
// earlier one of the same name, and, for the port list, a name that the list drops.
std::vector<std::string> PortVariableWarnings(const std::vector<PortEntry>& configured,
                                              bool forTheList = true);

// Whether the port list keeps the name: at most five characters, the first three "COM" in any
// case.
bool IsListedPortName(std::string_view name);

// The ports of this machine: the system's serial devices and KELVORA_PORTS. Each entry of the
// variable that is ignored or replaced, and for the port list each name it drops, is named on
// standard error, once in the process's life.
std::vector<PortEntry> ComPortTable(bool forTheList = false);

// The device path of a port name, looked up without regard to case.
std::optional<std::string> DevicePathForPort(std::string_view name);

// Writes the names of the table as zero-ended strings followed by one more zero byte, the
// layout of a DOS device listing. Returns the bytes stored, or 0 when they do not fit.
std::uint32_t WriteDeviceNameBlock(const std::vector<PortEntry>& ports, char* buffer,
                                   std::uint32_t size);

// The system's device name listing: every COM name of this machine, warnings included.
std::uint32_t QueryDosDevice(char* buffer, std::uint32_t size);

bool EqualIgnoringCase(std::string_view a, std::string_view b);

} // namespace kelvora
