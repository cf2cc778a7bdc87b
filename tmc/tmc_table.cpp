#include "tmc_table.h"

namespace kelvora {

namespace {

// Block B of RDS group 8A (IEC 62106; ISO 14819-1 ALERT-C).
constexpr std::uint16_t kTuningInformationFlag = 1U << 4; // T: tuning information, not a message
constexpr std::uint16_t kSingleGroupFlag = 1U << 3;       // F: single-group message

// Block C of a single-group message or of the first group of a multi-group message
// (ISO 14819-1). Bit 15 marks the first group of a multi-group message; in a single-group
// message it is the diversion advice bit, which the table does not keep.
constexpr std::uint16_t kFirstGroupFlag = 1U << 15;
constexpr unsigned kDirectionShift = 14;
constexpr std::uint16_t kDirectionMask = 0x1;
constexpr unsigned kExtentShift = 11;
constexpr std::uint16_t kExtentMask = 0x7;
constexpr std::uint16_t kEventMask = 0x7FF;

// Block C of a subsequent group of a multi-group message (ISO 14819-1): bits 14..12 are the
// second-group indicator and group sequence identifier; the free-format data starts at bit 11
// with the 4-bit label of its first field.
constexpr unsigned kLabelShift = 8;
constexpr std::uint16_t kLabelMask = 0xF;

// ISO 14819-1 label 2: length of route affected, 5 bits in C bits 7..3.
constexpr std::uint16_t kLengthOfRouteLabel = 2;
constexpr unsigned kLengthShift = 3;
constexpr std::uint16_t kLengthMask = 0x1F;

// ISO 14819-1 label 9: additional event, 11 bits running from C bit 7 into D bits 15..13.
constexpr std::uint16_t kAdditionalEventLabel = 9;
constexpr std::uint16_t kAdditionalEventHighMask = 0xFF;
constexpr unsigned kAdditionalEventLowBits = 3;
constexpr unsigned kAdditionalEventLowShift = 13;

std::string Decimal(std::uint32_t value) {
    return std::to_string(value);
}

} // namespace

const TmcMessage& KelvoraDataFunctions::Message(std::int32_t place) const {
    return Messages[static_cast<std::size_t>(place)];
}

std::int32_t KelvoraDataFunctions::FindLocation(std::uint16_t location) const {
    for (std::int32_t place = 1; place <= Count; ++place) {
        if (Message(place).Location == location) {
            return place;
        }
    }
    return 0;
}

std::int32_t KelvoraDataFunctions::FindOrAdd(std::uint16_t location) {
    std::int32_t place = FindLocation(location);
    // A new location finds no room once places 1..199 are taken; it then goes to the hidden
    // place 0, so that its later groups cannot change a shown message either.
    if (place == 0 && Count < kPlaces - 1) {
        place = ++Count;
        TmcMessage& added = Messages[static_cast<std::size_t>(place)];
        added.Event2 = 0;
        added.Length = 0;
    }
    Current = place;
    Messages[static_cast<std::size_t>(place)].Location = location;
    return place;
}

std::string KelvoraDataFunctions::LocationText(std::int32_t place) const {
    return Decimal(Message(place).Location);
}

std::string KelvoraDataFunctions::DirectionText(std::int32_t place) const {
    return Message(place).Direction == 0 ? "+" : "-";
}

std::string KelvoraDataFunctions::ExtentText(std::int32_t place) const {
    return Decimal(static_cast<std::uint8_t>(Message(place).Extent));
}

std::string KelvoraDataFunctions::EventText(std::int32_t place) const {
    return Decimal(Message(place).Event);
}

std::string KelvoraDataFunctions::Event2Text(std::int32_t place) const {
    return Decimal(Message(place).Event2);
}

std::string KelvoraDataFunctions::LengthText(std::int32_t place) const {
    return Decimal(Message(place).Length);
}

void KelvoraDataFunctions::DecodeTmcGroup(std::uint16_t blockB, std::uint16_t blockC,
                                          std::uint16_t blockD) {
    if ((blockB & kTuningInformationFlag) != 0) {
        return;
    }
    if ((blockB & kSingleGroupFlag) != 0 || (blockC & kFirstGroupFlag) != 0) {
        StoreFirstGroup(blockC, blockD);
    } else {
        StoreSubsequentGroup(blockC, blockD);
    }
}

void KelvoraDataFunctions::StoreFirstGroup(std::uint16_t blockC, std::uint16_t blockD) {
    TmcMessage& message = Messages[static_cast<std::size_t>(FindOrAdd(blockD))];
    message.Extent = static_cast<std::int8_t>((blockC >> kExtentShift) & kExtentMask);
    message.Direction = static_cast<std::int8_t>((blockC >> kDirectionShift) & kDirectionMask);
    message.Event = static_cast<std::uint16_t>(blockC & kEventMask);
}

// No continuity index is compared: a subsequent group belongs to whatever message the last
// first group named.
void KelvoraDataFunctions::StoreSubsequentGroup(std::uint16_t blockC, std::uint16_t blockD) {
    TmcMessage& message = Messages[static_cast<std::size_t>(Current)];
    switch ((blockC >> kLabelShift) & kLabelMask) {
    case kAdditionalEventLabel:
        message.Event2 = static_cast<std::uint16_t>(
            ((blockC & kAdditionalEventHighMask) << kAdditionalEventLowBits) |
            (blockD >> kAdditionalEventLowShift));
        break;
    case kLengthOfRouteLabel:
        message.Length = static_cast<std::uint16_t>((blockC >> kLengthShift) & kLengthMask);
        break;
    default:
        break;
    }
}

} // namespace kelvora
