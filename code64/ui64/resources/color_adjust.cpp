/*
 * Adjusts preview colours, keeps a palette for displays that cannot show every colour, and reads
 * the version of the common controls. ResPaletteEntry works in two steps on shared state: calls
 * with an index from 0 to 255 record colours, then a call with a negative index builds a palette
 * from them. That state is one static object, where call_once guards the display probe and a mutex
 * guards the table.
 */
#include "resources/color_adjust.h"

#include "items/colour_adjustment.h"

#include "optional/shell.h"
#include "windows.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

struct DisplayPalette {
    std::once_flag probed;
    bool needed = false;
    std::mutex lock;
    alignas(LOGPALETTE) std::array<BYTE, 4 + 256 * sizeof(PALETTEENTRY)> table{};  // a LOGPALETTE of 256 entries
    bool made = false;
};
DisplayPalette& Palette() {
    static DisplayPalette palette;
    return palette;
}

}  // namespace

COLORREF ResAdjustColor(DriverContext* ctx, COLORREF colour, bool grey) {
    if (!ctx || !ctx->work) return colour;
    const std::int32_t* a = ctx->work->preview.adjust;
    return ColourAdjust(ColourAdjustment{a[0], a[1], a[2], a[3], a[4], a[5]}, colour, grey);
}

std::uintptr_t ResPaletteEntry(HDC dc, std::int32_t index, COLORREF colour) {
    DisplayPalette& p = Palette();
    std::call_once(p.probed, [&p] {
        if (HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
            // A display that cannot show 0xFF3333 exactly answers with another colour, which marks
            // it as needing a palette. The answer is kept for later calls.
            p.needed = GetNearestColor(display, 0xFF3333) != 0xFF3333;
            DeleteDC(display);
        }
    });
    if (!dc) return p.needed ? 1 : 0;
    if (!p.needed) return 0;
    std::lock_guard<std::mutex> hold(p.lock);
    auto* logical = reinterpret_cast<LOGPALETTE*>(p.table.data());
    if (!p.made) {
        logical->palVersion = 0x300;
        logical->palNumEntries = 256;
        p.made = true;
    }
    if (index < 0) {
        // Entries not recorded yet are black. The new palette stays selected in `dc`; selecting
        // the returned one back hands it over for deletion.
        HPALETTE made = CreatePalette(logical);
        if (!made) return 0;
        HPALETTE previous = SelectPalette(dc, made, FALSE);
        RealizePalette(dc);
        return reinterpret_cast<std::uintptr_t>(previous);
    }
    if (index < 256) {
        auto* entries = reinterpret_cast<PALETTEENTRY*>(p.table.data() + 4);
        entries[index] = PALETTEENTRY{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
    }
    return 0;
}

std::int32_t ResGetComctlVersion() {
    HMODULE library = LoadLibraryW(u"comctl32.dll");
    if (!library) return 0;
    std::int32_t version = 0;
    if (auto get = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetVersion")))) {
        // DllGetVersion needs the structure's size filled in beforehand. Major 6 with minor 10
        // gives 610.
        DLLVERSIONINFO info{sizeof(DLLVERSIONINFO), 0, 0, 0, 0};
        if (get(&info) >= 0) version = static_cast<std::int32_t>(info.dwMajorVersion * 100 + info.dwMinorVersion);
    }
    FreeLibrary(library);
    return version;
}
