// Bitmaps and icons of the language resource libraries: each bitmap id belongs to the
// primary or the neutral library by the range that holds it.
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"
#include "resources/winres.h"

#include <cstdint>

// One range row: ids first..last come from library 0 (primary) or 1 (neutral). The
// ranges do not overlap; a zero row ends the table.
struct ResBitmapRange {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t library;
};
static_assert(sizeof(ResBitmapRange) == 12);
inline constexpr std::uint32_t kResPrimaryLibrary = 0;
inline constexpr std::uint32_t kResNeutralLibrary = 1;

const ResBitmapRange* ResGetBitmapRanges();
// The library that holds a bitmap id (loaded on first use), or null when no range holds
// it or the library cannot be had.
HMODULE ResBitmapModule(DriverContext* ctx, std::uint32_t id);

// LoadBitmapW of the id from its library; null without one. The caller deletes it.
HBITMAP ResLoadBitmap(DriverContext* ctx, std::uint32_t id);
// The bitmap's packed DIB (header, colour table, pixels) as the library holds it, valid
// while the context keeps the library; null without one. `size` receives its bytes.
const void* ResLoadBitmapResource(DriverContext* ctx, std::uint32_t id, std::size_t* size);
// LoadBitmapW of a named bitmap of the neutral library; null without it.
HBITMAP ResLoadNamedBitmap(DriverContext* ctx, const WCHAR* name);

// Draws icon `id` of the primary library at (x, y); nothing without a DC, library or icon.
void ResDrawIcon(DriverContext* ctx, HDC dc, int x, int y, std::uint16_t id);
// The same on the window's DC at (0, 0).
void ResDrawIconInWindow(DriverContext* ctx, HWND window, std::uint16_t id);
