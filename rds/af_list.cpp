#include "af_list.h"

#include <algorithm>

namespace kelvora::rds {
namespace {

// IEC 62106 AF codes (two per block).
constexpr std::uint8_t kAfFirstFm = 1; // 1..204: 87.6..107.9 MHz in 100 kHz steps
constexpr std::uint8_t kAfLastFm = 204;
constexpr std::uint16_t kAfFmBase = 875;   // frequency of code 0, in 100 kHz
constexpr std::uint8_t kAfCountBase = 224; // 224..249: 0..25 frequencies follow
constexpr std::uint8_t kAfLastCount = 249;
constexpr std::uint8_t kAfLfMfFollows = 250; // the other code of the pair is an LF/MF frequency
// 0, 205 (filler), 206..223 and 251..255 carry no frequency. The LF/MF code after 250 uses the
// numbers of FM codes for other frequencies, so the pair is passed over as a whole.

} // namespace

AlternativeFrequencies::Stored AlternativeFrequencies::Store(std::uint16_t codes) {
    const auto first = static_cast<std::uint8_t>(codes >> 8);
    Stored stored;
    if (first == kAfLfMfFollows) {
        return stored;
    }
    for (const std::uint8_t code : {first, static_cast<std::uint8_t>(codes & 0xFF)}) {
        if (code >= kAfCountBase && code <= kAfLastCount) {
            stored.carried = true;
            const auto announced = static_cast<std::uint8_t>(code - kAfCountBase);
            stored.changed |= announced_ != announced;
            announced_ = announced;
        } else if (code >= kAfFirstFm && code <= kAfLastFm) {
            stored.carried = true;
            stored.changed |= Add(static_cast<std::uint16_t>(kAfFmBase + code));
        }
    }
    return stored;
}

bool AlternativeFrequencies::Add(std::uint16_t frequency) {
    const auto known = frequencies_.begin() + static_cast<std::ptrdiff_t>(count_);
    if (count_ == frequencies_.size() ||
        std::find(frequencies_.begin(), known, frequency) != known) {
        return false;
    }
    frequencies_[count_++] = frequency;
    return true;
}

} // namespace kelvora::rds
