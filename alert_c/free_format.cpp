/*
 * Splits the optional content of a multi-group message into labelled fields. BitReader presents
 * the 28 content bits of each group as one run, and ReadFreeFormat() takes a label and then its
 * value until the content ends. The groups must follow each other without a gap, since a field may
 * start in one and end in the next.
 */
#include "free_format.h"

#include <cstddef>

namespace kelvora::alertc {
namespace {

// ISO 14819-1, table of the labels of the optional message content: field sizes in bits.
constexpr std::array<int, 15> kFieldBits = {3, 3, 5, 5, 5, 8, 8, 8, 8, 11, 16, 16, 16, 16, 0};

constexpr int kLabelBits = 4;
// Block C bits 11..0 come first, then block D bits 15..0.
constexpr std::size_t kBlockCBits = 12;
constexpr std::size_t kBlockDBits = 16;

// The free-format bits of the groups, read from the first on.
class BitReader {
public:
    explicit BitReader(std::span<const GroupBlocks> groups) : groups_(groups) {}

    [[nodiscard]] std::size_t Left() const {
        return groups_.size() * kBitsPerSubsequentGroup - position_;
    }

    // Highest bit first, up to 16 bits; the caller must have checked Left().
    std::uint16_t Read(int bits) {
        std::uint16_t value = 0;
        for (int i = 0; i < bits; ++i) {
            value = static_cast<std::uint16_t>(value << 1 | Bit(position_++));
        }
        return value;
    }

private:
    [[nodiscard]] unsigned Bit(std::size_t index) const {
        // Bit 30 of the run is group 1, place 2, which is block C bit 9; bit 13 is group 0, place
        // 13, which is block D bit 14.
        const GroupBlocks& group = groups_[index / kBitsPerSubsequentGroup];
        const std::size_t within = index % kBitsPerSubsequentGroup;
        if (within < kBlockCBits) {
            return (group[0] >> (kBlockCBits - 1 - within)) & 1U;
        }
        return (group[1] >> (kBlockDBits - 1 - (within - kBlockCBits))) & 1U;
    }

    std::span<const GroupBlocks> groups_;
    std::size_t position_ = 0;
};

} // namespace

int FieldBits(Label label) {
    const auto index = static_cast<std::size_t>(label);
    return index < kFieldBits.size() ? kFieldBits[index] : 0;
}

void ReadFreeFormat(std::span<const GroupBlocks> groups, Message& message) {
    message.fieldCount = 0;
    message.fieldsTruncated = false;
    BitReader bits(groups);
    while (bits.Left() >= static_cast<std::size_t>(kLabelBits)) {
        const auto label = static_cast<Label>(bits.Read(kLabelBits));
        const int size = FieldBits(label);
        // Label 15 needs its own test, because FieldBits() gives 0 for it as for a separator.
        if (label == Label::Reserved15 || bits.Left() < static_cast<std::size_t>(size)) {
            return;
        }
        const std::uint16_t value = bits.Read(size);
        if (label == Label::Duration) {
            if (value == 0) {
                return; // the zeros that fill the last group
            }
            message.duration = static_cast<std::uint8_t>(value);
        }
        if (message.fieldCount == message.fields.size()) {
            message.fieldsTruncated = true;
            return;
        }
        message.fields[message.fieldCount++] = Field{label, value};
    }
}

} // namespace kelvora::alertc
