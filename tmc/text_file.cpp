#include "text_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Leading blanks, but never the separator: a tab-separated line's empty fields stay fields.
std::string_view TrimFront(std::string_view text, char separator) {
    while (!text.empty() && text.front() != separator && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t follow = 0;
        std::uint32_t min = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
            min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i <= follow) {
            return false;
        }
        std::uint32_t code = lead & (0x3F >> follow);
        for (std::size_t k = 1; k <= follow; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += follow + 1;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

namespace {

// How much of a file one read asks for.
constexpr std::size_t kChunkBytes = 64 * 1024;

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

std::string SizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                             : std::to_string(bytes) + " bytes";
}

// Closes the descriptor when the read ends, whichever way.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int Get() const { return fd_; }

private:
    int fd_;
};

// Reads up to maxBytes + 1 bytes, the one past the limit telling a file that grew while read.
std::optional<std::string> ReadAll(int fd, std::size_t expected, std::size_t maxBytes,
                                   std::string& problem) {
    std::string bytes;
    bytes.reserve(expected);
    std::array<char, kChunkBytes> chunk;
    while (true) {
        const std::size_t want = std::min(chunk.size(), maxBytes + 1 - bytes.size());
        const ssize_t n = ::read(fd, chunk.data(), want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            problem = ErrorText(errno);
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) {
            problem = "larger than " + SizeText(maxBytes);
            return std::nullopt;
        }
    }
}

} // namespace

std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, std::size_t maxBytes,
                                         std::string& problem) {
    // Looked at before it is opened: opening a serial port would already change its lines.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        problem = ErrorText(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
        return std::nullopt;
    }
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        problem = ErrorText(errno);
        return std::nullopt;
    }
    // And again as opened, since the name may stand for something else by now.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "not a regular file";
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        problem = "larger than " + SizeText(maxBytes);
        return std::nullopt;
    }
    return ReadAll(fd.Get(), static_cast<std::size_t>(info.st_size), maxBytes, problem);
}

bool IsBlankLine(std::string_view line) {
    return std::ranges::all_of(line, [](char c) { return IsBlank(c) || c == ';'; });
}

void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields) {
    fields.clear();
    while (true) {
        const std::size_t end = line.find(separator);
        std::string_view field = Trim(line.substr(0, end));
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
            field = Trim(field.substr(1, field.size() - 2));
        }
        fields.push_back(field);
        if (end == std::string_view::npos) {
            return;
        }
        line.remove_prefix(end + 1);
    }
}

namespace {

// One quoted field from text, which starts after its opening quote; the text is left after the
// field's closing quote.
std::string QuotedField(std::string_view& text) {
    std::string field;
    while (!text.empty()) {
        const char c = text.front();
        text.remove_prefix(1);
        if (c != '"') {
            field += c;
        } else if (!text.empty() && text.front() == '"') {
            field += '"';
            text.remove_prefix(1);
        } else {
            break;
        }
    }
    return field;
}

} // namespace

void SplitQuotedFields(std::string_view line, char separator, std::vector<std::string>& fields) {
    fields.clear();
    while (true) {
        line = TrimFront(line, separator);
        std::string field;
        if (!line.empty() && line.front() == '"') {
            line.remove_prefix(1);
            field = QuotedField(line);
        }
        const std::size_t end = line.find(separator);
        // Blanks after a closing quote belong to no field.
        field += Trim(line.substr(0, end));
        fields.push_back(std::move(field));
        if (end == std::string_view::npos) {
            return;
        }
        line.remove_prefix(end + 1);
    }
}

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t max) {
    text = Trim(text);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

void SkippedLines::Add(std::size_t lineNumber) {
    ++count_;
    if (first_.size() < kListed) {
        first_.push_back(lineNumber);
    }
}

std::string SkippedLines::Text() const {
    if (count_ == 0) {
        return {};
    }
    std::string text = "skipped " + std::to_string(count_) + (count_ == 1 ? " line" : " lines") +
                       " that could not be read (line ";
    for (std::size_t i = 0; i < first_.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(first_[i]);
    }
    text += count_ > first_.size() ? ", …)" : ")";
    return text;
}

void SkippedLines::Report(const std::filesystem::path& file, LoadNotes& notes) const {
    if (count_ != 0) {
        notes.warnings.push_back(file.filename().string() + ": " + Text());
    }
}

} // namespace kelvora
