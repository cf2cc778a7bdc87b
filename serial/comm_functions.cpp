#include "comm_functions.h"

#include "comm_config_dialog.h"
#include "line_settings.h"
#include "log_line.h"
#include "port_names.h"

#include <cctype>
#include <iostream>
#include <span>

namespace kelvora {

namespace {

constexpr std::uint32_t kDcbLength = 28;
constexpr const char* kFalseData = "false data";

} // namespace

bool PassesPortNameTest(const std::string& name) {
    std::string head = name.substr(0, 3);
    for (char& c : head)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head == "COM";
}

bool KelvoraCommFunctions::OpenComm(const std::string& name, std::int32_t baudRate) {
    if (!PassesPortNameTest(name))
        return false;
    LastOk = OpenPort(name);
    if (!LastOk)
        return false;
    LastOk = SetCommParams(baudRate);
    if (LastOk)
        LastOk = SetTimeouts(50, 50, 0, 10, 0);
    if (LastOk)
        LastOk = PurgeReceived(PortHandle);
    // A port that cannot be configured is not left open and exclusively held.
    if (!LastOk)
        closeHeldHandle();
    return LastOk;
}

bool KelvoraCommFunctions::OpenPort(const std::string& name) {
    if (!PassesPortNameTest(name))
        return false;
    // Replacing a handle without closing it would keep the port locked until the program ends.
    closeHeldHandle();
    auto path = DevicePathForPort(name);
    std::string whyNot = "no such port";
    PortHandle = path ? OpenSerialDevice(*path, &whyNot) : kNoPort;
    if (PortHandle == kNoPort) {
        // The user sees the window's message box; the reason is for whoever looks further.
        std::cerr << "kelvora: cannot open " << name << " (" << path.value_or("no device")
                  << "): " << whyNot << "\n";
        return false;
    }
    PortName = name;
    return true;
}

bool KelvoraCommFunctions::SetCommParams(std::int32_t baudRate) {
    if (PortHandle == kNoPort)
        return false;
    LineSettings& dcb = CommConfig.dcb;
    dcb.DCBlength = kDcbLength;
    LastOk = GetCommState(PortHandle, dcb);
    if (!LastOk)
        return false;
    SetReceiverLineSettings(dcb, static_cast<std::uint32_t>(baudRate));
    LastOk = SetCommState(PortHandle, dcb);
    return LastOk;
}

bool KelvoraCommFunctions::SetTimeouts(std::uint32_t readInterval, std::uint32_t readMultiplier,
                                       std::uint32_t readConstant, std::uint32_t writeMultiplier,
                                       std::uint32_t writeConstant) {
    if (PortHandle == kNoPort)
        return false;
    LastOk = kelvora::GetCommTimeouts(PortHandle, CommTimeouts);
    if (!LastOk)
        return false;
    CommTimeouts = {readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant};
    LastOk = kelvora::SetCommTimeouts(PortHandle, CommTimeouts);
    return LastOk;
}

bool KelvoraCommFunctions::CloseComm() {
    if (PortHandle == kNoPort)
        return false;
    LastOk = CloseSerialDevice(PortHandle);
    PortHandle = kNoPort;
    return LastOk;
}

bool KelvoraCommFunctions::ShowCommDialog(QWidget* owner) {
    if (PortHandle == kNoPort)
        return false;
    CommConfig.dcb.DCBlength = kDcbLength;
    LastOk = GetCommState(PortHandle, CommConfig.dcb);
    if (!LastOk)
        return false;
    CommConfigDialog dialog(PortName, CommConfig, owner);
    LastOk = dialog.exec() == QDialog::Accepted;
    if (!LastOk)
        return true;
    CommConfig = dialog.Config();
    LastOk = SetCommState(PortHandle, CommConfig.dcb);
    return LastOk;
}

std::string KelvoraCommFunctions::WriteData(const std::uint8_t* bytes, std::int32_t count) {
    if (PortHandle == kNoPort)
        return kFalseData;
    // A negative count names no bytes; nothing is written.
    if (count < 0) {
        BytesWritten = 0;
        return kFalseData;
    }
    auto asked = static_cast<std::uint32_t>(count);
    LastOk = WriteBytes(PortHandle, bytes, asked, BytesWritten);
    if (!LastOk || BytesWritten != asked)
        return kFalseData;
    return FormatLogLine("Tx ", BytesWritten, asked, std::span(bytes, asked));
}

void KelvoraCommFunctions::closeHeldHandle() {
    if (PortHandle != kNoPort) {
        CloseSerialDevice(PortHandle);
        PortHandle = kNoPort;
    }
}

} // namespace kelvora
