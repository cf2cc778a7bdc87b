#pragma once

#include "message.h"

#include <array>
#include <cstdint>
#include <span>

namespace kelvora::alertc {

// Blocks C and D of a subsequent group of a multi-group message.
using GroupBlocks = std::array<std::uint16_t, 2>;

// ISO 14819-1 size of each label's field in bits, by label 0..14; label 15 has none defined.
[[nodiscard]] int FieldBits(Label label);

// Reads the optional content of a message's subsequent groups, in the order sent, into the
// message's fields (replacing any), and its duration from the last label 0. The content is the
// run of block C bits 11..0 and block D bits 15..0 of each group; ISO 14819-1 fills the bits
// after the last field with zeros, so a label 0 with the value 0 ends it, and so does label 15
// or a field that the bits left cannot hold.
void ReadFreeFormat(std::span<const GroupBlocks> groups, Message& message);

} // namespace kelvora::alertc
