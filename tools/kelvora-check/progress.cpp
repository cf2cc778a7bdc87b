#include "progress.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kelvora::check {
namespace {

struct TerminalSize {
    std::size_t columns = 79;
    std::size_t rows = 23;
};

// One column and one row fewer than the terminal has, so that no line wraps and the cursor
// never scrolls the top line away.
TerminalSize UsableSize() {
    TerminalSize usable;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return usable;
    if (size.ws_col > 1)
        usable.columns = size.ws_col - 1U;
    if (size.ws_row > 1)
        usable.rows = size.ws_row - 1U;
    return usable;
}

// ECMA-48: CSI n A moves the cursor up n lines, CSI 2 K erases the line.
void MoveUp(std::size_t lines) {
    if (lines > 0)
        std::printf("\x1b[%zuA", lines);
}

} // namespace

void ProgressDisplay::Draw(const std::vector<PortReport>& ports) {
    const TerminalSize size = UsableSize();
    const std::vector<std::string> lines = ProgressLines(ports, size.columns, size.rows);
    MoveUp(drawn_);
    for (const std::string& line : lines)
        std::printf("\r\x1b[2K%s\n", line.c_str());
    // Lines left from a longer drawing, when the terminal shrank.
    for (std::size_t i = lines.size(); i < drawn_; ++i)
        std::printf("\r\x1b[2K\n");
    MoveUp(drawn_ > lines.size() ? drawn_ - lines.size() : 0);
    drawn_ = lines.size();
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
