#pragma once

#include "serial_os.h"

#include <cstdint>
#include <string>

class QWidget;

namespace kelvora {

// The one COM port the tool talks to. Every operation reports its outcome as a result (a
// boolean, or the log line of WriteData); nothing is thrown and nothing is shown to the user
// but the settings dialog. The object never reads: the reader thread reads on GetHandle().
class KelvoraCommFunctions {
public:
    KelvoraCommFunctions() = default;
    KelvoraCommFunctions(const KelvoraCommFunctions&) = delete;
    KelvoraCommFunctions& operator=(const KelvoraCommFunctions&) = delete;

    bool OpenComm(const std::string& name, std::int32_t baudRate);
    bool OpenPort(const std::string& name);
    bool SetCommParams(std::int32_t baudRate);
    bool SetTimeouts(std::uint32_t readInterval, std::uint32_t readMultiplier,
                     std::uint32_t readConstant, std::uint32_t writeMultiplier,
                     std::uint32_t writeConstant);
    bool CloseComm();
    // Shows the modal port-settings dialog; a cancelled dialog is no failure.
    bool ShowCommDialog(QWidget* owner);
    // Writes the bytes and returns their "Tx n/n:  ..." log line, or "false data".
    std::string WriteData(const std::uint8_t* bytes, std::int32_t count);
    [[nodiscard]] kelvora::PortHandle GetHandle() const { return PortHandle; }

    [[nodiscard]] bool GetLastOk() const { return LastOk; }
    [[nodiscard]] const std::string& GetPortName() const { return PortName; }
    [[nodiscard]] const kelvora::CommConfig& GetCommConfig() const { return CommConfig; }
    [[nodiscard]] const kelvora::CommTimeouts& GetCommTimeouts() const { return CommTimeouts; }
    [[nodiscard]] std::uint32_t GetBytesWritten() const { return BytesWritten; }

private:
    void closeHeldHandle();

    kelvora::PortHandle PortHandle = kNoPort;
    bool LastOk = false;
    std::string PortName = "INVALID_COMM_PORT";
    kelvora::CommConfig CommConfig;
    kelvora::CommTimeouts CommTimeouts;
    std::uint32_t BytesWritten = 0;
};

// The name test of opening: the first three characters, in upper case, are "COM".
bool PassesPortNameTest(const std::string& name);

} // namespace kelvora
