#include "read_functions.h"

#include "receive_view.h"
#include "receiver_frame.h"

#include <chrono>
#include <span>
#include <string>
#include <thread>

namespace kelvora {

ReadModuleState ReadModule;

namespace {

std::span<const std::uint8_t> lineOf(const ReceiveBuffers& b) {
    return {b.NmeaBuffer.data(), static_cast<std::size_t>(b.NmeaLength)};
}

std::span<const std::uint8_t> frameOf(const ReceiveBuffers& b) {
    return {b.FrameBuffer.data(), static_cast<std::size_t>(b.FrameLength)};
}

} // namespace

KelvoraReadFunctions::KelvoraReadFunctions(bool createSuspended, kelvora::PortHandle portHandle,
                                           ReceiveView& view)
    : PortHandle(portHandle), view_(view) {
    ReadModule.SentenceCounters = {};
    ResetBuffers(ReadModule.Buffers);
    if (!createSuspended)
        Start();
}

KelvoraReadFunctions::~KelvoraReadFunctions() {
    // Stop here, while the reader's own members still exist.
    Terminate();
    WaitFor();
}

void KelvoraReadFunctions::Execute() {
    // The thread runs at the normal priority it was created with.
    ResetBuffers(splitter_);
    while (!Terminated()) {
        std::uint32_t got = 0;
        // A failed read is a read without a byte; a device that has gone ends the reader.
        if (ReadWaitingBytes(PortHandle, input_.data(), kReceiveBufferSize, got) ==
            ReadResult::DeviceGone) {
            Synchronize<&KelvoraReadFunctions::ReportPortLost>(this);
            return;
        }
        HandOver(std::span(input_).first(got));
        if (got == 0 || Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void KelvoraReadFunctions::HandOver(std::span<const std::uint8_t> received) {
    // One hand-over per read, unless the batch fills up first; once terminating, what is left
    // of the read is dropped like a partial unit.
    while (!received.empty()) {
        received = received.subspan(SplitIntoBatch(splitter_, received, batch_));
        if (!batch_.Empty()) {
            Synchronize<&KelvoraReadFunctions::ShowUnits>(this);
            batch_.Clear();
        }
        if (Terminated())
            return;
    }
}

void KelvoraReadFunctions::ShowUnits() {
    ReceiveBuffers& b = ReadModule.Buffers;
    try {
        for (std::int32_t i = 0; i < batch_.Count(); ++i) {
            if (batch_.LoadUnit(i, b) == UnitKind::ReceiverFrame) {
                ShowReceiverFrame();
                b.FrameLength = 0;
            } else {
                ShowNmeaLine();
                b.NmeaLength = 0;
            }
        }
    } catch (...) {
        view_.UnitsHandled();
        throw;
    }
    view_.UnitsHandled();
}

void KelvoraReadFunctions::ShowNmeaLine() {
    // The line with its CR and without its LF.
    view_.AppendNmeaLine(lineOf(ReadModule.Buffers).first(ReadModule.Buffers.NmeaLength - 1));
    EvaluateNmeaSentence();
    view_.NmeaLineHandled(lineOf(ReadModule.Buffers));
}

void KelvoraReadFunctions::ReportPortLost() {
    view_.PortLost();
}

void KelvoraReadFunctions::EvaluateNmeaSentence() {
    kelvora::EvaluateNmeaSentence(lineOf(ReadModule.Buffers), ReadModule.SentenceCounters);
}

void KelvoraReadFunctions::ShowReceiverFrame() {
    view_.AppendFrameLine(ReceiverFrameLogLine(frameOf(ReadModule.Buffers)));
    DecodeReceiverFrame();
    view_.FrameHandled(frameOf(ReadModule.Buffers));
}

void KelvoraReadFunctions::DecodeReceiverFrame() {
    KelvoraDataFunctions& table = view_.TmcTable();
    FrameReadout readout = kelvora::DecodeReceiverFrame(frameOf(ReadModule.Buffers), table);
    view_.SetPiCaption(readout.PiText);
    view_.SetStationCaption(readout.StationName);
    view_.SetMessageCountCaption(std::to_string(table.GetCount()));
}

} // namespace kelvora
