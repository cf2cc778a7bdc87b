#pragma once

#include <cstdint>
#include <functional>

class QComboBox;

namespace kelvora {

// The system's device name listing: fills a buffer with zero-ended names and one more zero
// byte, and returns the bytes stored (0 on failure).
using DeviceListing = std::function<std::uint32_t(char* buffer, std::uint32_t size)>;

inline constexpr std::uint32_t kDeviceListingSize = 32768;

// Fills the port list with the COM port names of the listing, kept in ascending order without
// regard to case, and selects "COM1" (in any case) when it is there, else nothing.
void ListComPorts(QComboBox& comboBox, const DeviceListing& listing);
// The same with this machine's ports.
void ListComPorts(QComboBox& comboBox);

} // namespace kelvora
