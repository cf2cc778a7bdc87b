#include "pane_line_store.h"

#include <algorithm>
#include <cstring>

namespace kelvora {

namespace {

// UTF-16 code units that a run of well-formed UTF-8 decodes to: one per lead byte, and a
// second one for the four-byte sequences, which lie beyond the Basic Multilingual Plane.
std::uint64_t utf16Units(const char* bytes, std::size_t size) {
    std::uint64_t units = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if ((b & 0xC0) != 0x80)
            ++units;
        if (b >= 0xF0)
            ++units;
    }
    return units;
}

} // namespace

template <class Visit>
void PaneLineStore::visitBytes(std::uint64_t from, std::uint64_t to, Visit&& visit) const {
    while (from < to) {
        const std::uint64_t offset = from - blockBase_;
        const std::uint64_t inBlock = offset % kBlockSize;
        const std::uint64_t size = std::min(to - from, kBlockSize - inBlock);
        visit(blocks_[offset / kBlockSize].get() + inBlock, static_cast<std::size_t>(size));
        from += size;
    }
}

void PaneLineStore::Append(QStringView line) {
    const QByteArray utf8 = line.toUtf8();
    AppendUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void PaneLineStore::AppendUtf8(std::string_view utf8) {
    starts_.push_back(end_);
    utf16Total_ += utf16Units(utf8.data(), utf8.size());
    while (!utf8.empty()) {
        const std::uint64_t offset = end_ - blockBase_;
        if (offset / kBlockSize == blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        const std::uint64_t inBlock = offset % kBlockSize;
        const std::size_t size = std::min<std::size_t>(utf8.size(), kBlockSize - inBlock);
        std::memcpy(blocks_[offset / kBlockSize].get() + inBlock, utf8.data(), size);
        utf8.remove_prefix(size);
        end_ += size;
    }
}

void PaneLineStore::DropOldest(std::uint64_t count) {
    count = std::min(count, Count());
    for (std::uint64_t i = 0; i < count; ++i)
        utf16Total_ -= Utf16Length(i);
    starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(count));
    firstNumber_ += count;
    freeLeadingBlocks();
}

void PaneLineStore::freeLeadingBlocks() {
    const std::uint64_t firstKept = starts_.empty() ? end_ : starts_.front();
    while (!blocks_.empty() && blockBase_ + kBlockSize <= firstKept) {
        blocks_.pop_front();
        blockBase_ += kBlockSize;
    }
}

void PaneLineStore::Clear() {
    blocks_.clear();
    starts_.clear();
    blockBase_ = 0;
    end_ = 0;
    firstNumber_ = 0;
    utf16Total_ = 0;
}

QString PaneLineStore::Line(std::uint64_t index) const {
    const std::uint64_t from = start(index) - blockBase_;
    const std::uint64_t to = end(index) - blockBase_;
    if (from == to)
        return {};
    if (from / kBlockSize == (to - 1) / kBlockSize)
        return QString::fromUtf8(blocks_[from / kBlockSize].get() + from % kBlockSize,
                                 static_cast<qsizetype>(to - from));
    std::string bytes;
    AppendUtf8To(index, bytes);
    return QString::fromStdString(bytes);
}

void PaneLineStore::AppendUtf8To(std::uint64_t index, std::string& out) const {
    visitBytes(start(index), end(index),
               [&out](const char* bytes, std::size_t size) { out.append(bytes, size); });
}

std::uint64_t PaneLineStore::Utf16Length(std::uint64_t index) const {
    std::uint64_t units = 0;
    visitBytes(start(index), end(index),
               [&units](const char* bytes, std::size_t size) { units += utf16Units(bytes, size); });
    return units;
}

} // namespace kelvora
