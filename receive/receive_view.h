#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelvora {

class KelvoraDataFunctions;

// What the receive handlers need of the window. They run on the main thread only.
class ReceiveView {
public:
    // One NMEA line of the NMEA pane: the line's bytes with its CR and without its LF.
    virtual void AppendNmeaLine(std::span<const std::uint8_t> text) = 0;
    // One line of the receiver frame pane.
    virtual void AppendFrameLine(std::string_view text) = 0;
    virtual void SetPiCaption(std::string_view text) = 0;
    virtual void SetStationCaption(std::string_view text) = 0;
    virtual void SetMessageCountCaption(std::string_view text) = 0;
    virtual KelvoraDataFunctions& TmcTable() = 0;
    // The device has gone away: the reader has stopped reading and ends once this returns.
    // Called once per reader, through the hand-over.
    virtual void PortLost() = 0;
    // After the handlers of one NMEA line, whatever its checksum: the line up to its LF.
    virtual void NmeaLineHandled(std::span<const std::uint8_t> /*line*/) {}
    // After the handlers of one receiver frame: its bytes from the opening to the closing 0x3F.
    virtual void FrameHandled(std::span<const std::uint8_t> /*frame*/) {}
    // Called once the handlers of the units handed over together have run (also when one of
    // them failed): the window may keep caption changes until here, since it cannot repaint in
    // between.
    virtual void UnitsHandled() {}

protected:
    ~ReceiveView() = default;
};

} // namespace kelvora
