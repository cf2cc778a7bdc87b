#include "kelvora_thread.h"

#include <QMetaObject>

namespace kelvora {

void HandOverDispatcher::Serve() {
    thread_.servePending();
}

KelvoraThread::KelvoraThread() = default;

KelvoraThread::~KelvoraThread() {
    Terminate();
    WaitFor();
}

void KelvoraThread::Start() {
    thread_ = std::thread([this] { run(); });
}

void KelvoraThread::run() {
    try {
        Execute();
    } catch (...) {
        // A failure inside a hand-over ends the thread; there is nobody to report it to.
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

void KelvoraThread::WaitFor() {
    if (!thread_.joinable())
        return;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return finished_ || pendingCall_ != nullptr; });
        if (pendingCall_ == nullptr)
            break;
        lock.unlock();
        servePending();
        lock.lock();
    }
    lock.unlock();
    thread_.join();
}

void KelvoraThread::synchronize(Call call, void* object) {
    std::unique_lock lock(mutex_);
    pendingCall_ = call;
    pendingObject_ = object;
    callDone_ = false;
    callError_ = nullptr;
    // Queued to an object of the main thread: served by whichever event loop runs there.
    // Destroying the thread object destroys the dispatcher and so drops a stale request.
    // The request carries nothing: what to run is in the pending call, under the mutex.
    // The mutex is released first, so that the main thread does not wake only to wait for it.
    lock.unlock();
    QMetaObject::invokeMethod(&dispatcher_, "Serve", Qt::QueuedConnection);
    changed_.notify_all();
    lock.lock();
    changed_.wait(lock, [this] { return callDone_; });
    if (callError_)
        std::rethrow_exception(std::exchange(callError_, nullptr));
}

void KelvoraThread::servePending() {
    std::unique_lock lock(mutex_);
    Call call = std::exchange(pendingCall_, nullptr);
    if (call == nullptr)
        return;
    void* object = pendingObject_;
    lock.unlock();
    std::exception_ptr error;
    try {
        call(object);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    callError_ = error;
    callDone_ = true;
    // Woken once the mutex is free, the reader goes on at once.
    lock.unlock();
    changed_.notify_all();
}

} // namespace kelvora
