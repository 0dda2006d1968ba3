/*
 * Finds the printer's data file, maps it and hands its text out byte by byte. The path comes from
 * the driver record; DescReader::Open maps a path and keeps the mapping for the reader's life,
 * while FromBytes only borrows the caller's bytes. From there both kinds of reader run through the
 * same ReadByte, which also keeps the line count.
 */
#include "description/desc_source.h"

#include "core/driver_record.h"
#include "core/handle_owners.h"

#include "files/files.h"
#include "spooler/winspool.h"

#include <vector>

namespace zunt::desc {

MappedFile DescMapFile(const WCHAR* path) {
    if (!path) return {};
    const ScopedFile file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    DWORD size = GetFileSize(file.get(), nullptr);
    // Windows refuses to map a file of no bytes, so an empty one is turned away here.
    if (size == INVALID_FILE_SIZE || size == 0) return {};
    const ScopedObject mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return {};
    const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
    if (!view) return {};
    return MappedFile(view, size);
}

std::u16string DescGetDataFilePath(HANDLE printer) {
    // The strings of a driver record lie in the same buffer as the record, so the path is copied
    // out before that buffer goes.
    auto dataFile = [](const BYTE* info) {
        const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info);
        return driver->pDataFile ? std::u16string(driver->pDataFile) : std::u16string();
    };
    // Inside a context's creation the record of the whole build answers.
    if (const DRIVER_INFO_3W* scoped = CoreScopedDriverRecord(printer))
        return scoped->pDataFile ? std::u16string(scoped->pDataFile) : std::u16string();
    // A driver record nearly always fits a buffer of this size: one call instead of two.
    alignas(DRIVER_INFO_2W) BYTE first[4096];
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, first, sizeof first, &needed)) return dataFile(first);
    // Only a buffer that was too small is worth a second call.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    std::vector<BYTE> info;
    DWORD size = 0;
    const DWORD status = WinQuerySized(info, size, [&](BYTE* buffer, DWORD capacity, DWORD* need) {
        return WinStatusOf(GetPrinterDriverW(printer, nullptr, 2, buffer, capacity, need));
    });
    if (status != ERROR_SUCCESS || size < sizeof(DRIVER_INFO_2W)) return {};
    return dataFile(info.data());
}

std::unique_ptr<DescReader> DescReader::Open(const WCHAR* path) {
    MappedFile mapped = DescMapFile(path);
    if (!mapped) return nullptr;
    auto reader = std::unique_ptr<DescReader>(new DescReader);
    // The view is taken before the move, which empties `mapped`. The mapped address does not
    // change, so it stays good.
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
        // Set before the test, so at most one line end is supplied: "A" reads as 'A', '\n', then
        // the end.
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
