// Splits the receiver's byte stream into NMEA lines and binary frames.
//
// The receiver interleaves NMEA 0183 lines, ended by CR LF, with binary frames that begin and
// end with 0x3F, on one stream without escaping; reads may stop anywhere inside either kind.
// Resync rule: outside a frame every 0x3F opens one, and inside a frame a 0x3F closes it only
// once the frame holds kMinFrameLength bytes (an earlier 0x3F is data). A frame that fills its
// buffer without ending is discarded together with what follows up to and including the next
// 0x3F or CR LF, whichever comes first; at a CR LF, the line the frame broke into goes too. A line
// that fills its buffer is discarded together with the rest of it, up to and including the next LF
// outside a frame, so that its tail is never taken for a line; frames within it still count.

#include "stream_splitter.h"

namespace kelvora {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;

bool EndsInCrLf(const ReceiveBuffers& buffers) {
    const std::int32_t length = buffers.NmeaLength;
    return length >= 2 && buffers.NmeaBuffer[length - 2] == kCarriageReturn &&
           buffers.NmeaBuffer[length - 1] == kLineFeed;
}

RouteResult OpenFrame(ReceiveBuffers& buffers) {
    buffers.FrameBuffer[0] = kFrameDelimiter;
    buffers.FrameLength = 1;
    buffers.InFrame = kInsideFrame;
    return RouteResult::Stored;
}

RouteResult StoreLineByte(ReceiveBuffers& buffers, std::uint8_t b) {
    if (buffers.SkippingLineTail) {
        buffers.SkippingLineTail = b != kLineFeed;
        return RouteResult::TailSkipped;
    }
    buffers.NmeaBuffer[buffers.NmeaLength++] = b;
    if (buffers.NmeaLength >= kMaxUnitLength && !EndsInCrLf(buffers)) {
        buffers.NmeaLength = 0;
        // A line that ends in its last byte leaves nothing to skip.
        buffers.SkippingLineTail = b != kLineFeed;
        return RouteResult::LineDropped;
    }
    return RouteResult::Stored;
}

RouteResult StoreFrameByte(ReceiveBuffers& buffers, std::uint8_t b) {
    buffers.FrameBuffer[buffers.FrameLength++] = b;
    if (b == kFrameDelimiter && buffers.FrameLength >= kMinFrameLength) {
        buffers.FrameBuffer[buffers.FrameLength] = 0;
        buffers.InFrame = kBetweenFrames;
        return RouteResult::FrameComplete;
    }
    if (buffers.FrameLength >= kMaxUnitLength) {
        buffers.FrameLength = 0;
        buffers.InFrame = kBetweenFrames;
        buffers.SkippingFrameTail = true;
        buffers.FrameTailAfterCr = false;
        return RouteResult::FrameDropped;
    }
    return RouteResult::Stored;
}

RouteResult SkipFrameTailByte(ReceiveBuffers& buffers, std::uint8_t b) {
    const bool lineEnd = buffers.FrameTailAfterCr && b == kLineFeed;
    buffers.SkippingFrameTail = !(b == kFrameDelimiter || lineEnd);
    buffers.FrameTailAfterCr = b == kCarriageReturn;
    // The LF is the next one outside a frame for a dropped line's tail as well.
    if (b == kLineFeed) {
        buffers.SkippingLineTail = false;
    }
    // A line that the frame broke into ended in the skipped bytes: what is left of it would
    // join the next sentence.
    if (lineEnd) {
        buffers.NmeaLength = 0;
    }
    return RouteResult::TailSkipped;
}

} // namespace

void ResetBuffers(ReceiveBuffers& buffers) {
    buffers.NmeaLength = 0;
    buffers.FrameLength = 0;
    buffers.InFrame = kBetweenFrames;
    buffers.SkippingLineTail = false;
    buffers.SkippingFrameTail = false;
    buffers.FrameTailAfterCr = false;
}

RouteResult RouteByte(ReceiveBuffers& buffers, std::uint8_t b) {
    if (buffers.InFrame == kInsideFrame) {
        return StoreFrameByte(buffers, b);
    }
    if (buffers.SkippingFrameTail) {
        return SkipFrameTailByte(buffers, b);
    }
    return b == kFrameDelimiter ? OpenFrame(buffers) : StoreLineByte(buffers, b);
}

bool LineComplete(ReceiveBuffers& buffers) {
    if (!EndsInCrLf(buffers)) {
        return false;
    }
    buffers.NmeaBuffer[buffers.NmeaLength] = 0;
    return true;
}

} // namespace kelvora
