#include "description/desc_source.h"

#include <vector>

#include "base/errors.h"
#include "base/handles.h"
#include "files/files.h"
#include "spooler/winspool.h"

namespace zunt::desc {
namespace {

// Closes a kernel handle when it goes out of scope.
struct ScopedHandle {
    HANDLE handle;
    ~ScopedHandle() {
        if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

}  // namespace

MappedFile::MappedFile(MappedFile&& other) noexcept : view_(other.view_), size_(other.size_) {
    other.view_ = nullptr;
    other.size_ = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (view_) UnmapViewOfFile(view_);
        view_ = other.view_;
        size_ = other.size_;
        other.view_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (view_) UnmapViewOfFile(view_);
}

MappedFile DescMapFile(const WCHAR* path) {
    if (!path) return {};
    ScopedHandle file{CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) return {};
    DWORD size = GetFileSize(file.handle, nullptr);
    if (size == INVALID_FILE_SIZE || size == 0) return {};
    ScopedHandle mapping{CreateFileMappingW(file.handle, nullptr, PAGE_READONLY, 0, 0, nullptr)};
    if (!mapping.handle) return {};
    const void* view = MapViewOfFile(mapping.handle, FILE_MAP_READ, 0, 0, 0);
    if (!view) return {};
    return MappedFile(view, size);
}

std::u16string DescGetDataFilePath(HANDLE printer) {
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed < sizeof(DRIVER_INFO_2W))
        return {};
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return {};
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (!driver->pDataFile) return {};
    return std::u16string(driver->pDataFile);
}

std::unique_ptr<DescReader> DescReader::Open(const WCHAR* path) {
    MappedFile mapped = DescMapFile(path);
    if (!mapped) return nullptr;
    auto reader = std::unique_ptr<DescReader>(new DescReader);
    reader->bytes_ = mapped.Bytes();
    reader->mapped_ = std::move(mapped);
    return reader;
}

std::unique_ptr<DescReader> DescReader::FromBytes(std::string_view bytes) {
    auto reader = std::unique_ptr<DescReader>(new DescReader);
    reader->bytes_ = bytes;
    return reader;
}

int DescReader::ReadByte(unsigned char& out) {
    if (newLinePending_) {
        ++line_;
        newLinePending_ = false;
    }
    if (next_ < bytes_.size()) {
        out = static_cast<unsigned char>(bytes_[next_++]);
        bool crAlone = out == '\r' && (next_ >= bytes_.size() || bytes_[next_] != '\n');
        if (out == '\n' || crAlone) newLinePending_ = true;
        return 0;
    }
    if (!endSupplied_) {
        endSupplied_ = true;
        unsigned char last = bytes_.empty() ? '\n' : static_cast<unsigned char>(bytes_.back());
        if (last != '\n' && last != '\r') {
            out = '\n';
            return 0;
        }
    }
    return 1;
}

}  // namespace zunt::desc
