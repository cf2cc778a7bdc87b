#pragma once

#include <cstdint>
#include <string_view>

namespace kelvora::rds {

// The name of an open data application by its AID, as the RDS Forum registers them, for the
// applications an FM tuner meets; empty for any other AID.
[[nodiscard]] std::string_view OdaName(std::uint16_t aid);

} // namespace kelvora::rds
