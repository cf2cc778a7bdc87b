#pragma once

#include "hand_over_pace.h"
#include "kelvora_thread.h"
#include "nmea_sentence.h"
#include "serial_os.h"
#include "stream_splitter.h"
#include "unit_batch.h"

#include <array>

namespace kelvora {

class ReadTap;
class ReceiveView;

// The receive path's module state: one set for the program, since only one source of units
// (the reader or a replay) exists at a time. The buffers hold the unit being handled: each is
// put there on the main thread just before its handler runs. The counters are used on the main
// thread only.
struct ReadModuleState {
    ReceiveBuffers Buffers;
    kelvora::SentenceCounters SentenceCounters{};
};
extern ReadModuleState ReadModule;

// The main-thread part of the receive path: the handlers of a line and a frame, run for each
// unit of a batch in arrival order. The reader thread hands its batches over to them, and a
// replayed session on the main thread gives them its own, so both go through the same code.
class ReceiveHandlers {
public:
    explicit ReceiveHandlers(ReceiveView& view) : view_(view) {}

    // The main-thread handlers of a line and a frame, and of the device going away.
    void ShowNmeaLine();
    void ShowReceiverFrame();
    void ReportPortLost();

protected:
    ~ReceiveHandlers() = default;
    // Runs the handler of each unit in the batch.
    void ShowBatch(const UnitBatch& batch);

private:
    void EvaluateNmeaSentence();
    void DecodeReceiverFrame();

    ReceiveView& view_;
};

// The reader thread: reads what the port has received, splits the stream into NMEA lines and
// receiver frames, and hands the units completed to the main thread at the pace of
// HandOverPace, where each unit's handler runs in arrival order. A tap, when given, sees the
// bytes of every read first.
class KelvoraReadFunctions : public KelvoraThread, public ReceiveHandlers {
public:
    // A flood, which the reader reads on without waiting for the next hand-over to be due: a
    // turn of this many bytes, more than 921600 baud brings between two hand-overs (3 KB), or
    // this many waiting right after a hand-over, more than arrives at that rate while the main
    // thread takes the units (22 ms of it).
    static constexpr std::uint32_t kFloodTurn = 2 * kReceiveBufferSize;
    static constexpr std::uint32_t kFloodWaiting = kReceiveBufferSize / 2;

    KelvoraReadFunctions(bool createSuspended, kelvora::PortHandle portHandle, ReceiveView& view,
                         ReadTap* tap = nullptr);
    ~KelvoraReadFunctions() override;

protected:
    void Execute() override;

private:
    // Splits the bytes of a read into the batch, handing it over whenever it is full.
    void Take(std::uint32_t got);
    // Takes every byte that has arrived, until none is waiting, adding their number to taken;
    // false when the device went.
    bool TakeWhatHasArrived(std::uint32_t& taken);
    [[nodiscard]] bool IsFlood(std::uint32_t taken) const;
    void HandOverBatch();
    // Main thread: runs the handler of each unit in the batch.
    void ShowUnits();
    // Main thread: reports the device gone.
    void ShowPortLost() { ReportPortLost(); }

    kelvora::PortHandle PortHandle;
    ReadTap* tap_;
    // The reader's own: the bytes of one read, the splitter with its partial units, and the
    // units completed but not yet handed over.
    std::array<std::uint8_t, kReceiveBufferSize> input_{};
    ReceiveBuffers splitter_;
    UnitBatch batch_;
    HandOverPace pace_;
};

// Units from bytes that arrive on the main thread itself, as a replayed session gives them:
// split as the reader splits them and handled by the same handlers, one batch at a time.
class MainThreadReceiver : private ReceiveHandlers {
public:
    explicit MainThreadReceiver(ReceiveView& view);
    void Receive(std::span<const std::uint8_t> bytes);
    // Drops any partial unit and starts the counters over, as opening a port does.
    void Reset();

private:
    ReceiveBuffers splitter_;
    UnitBatch batch_;
};

} // namespace kelvora
