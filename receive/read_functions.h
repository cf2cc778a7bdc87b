#pragma once

#include "kelvora_thread.h"
#include "nmea_sentence.h"
#include "serial_os.h"
#include "stream_splitter.h"
#include "unit_batch.h"

#include <array>

namespace kelvora {

class ReceiveView;

// The receive path's module state: one set for the program, since only one reader exists
// at a time. The buffers hold the unit being handled: each is put there on the main thread,
// while the reader waits in its hand-over, just before its handler runs. The counters are used
// on the main thread only.
struct ReadModuleState {
    ReceiveBuffers Buffers;
    kelvora::SentenceCounters SentenceCounters{};
};
extern ReadModuleState ReadModule;

// The reader thread: reads what the port has received, splits the stream into NMEA lines and
// receiver frames, and hands the units completed by each read to the main thread in one
// hand-over, where each unit's handler runs in arrival order.
class KelvoraReadFunctions : public KelvoraThread {
public:
    KelvoraReadFunctions(bool createSuspended, kelvora::PortHandle portHandle, ReceiveView& view);
    ~KelvoraReadFunctions() override;

    // The main-thread handlers of a line and a frame, and of the device going away.
    void ShowNmeaLine();
    void ShowReceiverFrame();
    void ReportPortLost();

protected:
    void Execute() override;

private:
    void HandOver(std::span<const std::uint8_t> received);
    // Main thread: runs the handler of each unit in the batch.
    void ShowUnits();
    void EvaluateNmeaSentence();
    void DecodeReceiverFrame();

    kelvora::PortHandle PortHandle;
    ReceiveView& view_;
    // The reader's own: the bytes of one read, the splitter with its partial units, and the
    // units completed but not yet handed over.
    std::array<std::uint8_t, kReceiveBufferSize> input_{};
    ReceiveBuffers splitter_;
    UnitBatch batch_;
};

} // namespace kelvora
