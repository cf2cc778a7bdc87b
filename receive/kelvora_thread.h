#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace kelvora {

class KelvoraThread;

// The main-thread end of the hand-over: a request queued to it runs the pending call.
class HandOverDispatcher : public QObject {
    Q_OBJECT
public:
    explicit HandOverDispatcher(KelvoraThread& thread) : thread_(thread) {}

public slots:
    void Serve();

private:
    KelvoraThread& thread_;
};

// A worker thread with a terminate flag and a blocking hand-over to the main thread.
//
// Synchronize runs a method on the main thread and blocks the worker until it has returned.
// The main thread serves hand-overs from its event loop, nested loops included (modal dialogs,
// message boxes), and from WaitFor, which keeps serving them while it waits for the body to
// end: a worker blocked in a hand-over could otherwise never see its terminate flag, and the
// wait would last for ever.
//
// Create, start, terminate and destroy the thread on the main thread.
class KelvoraThread {
public:
    KelvoraThread();
    KelvoraThread(const KelvoraThread&) = delete;
    KelvoraThread& operator=(const KelvoraThread&) = delete;
    // Sets the terminate flag and waits for the body to end.
    virtual ~KelvoraThread();

    void Start();
    void Terminate() { terminated_.store(true, std::memory_order_release); }
    [[nodiscard]] bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    // Waits until Execute has returned, serving hand-overs meanwhile.
    void WaitFor();

protected:
    virtual void Execute() = 0;

    // Runs (self->*Method)() on the main thread and returns when it has. An exception thrown
    // there is rethrown here, on the worker.
    template <auto Method, class T> void Synchronize(T* self) {
        synchronize([](void* object) { (static_cast<T*>(object)->*Method)(); }, self);
    }

private:
    friend class HandOverDispatcher;
    using Call = void (*)(void*);

    void run();
    void synchronize(Call call, void* object);
    // Runs the pending hand-over, if any; main thread only.
    void servePending();

    HandOverDispatcher dispatcher_{*this}; // lives on the main thread; requests are queued to it
    std::thread thread_;
    std::atomic<bool> terminated_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    Call pendingCall_ = nullptr;
    void* pendingObject_ = nullptr;
    bool callDone_ = false;
    std::exception_ptr callError_;
    bool finished_ = false;
};

} // namespace kelvora
