/*
 * Keeps a Writer for as long as a recording runs and feeds it bytes stamped with microseconds
 * since the start. Holding writer_ is the state of being active: Start installs it, Stop moves it
 * out, and the other calls test it under mutex_.
 */
#include "live_recording.h"

#include <algorithm>

namespace kelvora::session {

LiveRecording::~LiveRecording() {
    std::string ignored;
    Stop(ignored);
}

bool LiveRecording::Start(const std::string& path, SessionInfo info, std::string& error) {
    std::lock_guard lock(mutex_);
    if (writer_) {
        error = "a session is already being recorded into " + path_;
        return false;
    }
    // Both clocks are read side by side before the file is created, so offset zero and StartMicros
    // mean the same moment however long creation takes.
    const Clock::time_point start = Clock::now();
    info.StartMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::unique_ptr<Writer> writer = Writer::Create(path, info, error);
    if (!writer)
        return false;
    writer_ = std::move(writer);
    path_ = path;
    start_ = start;
    lastMicros_ = 0;
    return true;
}

bool LiveRecording::Stop(std::string& error) {
    // Moving the pointer out under the lock means that of two racing Stop calls one closes the
    // writer and the other finds null and returns true.
    std::unique_ptr<Writer> writer;
    {
        std::lock_guard lock(mutex_);
        writer = std::move(writer_);
    }
    // Closing waits for the disk; the reader goes on meanwhile, recording nothing.
    error.clear();
    return !writer || writer->Close(error);
}

void LiveRecording::Add(Direction dir, Clock::time_point at, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (!writer_)
        return;
    const std::int64_t micros =
        std::chrono::duration_cast<std::chrono::microseconds>(at - start_).count();
    // Bytes stamped 480 after 500 are recorded at 500; a moment before start_ gives a negative
    // offset and is recorded no earlier than 0.
    lastMicros_ = std::max(lastMicros_, micros);
    writer_->Add(dir, lastMicros_, bytes);
}

bool LiveRecording::Active() const {
    std::lock_guard lock(mutex_);
    return writer_ != nullptr;
}

std::string LiveRecording::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::string LiveRecording::Error() const {
    std::lock_guard lock(mutex_);
    return writer_ ? writer_->Error() : std::string();
}

std::uint64_t LiveRecording::Bytes() const {
    std::lock_guard lock(mutex_);
    return writer_ ? writer_->Bytes() : 0;
}

std::chrono::microseconds LiveRecording::Elapsed(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    return writer_ ? std::chrono::duration_cast<std::chrono::microseconds>(now - start_)
                   : std::chrono::microseconds(0);
}

} // namespace kelvora::session
