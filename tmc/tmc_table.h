#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kelvora {

// One TMC traffic message as the data window shows it.
struct TmcMessage {
    std::uint16_t Location = 0; // location code, the key of the table
    std::int8_t Extent = 0;     // 0..7
    std::int8_t Direction = 0;  // 0 or 1
    std::uint16_t Event = 0;    // 0..2047, from the first group
    std::uint16_t Event2 = 0;   // 0..2047, additional event from a subsequent group
    std::uint16_t Length = 0;   // 0..31, length of route affected from a subsequent group
};

// The TMC messages received so far, one per location code, in the order in which their
// locations first arrived. Messages are never removed; the table is one fixed block.
class KelvoraDataFunctions {
public:
    // Place 0 never holds a message: it absorbs updates that have no message to go to.
    // Places 1..199 hold messages.
    static constexpr std::int32_t kPlaces = 200;

    [[nodiscard]] std::int32_t GetCount() const { return Count; }
    [[nodiscard]] std::int32_t GetCurrent() const { return Current; }
    [[nodiscard]] const TmcMessage& Message(std::int32_t place) const;

    // Place 1..Count that holds the location, or 0 when none does.
    [[nodiscard]] std::int32_t FindLocation(std::uint16_t location) const;
    // Place of the location, appended when new; 0 when new and the table is full.
    // Makes the place current either way.
    std::int32_t FindOrAdd(std::uint16_t location);

    [[nodiscard]] std::string LocationText(std::int32_t place) const;
    [[nodiscard]] std::string DirectionText(std::int32_t place) const;
    [[nodiscard]] std::string ExtentText(std::int32_t place) const;
    [[nodiscard]] std::string EventText(std::int32_t place) const;
    [[nodiscard]] std::string Event2Text(std::int32_t place) const;
    [[nodiscard]] std::string LengthText(std::int32_t place) const;

    // Applies one RDS group 8A, given the information words of its blocks B, C and D.
    void DecodeTmcGroup(std::uint16_t blockB, std::uint16_t blockC, std::uint16_t blockD);

private:
    void StoreFirstGroup(std::uint16_t blockC, std::uint16_t blockD);
    void StoreSubsequentGroup(std::uint16_t blockC, std::uint16_t blockD);

    std::int32_t Count = 0;
    std::int32_t Current = 0;
    std::array<TmcMessage, kPlaces> Messages{};
};

} // namespace kelvora
