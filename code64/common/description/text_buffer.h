// Growable narrow text of one statement field. The block is always one byte longer
// than the capacity and zero-filled past the stored bytes, so the text stays
// NUL-terminated. The value-field readers walk it from `pos`.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

namespace zunt::desc {

// Result codes shared by the scanner and the buffers.
enum ScanResult : int {
    kScanStatement = 0,  // a statement was read
    kScanEnd = 1,        // the end of the data was reached
    kScanSkipped = 3,    // no usable statement here; the text is skipped
    kScanNoMemory = 4,   // a buffer cannot grow
};

class TextBuffer {
public:
    static constexpr std::uint32_t kInitialCapacity = 1024;

    // False when the first block cannot be had.
    bool Init();
    void Clear();
    // kScanStatement, or kScanNoMemory when full.
    int Push(char byte);
    // Appends, growing once when full.
    int Append(char byte);
    int Grow();

    const char* Text() const { return text_.get(); }
    char* MutableText() { return text_.get(); }
    std::string_view View() const { return {text_.get(), length_}; }
    std::uint32_t Length() const { return length_; }
    std::uint32_t Capacity() const { return capacity_; }
    bool Empty() const { return length_ == 0; }

    // Read position of the value-field readers.
    std::uint32_t pos = 0;
    // The byte at the read position; NUL at the end of the text.
    unsigned char Peek(std::uint32_t ahead = 0) const {
        std::uint32_t at = pos + ahead;
        return at < length_ ? static_cast<unsigned char>(text_[at]) : 0;
    }
    bool AtEnd() const { return Peek() == 0; }

private:
    std::unique_ptr<char[]> text_;
    std::uint32_t capacity_ = 0;
    std::uint32_t length_ = 0;
};

}  // namespace zunt::desc
