/*
 * Stores the bytes of one statement field in a block that grows on demand. Append is the usual way
 * in: it tries Push, calls Grow when the block is full and pushes again.
 */
#include "description/text_buffer.h"

#include <cstring>
#include <new>

namespace zunt::desc {

bool TextBuffer::Init() {
    text_.reset(new (std::nothrow) char[kInitialCapacity + 1]());
    capacity_ = text_ ? kInitialCapacity : 0;
    length_ = 0;
    pos = 0;
    return text_ != nullptr;
}

// Zeroes just the stored bytes and keeps the block, so a grown capacity serves later statements.
void TextBuffer::Clear() {
    if (text_) std::memset(text_.get(), 0, length_);
    length_ = 0;
    pos = 0;
}

int TextBuffer::Push(char byte) {
    if (length_ >= capacity_) return kScanNoMemory;
    text_[length_++] = byte;
    return kScanStatement;
}

int TextBuffer::Append(char byte) {
    if (Push(byte) == kScanStatement) return kScanStatement;
    if (Grow() != kScanStatement) return kScanNoMemory;
    return Push(byte);
}

// Grows by whole kilobytes, doubling so that a long value costs linear time.
int TextBuffer::Grow() {
    std::uint64_t wanted = std::uint64_t{capacity_} * 2;
    // Matters for a capacity of 0, where doubling gives 0 and this gives 1024; 1024 itself doubles
    // to 2048.
    if (wanted < capacity_ + std::uint64_t{kInitialCapacity}) wanted = capacity_ + std::uint64_t{kInitialCapacity};
    if (wanted > 0x7FFFFFFFu) return kScanNoMemory;
    std::unique_ptr<char[]> grown(new (std::nothrow) char[wanted + 1]());
    if (!grown) return kScanNoMemory;
    if (length_) std::memcpy(grown.get(), text_.get(), length_);
    text_ = std::move(grown);
    capacity_ = static_cast<std::uint32_t>(wanted);
    return kScanStatement;
}

}  // namespace zunt::desc
