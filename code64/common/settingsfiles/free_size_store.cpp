/*
 * Loads and saves free sizes one INI section at a time, with items 915-919 (920-924 for a source
 * size) as the working place. The numbered functions turn a size number into a section name and
 * hand it to their section twins, which run one settings-file call under that name. The functions
 * that go through all sizes reuse the same working items for each, so they put a snapshot push and
 * pop around the loop.
 */
#include "settingsfiles/free_size_store.h"

#include "context/context_extensions.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "settingsfiles/settings_files.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "userlists/free_sizes.h"

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr char16_t kFreeSizeCountKey[] = u"FreeSizeCount";
// The only count a model INI may give: one default for every slot.
constexpr std::int32_t kModelFreeSizeCount = 10;

using SectionName = std::array<WCHAR, kIniSectionCapacity>;

bool IsSizeNumber(std::int32_t number) { return number >= 0 && number < kFreeSizeSlots; }

// The section of size `number`; false for a number outside 0-9.
bool SectionOf(DriverContext* ctx, std::int32_t number, SectionName& section) {
    // The range test comes first, so number 10 is refused before a name is formatted and the
    // callers then do nothing.
    return IsSizeNumber(number) && UlistFormatFreeSizeSection(section.data(), section.size(), number, ctx);
}

void ClearItems(DriverContext* ctx, std::uint16_t first, std::uint16_t last) {
    for (std::uint16_t id = first; id <= last; ++id)
        if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) ItmWriteMember(ctx, item, 0);
}

// One settings-file call on `file` with the section name in the place of the printer
// name. Nothing happens when the name cannot be put there: the call would reach the
// printer's own section.
void RunInSection(DriverContext* ctx, const WCHAR* section, const WCHAR* file, std::uint32_t flags, bool save) {
    if (!file || !file[0]) return;
    // The guard is a local that must outlive the call below, since the load and save take their
    // section from the context's printer name.
    SfileSectionNameGuard name(ctx, section);
    if (!name.active()) return;
    if (save) SfileSave(ctx->hPrinter, file, flags, ctx);
    else SfileLoad(ctx->hPrinter, file, flags, ctx);
}

bool Usable(DriverContext* ctx, const WCHAR* section) { return ctx && ctx->work && ctx->items && section && section[0]; }

}  // namespace

void UlistLoadFreeSizeSection(DriverContext* ctx, const WCHAR* section) {
    if (!Usable(ctx, section)) return;
    // Keys absent from the file would otherwise leave the values of the size loaded before. With a
    // missing section the copy below then carries zeros into the size's own items too.
    ClearItems(ctx, ITM_wdmFreeSizeName, ITM_wdmFreeSizeOrient);
    RunInSection(ctx, section, CtxGetSettingsIniPath(ctx), SFILE_FREESIZE, false);
    UlistCopyFreeSizeToSizeItems(ctx, section);
}

void UlistLoadFreeSize(DriverContext* ctx, std::int32_t number) {
    SectionName section{};
    if (SectionOf(ctx, number, section)) UlistLoadFreeSizeSection(ctx, section.data());
}

void UlistLoadSourceFreeSizeSection(DriverContext* ctx, const WCHAR* section) {
    if (!Usable(ctx, section)) return;
    ClearItems(ctx, ITM_wdmSrcFreeSizeName, ITM_wdmSrcFreeSizeOrient);
    RunInSection(ctx, section, CtxGetSettingsIniPath(ctx), SFILE_SOURCE_FREESIZE, false);
}

void UlistLoadSourceFreeSize(DriverContext* ctx, std::int32_t number) {
    SectionName section{};
    if (SectionOf(ctx, number, section)) UlistLoadSourceFreeSizeSection(ctx, section.data());
}

void UlistSaveFreeSizeSection(DriverContext* ctx, const WCHAR* section) {
    if (!Usable(ctx, section)) return;
    RunInSection(ctx, section, CtxGetSettingsIniPath(ctx), SFILE_FREESIZE, true);
    UlistCopyFreeSizeToSizeItems(ctx, section);
}

void UlistSaveFreeSize(DriverContext* ctx, std::int32_t number) {
    SectionName section{};
    if (SectionOf(ctx, number, section)) UlistSaveFreeSizeSection(ctx, section.data());
}

void UlistCopyFreeSizeToSizeItems(DriverContext* ctx, const WCHAR* section) {
    if (!Usable(ctx, section)) return;
    // Finds the size by building each slot's section name and comparing it with the given one; a
    // row of width id 0 ends the table. The names include the language code, so a section of
    // another language matches no slot and nothing is copied.
    for (std::int32_t i = 0; i < kFreeSizeSlots && kFreeSizeItemTable[i].width != 0; ++i) {
        SectionName own{};
        if (!SectionOf(ctx, i, own) || std::u16string_view(own.data()) != std::u16string_view(section)) continue;
        const FreeSizeItemRow& items = kFreeSizeItemTable[i];
        ItmSetRawValue(ctx, items.width, ItmGetRawValue(ctx, ITM_wdmFreeSizeWidth));
        ItmSetRawValue(ctx, items.length, ItmGetRawValue(ctx, ITM_wdmFreeSizeLength));
        ItmSetRawValue(ctx, items.tray, ItmGetRawValue(ctx, ITM_wdmFreeSizeTray));
        ItmSetRawValue(ctx, items.orientation, ItmGetRawValue(ctx, ITM_wdmFreeSizeOrient));
        return;
    }
}

void UlistLoadAllFreeSizes(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return;
    if (CtxGetPendingUpdates(ctx) & kFreeSizesLoadedBit) return;
    // Marked before the loads as well: the list name of each row comes from a decorated
    // string, and the decoration asks for the loaded sizes again.
    CtxAddPendingUpdates(ctx, kFreeSizesLoadedBit);
    // Each load overwrites the working items and the size's own items. The results are therefore
    // taken into the cache rows inside the loop, before the pop brings the record back.
    CtxPushSnapshot(ctx);
    for (std::int32_t i = 0; i < kFreeSizeSlots; ++i) {
        UlistLoadFreeSize(ctx, i);
        UlistFreeSizeFromCurrent(ctx, static_cast<std::uint16_t>(i));
    }
    CtxPopSnapshot(ctx, 1);
    // Must follow the pop, which would undo item values put into the record earlier.
    for (std::int32_t i = 0; i < kFreeSizeSlots; ++i) UlistPutFreeSizeItems(ctx, i);
    CtxAddPendingUpdates(ctx, kFreeSizesLoadedBit);
}

void UlistSaveAllFreeSizes(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return;
    CtxPushSnapshot(ctx);
    for (std::int32_t i = 0; i < kFreeSizeSlots; ++i) {
        // The row has to reach the working items before the save, which writes whatever they hold:
        // row 3 goes through them into the section of size 3.
        UlistFreeSizeToCurrent(ctx, static_cast<std::uint16_t>(i));
        UlistSaveFreeSize(ctx, i);
    }
    CtxPopSnapshot(ctx, 1);
}

void UlistRefreshFreeSizes(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return;
    CtxPushSnapshot(ctx);
    for (std::int32_t i = 0; i < kFreeSizeSlots; ++i) {
        // The load clears the working items first, so nothing of size 2 leaks into size 3, and a
        // section that was missing is saved with the cleared values.
        UlistLoadFreeSize(ctx, i);
        UlistSaveFreeSize(ctx, i);
    }
    CtxPopSnapshot(ctx, 1);
}

std::int32_t UlistGetDefaultFreeSizeCount(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    const UINT count = IniReadInt(UlistGetLanguageCode(ctx), kFreeSizeCountKey, 0, CtxGetModelIniPath(ctx));
    // A count of 9 or 11 gives 0 just as a missing key does.
    return count == static_cast<UINT>(kModelFreeSizeCount) ? kModelFreeSizeCount : 0;
}

bool UlistSetFreeSizeCount(DriverContext* ctx, std::int32_t count) {
    if (!ctx || !ctx->work) return false;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    if (!ini || !ini[0]) return false;
    const std::string digits = std::to_string(count);
    const std::u16string text(digits.begin(), digits.end());
    return IniWriteString(UlistGetLanguageCode(ctx), kFreeSizeCountKey, text.c_str(), ini) != FALSE;
}

void UlistLoadDefaultFreeSizeSection(DriverContext* ctx, const WCHAR* section) {
    if (!Usable(ctx, section)) return;
    // Stops at the length: when two sizes are loaded in a row and the second section has no tray
    // key, the tray of the first remains.
    ClearItems(ctx, ITM_wdmFreeSizeName, ITM_wdmFreeSizeLength);
    RunInSection(ctx, section, CtxGetModelIniPath(ctx), SFILE_FREESIZE, false);
}

void UlistLoadDefaultFreeSize(DriverContext* ctx, std::int32_t number) {
    SectionName section{};
    if (SectionOf(ctx, number, section)) UlistLoadDefaultFreeSizeSection(ctx, section.data());
}
