/*
 * Moves settings-lock state between the printer's printer data and the driver context, and fills
 * or resets a few related context items. One constant table drives both directions for the locked
 * values: applying reads printer data into items, storing writes items back, and both look at the
 * lock items already in the context, so those must be loaded first. The default record travels
 * separately as a whole DevmodeRecord through a temporary copy, and a stored record can be laid
 * over a live one without losing what storage leaves out. The user information part reads INI
 * files instead and shares no state with the locks.
 */
#include "storage/lock_data.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "core/sys_memory.h"
#include "items/devmode_copies.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/item_table.h"
#include "printer/printer_info.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "zunt/model/model_tables.h"

#include "windows.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

// One printer-data value of 4 bytes. The load and store items differ only for the print method,
// which is applied to zdmPrnMethod but stored from zdmLockPrnMethod.
struct LockedValue {
    const WCHAR* name;
    std::uint16_t item;        // applied on load
    std::uint16_t storedFrom;  // written from on store
};
// A lock and the values it governs. A row with a single value leaves the second entry
// zero-initialised, and its null name tells both loops to skip it.
struct LockRow {
    std::uint16_t lockItem;
    LockedValue values[2];
    std::uint16_t selectItem;  // set to 1 on load, 0 for none
};
// The settings-lock table, in its fixed order.
constexpr LockRow kLockRows[] = {
    {ITM_zdmLock000InfoBitTray, {{u"LockTrayData", ITM_dmDefaultSource, ITM_dmDefaultSource}}, 0},
    {ITM_zdmLock000InfoBitMedia, {{u"LockMediaData", ITM_zdmMediaType, ITM_zdmMediaType}}, 0},
    {ITM_zdmLock000InfoBitPrintType, {{u"LockPrnMethodData", ITM_zdmPrnMethod, ITM_zdmLockPrnMethod}}, 0},
    {ITM_zdmLock001InfoBitColor, {{u"LockColorData", ITM_dmColor, ITM_dmColor}}, 0},
    {ITM_zdmLock000InfoBitNupKind,
     {{u"LockNUPPOSTKindData", ITM_zdmNUPPOSTKind, ITM_zdmNUPPOSTKind},
      {u"LockNUPTypeData", ITM_zdmNUPType, ITM_zdmNUPType}},
     ITM_zdmFuncSelectNup},
    {ITM_zdmLock000InfoBitDuplex, {{u"LockDuplexTypeData", ITM_zdmDuplexType, ITM_zdmDuplexType}},
     ITM_zdmFuncSelectDuplex},
};

constexpr std::uint16_t kNotifyLockSnapshot = 312;

// Decimal text as UTF-16. Widening char by char is enough because std::to_string gives only ASCII
// digits and a minus sign.
std::u16string Number(std::int32_t n) {
    std::u16string text;
    for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
    return text;
}

}  // namespace

bool PrnGetAuthenticationMode(HANDLE hPrinter, std::uint32_t* out) {
    if (!out) return false;
    return PrnGetData(hPrinter, out, sizeof *out, u"AuthenticationMode");
}

bool PrnLoadLockDefaultData(HANDLE hPrinter, DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->defaultDevmode) return false;
    // The read goes into a temporary record, so defaultDevmode is touched only after the whole
    // value has arrived and been cleaned.
    SysMemoryPtr<DevmodeRecord> loaded = SysAllocRecord<DevmodeRecord>();
    if (!loaded || !PrnGetData(hPrinter, loaded.get(), sizeof(DevmodeRecord), kLockDefaultDataName)) return false;
    // The stored copy's list references mean nothing here; the reference record keeps
    // its own (it refers to no list) and its secrets stay zero.
    DmClearListReferences(loaded.get());
    DmZeroStoredSecrets(loaded.get());  // a copy written before secrets were left out
    DmCopyRecord(ctx->work->defaultDevmode, loaded.get());
    return true;
}

bool PrnStoreLockDefaultData(HANDLE hPrinter, DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->defaultDevmode) return false;
    SysMemoryPtr<DevmodeRecord> stored = SysAllocRecord<DevmodeRecord>();
    if (!stored) return false;
    DmCopyRecordForStorage(stored.get(), ctx->work->defaultDevmode);
    return PrnSetBinaryData(hPrinter, stored.get(), sizeof(DevmodeRecord), kLockDefaultDataName);
}

// Works in three steps: save the kept items' bytes, overwrite the whole record, put the bytes back
// at the same places. Passing the same record twice is a no-op.
void PrnCopyStoredRecordIntoLive(DevmodeRecord* live, const DevmodeRecord* stored) {
    if (!live || !stored || live == stored) return;
    // What the stored copy never carries is taken from the live record itself: the
    // secrets with their check copies, and the font lists with their counts.
    constexpr std::uint16_t kKept[] = {207, 208, 610, 682, 1113, 1114, 1115, 1116,
                                       ITM_zdmFontTableNum, ITM_zdmFontTable, ITM_zdmDeviceFontNum,
                                       ITM_zdmDeviceFont, ITM_zdmOptionFontNum, ITM_zdmOptionFont};
    struct Span {
        std::size_t at, size;
    };
    // A span whose size stays 0 marks an item that was not saved, and the restore loop passes over
    // it.
    Span spans[std::size(kKept)] = {};
    std::uint8_t saved[std::size(kKept)][200] = {};
    auto* liveBytes = reinterpret_cast<std::uint8_t*>(live);
    for (std::size_t i = 0; i < std::size(kKept); ++i) {
        const StaticItemRow* row = ItmFindStaticRow(kKept[i]);
        if (!row || row->offset < 0) continue;
        const std::uint32_t section = ItmTypeSection(row->type);
        if (section == 0) continue;
        // Section numbers start at 1 while sectionStart is indexed from 0: an item in section 3 at
        // offset 40 lies at sectionStart[2] + 40. The position is taken before the copy, since the
        // copy may replace sectionStart too.
        const std::size_t at = live->priv.sectionStart[section - 1] + static_cast<std::size_t>(row->offset);
        const std::size_t size = ItmTypeSize(row->type);
        // Keeps the copy inside both the 200-byte save slot and the record. An item that fails the
        // test gets no span and so takes the stored record's value.
        if (size > sizeof saved[i] || at + size > sizeof(DevmodeRecord)) continue;
        spans[i] = {at, size};
        std::memcpy(saved[i], liveBytes + at, size);
    }
    DmCopyRecord(live, stored);
    for (std::size_t i = 0; i < std::size(kKept); ++i)
        if (spans[i].size) std::memcpy(liveBytes + spans[i].at, saved[i], spans[i].size);
}

int PrnGetLockBits(HANDLE hPrinter, std::uint8_t* out, std::uint16_t item) {
    if (!out) return 0;
    const WCHAR* name = item == ITM_zdmLock000InfoBitDefault ? u"zdmLock000InfoBit"
                        : item == ITM_zdmLock001InfoBitColor ? u"zdmLock001InfoBit"
                                                              : nullptr;
    if (!name) return 0;
    return PrnGetData(hPrinter, out, 1, name) ? 1 : 0;
}

// Rows whose lock item is 0 are skipped and keep their current values. A failed read returns at
// once, so the resolution step and the module notification happen only when every set lock was
// read.
int PrnApplyLockData(HANDLE hPrinter, DriverContext* ctx) {
    if (!ctx) return 0;
    for (const LockRow& row : kLockRows) {
        if (!ItmGetRawValue(ctx, row.lockItem)) continue;
        for (const LockedValue& value : row.values) {
            if (!value.name) continue;
            std::uint32_t data = 0;
            if (!PrnGetData(hPrinter, &data, sizeof data, value.name)) return 0;
            ItmSetRawValue(ctx, value.item, data);
            // PrnStoreLockData writes this value from zdmLockPrnMethod, so both items must hold
            // what was read; otherwise a later store would write back a stale method.
            if (value.item == ITM_zdmPrnMethod) ItmSetRawValue(ctx, ITM_zdmLockPrnMethod, data);
        }
        if (row.selectItem) ItmSetRawValue(ctx, row.selectItem, 1);
    }
    // The locked resolution comes from another context item, not from printer data, which is why
    // it has no table row.
    if (ItmGetRawValue(ctx, ITM_zdmLock000InfoBitResolution))
        ItmSetRawValue(ctx, ITM_zdmDstResolutionBoth, ItmGetRawValue(ctx, ITM_zdmLockDstResolutionBoth));
    // Sent last, so modules see all locked values already in place.
    CtxNotifyModules(ctx, kNotifyLockSnapshot);
    return 1;
}

int PrnStoreLockData(HANDLE hPrinter, DriverContext* ctx) {
    if (!ctx) return 0;
    for (const LockRow& row : kLockRows) {
        if (!ItmGetRawValue(ctx, row.lockItem)) continue;
        for (const LockedValue& value : row.values) {
            if (!value.name) continue;
            // For a set print-type lock this reads zdmLockPrnMethod, so a change made to
            // zdmPrnMethod alone does not alter the stored value.
            const auto data = static_cast<std::uint32_t>(ItmGetRawValue(ctx, value.storedFrom));
            if (!PrnSetBinaryData(hPrinter, &data, sizeof data, value.name)) return 0;
        }
    }
    return 1;
}

void PrnLoadUserInfo(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    constexpr std::uint16_t kFirst = ITM_wdmSpecial1;
    WCHAR file[MAX_PATH + 1] = {};
    WCHAR section[257] = {};
    bool prepared = false, failed = false;
    // The file and section are worked out once, at the first item whose feature bit is set; with
    // no bit set, no INI file is read. A failure there is final, and because no item has been read
    // by then, all 16 end up 0.
    for (std::uint16_t k = 0; k < 16; ++k) {
        const auto id = static_cast<std::uint16_t>(kFirst + k);
        if (failed || !CtxHasBuildFeature(k)) {
            ItmSetRawValue(ctx, id, 0);
            continue;
        }
        if (!prepared) {
            prepared = true;
            const WCHAR* modelIni = CtxGetModelIniPath(ctx);
            const WCHAR* printer = CtxGetPrinterName(ctx);
            // The model INI is searched under the printer's name as section. An empty result
            // leaves kindName empty as well and counts as failure below.
            IniReadString(printer, u"UserInfomationFile", u"", file, MAX_PATH, modelIni);
            PathExpandSystemPrefix(file, MAX_PATH, ctx);
            WCHAR kindName[32] = {};
            if (file[0]) IniReadString(u"Common", u"SectionName", u"", kindName, std::size(kindName), file);
            const std::u16string kind = [&] {
                std::u16string lower(kindName);
                for (auto& c : lower)
                    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
                return lower;
            }();
            if (!file[0] || kind.empty()) {
                failed = true;
            } else if (kind == u"user") {
                // The size counts WCHARs including the terminator, so 256 leaves room for a name
                // of 255 characters; GetUserNameW fails for a longer one.
                DWORD size = std::size(section) - 1;
                failed = !GetUserNameW(section, &size);
            } else if (kind == u"driver") {
                CtxCopyField(section, std::size(section), CtxGetDriverName(ctx));
            } else if (kind == u"printer") {
                CtxCopyField(section, std::size(section), printer);
            } else {
                failed = true;
            }
            if (failed) {
                ItmSetRawValue(ctx, id, 0);
                continue;
            }
        }
        // Keys count from 1: k = 0 reads Function1 into wdmSpecial1, and k = 15 reads Function16
        // into the item 15 ids further on.
        const std::u16string key = u"Function" + Number(k + 1);
        ItmSetRawValue(ctx, id, IniReadInt(section, key.c_str(), 0, file));
    }
}

void PrnResetCustomMediaItems(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return;
    ItmSetValue(ctx, ITM_wdmCustomMediaDataNum, ItmGetValue(ctx, ITM_wdmCustomMediaMaxNum));
    // The table ends at a row with slot 0, and a null table is accepted and resets no slots.
    for (const CustomMediaRow* row = ItmGetCustomMediaTable(); row && row->slot != 0; ++row) {
        ItmSetValue(ctx, row->quoteItem, 1);
        ItmSetValue(ctx, row->charsetItem, 0);
        ItmSetRawValue(ctx, row->nameItem, 0);
    }
}
