/*
 * Finds the language library that holds a bitmap id, loads bitmaps from it, and draws icons. The
 * loaders by id go through ResBitmapModule, which looks the id up in kRanges and asks the context
 * for that library. Named bitmaps bypass the table and come from the neutral library, icons from
 * the primary one.
 */
#include "resources/bitmaps.h"

#include "language/resource_strings.h"
#include "resources/dib_checks.h"

namespace {

// The rows cover 6001 to 10000 without a gap, so an id outside that span has no library. Id 6230
// falls in 6229 to 6238 and is neutral, though the ranges on both sides are primary.
constexpr ResBitmapRange kRanges[] = {
    {8213, 10000, kResNeutralLibrary},
    {6001, 6228, kResPrimaryLibrary},
    {6239, 6400, kResPrimaryLibrary},
    {7955, 7972, kResPrimaryLibrary},
    {7983, 7999, kResPrimaryLibrary},
    {8101, 8169, kResPrimaryLibrary},
    {8184, 8212, kResPrimaryLibrary},
    {6229, 6238, kResNeutralLibrary},
    {6401, 7954, kResNeutralLibrary},
    {7973, 7982, kResNeutralLibrary},
    {8000, 8100, kResNeutralLibrary},
    {8170, 8183, kResNeutralLibrary},
    {0, 0, 0},
};

// The cast keeps only the low 16 bits: 71537 would turn into 6001. For the bitmap loaders,
// ResBitmapModule has refused ids above 0xFFFF by then.
LPCWSTR IdName(std::uint32_t id) { return MAKEINTRESOURCEW(static_cast<WORD>(id)); }

}  // namespace

const ResBitmapRange* ResGetBitmapRanges() { return kRanges; }

HMODULE ResBitmapModule(DriverContext* ctx, std::uint32_t id) {
    if (!ctx || id == 0 || id > 0xFFFF) return nullptr;
    for (const ResBitmapRange* row = kRanges; row->first; ++row) {
        if (id < row->first || id > row->last) continue;
        HMODULE library =
            row->library == kResNeutralLibrary ? ResGetNeutralResourceModule(ctx) : ResGetResourceModule(ctx);
        if (library) return library;
    }
    return nullptr;
}

HBITMAP ResLoadBitmap(DriverContext* ctx, std::uint32_t id) {
    HMODULE library = ResBitmapModule(ctx, id);
    return library ? LoadBitmapW(reinterpret_cast<HINSTANCE>(library), IdName(id)) : nullptr;
}

const void* ResLoadBitmapResource(DriverContext* ctx, std::uint32_t id, std::size_t* size) {
    if (size) *size = 0;
    HMODULE library = ResBitmapModule(ctx, id);
    if (!library) return nullptr;
    HRSRC found = FindResourceW(library, IdName(id), RT_BITMAP);
    if (!found) return nullptr;
    // The pointer leads into the loaded library and is not freed. An RT_BITMAP resource has no
    // 14-byte file header; its data begins at the bitmap header.
    const void* data = LockResource(LoadResource(library, found));
    if (!data) return nullptr;
    if (size) *size = SizeofResource(library, found);
    return data;
}

HBITMAP ResLoadNamedBitmap(DriverContext* ctx, const WCHAR* name) {
    if (!name) return nullptr;
    HMODULE library = ResGetNeutralResourceModule(ctx);
    return library ? LoadBitmapW(reinterpret_cast<HINSTANCE>(library), name) : nullptr;
}

void ResDrawIcon(DriverContext* ctx, HDC dc, int x, int y, std::uint16_t id) {
    if (!dc) return;
    HMODULE library = ResGetResourceModule(ctx);
    if (!library) return;
    // Icons of a module are shared and go with it: nothing to destroy here.
    if (HICON icon = LoadIconW(reinterpret_cast<HINSTANCE>(library), IdName(id))) DrawIcon(dc, x, y, icon);
}

void ResDrawIconInWindow(DriverContext* ctx, HWND window, std::uint16_t id) {
    if (!window) return;
    HDC dc = GetDC(window);
    if (!dc) return;
    ResDrawIcon(ctx, dc, 0, 0, id);
    ReleaseDC(window, dc);
}
