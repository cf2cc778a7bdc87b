#pragma once

#include <cstdint>
#include <string>

namespace kelvora::rds {

// The call letters a North American station's PI code stands for, by the RBDS standard's rule
// (NRSC-4-B): "KFJC", "WJZ". A PI code with a zero digit may come in its short form, A as
// first digit: Axyz for x0yz, AFxy for xy00. Empty when the code names no call letters (codes
// below 1000, the nationally linked networks from B000, others outside the table), and for
// every European PI code that does not happen to fit: the letters are a hint, not a figure the
// station sends.
[[nodiscard]] std::string RbdsCallLetters(std::uint16_t pi);

} // namespace kelvora::rds
