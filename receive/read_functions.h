#pragma once

#include "kelvora_thread.h"
#include "nmea_sentence.h"
#include "serial_os.h"
#include "stream_splitter.h"

namespace kelvora {

class ReceiveView;

// The receive path's module state: one set for the program, since only one reader exists
// at a time. The reader writes the buffers; the handlers read them on the main thread while
// the reader waits in its hand-over. The counters are used on the main thread only.
struct ReadModuleState {
    ReceiveBuffers Buffers;
    kelvora::SentenceCounters SentenceCounters{};
};
extern ReadModuleState ReadModule;

// The reader thread: reads the port one byte at a time, splits the stream into NMEA lines
// and receiver frames, and hands each complete unit to its handler on the main thread.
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
    void EvaluateNmeaSentence();
    void DecodeReceiverFrame();

    kelvora::PortHandle PortHandle;
    ReceiveView& view_;
};

} // namespace kelvora
