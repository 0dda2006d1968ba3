#include "description/bcs_file.h"

#include "core/handle_owners.h"

#include "files/files.h"
#include "strings/strings.h"
#include "system/system.h"

#include <cstring>

namespace zunt::desc {
namespace {

constexpr std::size_t kMaxPathChars = 259;  // 260 with the terminator

HANDLE OpenForReading(const WCHAR* path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool LastWriteTime(HANDLE file, FILETIME& time) { return GetFileTime(file, nullptr, nullptr, &time) != FALSE; }

// The last step of a well-known 64-bit mixer: every input bit moves about half the
// output bits.
std::uint64_t Mix(std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ULL;
    v ^= v >> 33;
    return v;
}


}  // namespace

bool BcsFileName(const WCHAR* dataPath, std::u16string& name) {
    name.clear();
    if (!dataPath || !*dataPath) return false;
    std::u16string path(dataPath);
    const std::size_t leaf = path.find_last_of(u"\\/:");
    const std::size_t leafStart = leaf == std::u16string::npos ? 0 : leaf + 1;
    if (leafStart >= path.size()) return false;
    const std::size_t dot = path.rfind(u'.');
    if (dot != std::u16string::npos && dot >= leafStart) {
        // A data file named *.bcs would be its own .BCS file: written over by the first
        // compile, deleted as a stale image. Paths name one file whatever their case, and
        // only the extension differs.
        if (lstrcmpiW(path.c_str() + dot + 1, u"BCS") == 0) return false;
        path.replace(dot + 1, std::u16string::npos, u"BCS");
    } else {
        path += u".BCS";
    }
    if (path.size() > kMaxPathChars) return false;
    name = std::move(path);
    return true;
}

DescImagePtr BcsLoadFresh(const WCHAR* dataPath) {
    std::u16string name;
    if (!BcsFileName(dataPath, name)) return nullptr;
    FILETIME dataTime{};
    {
        const ScopedFile data(OpenForReading(dataPath));
        if (!data || !LastWriteTime(data.get(), dataTime)) return nullptr;
    }
    return BcsLoadFresh(dataPath, dataTime);
}

DescImagePtr BcsLoadFresh(const WCHAR* dataPath, const FILETIME& dataTime) {
    std::u16string name;
    if (!BcsFileName(dataPath, name)) return nullptr;
    FILETIME bcsTime{};
    // The .BCS file is read through the handle its time came from, in one read of its
    // whole length (the file is small, and a copy has to be made anyway).
    const ScopedFile bcs(OpenForReading(name.c_str()));
    if (!bcs || !LastWriteTime(bcs.get(), bcsTime)) return nullptr;
    if (CompareFileTime(&bcsTime, &dataTime) < 0) return nullptr;
    DWORD high = 0;
    const DWORD size = GetFileSize(bcs.get(), &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size <= kDescHeaderSize) return nullptr;
    // Filled whole by the read below, or not handed out.
    DescImagePtr image(static_cast<CompiledDescription*>(SysAllocUnfilled(size)));
    if (!image) return nullptr;
    DWORD read = 0;
    if (!ReadFile(bcs.get(), image.get(), size, &read, nullptr) || read != size) return nullptr;
    std::uint32_t imageSize;
    std::memcpy(&imageSize, reinterpret_cast<const std::uint8_t*>(image.get()) + offsetof(CompiledDescription, imageSize),
                sizeof imageSize);
    if (imageSize != size) return nullptr;
    return image;
}

std::uint32_t BcsDataFileStamp(std::uint64_t size, const FILETIME& lastWrite) {
    const std::uint64_t time = std::uint64_t{lastWrite.dwHighDateTime} << 32 | lastWrite.dwLowDateTime;
    const std::uint64_t mixed = Mix(Mix(size) ^ time);
    const auto stamp = static_cast<std::uint32_t>(mixed ^ (mixed >> 32));
    return stamp ? stamp : 1;
}

std::uint32_t BcsStampDataFile(const WCHAR* dataPath, FILETIME& lastWrite) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!dataPath || !GetFileAttributesExW(dataPath, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    lastWrite = data.ftLastWriteTime;
    return BcsDataFileStamp(std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow, data.ftLastWriteTime);
}

void BcsWrite(const CompiledDescription* image, const WCHAR* dataPath) {
    std::u16string name;
    if (!image || !BcsFileName(dataPath, name)) return;
    std::uint32_t size;
    std::memcpy(&size, reinterpret_cast<const std::uint8_t*>(image) + offsetof(CompiledDescription, imageSize),
                sizeof size);
    // A name of this process and thread, so writers that do not hold the settings lock
    // never share a temporary file.
    std::u16string temporary = name;
    for (DWORD number : {GetCurrentProcessId(), GetCurrentThreadId()}) {
        temporary += u'.';
        for (int shift = 28; shift >= 0; shift -= 4) temporary += u"0123456789abcdef"[(number >> shift) & 15];
    }
    temporary += u".tmp";
    if (temporary.size() > kMaxPathChars) return;
    bool written = false;
    {
        const ScopedFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        DWORD done = 0;
        written = WriteFile(file.get(), image, size, &done, nullptr) && done == size;
    }
    if (!written || !MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(temporary.c_str());
}

void BcsDelete(const WCHAR* dataPath) {
    std::u16string name;
    if (BcsFileName(dataPath, name)) DeleteFileW(name.c_str());
}

}  // namespace zunt::desc
