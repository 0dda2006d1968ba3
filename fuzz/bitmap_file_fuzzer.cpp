// A bitmap file a user chooses (a watermark or overlay picture): read from the machine's
// disk as the interface library reads it, and from memory; its packed form (without the
// file header) checked as a language library's bitmap resource is.
#include "fuzz_machine.h"
#include "resources/bitmap_files.h"
#include "resources/dib_checks.h"
#include "support/sample_printer.h"

#include "gdi/wingdi.h"
#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
constexpr WCHAR kPath[] = u"C:\\FuzzData\\picture.bmp";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::FuzzMachineRoot();
    if (!CreateDirectoryW(u"C:\\FuzzData", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const UINT objectsBefore = ZuntGdiObjectCount(0);
    if (!zunt::test::WriteMachineFile(kPath, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    std::int32_t width = 0, height = 0;
    if (HBITMAP bitmap = ResLoadBitmapFile(kPath, &width, &height)) {
        BITMAP info{};
        // A bitmap made is the size its header says.
        if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth != width ||
            info.bmHeight != (height < 0 ? -height : height))
            std::abort();
        DeleteObject(bitmap);
    }
    if (HBITMAP bitmap = ResLoadBitmapBytes(data, size, nullptr, nullptr)) DeleteObject(bitmap);
    if (size > 14) {
        ResDibLayout layout;
        if (ResCheckPackedDib(data + 14, size - 14, layout) &&
            (layout.infoBytes > size - 14 || layout.imageBytes > size - 14 - layout.infoBytes))
            std::abort();
    }
    if (ZuntGdiObjectCount(0) != objectsBefore) std::abort();  // nothing left alive
    return 0;
}
