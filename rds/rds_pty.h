#pragma once

#include <cstdint>
#include <string_view>

namespace kelvora::rds {

// The two meanings of the programme type code: RDS in Europe (IEC 62106) and RBDS in North
// America (NRSC-4-B). The code is the same five bits; the window picks the table.
enum class PtyTable : std::uint8_t { Rds, Rbds };

// Name of programme type 0..31 in the table; empty for a code above 31.
[[nodiscard]] std::string_view PtyName(std::uint8_t pty, PtyTable table);

} // namespace kelvora::rds
