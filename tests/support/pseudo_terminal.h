#pragma once

// A pseudo-terminal that stands in for a receiver: the test holds the master side and maps
// a COM name to the slave side through KELVORA_PORTS.

#include <QByteArray>
#include <QElapsedTimer>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace kelvora::test {

class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slavePath_ = ptsname(master_);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() { closeMaster(); }

    [[nodiscard]] const std::string& slavePath() const { return slavePath_; }
    [[nodiscard]] int master() const { return master_; }

    // Maps the COM name to this terminal for every later look-up in this process.
    void mapAs(const std::string& comName) const {
        setenv("KELVORA_PORTS", (comName + "=" + slavePath_).c_str(), 1);
    }

    // Writes everything, waiting while the terminal's buffer is full.
    void write(const QByteArray& bytes) const {
        qsizetype done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                throw std::runtime_error("write to pseudo-terminal failed");
            } else {
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 100);
            }
        }
    }

    // Reads what arrives until count bytes are there or timeoutMs pass.
    [[nodiscard]] QByteArray read(qsizetype count, int timeoutMs = 1000) const {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < count && clock.elapsed() < timeoutMs) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
        return got;
    }

    // The device goes away: the slave side then reports a hang-up.
    void closeMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

} // namespace kelvora::test
