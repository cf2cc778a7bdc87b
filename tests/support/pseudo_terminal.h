#pragma once

// A pseudo-terminal that stands in for a receiver: the test holds the master side and maps
// a COM name to the slave side through KELVORA_PORTS. Like a real receiver it does not hold
// the port's side open: the slave is opened only to make it raw, then closed (the settings
// stay while the master is open). While no one has the slave open, the master reports a
// hang-up and its reads fail with EIO; bytes written meanwhile wait for the next opener.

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
        int slave = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        bool madeRaw = slave >= 0 && tcgetattr(slave, &raw) == 0;
        if (madeRaw) {
            cfmakeraw(&raw);
            madeRaw = tcsetattr(slave, TCSANOW, &raw) == 0;
        }
        if (slave >= 0)
            ::close(slave);
        if (!madeRaw)
            throw std::runtime_error("cannot make the pseudo-terminal raw");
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

    // Writes everything, waiting while the terminal's buffer is full or no one listens.
    void write(const QByteArray& bytes) const {
        qsizetype done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                throw std::runtime_error("write to pseudo-terminal failed");
            } else {
                waitUntilReady(POLLOUT, 10);
            }
        }
    }

    // Reads what arrives until count bytes are there or timeoutMs pass.
    [[nodiscard]] QByteArray read(qsizetype count, int timeoutMs = 1000) const {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < count && clock.elapsed() < timeoutMs) {
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else
                waitUntilReady(POLLIN, 10);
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
    // A hang-up (no one has the slave side open) is reported at once on every poll: wait the
    // time out instead, and look again.
    void waitUntilReady(short events, int timeoutMs) const {
        pollfd p{master_, events, 0};
        if (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLHUP))
            poll(nullptr, 0, timeoutMs);
    }

    int master_ = -1;
    std::string slavePath_;
};

} // namespace kelvora::test
