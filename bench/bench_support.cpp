/*
 * Gives the benchmarks their measuring tools and the real windows to measure. A run maps COM1 to
 * the slave path of an OwnTerminal, builds Windows, opens the port, writes bytes to the master
 * side and waits in SpinUntil, which keeps the Qt event loop running meanwhile. Results leave
 * through Emit on stdout, apart from the progress notes on stderr. The mapping is an environment
 * variable of the process, so it has to be set before Windows is built.
 */
#include "bench_support.h"

#include "data_window.h"
#include "log_pane.h"
#include "main_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvora::bench {

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double ProcessCpuSeconds() {
    rusage usage{};
    // RUSAGE_SELF adds up the threads of the process, so work done outside the main thread is
    // counted too.
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    // The second number in statm is the resident size in pages, hence the multiplication by the
    // page size.
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

std::string LoadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    loadavg >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> values) {
    return Percentile(std::move(values), 0.5);
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    // With 5 values and a share of 0.5 the rank is ceil(2.5) = 3, so index 2 is returned; with 4
    // values it is 2, the lower of the middle pair. The clamp covers a share of 0, whose rank 0
    // would otherwise index before the first value.
    auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void Emit(std::string_view key, double value) {
    // A string_view need not end in a null character, so its length is passed as the precision.
    // The flush hands the line on at once even when stdout is a pipe or a file.
    std::printf("%.*s=%.6g\n", static_cast<int>(key.size()), key.data(), value);
    std::fflush(stdout);
}

void Emit(std::string_view key, std::string_view value) {
    std::printf("%.*s=%.*s\n", static_cast<int>(key.size()), key.data(),
                static_cast<int>(value.size()), value.data());
    std::fflush(stdout);
}

void Note(const std::string& text) {
    std::cerr << "  " << text << std::endl;
}

bool SpinUntil(const std::function<bool()>& done, int timeoutMs, int checkMs) {
    if (done())
        return true;
    // The event loop sleeps between events, so the wait takes no processor time from the
    // threads being measured; the condition is looked at every checkMs.
    QEventLoop loop;
    QTimer check;
    check.setInterval(checkMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // With the loop as its context object, the shot is dropped when the loop is destroyed, so an
    // early success leaves no timer behind.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    // The loop may have ended by the timeout, so the condition is asked once more; one that came
    // true since the last tick still counts.
    return done();
}

void SpinFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

Windows::Windows() : form1_(std::make_unique<TForm1>()) {
    form2_ = new TForm2(*form1_);
    form1_->SetDataWindow(form2_);
    form1_->show();
    if (!QTest::qWaitForWindowExposed(form1_.get()))
        throw std::runtime_error("the main window was not exposed");
}

Windows::~Windows() {
    if (form1_->IsPortOpen())
        form1_->OpenCloseButtonClick();
}

LogPane& Windows::Pane(const char* name) const {
    auto* pane = form1_->findChild<LogPane*>(QString::fromLatin1(name));
    if (!pane)
        throw std::runtime_error(std::string("no pane ") + name);
    return *pane;
}

bool Windows::Open() {
    // One click handler serves for opening and closing, so the state is checked first: a call on
    // an open port would close it. The result is read back from the window, not assumed.
    if (!form1_->IsPortOpen())
        form1_->OpenCloseButtonClick();
    return form1_->IsPortOpen();
}

bool Windows::Close() {
    if (form1_->IsPortOpen())
        form1_->OpenCloseButtonClick();
    return !form1_->IsPortOpen();
}

OwnTerminal::OwnTerminal() {
    // O_NOCTTY keeps the terminal from becoming the controlling one. O_CLOEXEC keeps the master
    // out of programs started later, where an open copy would hold back the hang-up that
    // CloseMaster is there to cause.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ptsname(master_);
}

OwnTerminal::~OwnTerminal() {
    CloseMaster();
}

void OwnTerminal::WriteAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        // A write may take just part of the bytes; what was taken is cut off and the loop goes on
        // with the rest.
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            throw std::runtime_error("write to the pseudo-terminal failed");
        } else {
            pollfd p{master_, POLLOUT, 0};
            // The wait is bounded at 100 ms and its result is not needed, since the loop tries the
            // write again either way.
            poll(&p, 1, 100);
        }
    }
}

void OwnTerminal::CloseMaster() {
    if (master_ >= 0)
        ::close(master_);
    // The -1 stops the destructor from closing the same number again after an earlier CloseMaster,
    // when it could already belong to another file.
    master_ = -1;
}

void MapComOne(const std::string& devicePath) {
    setenv("KELVORA_PORTS", ("COM1=" + devicePath).c_str(), 1);
}

Arguments::Arguments(int argc, char** argv, int first) : items_(argv + first, argv + argc) {}

std::string Arguments::Text(std::string_view name, std::string fallback) const {
    // The search ends one item early, so a name in last place, without a value, gives the
    // fallback. The first match wins.
    for (std::size_t i = 0; i + 1 < items_.size(); ++i)
        if (items_[i] == name)
            return items_[i + 1];
    return fallback;
}

long long Arguments::Number(std::string_view name, long long fallback) const {
    std::string text = Text(name, "");
    // An empty value counts as missing, while text that does not begin with a number makes
    // std::stoll throw.
    return text.empty() ? fallback : std::stoll(text);
}

} // namespace kelvora::bench
