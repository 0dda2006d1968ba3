/*
 * Decides which item rows a settings-file walk handles, under which key each is stored, and
 * whether a file agrees with the locked items. SfileRowPassesGroupTests judges a row by its index
 * and group marks; SfileItemPassesTests then judges the item to be used and returns its key, or
 * null to skip it. Both combine the SFILE_ flags with the id predicates. The lock check works
 * apart from them, reading the file and comparing it with the context's current values.
 */
#include "storage/settings_items.h"

#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "storage/ini_access.h"
#include "zunt/model/model_tables.h"

namespace {

// The three masks are 0x0C, 0x30 and 0xC0; flags of 0x40 carry the stamp mark alone.
constexpr std::uint64_t kPresetMark = 0x3u << 2;
constexpr std::uint64_t kQualityMark = 0x3u << 4;
constexpr std::uint64_t kStampMark = 0x3u << 6;

constexpr bool InRange(std::uint32_t id, std::uint32_t first, std::uint32_t last) { return id >= first && id <= last; }

// The fixed id lists: 3 and 4 are the header words, 5 the internal items no file holds.
constexpr std::uint16_t kHeaderList = 3, kHeaderListForLoad = 4, kUnlistedInternal = 5;

// Stamp members the service and graphics libraries also carry on stamp walks.
constexpr std::uint32_t kStampExtraFirst = ITM_wdmWmLinePitch, kStampExtraLast = ITM_wdmWmSecretPattern;

// The record of module event 6: a module vetoes the row by setting the answer to 1.
struct RowVeto {
    std::uint32_t row;
    std::uint32_t answer;
};
constexpr std::uint32_t kEventRowVeto = 6;

bool IsJobPassword(std::uint32_t id) { return id == 207 || id == 208 || id == 610 || id == 682; }

// The lock agreement items in the order of the check, with the lock that guards each.
struct LockAgreementItem {
    std::uint16_t id;
    int (*locked)(DriverContext*);
};
// The lookup in SfileCheckLockItem runs through the whole table without stopping, so an id listed
// twice would take its last lock.
constexpr LockAgreementItem kLockAgreementItems[] = {
    {ITM_dmDefaultSource, ItmIsTrayLocked},
    {ITM_zdmMediaType, ItmIsMediaLocked},
    {ITM_zdmFuncSelectNup, ItmIsNupKindLocked},
    {ITM_zdmNUPPOSTKind, ItmIsNupKindLocked},
    {ITM_zdmPrnMethod, ItmIsPrintTypeLocked},
    {ITM_zdmFuncSelectDuplex, ItmIsDuplexLocked},
    {ITM_dmColor, ItmIsColorLocked},
    {ITM_zdmDstResolutionBoth, ItmIsResolutionLocked},
    {ITM_zdmDstResolutionW, ItmIsResolutionLocked},
    {ITM_zdmDstResolutionH, ItmIsResolutionLocked},
};

}  // namespace

bool SfileHasPresetMark(const ItemDescriptor* item) { return item && (item->flags & kPresetMark) != 0; }
bool SfileHasQualityMark(const ItemDescriptor* item) { return item && (item->flags & kQualityMark) != 0; }
bool SfileHasStampMark(const ItemDescriptor* item) { return item && (item->flags & kStampMark) != 0; }

bool SfileIsInstallItem(std::uint32_t id) { return !ItmIsInIdList(kHeaderList, static_cast<std::int32_t>(id)); }

bool SfileIsLoadableItem(std::uint32_t id) {
    if (ItmIsInIdList(kHeaderListForLoad, static_cast<std::int32_t>(id))) return false;
    // These are item ids, while SfileRowPassesGroupTests skips row indexes 696-913; the two ranges
    // are not interchangeable.
    if (InRange(id, 697, 914) || InRange(id, 1250, 1543) || InRange(id, 10001, 10434)) return false;
    return !(id == 207 || id == 208 || InRange(id, 608, 610) || id == 682 || id == 683);
}

bool SfileIsListedInternalItem(std::uint32_t id) {
    return InRange(id, 10001, 10434) && !ItmIsInIdList(kUnlistedInternal, static_cast<std::int32_t>(id));
}

bool SfileIsCustomMediaItem(std::uint32_t) { return false; }
bool SfileIsStorableItem(std::uint32_t id) { return !InRange(id, 1113, 1116); }
bool SfileIsLoadableJobItem(std::uint32_t id) { return id != 562 && id != 563; }
// Beyond the two ids a plain load refuses, an install walk also leaves out 530 and 531.
bool SfileIsInstallJobItem(std::uint32_t id) { return id != 530 && id != 531 && id != 562 && id != 563; }
bool SfileIsNotLockTableItem(std::uint32_t id) { return !InRange(id, 1201, 1216); }
bool SfileIsLockItem(std::uint32_t id) { return id == 10386 || InRange(id, 10418, 10434); }

// Not the mirror of SfileIsLoadableItem: 681 is refused here but accepted there, so a plain load
// can take it from a file although a plain save does not write it.
bool SfileIsSavableItem(std::uint32_t id) {
    return !(id == 207 || id == 208 || InRange(id, 608, 610) || InRange(id, 681, 683));
}

bool SfileRowPassesGroupTests(DriverContext* ctx, std::uint32_t row, std::uint32_t flags) {
    if (!ctx || !ctx->items || row >= static_cast<std::uint64_t>(ctx->items->count)) return false;
    if (InRange(row, 696, 913)) return false;  // private header, environment flags, computed conditions
    // The context's own, writable rows are needed because a stamp walk may set a mark below.
    ItemDescriptor* item = &ItmOwnRows(ctx->items)[row];
    const auto id = static_cast<std::uint32_t>(item->id);
    const bool preset = (flags & SFILE_PRESET) != 0;
    // A preset read needs the mark, but a preset write needs it only with SFILE_PRESET_TEST: flags
    // 0x6 let an unmarked row through, 0x20006 do not.
    if (preset && ((flags & SFILE_READ) || ((flags & SFILE_PRESET_TEST) && (flags & SFILE_WRITE))) &&
        !SfileHasPresetMark(item))
        return false;
    if (preset && (flags & SFILE_LANGUAGE_SECTION) && !SfileHasPresetMark(item)) return false;
    if ((flags & SFILE_QUALITY) && !SfileHasQualityMark(item)) return false;
    const bool extraStamp = InRange(id, kStampExtraFirst, kStampExtraLast);
    if (flags & SFILE_STAMP) {
        // Sets the low bit of the stamp field so that the next test passes. The bit stays in the
        // context's table after the walk.
        if (extraStamp && zunt::CoreLibraryKind() != zunt::LibraryKind::Interface) item->flags |= 0x1u << 6;
        if (!SfileHasStampMark(item)) return false;
    } else if ((flags & SFILE_WRITE) && extraStamp) {
        // Outside a stamp walk these rows are kept out of writes even when marked; reads are not
        // stopped here.
        return false;
    }
    if ((flags & SFILE_INSTALL) && !SfileIsInstallItem(id)) return false;
    return true;
}

const WCHAR* SfileItemPassesTests(DriverContext* ctx, std::uint32_t row, const ItemDescriptor* item,
                                  std::uint32_t flags, WCHAR (&fallback)[12]) {
    if (!ctx || !item) return nullptr;
    const auto id = static_cast<std::uint32_t>(item->id);
    RowVeto veto{row, 0};
    // Fired before the flag tests, so modules are also asked about rows that those tests then
    // skip.
    CtxFireModuleEvent(ctx, kEventRowVeto, &veto);
    if (veto.answer == 1) return nullptr;
    // Both top bits of the type must be set: 0xC0000000 passes, 0x80000000 does not.
    if ((flags & SFILE_WORK_ONLY) && ((item->type >> 30) & 0x3u) != 3) return nullptr;
    if ((flags & SFILE_DEVICE_CACHE) && !SfileIsListedInternalItem(id) && !SfileIsCustomMediaItem(id))
        return nullptr;
    // An exact comparison, so only a plain load is held to these predicates. A device-cache read,
    // 0x101, must skip them, because SfileIsLoadableItem refuses the internal ids such a walk is
    // limited to.
    if (flags == SFILE_READ && !(SfileIsLoadableItem(id) && SfileIsLoadableJobItem(id))) return nullptr;
    if ((flags & SFILE_DEFAULTS_TEXT) && !SfileHasPresetMark(item)) return nullptr;
    if (!SfileIsStorableItem(id)) return nullptr;
    if ((flags & SFILE_INSTALL) && !SfileIsInstallJobItem(id)) return nullptr;
    if (!SfileIsNotLockTableItem(id)) return nullptr;
    // Exact again: a plain save applies the full savable list, while other writes drop only the
    // job passwords. Id 608 is refused with flags 0x2 but passes this test with 0x6.
    if (flags == SFILE_WRITE) {
        if (!SfileIsSavableItem(id)) return nullptr;
    } else if ((flags & SFILE_WRITE) && IsJobPassword(id)) {
        return nullptr;
    }
    const WCHAR* key = item->side ? item->side->memberKey : nullptr;
    if (key && key[0]) return key;
    if (!InRange(id, 1, 34)) return nullptr;
    // Ids 1-34 without a member key are stored under their decimal id.
    WCHAR digits[12] = {};
    int n = 0;
    // Digits come out lowest first and are reversed into fallback: id 34 gives 4, 3 and is stored
    // as 34. The returned key is then the caller's buffer and lasts only as long as it does.
    for (std::uint32_t v = id; v != 0; v /= 10) digits[n++] = static_cast<WCHAR>(u'0' + v % 10);
    for (int i = 0; i < n; ++i) fallback[i] = digits[n - 1 - i];
    fallback[n] = 0;
    return fallback;
}

BOOL SfileCheckLockItems(DriverContext* ctx, const WCHAR* file, const WCHAR* section, std::uint32_t) {
    for (const LockAgreementItem& entry : kLockAgreementItems) {
        if (!SfileCheckLockItem(ctx, file, section, ItmGetMemberName(ctx, entry.id), entry.id)) return FALSE;
    }
    return TRUE;
}

BOOL SfileCheckLockItem(DriverContext* ctx, const WCHAR* file, const WCHAR* section, const WCHAR* key,
                        std::uint16_t id) {
    // Tested before the lock, so an item without a member name fails the check even when it is not
    // locked.
    if (!ctx || !file || !file[0] || !section || !section[0] || !key || !key[0]) return FALSE;
    int (*locked)(DriverContext*) = nullptr;
    for (const LockAgreementItem& entry : kLockAgreementItems)
        if (entry.id == id) locked = entry.locked;
    // An unlocked item, or an id outside the table, agrees without the file being read.
    if (!locked || !locked(ctx)) return TRUE;
    WCHAR text[kIniSectionCapacity] = {};
    // A locked item with no text in the file counts as a disagreement.
    if (IniReadString(section, key, u"", text, kIniSectionCapacity - 1, file) == 0) return FALSE;
    const std::int32_t value = IniWideToLong(text);
    // With this lock any value from 1 to 4 agrees, whatever the current one is: a current 2
    // accepts 4 from the file but not 5.
    if (id == ITM_zdmNUPPOSTKind && ItmIsNupKindAllLocked(ctx)) return value >= 1 && value <= 4;
    // Compared as 32-bit patterns, so a value of -1 matches a raw 0xFFFFFFFF.
    return static_cast<std::uint32_t>(value) == static_cast<std::uint32_t>(ItmGetRawValue(ctx, id));
}
