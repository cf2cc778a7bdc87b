#pragma once

// Text from ports and the command line, made fit for the JSON and XML reports.

#include <string>
#include <string_view>

namespace kelvora::check {

// The text with every byte that is not part of well-formed UTF-8 (RFC 3629) replaced by
// U+FFFD: a device path may hold any byte, and JSON and XML take only Unicode text.
[[nodiscard]] std::string ValidUtf8(std::string_view text);

} // namespace kelvora::check
