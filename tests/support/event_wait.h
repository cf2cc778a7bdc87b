#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace kelvora::test {

// Runs the event loop until done() holds or timeoutMs pass, and tells whether it holds.
// Unlike QTest::qWaitFor, which sleeps between rounds of events, the loop wakes at once for
// every hand-over of the reader, as the program's own event loop does; done() is checked
// every 20 ms.
inline bool serveUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start(20);
    loop.exec();
    return done();
}

} // namespace kelvora::test
