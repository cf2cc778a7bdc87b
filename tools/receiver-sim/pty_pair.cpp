#include "pty_pair.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace kelvora {
namespace {

PtyPair Failure(std::string_view step, int master, int slave = -1) {
    const int error = errno;
    if (slave >= 0) {
        close(slave);
    }
    close(master);
    return PtyPair{-1, std::string(step) + ": " + std::strerror(error)};
}

} // namespace

PtyPair OpenPtyPair() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        return PtyPair{-1, std::string("posix_openpt: ") + std::strerror(errno)};
    }
    std::array<char, 128> name{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name.data(), name.size()) != 0) {
        return Failure("pseudo-terminal set-up", master);
    }
    const int slave = open(name.data(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        return Failure(name.data(), master);
    }
    // Raw at once: the default ECHO would send our own output back to us as commands.
    termios settings{};
    if (tcgetattr(slave, &settings) != 0) {
        return Failure("tcgetattr", master, slave);
    }
    cfmakeraw(&settings);
    if (tcsetattr(slave, TCSANOW, &settings) != 0 ||
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        return Failure("terminal settings", master, slave);
    }
    close(slave);
    return PtyPair{master, name.data()};
}

} // namespace kelvora
