#include "resources/color_adjust.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

std::int32_t Clamp(std::int32_t channel) { return std::clamp(channel, 0, 255); }

// Brightness and saturation push a value towards 255 above the middle and scale it below.
std::int32_t Push(std::int32_t value, std::int32_t amount) {
    return value > 128 ? ((128 - amount) * value + 255 * amount) / 128 : (amount + 128) * value / 128;
}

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

struct DllVersionInfo {
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
static_assert(sizeof(DllVersionInfo) == 20);
using DllGetVersionProc = HRESULT(WINAPI*)(DllVersionInfo*);

}  // namespace

COLORREF ResAdjustColor(DriverContext* ctx, COLORREF colour, bool grey) {
    if (!ctx || !ctx->work) return colour;
    const std::int32_t* a = ctx->work->preview.adjust;
    const std::int32_t L = a[0], K = a[1] + 100, S = a[2], dR = a[3], dG = a[4], dB = a[5];
    if (L == 0 && S == 0 && dR == 0 && dG == 0 && dB == 0 && K == 100) return colour;
    std::int32_t R = GetRValue(colour), G = GetGValue(colour), B = GetBValue(colour);
    std::int32_t Y = (30 * R + 59 * G + 11 * B) / 100;
    if (L != 0 || S != 0) {
        std::int32_t u = R - Y, v = B - Y;
        if (L != 0) Y = Push(Y, 3 * L / 2);
        if (S != 0) {
            const std::int32_t s = 3 * S / 2;
            u = Push(u, s);
            v = Push(v, s);
        }
        R = std::max(Y + u, 0);
        G = std::max(Y - 30 * u / 59 - 11 * v / 59, 0);
        B = std::max(Y + v, 0);
    }
    if (grey) {
        R = G = B = Y;
    } else {
        R += dR, G += dG, B += dB;
    }
    if (K != 100) {
        const auto contrast = [K](std::int32_t c) { return (2 * K + 56) * c / 256 + 100 - K; };
        R = contrast(R), G = contrast(G), B = contrast(B);
    }
    return RGB(Clamp(R), Clamp(G), Clamp(B));
}

std::uintptr_t ResPaletteEntry(HDC dc, std::int32_t index, COLORREF colour) {
    DisplayPalette& p = Palette();
    std::call_once(p.probed, [&p] {
        if (HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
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
    if (auto get = reinterpret_cast<DllGetVersionProc>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetVersion")))) {
        DllVersionInfo info{sizeof(DllVersionInfo), 0, 0, 0, 0};
        if (get(&info) >= 0) version = static_cast<std::int32_t>(info.dwMajorVersion * 100 + info.dwMinorVersion);
    }
    FreeLibrary(library);
    return version;
}
