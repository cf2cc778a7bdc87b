#include "read_functions.h"

#include "read_tap.h"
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

void ResetModule() {
    ReadModule.SentenceCounters = {};
    ResetBuffers(ReadModule.Buffers);
}

} // namespace

KelvoraReadFunctions::KelvoraReadFunctions(bool createSuspended, kelvora::PortHandle portHandle,
                                           ReceiveView& view, ReadTap* tap)
    : ReceiveHandlers(view), PortHandle(portHandle), tap_(tap) {
    ResetModule();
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
    std::uint32_t taken = 0; // bytes of the last turn
    while (!Terminated()) {
        // After a hand-over, what comes next waits in the port until the next one is due and
        // is then read in one go: a stream wakes the reader about once a hand-over, not once a
        // few bytes. A flood is read on at once.
        if (!pace_.IsDue(HandOverPace::Clock::now()) && !IsFlood(taken)) {
            std::this_thread::sleep_until(pace_.DueAt());
            // Closed meanwhile: what came since stays unread, neither shown nor recorded.
            if (Terminated())
                return;
        }
        std::uint32_t got = 0;
        // A failed read is a read without a byte; a device that has gone ends the reader.
        bool gone = ReadWaitingBytes(PortHandle, input_.data(), kReceiveBufferSize, got) ==
                    ReadResult::DeviceGone;
        Take(got);
        taken = got;
        if (!gone && got > 0)
            gone = !TakeWhatHasArrived(taken);
        HandOverBatch();
        if (gone) {
            Synchronize<&KelvoraReadFunctions::ShowPortLost>(this);
            return;
        }
        if (got == 0 || Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool KelvoraReadFunctions::IsFlood(std::uint32_t taken) const {
    return taken >= kFloodTurn || ReceivedBytesWaiting(PortHandle) >= kFloodWaiting;
}

bool KelvoraReadFunctions::TakeWhatHasArrived(std::uint32_t& taken) {
    // A flood keeps the reader here, handing over each batch as it fills.
    std::uint32_t got = 0;
    do {
        if (ReadArrivedBytes(PortHandle, input_.data(), kReceiveBufferSize, got) ==
            ReadResult::DeviceGone)
            return false;
        Take(got);
        taken += got;
    } while (got > 0 && !Terminated());
    return true;
}

void KelvoraReadFunctions::Take(std::uint32_t got) {
    std::span<const std::uint8_t> received = std::span(input_).first(got);
    if (tap_ && got > 0)
        tap_->BytesRead(received, std::chrono::steady_clock::now());
    // A full batch goes at once, due or not, so that a flood is handed over as fast as it
    // comes. Every unit of a read is handed over, terminating or not: the tap has seen its
    // bytes, so that a recording holds nothing the window did not show.
    while (!received.empty()) {
        received = received.subspan(SplitIntoBatch(splitter_, received, batch_));
        if (!batch_.HasRoomForUnit())
            HandOverBatch();
    }
}

void KelvoraReadFunctions::HandOverBatch() {
    if (batch_.Empty())
        return;
    Synchronize<&KelvoraReadFunctions::ShowUnits>(this);
    batch_.Clear();
    pace_.HandedOver(HandOverPace::Clock::now());
}

void KelvoraReadFunctions::ShowUnits() {
    ShowBatch(batch_);
}

void ReceiveHandlers::ShowBatch(const UnitBatch& batch) {
    ReceiveBuffers& b = ReadModule.Buffers;
    try {
        for (std::int32_t i = 0; i < batch.Count(); ++i) {
            if (batch.LoadUnit(i, b) == UnitKind::ReceiverFrame) {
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

void ReceiveHandlers::ShowNmeaLine() {
    // The line with its CR and without its LF.
    view_.AppendNmeaLine(lineOf(ReadModule.Buffers).first(ReadModule.Buffers.NmeaLength - 1));
    EvaluateNmeaSentence();
    view_.NmeaLineHandled(lineOf(ReadModule.Buffers));
}

void ReceiveHandlers::ReportPortLost() {
    view_.PortLost();
}

void ReceiveHandlers::EvaluateNmeaSentence() {
    kelvora::EvaluateNmeaSentence(lineOf(ReadModule.Buffers), ReadModule.SentenceCounters);
}

void ReceiveHandlers::ShowReceiverFrame() {
    view_.AppendFrameLine(ReceiverFrameLogLine(frameOf(ReadModule.Buffers)));
    DecodeReceiverFrame();
    view_.FrameHandled(frameOf(ReadModule.Buffers));
}

void ReceiveHandlers::DecodeReceiverFrame() {
    KelvoraDataFunctions& table = view_.TmcTable();
    FrameReadout readout = kelvora::DecodeReceiverFrame(frameOf(ReadModule.Buffers), table);
    view_.SetPiCaption(readout.PiText);
    view_.SetStationCaption(readout.StationName);
    view_.SetMessageCountCaption(std::to_string(table.GetCount()));
}

MainThreadReceiver::MainThreadReceiver(ReceiveView& view) : ReceiveHandlers(view) {
    Reset();
}

void MainThreadReceiver::Reset() {
    ResetModule();
    ResetBuffers(splitter_);
    batch_.Clear();
}

void MainThreadReceiver::Receive(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        bytes = bytes.subspan(SplitIntoBatch(splitter_, bytes, batch_));
        if (batch_.Empty())
            continue;
        // Cleared also when a handler throws, so that no unit is handled twice.
        struct ClearAfter {
            UnitBatch& batch;
            ~ClearAfter() { batch.Clear(); }
        } clear{batch_};
        ShowBatch(batch_);
    }
}

} // namespace kelvora
