#pragma once

// What one call to a status model changed, as a set over that model's enum of changes, so that
// a view repaints only what shows them. The GNSS and RDS models each name their own changes.

#include <cstdint>
#include <type_traits>

namespace kelvora {

template <typename Change> class ChangeSet {
    static_assert(std::is_enum_v<Change>);

public:
    void Add(Change change) { bits_ |= Bit(change); }
    [[nodiscard]] bool Has(Change change) const { return (bits_ & Bit(change)) != 0; }
    [[nodiscard]] bool Any() const { return bits_ != 0; }
    ChangeSet& operator|=(ChangeSet other) {
        bits_ |= other.bits_;
        return *this;
    }
    friend bool operator==(ChangeSet, ChangeSet) = default;

private:
    static constexpr std::uint32_t Bit(Change change) {
        return std::uint32_t{1} << static_cast<unsigned>(change);
    }
    std::uint32_t bits_ = 0;
};

} // namespace kelvora
