/*
 * Turns an uncompressed BMP, from a file or from memory, into a bitmap for the display. Both
 * loaders take the same path: the header at byte 14 passes CheckedHeader, the resulting layout
 * gives the sizes of the colour table and the pixels, and MakeBitmap hands both to GDI. The file
 * loader depends on the file position, so its reads must stay in the order header, colour table,
 * pixels. The memory loader checks the same sizes against the bytes it was given.
 */
#include "resources/bitmap_files.h"

#include "core/handle_owners.h"
#include "resources/dib_checks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kFileHeaderBytes = 14;
constexpr std::size_t kReadPiece = 16384;

// ReadFile can succeed with fewer bytes at the end of the file, so a short piece also counts as
// failure. 40000 bytes are read as 16384, 16384 and 7232.
bool ReadExact(HANDLE file, void* to, std::size_t count) {
    auto* out = static_cast<BYTE*>(to);
    while (count > 0) {
        const DWORD piece = static_cast<DWORD>(std::min(count, kReadPiece));
        DWORD read = 0;
        if (!ReadFile(file, out, piece, &read, nullptr) || read != piece) return false;
        out += piece;
        count -= piece;
    }
    return true;
}

bool ReadAt(HANDLE file, DWORD offset, void* to, std::size_t count) {
    return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset && ReadExact(file, to, count);
}

struct GlobalBlock {
    HGLOBAL handle = nullptr;
    ~GlobalBlock() {
        if (handle) GlobalFree(handle);
    }
};

// Header, colour table and pixels -> a display bitmap.
HBITMAP MakeBitmap(const BYTE* info, const void* bits) {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return nullptr;
    // CBM_INIT copies the pixels into the new bitmap, so `bits` may be freed as soon as this
    // returns.
    HBITMAP bitmap = CreateDIBitmap(display, reinterpret_cast<const BITMAPINFOHEADER*>(info), CBM_INIT, bits,
                                    reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
    DeleteDC(display);
    return bitmap;
}

// The header from the file's bytes 14..53, checked; uncompressed only, as the pixel count
// is computed from the rows.
bool CheckedHeader(const BYTE* bytes, ResDibLayout& layout) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof header);
    if (!ResCheckDibHeader(header, false, layout)) return false;
    // An uncompressed header may carry a biSizeImage of 0, so the size computed from the rows
    // replaces it.
    layout.header.biSizeImage = static_cast<DWORD>(layout.imageBytes);
    return true;
}

}  // namespace

int ResOpenBitmapFile(const WCHAR* path, HANDLE* file) {
    if (!file) return 0;
    *file = INVALID_HANDLE_VALUE;
    if (!path || !path[0]) return 0;
    ScopedFile opened(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened) return 0;
    DWORD headerSize = 0;
    // This read leaves the position at 18, which is why ResLoadBitmapFile seeks back to 14 for the
    // whole header.
    if (!ReadAt(opened.get(), kFileHeaderBytes, &headerSize, sizeof headerSize) ||
        headerSize != sizeof(BITMAPINFOHEADER))
        return 0;
    *file = opened.release();
    return 1;
}

bool ResReadFileToMemory(HANDLE file, HGLOBAL memory, std::size_t count) {
    if (!memory || GlobalSize(memory) < count) return false;
    void* to = GlobalLock(memory);
    if (!to) return false;
    const bool ok = ReadExact(file, to, count);
    GlobalUnlock(memory);
    return ok;
}

HBITMAP ResLoadBitmapFile(const WCHAR* path, std::int32_t* width, std::int32_t* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (!ResOpenBitmapFile(path, &handle)) return nullptr;
    const ScopedFile file(handle);
    BYTE headerBytes[sizeof(BITMAPINFOHEADER)];
    ResDibLayout layout;
    if (!ReadAt(file.get(), kFileHeaderBytes, headerBytes, sizeof headerBytes) || !CheckedHeader(headerBytes, layout))
        return nullptr;
    // The colour table follows the header; the pixels follow the colour table.
    std::vector<BYTE> info(layout.infoBytes);
    std::memcpy(info.data(), &layout.header, sizeof layout.header);
    // The position is 54 here. With 256 colours infoBytes is 1064, so 1024 bytes are read and the
    // pixels begin at 1078.
    if (!ReadExact(file.get(), info.data() + sizeof(BITMAPINFOHEADER), layout.infoBytes - sizeof(BITMAPINFOHEADER)))
        return nullptr;
    // Both are set before the pixels are read, so a later failure returns null with the sizes
    // already filled in. The height is negative for a top-down file.
    if (width) *width = layout.header.biWidth;
    if (height) *height = layout.header.biHeight;
    GlobalBlock pixels;
    pixels.handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<std::size_t>(layout.imageBytes, 1));
    if (!pixels.handle || !ResReadFileToMemory(file.get(), pixels.handle, layout.imageBytes)) return nullptr;
    // The block is movable, so it has to stay locked until MakeBitmap is done; `pixels` frees it
    // on return.
    const void* bits = GlobalLock(pixels.handle);
    HBITMAP bitmap = bits ? MakeBitmap(info.data(), bits) : nullptr;
    GlobalUnlock(pixels.handle);
    return bitmap;
}

HBITMAP ResLoadBitmapBytes(const void* data, std::size_t size, std::int32_t* width, std::int32_t* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    const auto* bytes = static_cast<const BYTE*>(data);
    if (!bytes || size < kFileHeaderBytes + sizeof(BITMAPINFOHEADER)) return nullptr;
    ResDibLayout layout;
    if (!CheckedHeader(bytes + kFileHeaderBytes, layout)) return nullptr;
    const std::size_t available = size - kFileHeaderBytes;
    // The colour table is compared first so that the subtraction cannot wrap below zero.
    if (layout.infoBytes > available || layout.imageBytes > available - layout.infoBytes) return nullptr;
    // The header is copied out because its biSizeImage is replaced while the caller's bytes stay
    // as they are.
    std::vector<BYTE> info(bytes + kFileHeaderBytes, bytes + kFileHeaderBytes + layout.infoBytes);
    std::memcpy(info.data(), &layout.header, sizeof layout.header);
    if (width) *width = layout.header.biWidth;
    if (height) *height = layout.header.biHeight;
    return MakeBitmap(info.data(), bytes + kFileHeaderBytes + layout.infoBytes);
}
