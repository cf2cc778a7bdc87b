#include "country.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvora::rds {
namespace {

// One ECC's countries by the PI code's first hex digit 1..F (index 0 is digit 1); empty where
// the table assigns none.
struct EccCountries {
    std::uint8_t ecc;
    std::array<std::string_view, 15> byPiDigit;
};

// IEC 62106 Annex D, as the RDS Forum keeps it up to date (Kosovo, E4 7, came later).
constexpr std::array<EccCountries, 8> kCountries = {{
    {0xE0,
     {"Germany", "Algeria", "Andorra", "Israel", "Italy", "Belgium", "Russia", "Palestine",
      "Albania", "Austria", "Hungary", "Malta", "Germany", "", "Egypt"}},
    {0xE1,
     {"Greece", "Cyprus", "San Marino", "Switzerland", "Jordan", "Finland", "Luxembourg",
      "Bulgaria", "Denmark", "Gibraltar", "Iraq", "United Kingdom", "Libya", "Romania", "France"}},
    {0xE2,
     {"Morocco", "Czechia", "Poland", "Vatican", "Slovakia", "Syria", "Tunisia", "",
      "Liechtenstein", "Iceland", "Monaco", "Lithuania", "Serbia", "Spain", "Norway"}},
    {0xE3,
     {"Montenegro", "Ireland", "Turkey", "North Macedonia", "", "", "", "Netherlands", "Latvia",
      "Lebanon", "Azerbaijan", "Croatia", "Kazakhstan", "Sweden", "Belarus"}},
    {0xE4,
     {"Moldova", "Estonia", "Kyrgyzstan", "", "", "Ukraine", "Kosovo", "Portugal", "Slovenia",
      "Armenia", "Uzbekistan", "Georgia", "", "Turkmenistan", "Bosnia and Herzegovina"}},
    {0xA0,
     {"United States", "United States", "United States", "United States", "United States",
      "United States", "United States", "United States", "United States", "United States",
      "United States", "", "United States", "United States", ""}},
    {0xA1, {"", "", "", "", "", "", "", "", "", "", "Canada", "Canada", "Canada", "Canada", ""}},
    {0xA5, {"", "", "", "", "", "", "", "", "", "", "Mexico", "", "Mexico", "Mexico", "Mexico"}},
}};

// IEC 62106 Annex J: the codes 01..2B of the European languages, in order.
constexpr std::array<std::string_view, 0x2C> kEuropeanLanguages = {
    "",        "Albanian", "Breton",    "Catalan", "Croatian",      "Welsh",      "Czech",
    "Danish",  "German",   "English",   "Spanish", "Esperanto",     "Estonian",   "Basque",
    "Faroese", "French",   "Frisian",   "Irish",   "Gaelic",        "Galician",   "Icelandic",
    "Italian", "Lappish",  "Latin",     "Latvian", "Luxembourgian", "Lithuanian", "Hungarian",
    "Maltese", "Dutch",    "Norwegian", "Occitan", "Polish",        "Portuguese", "Romanian",
    "Romansh", "Serbian",  "Slovak",    "Slovene", "Finnish",       "Swedish",    "Turkish",
    "Flemish", "Walloon",
};

// IEC 62106 Annex J counts the other languages down from 7F; the more widely spoken of them.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 12> kOtherLanguages = {{
    {0x49, "Ukrainian"},
    {0x56, "Russian"},
    {0x5A, "Persian"},
    {0x63, "Macedonian"},
    {0x65, "Korean"},
    {0x69, "Japanese"},
    {0x6B, "Hindi"},
    {0x6C, "Hebrew"},
    {0x70, "Greek"},
    {0x75, "Chinese"},
    {0x77, "Bulgarian"},
    {0x7E, "Arabic"},
}};

} // namespace

std::string_view CountryName(std::uint16_t pi, std::uint8_t ecc) {
    const unsigned digit = pi >> 12;
    const auto* row = std::find_if(kCountries.begin(), kCountries.end(),
                                   [ecc](const EccCountries& each) { return each.ecc == ecc; });
    if (digit == 0 || row == kCountries.end()) {
        return {};
    }
    return row->byPiDigit[digit - 1];
}

std::string_view LanguageName(std::uint16_t code) {
    if (code < kEuropeanLanguages.size()) {
        return kEuropeanLanguages[code];
    }
    const auto* other = std::find_if(kOtherLanguages.begin(), kOtherLanguages.end(),
                                     [code](const auto& each) { return each.first == code; });
    return other == kOtherLanguages.end() ? std::string_view{} : other->second;
}

} // namespace kelvora::rds
