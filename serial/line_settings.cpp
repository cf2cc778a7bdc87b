#include "line_settings.h"

namespace kelvora {

namespace {

struct BaudName {
    std::uint32_t rate;
    speed_t speed;
};

constexpr BaudName kBaudNames[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speedForRate(std::uint32_t rate, speed_t& speed) {
    for (const auto& name : kBaudNames) {
        if (name.rate == rate) {
            speed = name.speed;
            return true;
        }
    }
    return false;
}

std::uint32_t rateForSpeed(speed_t speed) {
    for (const auto& name : kBaudNames) {
        if (name.speed == speed)
            return name.rate;
    }
    return 0;
}

tcflag_t sizeFlag(std::uint8_t byteSize) {
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

std::uint8_t byteSizeOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

// Mark and Space are the sticky parities: CMSPAR with PARODD sends a parity bit of 1, without
// it a parity bit of 0.
tcflag_t parityFlags(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return PARENB | PARODD;
    case Parity::Even:
        return PARENB;
    case Parity::Mark:
        return PARENB | CMSPAR | PARODD;
    case Parity::Space:
        return PARENB | CMSPAR;
    case Parity::None:
        break;
    }
    return 0;
}

Parity parityOf(tcflag_t cflag) {
    if (!(cflag & PARENB))
        return Parity::None;
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? Parity::Mark : Parity::Space;
    return (cflag & PARODD) ? Parity::Odd : Parity::Even;
}

} // namespace

bool ApplyLineSettings(const LineSettings& s, termios& tio) {
    speed_t speed = B0;
    if (!speedForRate(s.BaudRate, speed) || s.ByteSize < 5 || s.ByteSize > 8)
        return false;
    // Raw mode: no line editing, echo, signal characters or CR/LF translation; every byte
    // arrives as sent, zero bytes included.
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CREAD | CLOCAL | sizeFlag(s.ByteSize) | parityFlags(s.Parity);
    // One bit for 1 and for 2 stop bits: with five data bits a UART sends 1.5 for it.
    if (s.StopBits != StopBits::One)
        tio.c_cflag |= CSTOPB;
    if (s.fOutxCtsFlow || s.fRtsControl == RtsControl::Handshake)
        tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (s.fParity)
        tio.c_iflag |= INPCK;
    if (s.fOutX)
        tio.c_iflag |= IXON;
    if (s.fInX)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return true;
}

void ReadLineSettings(const termios& tio, LineSettings& s) {
    s.BaudRate = rateForSpeed(cfgetospeed(&tio));
    s.ByteSize = byteSizeOf(tio.c_cflag);
    s.Parity = parityOf(tio.c_cflag);
    if (!(tio.c_cflag & CSTOPB))
        s.StopBits = StopBits::One;
    else if (s.StopBits == StopBits::One)
        s.StopBits = StopBits::Two;
    s.fBinary = true;
    s.fParity = (tio.c_iflag & INPCK) != 0;
    s.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) != 0;
    s.fOutX = (tio.c_iflag & IXON) != 0;
    s.fInX = (tio.c_iflag & IXOFF) != 0;
}

ModemLineLevels ModemLineLevelsFor(const LineSettings& s) {
    // With handshaking the line starts raised (ready to receive) and the driver drives it
    // from then on; a toggled RTS is raised only while bytes are being sent, so it starts low.
    return {s.fDtrControl != DtrControl::Disable,
            s.fRtsControl == RtsControl::Enable || s.fRtsControl == RtsControl::Handshake};
}

bool IsSupportedBaudRate(std::uint32_t rate) {
    speed_t speed = B0;
    return speedForRate(rate, speed);
}

void SetReceiverLineSettings(LineSettings& settings, std::uint32_t baudRate) {
    settings.BaudRate = baudRate;
    settings.ByteSize = 8;
    settings.Parity = Parity::None;
    settings.StopBits = StopBits::One;
    settings.fBinary = true;
    settings.fParity = false;
    settings.fOutxCtsFlow = false;
    settings.fOutxDsrFlow = false;
    settings.fDtrControl = DtrControl::Disable;
    settings.fDsrSensitivity = false;
    settings.fTXContinueOnXoff = true;
    settings.fOutX = false;
    settings.fInX = false;
    settings.fErrorChar = false;
    settings.fNull = false;
    settings.fRtsControl = RtsControl::Disable;
    settings.fAbortOnError = false;
}

} // namespace kelvora
