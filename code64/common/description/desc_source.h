// Where the description text comes from: the printer's data file, mapped read-only,
// or bytes a caller already holds.
#pragma once
#include "core/handle_owners.h"

#include "base/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zunt::desc {

// A read-only view of a whole file; unmapped when the owner goes.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const void* view, std::uint32_t size) : view_(view), size_(size) {}
    MappedFile(MappedFile&& other) noexcept : view_(std::move(other.view_)), size_(std::exchange(other.size_, 0)) {}
    MappedFile& operator=(MappedFile&& other) noexcept {
        view_ = std::move(other.view_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::string_view Bytes() const { return {static_cast<const char*>(view_.get()), size_}; }
    explicit operator bool() const { return static_cast<bool>(view_); }

private:
    ScopedView view_;
    std::uint32_t size_ = 0;
};

// Opens the file for reading (sharing reads), maps all of it and closes the file and
// mapping handles; the view stays. An empty or unreadable file gives no view.
MappedFile DescMapFile(const WCHAR* path);

// pDataFile of the printer's driver (level 2), or the empty text on any failure.
std::u16string DescGetDataFilePath(HANDLE printer);

// Byte reader over the description text. Counts lines for the diagnostics. When the
// text does not end with a line end, one is supplied, so the last statement of a file
// without a final line end is read like any other.
class DescReader {
public:
    static std::unique_ptr<DescReader> Open(const WCHAR* path);
    // The bytes must outlive the reader.
    static std::unique_ptr<DescReader> FromBytes(std::string_view bytes);

    // 0 with the byte, or 1 at the end (the byte is then unchanged).
    int ReadByte(unsigned char& out);
    // Line of the byte read last (1-based).
    std::uint32_t Line() const { return line_; }

private:
    MappedFile mapped_;
    std::string_view bytes_;
    std::size_t next_ = 0;
    bool endSupplied_ = false;
    std::uint32_t line_ = 1;
    bool newLinePending_ = false;
};

}  // namespace zunt::desc
