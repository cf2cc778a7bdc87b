#pragma once

#include <array>
#include <cstdint>

namespace kelvora {

inline constexpr std::int32_t kReceiveBufferSize = 4096;

// A unit is handed on with a zero byte behind its last byte, so it holds at most this many bytes.
inline constexpr std::int32_t kMaxUnitLength = kReceiveBufferSize - 1;

// The receiver encloses its binary frames in this byte ('?').
inline constexpr std::uint8_t kFrameDelimiter = 0x3F;

// Opening delimiter, PI code, blocks B, C and D, closing delimiter.
inline constexpr std::int32_t kMinFrameLength = 10;

// The two states of the splitter, held in ReceiveBuffers::InFrame.
inline constexpr std::uint8_t kBetweenFrames = 0; // bytes go to the line; a 0x3F opens a frame
inline constexpr std::uint8_t kInsideFrame = 1;   // bytes go to the frame until it can be closed

// The receive path's state: one instance for the program lives in the reader.
struct ReceiveBuffers {
    std::array<std::uint8_t, kReceiveBufferSize> NmeaBuffer{};
    std::int32_t NmeaLength = 0;
    std::array<std::uint8_t, kReceiveBufferSize> FrameBuffer{};
    std::int32_t FrameLength = 0;
    std::uint8_t InFrame = kBetweenFrames;
    // Set when a line was dropped at the buffer's capacity: the rest of it, up to and
    // including the next LF outside a frame, is dropped too, so no tail passes for a line.
    bool SkippingLineTail = false;
    // Set when a frame was dropped at the buffer's capacity: what follows is dropped up to and
    // including the next 0x3F (most likely the frame's own closing byte) or the next CR LF
    // (a frame whose closing byte was lost is usually followed by a sentence), whichever
    // comes first, so that neither its tail nor its closing byte pass for a line or a frame.
    // At a CR LF the line in progress goes too: its rest was among the skipped bytes.
    bool SkippingFrameTail = false;
    // While skipping a frame's tail: the byte before was a CR.
    bool FrameTailAfterCr = false;
};

// Drops any partial line or frame and leaves the splitter between frames.
void ResetBuffers(ReceiveBuffers& buffers);

enum class RouteResult {
    Stored,        // the byte joined the current line or frame
    FrameComplete, // the byte closed a frame, which waits in FrameBuffer to be handed on
    LineDropped,   // the line reached its capacity without CR LF and was discarded
    TailSkipped,   // the byte belonged to the rest of a dropped line or frame and was discarded
    FrameDropped,  // the frame reached its capacity without a closing 0x3F and was discarded
};

// Routes one received byte to the line or the frame. On FrameComplete the frame is in
// FrameBuffer[0..FrameLength-1] with a zero byte at FrameBuffer[FrameLength] and InFrame is
// kBetweenFrames; the caller hands it on and then sets FrameLength to 0.
[[nodiscard]] RouteResult RouteByte(ReceiveBuffers& buffers, std::uint8_t b);

// The line-end test, made after every read attempt: true when the line holds at least two
// bytes and ends in CR LF, with a zero byte then stored at NmeaBuffer[NmeaLength]. The caller
// hands the line on and then sets NmeaLength to 0.
[[nodiscard]] bool LineComplete(ReceiveBuffers& buffers);

} // namespace kelvora
