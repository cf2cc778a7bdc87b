#include "call_letters.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace kelvora::rds {
namespace {

// NRSC-4-B: K plus three letters from 1000, W plus three letters from 54A8; three letters a
// code, counted in base 26 from AAA.
constexpr std::uint16_t kFirstK = 0x1000;
constexpr std::uint16_t kFirstW = 0x54A8;
constexpr std::uint16_t kLastW = 0x994F;
constexpr unsigned kLetters = 26;
// The three-letter call signs have codes of their own from 9950 to 9EFF.
constexpr std::uint16_t kFirstThreeLetter = 0x9950;
constexpr std::uint16_t kLastThreeLetter = 0x9EFF;
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 72> kThreeLetter = {{
    {0x9950, "KEX"}, {0x9951, "KFH"}, {0x9952, "KFI"}, {0x9953, "KGA"}, {0x9954, "KGO"},
    {0x9955, "KGU"}, {0x9956, "KGW"}, {0x9957, "KGY"}, {0x9958, "KID"}, {0x9959, "KIT"},
    {0x995A, "KJR"}, {0x995B, "KLO"}, {0x995C, "KLZ"}, {0x995D, "KMA"}, {0x995E, "KMJ"},
    {0x995F, "KNX"}, {0x9960, "KOA"}, {0x9964, "KQV"}, {0x9965, "KSL"}, {0x9966, "KUJ"},
    {0x9967, "KVI"}, {0x9968, "KWG"}, {0x996B, "KYW"}, {0x996D, "WBZ"}, {0x996E, "WDZ"},
    {0x996F, "WEW"}, {0x9971, "WGL"}, {0x9972, "WGN"}, {0x9973, "WGR"}, {0x9975, "WHA"},
    {0x9976, "WHB"}, {0x9977, "WHK"}, {0x9978, "WHO"}, {0x997A, "WIP"}, {0x997B, "WJR"},
    {0x997C, "WKY"}, {0x997D, "WLS"}, {0x997E, "WLW"}, {0x9981, "WOC"}, {0x9983, "WOL"},
    {0x9984, "WOR"}, {0x9988, "WWJ"}, {0x9989, "WWL"}, {0x9990, "KDB"}, {0x9991, "KGB"},
    {0x9992, "KOY"}, {0x9993, "KPQ"}, {0x9994, "KSD"}, {0x9995, "KUT"}, {0x9996, "KXL"},
    {0x9997, "KXO"}, {0x9999, "WBT"}, {0x999A, "WGH"}, {0x999B, "WGY"}, {0x999C, "WHP"},
    {0x999D, "WIL"}, {0x999E, "WMC"}, {0x999F, "WMT"}, {0x99A0, "WOI"}, {0x99A1, "WOW"},
    {0x99A2, "WRR"}, {0x99A3, "WSB"}, {0x99A4, "WSM"}, {0x99A5, "KBW"}, {0x99A6, "KCY"},
    {0x99A7, "KDF"}, {0x99AA, "KHQ"}, {0x99AB, "KOB"}, {0x99B3, "WIS"}, {0x99B4, "WJW"},
    {0x99B5, "WJZ"}, {0x99B9, "WRC"},
}};

// NRSC-4-B: a code with zeros may be sent shorter, A as its first digit: AFxy stands for xy00,
// Axyz (x not F) for x0yz.
std::uint16_t Expanded(std::uint16_t pi) {
    if (pi >> 12 != 0xA) {
        return pi;
    }
    if ((pi >> 8 & 0xF) == 0xF) {
        return static_cast<std::uint16_t>((pi & 0xFF) << 8);
    }
    return static_cast<std::uint16_t>((pi & 0x0F00) << 4 | (pi & 0xFF));
}

std::string FourLetters(char first, unsigned number) {
    std::string letters(4, first);
    for (std::size_t place = 3; place > 0; --place) {
        letters[place] = static_cast<char>('A' + number % kLetters);
        number /= kLetters;
    }
    return letters;
}

} // namespace

std::string RbdsCallLetters(std::uint16_t pi) {
    const std::uint16_t code = Expanded(pi);
    if (code >= kFirstK && code < kFirstW) {
        return FourLetters('K', code - kFirstK);
    }
    if (code >= kFirstW && code <= kLastW) {
        return FourLetters('W', code - kFirstW);
    }
    if (code >= kFirstThreeLetter && code <= kLastThreeLetter) {
        const auto* known = std::find_if(kThreeLetter.begin(), kThreeLetter.end(),
                                         [code](const auto& each) { return each.first == code; });
        if (known != kThreeLetter.end()) {
            return std::string(known->second);
        }
    }
    return {};
}

} // namespace kelvora::rds
