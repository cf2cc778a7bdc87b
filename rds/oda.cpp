#include "oda.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvora::rds {
namespace {

// RDS Forum, the register of open data applications (AIDs); IEC 62106 names 0x0093, and
// ISO 14819-1 the AIDs of RDS-TMC.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 12> kNames = {{
    {0x0093, "DAB cross-referencing"},
    {0x0D45, "RDS-TMC (ALERT-C), for testing"},
    {0x4AA1, "RASANT"},
    {0x4BD7, "RadioText Plus"},
    {0x4BD8, "RadioText Plus (enhanced)"},
    {0x6552, "Enhanced RadioText"},
    {0xC3B0, "iTunes tagging"},
    {0xC737, "Utility Message Channel"},
    {0xCD46, "RDS-TMC (ALERT-C)"},
    {0xCD47, "RDS-TMC (ALERT-C)"},
    {0xE123, "APS gateway"},
    {0xE911, "EAS open protocol"},
}};

} // namespace

std::string_view OdaName(std::uint16_t aid) {
    const auto* known = std::find_if(kNames.begin(), kNames.end(),
                                     [aid](const auto& each) { return each.first == aid; });
    return known == kNames.end() ? std::string_view{} : known->second;
}

} // namespace kelvora::rds
