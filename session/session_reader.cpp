/*
 * Walks a pcapng session block by block, from a descriptor or from memory, and turns its packet
 * blocks into chunks. The section header and the interface descriptions are read first, since
 * packets refer to interfaces by number and take their direction from them; Next goes on from
 * there. Blocks are seen through window_, which Available sets, so a body or a chunk's bytes hold
 * only until the next block is read. A failure within a block goes through Fail into end_ and
 * problem_, and NextBlock then gives nothing more until SeekTo clears them.
 */
#include "session_reader.h"

#include "pcapng.h"
#include "regular_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::session {
namespace {

constexpr std::size_t kReadSize = 1u << 20;
// Bounds interfaces_, which would otherwise grow with each description a file holds.
constexpr std::size_t kMaxInterfaces = 16;
// The line break belongs to the mark, so a first line that merely begins with these words does not
// match.
constexpr std::string_view kSessionMark = "Kelvora session\n";

std::string_view TextOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The value of `key=` among the lines of text, or an empty view.
std::string_view ValueOf(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // The '=' must follow the key directly, so that "start" does not match the line
        // "start_us=5". The first matching line wins, and a key with nothing after its '=' looks
        // the same as a missing one.
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == '=')
            return line.substr(key.size() + 1);
        at = end + 1;
    }
    return {};
}

template <class Number> bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "12x" is refused by where it
    // ended. Empty text fails as well, which is how a missing key is noticed.
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::unique_ptr<Reader> Reader::Open(const std::string& path, std::string& error) {
    const int fd = files::OpenRegularFileForReading(path, error);
    if (fd < 0) {
        error = path + ": " + error;
        return nullptr;
    }
    struct stat info {};
    fstat(fd, &info);
    // The reader owns fd from here on, so the failing return below closes it through the
    // destructor.
    std::unique_ptr<Reader> reader(new Reader(fd, {}, static_cast<std::uint64_t>(info.st_size)));
    if (!reader->ReadHeader(error)) {
        error = path + ": " + error;
        return nullptr;
    }
    return reader;
}

std::unique_ptr<Reader> Reader::FromBytes(std::span<const std::uint8_t> bytes, std::string& error) {
    // A descriptor of -1 makes Available and BytesLeft work on the bytes in memory.
    std::unique_ptr<Reader> reader(new Reader(-1, bytes, bytes.size()));
    if (!reader->ReadHeader(error))
        return nullptr;
    return reader;
}

Reader::Reader(int fd, std::span<const std::uint8_t> memory, std::uint64_t fileSize)
    : fd_(fd), memory_(memory), fileSize_(fileSize) {}

Reader::~Reader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool Reader::ReadHeader(std::string& error) {
    Block block;
    // The section header's type reads the same in both byte orders, so it can be tested before
    // swapped_ is known. The 12 bytes are type, length and magic.
    if (!Available(0, 12) || Word(window_, 0) != pcapng::kSectionHeader) {
        error = "not a recorded session: a pcapng file begins with a section header block";
        return false;
    }
    const std::uint32_t magic = Word(window_, 8);
    // The magic settles the byte order before any length is used. Bytes 1A 2B 3C 4D read as
    // 0x4D3C2B1A at first; with swapped_ set, the same bytes give 0x1A2B3C4D.
    if (magic != pcapng::kByteOrderMagic) {
        swapped_ = true;
        if (Word(window_, 8) != pcapng::kByteOrderMagic) {
            error = "not a recorded session: byte 8: no pcapng byte-order magic";
            return false;
        }
    }
    if (!NextBlock(block) || !ReadSectionHeader(block)) {
        error = problem_.empty() ? "the file ends before its first block does" : problem_;
        return false;
    }
    // The interfaces follow the section header; the chunks begin after them.
    while (true) {
        // Kept so that the first block that is no interface description can be given back and read
        // again by Next.
        const std::uint64_t at = position_;
        if (!NextBlock(block)) {
            if (end_ == End::Damaged || end_ == End::CutOff) {
                error = problem_;
                return false;
            }
            break;
        }
        if (block.Type != pcapng::kInterfaceDescription) {
            position_ = at;
            break;
        }
        if (!ReadInterface(block)) {
            error = problem_;
            return false;
        }
    }
    // A session without chunks has already reached Complete here. Next must find that end itself,
    // so the status starts afresh.
    end_ = End::NotYet;
    // The interfaces read above lie before this position, so Rewind keeps them.
    firstBlock_ = position_;
    return true;
}

bool Reader::Available(std::uint64_t offset, std::size_t length) {
    if (fd_ < 0) {
        // The offset is tested first, so that the subtraction cannot wrap around.
        if (offset > memory_.size() || memory_.size() - offset < length)
            return false;
        window_ = memory_.subspan(offset, length);
        return true;
    }
    // A refill overwrites buffer_ and may move it, which ends the life of spans taken from it
    // earlier.
    if (offset < bufferOffset_ || offset + length > bufferOffset_ + buffer_.size()) {
        // Refill from offset, at least a read's worth, so that small blocks cost no call each.
        buffer_.resize(std::max(kReadSize, length));
        std::size_t got = 0;
        while (got < buffer_.size()) {
            const ssize_t n = ::pread(fd_, buffer_.data() + got, buffer_.size() - got,
                                      static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // Cut to what was really read, even when that is too little: BytesLeft counts these bytes
        // to tell a cut from an end.
        buffer_.resize(got);
        bufferOffset_ = offset;
        if (got < length)
            return false;
    }
    window_ = std::span<const std::uint8_t>(buffer_).subspan(offset - bufferOffset_, length);
    return true;
}

// Meant for the moment after Available has failed at position_. A result above 0 means that a
// block was begun there but not finished.
std::uint64_t Reader::BytesLeft() const {
    if (fd_ < 0)
        return memory_.size() > position_ ? memory_.size() - position_ : 0;
    // After a failed Available, the buffer holds what the file has from position_ on.
    return bufferOffset_ == position_ ? buffer_.size() : 0;
}

std::uint32_t Reader::Word(std::span<const std::uint8_t> bytes, std::size_t at) const {
    std::uint32_t value = 0;
    // Put together byte by byte, so the machine's own byte order does not matter. Bytes 01 02 00
    // 00 give 513, or 0x01020000 when swapped_. The caller makes sure that four bytes are there.
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{bytes[at + i]} << (swapped_ ? 8 * (3 - i) : 8 * i);
    return value;
}

std::uint16_t Reader::Half(std::span<const std::uint8_t> bytes, std::size_t at) const {
    return swapped_ ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1])
                    : static_cast<std::uint16_t>(bytes[at + 1] << 8 | bytes[at]);
}

// Returns false so that callers, option visitors among them, can report and leave in one
// statement.
bool Reader::Fail(End end, std::uint64_t at, const std::string& what) {
    end_ = end;
    problem_ = "byte " + std::to_string(at) + ": " + what;
    return false;
}

bool Reader::NextBlock(Block& block) {
    if (end_ != End::NotYet)
        return false;
    // position_ moves past the block before its body is parsed, so later problems take their place
    // from blockStart_.
    blockStart_ = position_;
    if (!Available(position_, 8)) {
        if (BytesLeft() > 0)
            return Fail(End::CutOff, position_,
                        "the file ends inside a block's length: the recording was cut off");
        end_ = End::Complete;
        return false;
    }
    const std::uint32_t type = Word(window_, 0);
    const std::uint32_t length = Word(window_, 4);
    // The lower bound also keeps the subtractions from length further down from wrapping around.
    if (length < pcapng::kBlockOverhead || length % 4 != 0)
        return Fail(End::Damaged, position_,
                    "block length " + std::to_string(length) +
                        " is no multiple of 4 of at least 12");
    // Must come before Available is asked for the whole block, since that sizes buffer_ by the
    // length.
    if (length > pcapng::kMaxBlockLength)
        return Fail(End::Damaged, position_,
                    "block length " + std::to_string(length) + " exceeds the " +
                        std::to_string(pcapng::kMaxBlockLength) + " bytes a block may have");
    if (!Available(position_, length))
        return Fail(End::CutOff, position_,
                    "the file ends inside a block of " + std::to_string(length) +
                        " bytes: the recording was cut off");
    if (Word(window_, length - 4) != length)
        return Fail(End::Damaged, position_,
                    "the block's length at its end differs from the " + std::to_string(length) +
                        " at its start");
    block.Type = type;
    // Leaves out type and length in front and the repeated length behind: a block of 32 bytes has
    // a body of 20.
    block.Body = window_.subspan(8, length - pcapng::kBlockOverhead);
    position_ += length;
    return true;
}

template <class Visit>
bool Reader::ForEachOption(std::span<const std::uint8_t> body, std::size_t from, Visit visit) {
    // Fewer than four bytes cannot hold an option's code and length, so the walk also ends well
    // without an end option.
    for (std::size_t at = from; at + 4 <= body.size();) {
        const std::uint16_t code = Half(body, at);
        const std::uint16_t length = Half(body, at + 2);
        // The body begins 8 bytes into its block, after type and length.
        const std::uint64_t place = blockStart_ + 8 + at;
        if (code == pcapng::kOptEnd)
            break;
        if (at + 4 + length > body.size())
            return Fail(End::Damaged, place, "an option runs past its block");
        if (!visit(code, body.subspan(at + 4, length), place))
            return false;
        // Values are padded to four bytes: one of length 5 moves on by 4 + 8 = 12.
        at += 4 + ((length + 3u) & ~3u);
    }
    return true;
}

bool Reader::ReadSectionHeader(const Block& block) {
    const auto& body = block.Body;
    // Magic, version and section length fill 16 bytes; the options follow them.
    if (body.size() < 16)
        return Fail(End::Damaged, blockStart_, "the section header is too short");
    if (Half(body, 4) != 1)
        return Fail(End::Damaged, blockStart_,
                    "pcapng version " + std::to_string(Half(body, 4)) + " is not 1");
    bool marked = false;
    const bool read =
        ForEachOption(body, 16, [&](std::uint16_t code, auto value, std::uint64_t at) {
            const std::string_view text = TextOf(value);
            if (code == pcapng::kShbUserAppl)
                info_.Program = std::string(text);
            // Other options, and comments without the mark, are passed over, so a file may carry
            // further comments of its own.
            if (code != pcapng::kOptComment || text.substr(0, kSessionMark.size()) != kSessionMark)
                return true;
            marked = true;
            if (!ParseNumber(ValueOf(text, "format"), info_.FormatVersion) ||
                !ParseNumber(ValueOf(text, "start_us"), info_.StartMicros))
                return Fail(End::Damaged, at,
                            "the session comment lacks a format or start_us number");
            if (info_.FormatVersion > kFormatVersion)
                return Fail(End::Damaged, at,
                            "session format " + std::to_string(info_.FormatVersion) +
                                " is newer than the " + std::to_string(kFormatVersion) +
                                " this program reads");
            return true;
        });
    if (!read)
        return false;
    if (!marked)
        return Fail(End::Damaged, blockStart_,
                    "a pcapng file, but not a recorded session: its section header has no"
                    " \"Kelvora session\" comment");
    return true;
}

bool Reader::ReadInterface(const Block& block) {
    const auto& body = block.Body;
    if (body.size() < 8)
        return Fail(End::Damaged, blockStart_, "an interface description is too short");
    const std::uint16_t link = Half(body, 0);
    if (link != pcapng::kLinkTypeUser0)
        return Fail(End::Damaged, blockStart_,
                    "interface " + std::to_string(interfaces_.size()) + " has link type " +
                        std::to_string(link) + "; a session's bytes are link type 147");
    if (interfaces_.size() >= kMaxInterfaces)
        return Fail(End::Damaged, blockStart_,
                    "more than " + std::to_string(kMaxInterfaces) + " interfaces");
    Interface interface;
    interface.Offset = blockStart_;
    // The order of the interfaces decides only when the comment below gives no direction.
    interface.Dir = interfaces_.empty() ? Direction::Received : Direction::Sent;
    std::string name;
    std::string comment;
    std::uint64_t speed = 0;
    const bool read = ForEachOption(body, 8, [&](std::uint16_t code, auto value, std::uint64_t at) {
        if (code == pcapng::kIfName)
            name = TextOf(value);
        if (code == pcapng::kOptComment)
            comment = TextOf(value);
        // The 64-bit speed is in the file's byte order, so its high word comes second in a
        // little-endian file and first in a swapped one. For 115200 the high word is 0.
        if (code == pcapng::kIfSpeed && value.size() == 8)
            speed =
                std::uint64_t{Word(value, swapped_ ? 0 : 4)} << 32 | Word(value, swapped_ ? 4 : 0);
        // 6 stands for 10^-6 seconds. A description without this option passes, as microseconds
        // are pcapng's default.
        if (code == pcapng::kIfTsResol && (value.size() != 1 || value[0] != 6))
            return Fail(End::Damaged, at, "the interface's times are not in microseconds");
        return true;
    });
    if (!read)
        return false;
    const std::string_view direction = ValueOf(comment, "direction");
    if (direction == "received")
        interface.Dir = Direction::Received;
    else if (direction == "sent")
        interface.Dir = Direction::Sent;
    // Once a received interface has given the port a name, later ones leave info_ alone, also when
    // they are read again after a seek.
    if (interface.Dir == Direction::Received && info_.Port.empty()) {
        info_.Port = name;
        info_.Device = ValueOf(comment, "device");
        info_.LineSettings = ValueOf(comment, "line");
        // A speed beyond 32 bits becomes 0, not known, rather than a truncated number.
        info_.BaudRate = speed <= UINT32_MAX ? static_cast<std::uint32_t>(speed) : 0;
    }
    interfaces_.push_back(interface);
    return true;
}

bool Reader::ReadPacket(const Block& block, Chunk& chunk) {
    const auto& body = block.Body;
    // Also keeps the subtraction of kPacketFields below from wrapping around.
    if (body.size() < pcapng::kPacketFields)
        return Fail(End::Damaged, blockStart_, "a packet block is too short");
    const std::uint32_t interface = Word(body, 0);
    if (interface >= interfaces_.size())
        return Fail(End::Damaged, blockStart_,
                    "a packet names interface " + std::to_string(interface) + " of " +
                        std::to_string(interfaces_.size()));
    const std::uint32_t captured = Word(body, 12);
    const std::uint32_t original = Word(body, 16);
    // The body may be longer than the data because of padding: 5 bytes of data sit in a body of
    // 28, which is 20 + 8, and the chunk takes just the 5.
    if (captured > body.size() - pcapng::kPacketFields)
        return Fail(End::Damaged, blockStart_,
                    "a packet of " + std::to_string(captured) + " bytes in a block of " +
                        std::to_string(body.size() + pcapng::kBlockOverhead));
    if (captured != original)
        return Fail(End::Damaged, blockStart_,
                    "a packet kept " + std::to_string(captured) + " of its " +
                        std::to_string(original) + " bytes");
    // The high word comes first in both byte orders; only the bytes within each word are swapped.
    const std::uint64_t time = std::uint64_t{Word(body, 4)} << 32 | Word(body, 8);
    // The unsigned comparison comes first, so that the cast cannot yield a negative time.
    if (time > static_cast<std::uint64_t>(INT64_MAX) ||
        static_cast<std::int64_t>(time) < info_.StartMicros)
        return Fail(End::Damaged, blockStart_, "a packet's time lies before the session's start");
    const std::int64_t micros = static_cast<std::int64_t>(time) - info_.StartMicros;
    // Equal times pass, so several chunks may share one microsecond.
    if (micros < lastMicros_)
        return Fail(End::Damaged, blockStart_,
                    "time goes back from " + std::to_string(lastMicros_) + " to " +
                        std::to_string(micros) + " us");
    lastMicros_ = micros;
    chunk.Dir = interfaces_[interface].Dir;
    chunk.Micros = micros;
    chunk.Bytes = body.subspan(pcapng::kPacketFields, captured);
    return true;
}

// Blocks of other types are skipped by going round the loop. Interfaces described between packets
// are added on the way, so that later packets can name them.
bool Reader::Next(Chunk& chunk) {
    Block block;
    while (NextBlock(block)) {
        if (block.Type == pcapng::kEnhancedPacket)
            return ReadPacket(block, chunk);
        if (block.Type == pcapng::kInterfaceDescription) {
            if (!ReadInterface(block))
                return false;
        } else if (block.Type == pcapng::kSectionHeader) {
            // A new section would number its interfaces from 0 again and could change the byte
            // order.
            return Fail(End::Damaged, blockStart_, "a second section begins; a session has one");
        }
    }
    return false;
}

// position must be the start of a block, as Position() gives it, and lastMicros the value
// LastMicros() had there. With a later time, the chunks after position would be refused as going
// back: after 9 s, one at 2 s counts as damage.
void Reader::SeekTo(std::uint64_t position, std::int64_t lastMicros) {
    // The interfaces described at or after position are read again on the way, so that the
    // same block always meets the same interfaces.
    while (!interfaces_.empty() && interfaces_.back().Offset >= position)
        interfaces_.pop_back();
    position_ = position;
    lastMicros_ = lastMicros;
    end_ = End::NotYet;
    problem_.clear();
}

} // namespace kelvora::session
