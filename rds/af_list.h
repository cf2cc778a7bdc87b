#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvora::rds {

// IEC 62106 group 0A, AF method A: at most 25 frequencies follow a count code, so a list holds
// up to 25; frequencies beyond that (from further lists, as method B sends them) are dropped.
inline constexpr std::size_t kAfCapacity = 25;

// An alternative frequency list as method A sends it, two AF codes at a time: in block C of
// group 0A for the station itself, in block C of group 14A variant 4 for another network.
// Each frequency is kept once, in arrival order; LF/MF frequencies are left out.
class AlternativeFrequencies {
public:
    struct Stored {
        bool carried = false; // a code was a count or an FM frequency
        bool changed = false; // the list or the announced count changed
    };

    // Applies the two AF codes of a block, the first in its high byte.
    Stored Store(std::uint16_t codes);

    // In 100 kHz units: 876 = 87.6 MHz.
    [[nodiscard]] std::span<const std::uint16_t> Frequencies() const {
        return {frequencies_.data(), count_};
    }
    // Number of frequencies the last count code announced (0..25).
    [[nodiscard]] std::optional<std::uint8_t> Announced() const { return announced_; }

private:
    bool Add(std::uint16_t frequency);

    std::array<std::uint16_t, kAfCapacity> frequencies_{};
    std::size_t count_ = 0;
    std::optional<std::uint8_t> announced_;
};

} // namespace kelvora::rds
