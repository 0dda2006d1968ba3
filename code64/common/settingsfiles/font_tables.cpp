#include "settingsfiles/font_tables.h"

#include "context/context.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "storage/font_lists.h"

#include "windows.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kNameUnits = 32;
// A device or option font entry: a 32-bit word, then the name.
constexpr std::size_t kFontNameAt = 4;
// A substitution entry: the TrueType face, then the device font.
constexpr std::size_t kSubstituteAt = kNameUnits * sizeof(WCHAR);
static_assert(kFontNameAt + kNameUnits * sizeof(WCHAR) == kFontEntrySize);
static_assert(kSubstituteAt + kNameUnits * sizeof(WCHAR) == kFontTableEntrySize);

// The entries a count item and a list item name; the count never exceeds what the list's
// block holds, since the two items can be written apart.
struct Entries {
    const std::uint8_t* data = nullptr;
    std::int32_t count = 0;
};

Entries EntriesOf(DriverContext* ctx, std::uint16_t countItem, std::uint16_t listItem, std::size_t entrySize) {
    if (!ctx || !ctx->devmode) return {};
    const auto count = static_cast<std::int16_t>(ItmGetRawValue(ctx, countItem));
    const void* list = CtxResolveList(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, listItem)));
    if (!list || count <= 0) return {};
    const std::size_t held = GlobalSize(const_cast<void*>(list)) / entrySize;
    return {static_cast<const std::uint8_t*>(list), static_cast<std::int32_t>(std::min<std::size_t>(count, held))};
}

Entries DeviceFonts(DriverContext* ctx) {
    return EntriesOf(ctx, ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, kFontEntrySize);
}
Entries OptionFonts(DriverContext* ctx) {
    return EntriesOf(ctx, ITM_zdmOptionFontNum, ITM_zdmOptionFont, kFontEntrySize);
}

// A stored name of at most 32 units (unaligned in its entry), cut to the capacity.
void CopyName(const std::uint8_t* name, WCHAR* out, std::size_t capacity) {
    if (!out || capacity == 0) return;
    std::size_t n = 0;
    for (; n < kNameUnits && n + 1 < capacity; ++n) {
        WCHAR unit;
        std::memcpy(&unit, name + n * sizeof(WCHAR), sizeof unit);
        if (unit == 0) break;
        out[n] = unit;
    }
    out[n] = 0;
}

bool SameName(const std::uint8_t* stored, const WCHAR* face) {
    std::size_t n = 0;
    for (; n < kNameUnits; ++n) {
        WCHAR unit;
        std::memcpy(&unit, stored + n * sizeof(WCHAR), sizeof unit);
        if (unit != face[n]) return false;
        if (unit == 0) return true;
    }
    return face[n] == 0;  // a full 32-unit name equals a face of the same 32 units
}

}  // namespace

std::int32_t UlistCountFonts(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return 0;
    return static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_zdmDeviceFontNum)) +
           static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_zdmOptionFontNum));
}

WCHAR* UlistGetFontName(DriverContext* ctx, std::int32_t n, WCHAR* out, std::size_t capacity) {
    if (!out || capacity == 0) return out;
    out[0] = 0;
    if (!ctx || !ctx->devmode || n < 0) return out;
    // The numbering follows the count items; a list shorter than its count has no name
    // for the numbers past it.
    const auto deviceCount = static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_zdmDeviceFontNum));
    const std::int32_t d = deviceCount > 0 ? deviceCount : 0;
    const Entries fonts = n < d ? DeviceFonts(ctx) : OptionFonts(ctx);
    const std::int32_t at = n < d ? n : n - d;
    if (at < fonts.count) CopyName(fonts.data + static_cast<std::size_t>(at) * kFontEntrySize + kFontNameAt, out, capacity);
    return out;
}

WCHAR* UlistFindFontSubst(DriverContext* ctx, const WCHAR* face, WCHAR* out, std::size_t capacity) {
    if (!out || capacity == 0) return out;
    out[0] = 0;
    const Entries table = EntriesOf(ctx, ITM_zdmFontTableNum, ITM_zdmFontTable, kFontTableEntrySize);
    if (face) {
        for (std::int32_t i = 0; i < table.count; ++i) {
            const std::uint8_t* entry = table.data + static_cast<std::size_t>(i) * kFontTableEntrySize;
            if (SameName(entry, face)) {
                CopyName(entry + kSubstituteAt, out, capacity);
                return out;
            }
        }
    }
    return UlistGetFontName(ctx, 0, out, capacity);
}

int UlistSetFontSubstTable(DriverContext* ctx, std::int32_t count, void* table) {
    SysMemoryPtr<void> owned(table);
    if (!ctx || !ctx->work || !ctx->devmode) return 0;
    ContextWorkArea& w = *ctx->work;
    const auto current = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmFontTable));
    if (!w.savedFontTable) {
        // Set aside unchanged: the snapshot's record still refers to it.
        w.savedFontTable = CtxResolveList(ctx, current);
        w.savedFontTableCount = static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_zdmFontTableNum));
    } else if (CtxResolveList(ctx, current) != w.savedFontTable) {
        CtxFreeList(ctx, current);  // installed by an earlier call; never the parked one
    }
    ItmSetRawValue(ctx, ITM_zdmFontTable, 0);
    ItmSetRawValue(ctx, ITM_zdmFontTableNum, 0);
    if (!owned) return PrnLoadDefaultFontSubstitution(ctx->hPrinter, ctx);
    if (count < 0 || count > INT16_MAX || GlobalSize(owned.get()) < static_cast<std::size_t>(count) * kFontTableEntrySize)
        return 0;
    const std::uint32_t reference = CtxAttachList(ctx, owned.get());
    if (!reference) return 0;
    owned.release();
    ItmSetRawValue(ctx, ITM_zdmFontTableNum, static_cast<std::uint16_t>(count));
    ItmSetRawValue(ctx, ITM_zdmFontTable, reference);
    return 1;
}
