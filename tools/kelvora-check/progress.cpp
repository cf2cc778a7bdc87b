#include "progress.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kelvora::check {
namespace {

std::size_t TerminalWidth() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col - 1U;
    return 79;
}

// ECMA-48: CSI n A moves the cursor up n lines, CSI 2 K erases the line.
void MoveUp(std::size_t lines) {
    if (lines > 0)
        std::printf("\x1b[%zuA", lines);
}

} // namespace

void ProgressDisplay::Draw(const std::vector<PortReport>& ports) {
    const std::size_t width = TerminalWidth();
    MoveUp(drawn_);
    for (const PortReport& port : ports) {
        std::string line = ProgressLine(port);
        if (line.size() > width)
            line.resize(width);
        std::printf("\r\x1b[2K%s\n", line.c_str());
    }
    drawn_ = ports.size();
    std::fflush(stdout);
}

void ProgressDisplay::Clear() {
    MoveUp(drawn_);
    for (std::size_t i = 0; i < drawn_; ++i)
        std::printf("\r\x1b[2K\n");
    MoveUp(drawn_);
    drawn_ = 0;
    std::fflush(stdout);
}

} // namespace kelvora::check
