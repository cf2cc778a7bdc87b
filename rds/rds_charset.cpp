#include "rds_charset.h"

#include <array>

namespace kelvora::rds {
namespace {

// Unicode's Control Pictures block: U+2400 + byte for the C0 controls, U+2421 for DEL.
constexpr char32_t kControlPictures = 0x2400;
constexpr char32_t kDeletePicture = 0x2421;
constexpr char32_t kReplacement = 0xFFFD;

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kFirstUpper = 0x80;

// IEC 62106 Annex E, G0: the printable columns 2..7 that differ from ASCII.
char32_t LowerHalf(std::uint8_t code) {
    switch (code) {
    case 0x24:
        return 0x00A4; // ¤ currency sign
    case 0x5E:
        return 0x2015; // ― horizontal bar
    case 0x60:
        return 0x2551; // ║ double vertical line
    case 0x7E:
        return 0x00AF; // ¯ macron
    default:
        return code;
    }
}

// IEC 62106 Annex E, G0: columns 8..F, one row of the table per two lines (0x80, 0x90 ... 0xF0).
// 0xFF has no character there.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00E1, 0x00E0, 0x00E9, 0x00E8, 0x00ED, 0x00EC, 0x00F3, 0x00F2, // á à é è í ì ó ò
    0x00FA, 0x00F9, 0x00D1, 0x00C7, 0x015E, 0x00DF, 0x00A1, 0x0132, // ú ù Ñ Ç Ş ß ¡ Ĳ
    0x00E2, 0x00E4, 0x00EA, 0x00EB, 0x00EE, 0x00EF, 0x00F4, 0x00F6, // â ä ê ë î ï ô ö
    0x00FB, 0x00FC, 0x00F1, 0x00E7, 0x015F, 0x011F, 0x0131, 0x0133, // û ü ñ ç ş ğ ı ĳ
    0x00AA, 0x03B1, 0x00A9, 0x2030, 0x011E, 0x011B, 0x0148, 0x0151, // ª α © ‰ Ğ ě ň ő
    0x03C0, 0x20AC, 0x00A3, 0x0024, 0x2190, 0x2191, 0x2192, 0x2193, // π € £ $ ← ↑ → ↓
    0x00BA, 0x00B9, 0x00B2, 0x00B3, 0x00B1, 0x0130, 0x0144, 0x0171, // º ¹ ² ³ ± İ ń ű
    0x00B5, 0x00BF, 0x00F7, 0x00B0, 0x00BC, 0x00BD, 0x00BE, 0x00A7, // µ ¿ ÷ ° ¼ ½ ¾ §
    0x00C1, 0x00C0, 0x00C9, 0x00C8, 0x00CD, 0x00CC, 0x00D3, 0x00D2, // Á À É È Í Ì Ó Ò
    0x00DA, 0x00D9, 0x0158, 0x010C, 0x0160, 0x017D, 0x0110, 0x013F, // Ú Ù Ř Č Š Ž Đ Ŀ
    0x00C2, 0x00C4, 0x00CA, 0x00CB, 0x00CE, 0x00CF, 0x00D4, 0x00D6, // Â Ä Ê Ë Î Ï Ô Ö
    0x00DB, 0x00DC, 0x0159, 0x010D, 0x0161, 0x017E, 0x0111, 0x0140, // Û Ü ř č š ž đ ŀ
    0x00C3, 0x00C5, 0x00C6, 0x0152, 0x0177, 0x00DD, 0x00D5, 0x00D8, // Ã Å Æ Œ ŷ Ý Õ Ø
    0x00DE, 0x014A, 0x0154, 0x0106, 0x015A, 0x0179, 0x0166, 0x00F0, // Þ Ŋ Ŕ Ć Ś Ź Ŧ ð
    0x00E3, 0x00E5, 0x00E6, 0x0153, 0x0175, 0x00FD, 0x00F5, 0x00F8, // ã å æ œ ŵ ý õ ø
    0x00FE, 0x014B, 0x0155, 0x0107, 0x015B, 0x017A, 0x0167, kReplacement, // þ ŋ ŕ ć ś ź ŧ
};

// Every RDS character lies in the Basic Multilingual Plane: at most three UTF-8 bytes.
void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Unicode, table "Well-Formed UTF-8 Byte Sequences": the length of a sequence by its first byte,
// and the range its second byte must lie in; further bytes lie in 0x80..0xBF. The narrower
// second-byte ranges keep out overlong forms (after E0 and F0), surrogates (after ED) and code
// points beyond U+10FFFF (after F4). 0x80..0xC1 and 0xF5..0xFF begin no sequence.
constexpr std::uint8_t kContinuationLow = 0x80;
constexpr std::uint8_t kContinuationHigh = 0xBF;

struct Utf8Lead {
    std::size_t length = 0; // 0: no sequence begins with this byte
    std::uint8_t secondLow = kContinuationLow;
    std::uint8_t secondHigh = kContinuationHigh;
};

Utf8Lead LeadOf(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2};
    }
    if (byte == 0xE0) {
        return {3, 0xA0};
    }
    if (byte == 0xED) {
        return {3, kContinuationLow, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3};
    }
    if (byte == 0xF0) {
        return {4, 0x90};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4};
    }
    if (byte == 0xF4) {
        return {4, kContinuationLow, 0x8F};
    }
    return {};
}

// How many bytes from `at` belong to the sequence its first byte begins: all of them when it is
// well-formed, else the longest start of one, at least the first byte.
std::size_t SequenceAt(std::span<const std::uint8_t> bytes, std::size_t at, const Utf8Lead& lead) {
    std::size_t taken = 1;
    while (taken < lead.length && at + taken < bytes.size()) {
        const std::uint8_t next = bytes[at + taken];
        const std::uint8_t low = taken == 1 ? lead.secondLow : kContinuationLow;
        const std::uint8_t high = taken == 1 ? lead.secondHigh : kContinuationHigh;
        if (next < low || next > high) {
            break;
        }
        ++taken;
    }
    return taken;
}

// An ASCII byte of UTF-8 text, its control codes as their pictures.
char32_t AsciiCodePoint(std::uint8_t byte) {
    if (byte < kFirstPrintable) {
        return kControlPictures + byte;
    }
    return byte == kDelete ? kDeletePicture : byte;
}

} // namespace

char32_t CharToCodePoint(std::uint8_t code) {
    if (code < kFirstPrintable || code == kDelete) {
        return AsciiCodePoint(code);
    }
    return code < kFirstUpper ? LowerHalf(code) : kUpperHalf[code - kFirstUpper];
}

void AppendCharUtf8(std::string& out, std::uint8_t code) {
    AppendUtf8(out, CharToCodePoint(code));
}

std::string BytesToUtf8(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const std::uint8_t code : bytes) {
        AppendCharUtf8(text, code);
    }
    return text;
}

std::string Utf8Text(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint8_t first = bytes[at];
        if (first < kFirstUpper) {
            AppendUtf8(text, AsciiCodePoint(first));
            ++at;
            continue;
        }
        const Utf8Lead lead = LeadOf(first);
        const std::size_t taken = lead.length == 0 ? 1 : SequenceAt(bytes, at, lead);
        if (taken == lead.length) {
            text.append(reinterpret_cast<const char*>(bytes.data() + at), taken);
        } else {
            AppendUtf8(text, kReplacement);
        }
        at += taken;
    }
    return text;
}

} // namespace kelvora::rds
