#include "session_writer.h"

#include "pcapng.h"
#include "regular_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>

namespace kelvora::session {

std::unique_ptr<Writer> Writer::Create(const std::string& path, const SessionInfo& info,
                                       std::string& error) {
    const int fd = files::OpenRegularFileForWriting(path, error);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<Writer> writer(new Writer(fd, info));
    std::vector<std::uint8_t> header;
    pcapng::AppendHeader(info, header);
    writer->bytes_ = header.size();
    if (!writer->WriteOut(header)) {
        error = writer->Error();
        return nullptr;
    }
    writer->thread_ = std::thread(&Writer::Run, writer.get());
    return writer;
}

Writer::Writer(int fd, SessionInfo info) : fd_(fd), info_(std::move(info)) {
    encoded_.reserve(64u << 10);
    pending_.reserve(pcapng::kMaxChunkBytes);
}

Writer::~Writer() {
    std::string ignored;
    Close(ignored);
}

void Writer::Add(Direction dir, std::int64_t micros, std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return;
    std::lock_guard lock(mutex_);
    if (stopped_ || closing_)
        return;
    while (!bytes.empty()) {
        // What was sent stays one block per write: a replay shows each command as it went.
        const bool joins = !pending_.empty() && pendingDir_ == dir && dir == Direction::Received &&
                           micros - pendingFirst_ <= kGatherMicros &&
                           pending_.size() < pcapng::kMaxChunkBytes;
        if (!joins) {
            EndPending();
            pendingDir_ = dir;
            pendingFirst_ = micros;
        }
        const std::size_t room = pcapng::kMaxChunkBytes - pending_.size();
        const std::size_t taken = std::min(room, bytes.size());
        const std::size_t before = pcapng::PacketBlockSize(pending_.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + taken);
        pendingLast_ = micros;
        bytes_.fetch_add(pcapng::PacketBlockSize(pending_.size()) - (joins ? before : 0),
                         std::memory_order_relaxed);
        bytes = bytes.subspan(taken);
    }
    duration_.store(micros, std::memory_order_relaxed);
    if (encoded_.size() > kMaxBacklog) {
        stopped_ = true;
        error_ = "the disk did not keep up with the recording (" +
                 std::to_string(kMaxBacklog >> 20) + " MB waiting)";
    }
}

void Writer::EndPending() {
    if (pending_.empty())
        return;
    pcapng::AppendPacket(pendingDir_, info_.StartMicros + pendingLast_, pending_, encoded_);
    pending_.clear();
}

void Writer::Run() {
    std::vector<std::uint8_t> blocks;
    blocks.reserve(64u << 10);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait_for(lock, std::chrono::milliseconds(kSyncMillis), [this] { return closing_; });
        EndPending();
        blocks.swap(encoded_);
        const bool last = closing_ || stopped_;
        lock.unlock();
        const bool written = WriteOut(blocks);
        blocks.clear();
        lock.lock();
        if (!written || last)
            return;
    }
}

bool Writer::WriteOut(std::vector<std::uint8_t>& blocks) {
    std::span<const std::uint8_t> rest = blocks;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Stop(n < 0 ? std::strerror(errno) : "nothing written");
            return false;
        }
        rest = rest.subspan(static_cast<std::size_t>(n));
    }
    if (!blocks.empty() && fdatasync(fd_) != 0) {
        Stop(std::strerror(errno));
        return false;
    }
    return true;
}

// Called without the mutex: from WriteOut, which runs outside it, and from Close.
void Writer::Stop(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (error_.empty())
        error_ = "writing the session failed: " + why;
    stopped_ = true;
}

std::string Writer::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool Writer::Close(std::string& error) {
    if (!closed_) {
        closed_ = true;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        if (::close(fd_) != 0 && Error().empty())
            Stop(std::strerror(errno));
        closeError_ = Error();
    }
    error = closeError_;
    return closeError_.empty();
}

} // namespace kelvora::session
