#pragma once
// Reads a recorded session back, chunk by chunk, without trusting the file.
//
// Every length is checked against the rules of pcapng and against what the file holds before
// anything is read or allocated by it; a block longer than pcapng::kMaxBlockLength is refused.
// What cannot be read ends the reading with a problem that names the byte where it is:
//   - Complete: the file ended after a whole block;
//   - CutOff: the file ends inside its last block, as a crash while recording leaves it; every
//     chunk before that block has been given;
//   - Damaged: a block breaks the rules (a length that is no multiple of four, lengths at the
//     two ends that differ, an unknown interface, a time that goes back...); every chunk before
//     it has been given.
// Blocks of types that a session does not use are skipped, as pcapng asks of readers.
// Files of either byte order are read.
#include "session_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvora::session {

class Reader {
public:
    enum class End { NotYet, Complete, CutOff, Damaged };

    // Opens a session file (a regular file or a link to one) and reads its header. nullptr with
    // the reason, which names the file, in error.
    [[nodiscard]] static std::unique_ptr<Reader> Open(const std::string& path, std::string& error);
    // The same over bytes in memory, which must outlive the reader.
    [[nodiscard]] static std::unique_ptr<Reader> FromBytes(std::span<const std::uint8_t> bytes,
                                                           std::string& error);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader();

    [[nodiscard]] const SessionInfo& Info() const { return info_; }
    // The next chunk; its bytes stay valid until the next call. False at the end of what can be
    // read: Status() and Problem() tell why.
    bool Next(Chunk& chunk);
    [[nodiscard]] End Status() const { return end_; }
    // "byte N: ..." for a cut-off or damaged file; empty otherwise.
    [[nodiscard]] const std::string& Problem() const { return problem_; }

    // Where the next block begins, and the time of the chunk before it; SeekTo goes back there.
    [[nodiscard]] std::uint64_t Position() const { return position_; }
    [[nodiscard]] std::int64_t LastMicros() const { return lastMicros_; }
    void SeekTo(std::uint64_t position, std::int64_t lastMicros);
    // Back to the first chunk.
    void Rewind() { SeekTo(firstBlock_, 0); }
    // The file's size when it was opened.
    [[nodiscard]] std::uint64_t FileSize() const { return fileSize_; }

private:
    struct Interface {
        Direction Dir = Direction::Received;
        std::uint64_t Offset = 0; // of its description block
    };
    struct Block {
        std::uint32_t Type = 0;
        std::span<const std::uint8_t> Body; // between the length words
    };

    Reader(int fd, std::span<const std::uint8_t> memory, std::uint64_t fileSize);
    bool ReadHeader(std::string& error);
    // The block at position_, read whole; false at the end or a problem.
    bool NextBlock(Block& block);
    bool Available(std::uint64_t offset, std::size_t length);
    [[nodiscard]] std::uint64_t BytesLeft() const;
    [[nodiscard]] std::uint32_t Word(std::span<const std::uint8_t> bytes, std::size_t at) const;
    [[nodiscard]] std::uint16_t Half(std::span<const std::uint8_t> bytes, std::size_t at) const;
    // Calls visit(code, value, file offset) for each option of body from `from` on, until the
    // end option; false when an option breaks its block or visit says false.
    template <class Visit>
    bool ForEachOption(std::span<const std::uint8_t> body, std::size_t from, Visit visit);
    bool ReadSectionHeader(const Block& block);
    bool ReadInterface(const Block& block);
    bool ReadPacket(const Block& block, Chunk& chunk);
    bool Fail(End end, std::uint64_t at, const std::string& what);

    const int fd_;
    const std::span<const std::uint8_t> memory_;
    const std::uint64_t fileSize_;
    // A window on the file: buffer_ holds the bytes from bufferOffset_ on.
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferOffset_ = 0;
    std::span<const std::uint8_t> window_;

    bool swapped_ = false;
    SessionInfo info_;
    std::vector<Interface> interfaces_;
    std::uint64_t position_ = 0;
    std::uint64_t blockStart_ = 0;
    std::uint64_t firstBlock_ = 0;
    std::int64_t lastMicros_ = 0;
    End end_ = End::NotYet;
    std::string problem_;
};

} // namespace kelvora::session
