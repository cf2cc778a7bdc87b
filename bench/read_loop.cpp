// kelvora-bench-readloop --device PATH --mode plain|bulk
//
// The ceilings of a reader, as separate processes for the peer comparison: a plain blocking
// read of one byte per call, or a blocking read of whatever is waiting, up to 4096 bytes per
// call. Reads until the process is ended; what it reads goes nowhere.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    std::string device;
    std::string mode = "plain";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--device") == 0)
            device = argv[i + 1];
        else if (std::strcmp(argv[i], "--mode") == 0)
            mode = argv[i + 1];
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || (mode != "plain" && mode != "bulk")) {
        std::fprintf(stderr, "usage: %s --device PATH --mode plain|bulk\n", argv[0]);
        return 2;
    }
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &settings);
    std::printf("OPEN\n");
    std::fflush(stdout);
    unsigned char buffer[4096];
    const std::size_t size = mode == "bulk" ? sizeof buffer : 1;
    for (;;) {
        if (::read(fd, buffer, size) < 0 && errno != EINTR)
            return 1;
    }
}
