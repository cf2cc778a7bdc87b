#include "profile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::profile {
namespace {

enum class Shape : std::uint8_t { Integer, Text, Flag, Texts, Commands, Path };

struct Key {
    std::string_view name;
    Shape shape;
};

// The keys a profile knows, each named as its option without "--".
constexpr std::array<Key, 12> kKeys = {{{"baud", Shape::Integer},
                                        {"for", Shape::Text},
                                        {"settle", Shape::Text},
                                        {"until-pass", Shape::Flag},
                                        {"expect", Shape::Texts},
                                        {"send", Shape::Commands},
                                        {"event-list", Shape::Path},
                                        {"location-table", Shape::Path},
                                        {"reference", Shape::Text},
                                        {"ttff-trials", Shape::Integer},
                                        {"reset-command", Shape::Text},
                                        {"ttff-timeout", Shape::Text}}};

// The commands of "send", each an inline table with one of these keys.
constexpr std::array<Key, 3> kCommandKeys = {
    {{"hex", Shape::Text}, {"nmea", Shape::Text}, {"freq", Shape::Integer}}};

std::string KnownNames(std::span<const Key> keys) {
    std::string names;
    for (const Key& key : keys)
        names += (names.empty() ? "" : ", ") + std::string(key.name);
    return names;
}

const Key* FindKey(std::span<const Key> keys, std::string_view name) {
    const auto found =
        std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == name; });
    return found == keys.end() ? nullptr : &*found;
}

int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// RFC 3629: the offset of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and values past U+10FFFF included), or text.size().
std::size_t FirstInvalidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + length > text.size())
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return text.size();
}

int LineAt(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

class Reader {
public:
    Reader(std::string_view name, std::string_view baseDir) : name_(name), baseDir_(baseDir) {}

    void Read(const toml::table& table) {
        for (const auto& [key, node] : table) {
            const Key* known = FindKey(kKeys, key.str());
            if (known == nullptr) {
                Fail(LineOf(node), "unknown key '" + std::string(key.str()) +
                                       "' (known: " + KnownNames(kKeys) + ")");
                return;
            }
            Take(*known, node);
            if (!read_.error.empty())
                return;
        }
    }

    void Fail(int line, const std::string& why) {
        if (read_.error.empty())
            read_.error =
                std::string(name_) + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why;
    }

    ProfileRead Result() && {
        if (!read_.error.empty())
            read_.settings.clear();
        // A TOML table is walked in the order of its keys; the settings keep the file's.
        std::stable_sort(read_.settings.begin(), read_.settings.end(),
                         [](const Setting& a, const Setting& b) { return a.line < b.line; });
        return std::move(read_);
    }

private:
    void Add(std::string_view name, std::string value, int line) {
        read_.settings.push_back({"--" + std::string(name), std::move(value), line});
    }

    void Take(const Key& key, const toml::node& node) {
        const int line = LineOf(node);
        switch (key.shape) {
        case Shape::Integer:
        case Shape::Text:
        case Shape::Path:
            TakeScalar(key, key.name, node);
            return;
        case Shape::Flag:
            if (!node.is_boolean())
                return Fail(line, std::string(key.name) + " must be true or false");
            if (node.as_boolean()->get())
                Add(key.name, {}, line);
            return;
        case Shape::Texts:
            if (!node.is_array())
                return Fail(line, std::string(key.name) + " must be a list of texts");
            for (const toml::node& item : *node.as_array())
                TakeScalar({key.name, Shape::Text}, key.name, item);
            return;
        case Shape::Commands:
            if (!node.is_array())
                return Fail(line, std::string(key.name) + " must be a list of commands");
            for (const toml::node& item : *node.as_array())
                TakeCommand(item);
            return;
        }
    }

    // One command of "send": { hex = "..." }, { nmea = "..." } or { freq = N }.
    void TakeCommand(const toml::node& node) {
        const toml::table* command = node.as_table();
        if (command == nullptr || command->size() != 1)
            return Fail(LineOf(node), "each command of send is one of { " +
                                          KnownNames(kCommandKeys) + " = ... }");
        for (const auto& [key, value] : *command) {
            const Key* known = FindKey(kCommandKeys, key.str());
            if (known == nullptr)
                return Fail(LineOf(value), "unknown command '" + std::string(key.str()) +
                                               "' (known: " + KnownNames(kCommandKeys) + ")");
            // --freq, --send-hex, --send-nmea
            const std::string option =
                known->name == "freq" ? "freq" : "send-" + std::string(known->name);
            TakeScalar(*known, option, value);
        }
    }

    void TakeScalar(const Key& key, std::string_view option, const toml::node& node) {
        const int line = LineOf(node);
        if (key.shape == Shape::Integer) {
            if (!node.is_integer())
                return Fail(line, std::string(key.name) + " must be a whole number");
            return Add(option, std::to_string(node.as_integer()->get()), line);
        }
        if (!node.is_string())
            return Fail(line, std::string(key.name) + " must be a text in quotes");
        std::string text = node.as_string()->get();
        if (key.shape == Shape::Path && !text.empty() && !baseDir_.empty() &&
            std::filesystem::path(text).is_relative())
            text = (std::filesystem::path(baseDir_) / text).string();
        Add(option, std::move(text), line);
    }

    std::string_view name_;
    std::string_view baseDir_;
    ProfileRead read_;
};

} // namespace

ProfileRead ParseProfile(std::string_view text, std::string_view name, std::string_view baseDir) {
    Reader reader(name, baseDir);
    if (text.size() > kMaxProfileBytes) {
        reader.Fail(0, "larger than " + std::to_string(kMaxProfileBytes / 1024) +
                           " KiB; not a profile");
    } else if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        reader.Fail(0, "empty; a profile needs at least one setting");
    } else if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        reader.Fail(LineAt(text, nul), "binary data (a NUL byte); a profile is TOML text");
    } else if (const std::size_t bad = FirstInvalidUtf8(text); bad != text.size()) {
        reader.Fail(LineAt(text, bad), "not UTF-8 text");
    } else {
        try {
            reader.Read(toml::parse(text, name));
        } catch (const toml::parse_error& error) {
            reader.Fail(static_cast<int>(error.source().begin.line),
                        std::string(error.description()));
        }
    }
    return std::move(reader).Result();
}

ProfileRead ReadProfile(const std::string& path) {
    ProfileRead read;
    const auto fail = [&](const std::string& why) {
        read.error = path + ": " + why;
        return read;
    };
    // A device, FIFO or directory is refused before it is opened: opening a terminal would
    // raise its modem lines, a FIFO would block.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail("not a regular file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(std::strerror(errno));
    // Checked again on what was opened, in case the name was replaced in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    std::string text;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while (text.size() <= kMaxProfileBytes && (n = ::read(fd, buffer.data(), buffer.size())) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    const int readErrno = errno;
    ::close(fd);
    if (n < 0)
        return fail(std::strerror(readErrno));
    return ParseProfile(text, path, std::filesystem::path(path).parent_path().string());
}

} // namespace kelvora::profile
