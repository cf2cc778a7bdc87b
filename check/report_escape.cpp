/*
 * Copies text while checking it as UTF-8: the lead byte at each position gives the length of the
 * sequence, and the copy then takes the whole sequence, or puts in one replacement character and
 * moves on by a single byte.
 */
#include "report_escape.h"

namespace kelvora::check {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool InRange(std::string_view text, std::size_t at, unsigned low, unsigned high) {
    // A sequence cut short by the end of the text counts as malformed and is not read past the
    // end.
    if (at >= text.size())
        return false;
    const auto u = static_cast<unsigned char>(text[at]);
    return u >= low && u <= high;
}

// The length of the well-formed sequence that starts at `at`, or 0 (RFC 3629 section 4).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    std::size_t length = 0;
    // 0xC0 and 0xC1 are left out because they could only begin overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (!InRange(text, at + 1, low, high))
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!InRange(text, at + i, 0x80, 0xBF))
            return 0;
    }
    return length;
}

} // namespace

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            out += kReplacement;
            // Skipping one byte keeps a good character behind a broken sequence: E2 82 41 gives
            // two replacements, then "A".
            ++at;
        } else {
            out += text.substr(at, length);
            at += length;
        }
    }
    return out;
}

} // namespace kelvora::check
