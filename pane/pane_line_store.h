#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace kelvora {

// The lines of a pane, oldest first: their UTF-8 bytes back to back in fixed-size blocks and
// one start position per line, so a line costs its bytes and about eight more. Lines leave
// only from the front, which frees the blocks that held them.
//
// Lines are counted from the first line ever appended (until Clear): a line keeps its number
// while older lines leave, so a view can hold on to what it shows.
class PaneLineStore {
public:
    void Append(QStringView line);
    void AppendUtf8(std::string_view utf8);
    // Removes the count oldest lines (all of them if there are fewer).
    void DropOldest(std::uint64_t count);
    void Clear();

    [[nodiscard]] std::uint64_t Count() const { return starts_.size(); }
    [[nodiscard]] bool Empty() const { return starts_.empty(); }
    // The number of the oldest line kept, and one past the newest.
    [[nodiscard]] std::uint64_t FirstNumber() const { return firstNumber_; }
    [[nodiscard]] std::uint64_t EndNumber() const { return firstNumber_ + Count(); }
    // Lines by index, 0 being the oldest kept line.
    [[nodiscard]] QString Line(std::uint64_t index) const;
    void AppendUtf8To(std::uint64_t index, std::string& out) const;
    // The line's length in UTF-16 code units, as Line(index).size() without decoding it.
    [[nodiscard]] std::uint64_t Utf16Length(std::uint64_t index) const;
    // The UTF-16 length of all kept lines, without line ends.
    [[nodiscard]] std::uint64_t Utf16Total() const { return utf16Total_; }
    // Bytes held for the text (whole blocks), for measurements.
    [[nodiscard]] std::uint64_t ReservedBytes() const { return blocks_.size() * kBlockSize; }

private:
    static constexpr std::uint64_t kBlockSize = 64 * 1024;

    [[nodiscard]] std::uint64_t start(std::uint64_t index) const { return starts_[index]; }
    [[nodiscard]] std::uint64_t end(std::uint64_t index) const {
        return index + 1 < starts_.size() ? starts_[index + 1] : end_;
    }
    template <class Visit>
    void visitBytes(std::uint64_t from, std::uint64_t to, Visit&& visit) const;
    void freeLeadingBlocks();

    std::deque<std::unique_ptr<char[]>> blocks_;
    std::uint64_t blockBase_ = 0; // byte position of blocks_.front()[0]
    std::uint64_t end_ = 0;       // byte position behind the newest line
    std::deque<std::uint64_t> starts_;
    std::uint64_t firstNumber_ = 0;
    std::uint64_t utf16Total_ = 0;
};

} // namespace kelvora
