#pragma once

#include <cstdint>
#include <string_view>

namespace kelvora::rds {

// The country of a station: IEC 62106 Annex D names it by the country code in the first hex
// digit of the PI code together with the extended country code (ECC) of group 1A variant 0,
// since a PI digit alone is shared by up to five countries (D: Germany with ECC E0, Serbia with
// E2). Named here: the European countries (ECC E0..E4) and the United States (A0), Canada (A1)
// and Mexico (A5); empty for any other pair.
[[nodiscard]] std::string_view CountryName(std::uint16_t pi, std::uint8_t ecc);

// The spoken language of group 1A variant 3 (IEC 62106 Annex J): the European languages 01..2B
// and the more common ones of the others; empty for 00 (unknown) and any other code.
[[nodiscard]] std::string_view LanguageName(std::uint16_t code);

} // namespace kelvora::rds
