#include "defaults/record_defaults.h"

#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "defaults/derived_items.h"
#include "defaults/kept_option_defaults.h"
#include "description/option_nodes.h"
#include "items/devmode_identity.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "language/resource_strings.h"
#include "paper/public_fields.h"
#include "printer/printer_info.h"
#include "storage/driver_registry.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"
#include "validation/item_actions.h"
#include "validation/record_scope.h"
#include "validation/validator_table.h"
#include "zunt/model/model_tables.h"

#include <cstring>

namespace {

using zunt::LibraryKind;

bool IsLibrary(LibraryKind kind) { return zunt::CoreLibraryKind() == kind; }

// Items the service library leaves as they are at defaults while their lock is set.
struct LockedDefault {
    std::uint16_t item;
    int (*locked)(DriverContext*);
};
constexpr LockedDefault kServiceLockedDefaults[] = {
    {ITM_dmDefaultSource, ItmIsTrayLocked},         {ITM_zdmMediaType, ItmIsMediaLocked},
    {ITM_zdmNUPPOSTKind, ItmIsNupKindLocked},       {ITM_zdmFuncSelectDuplex, ItmIsDuplexLocked},
    {ITM_zdmLockPrnMethod, ItmIsPrintTypeLocked},   {ITM_zdmLockDstResolutionBoth, ItmIsResolutionLocked},
    {ITM_dmColor, ItmIsColorLocked},
};

bool KeptByServiceLock(DriverContext* ctx, std::int64_t id) {
    if (!IsLibrary(LibraryKind::Service)) return false;
    for (const LockedDefault& entry : kServiceLockedDefaults)
        if (entry.item == id) return entry.locked(ctx) != 0;
    return false;
}

constexpr int kDriverVersionTextSlot = 57;        // "8.61"
constexpr std::uint16_t kListsWithoutDefaults = 2;  // the font-list items 10004-10009
constexpr std::int64_t kFirstWorkDefaultRow = 722;   // the 723rd row of the table

template <typename T>
void PutAt(DevmodeRecord* record, std::size_t at, T value) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + at, &value, sizeof value);
}

// The printer's stored device mode when it carries the driver's sizes and a known
// public version; null otherwise. The printer record it lies in comes back in `info`.
const DEVMODEW* StoredDevmode(HANDLE hPrinter, SysMemoryPtr<PRINTER_INFO_2W>& info) {
    info.reset(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    return info ? info->pDevMode : nullptr;
}

}  // namespace

void DmRefreshHeaderSizes(DevmodeRecord* record) {
    if (!record) return;
    PutAt(record, kDmSectionStartAt[0], static_cast<std::uint16_t>(kDmSection1Start));
    PutAt(record, kDmSectionStartAt[1], static_cast<std::uint16_t>(DmGetDevmodeSize()));
    PutAt(record, kDmSectionStartAt[2], static_cast<std::uint16_t>(DmGetDevmodeSize() + DmGetExtensionSize()));
}

void DmWritePrivateHeader(DevmodeRecord* record, DriverContext* ctx) {
    if (!record || !ctx || !ctx->model) return;
    std::memcpy(record->priv.signature, "ZUNT", 4);
    PutAt(record, kDmPublicSize + offsetof(PrivateDevmode, stackmateMode), std::uint32_t{0});
    PutAt(record, kDmModelWordAt, static_cast<std::uint32_t>(ctx->model->slot[33]));
    PutAt(record, kDmPrivateSizeAt, static_cast<std::uint32_t>(DmGetPrivateSize()));
    PutAt(record, kDmPrivateVersionAt, static_cast<std::uint32_t>(ctx->model->slot[35]));
    DmRefreshHeaderSizes(record);
}

void ItmSetDriverVersionText(DriverContext* ctx) {
    if (!ctx || !ctx->model) return;
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmDriverVersion), ModelText(*ctx->model, kDriverVersionTextSlot));
}

void ItmItemsFromOptionDefaults(DriverContext* ctx) {
    if (!ctx || !ctx->devmode || !ctx->items) return;
    DmWritePrivateHeader(ctx->devmode, ctx);
    // The language goes in first: string defaults load from the resource library of the
    // record's language, and a zeroed record would name another language's library.
    const std::uint16_t language = IsLibrary(LibraryKind::Interface) ? ResGetHelpFileLanguageId(ctx)
                                                                     : ResGetPrinterHelpLanguageId(ctx);
    ItmSetRawValue(ctx, ITM_zdmLanguageID, language);
    ItmSetRawValue(ctx, ITM_zdmDspLanguageID, language);
    ItmRunOptionDefaultPass(ctx, [ctx] {
        for (std::int64_t row = 0; row < ctx->items->count; ++row) {
            ItemDescriptor* item = &ItmOwnRows(ctx->items)[row];
            const auto id = static_cast<std::uint16_t>(item->id);
            if (id == ITM_zdmLanguageID || id == ITM_zdmDspLanguageID) continue;
            if (ItmIsInIdList(kListsWithoutDefaults, id) || KeptByServiceLock(ctx, id)) continue;
            const std::uint32_t option = DescGetOptionDefault(id, ctx);
            // The preset option counts its values from 119.
            if (id == ITM_zdmPresetNo) ItmStoreOptionValue(ctx, item, static_cast<std::uint32_t>(option - 119));
            else ItmSetFromStringId(ctx, id, option);
        }
    });
    WCHAR font[32] = {};
    UlistGetUiFontName(ctx, font);
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_zdmHFFontName), font);
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_zdmCopyProtectFontName), font);
    ItmSetCharsetLanguages(ctx, 3);
    CtxLoadDriverId(ctx);
    ItmSetCharsetLanguage(ctx, ITM_zdmCharSet);
}

void ItmSection3FromOptionDefaults(DriverContext* ctx) {
    if (!ctx || !ctx->devmode || !ctx->items) return;
    for (std::int64_t row = kFirstWorkDefaultRow; row < ctx->items->count; ++row) {
        const ItemDescriptor& item = ctx->items->rows[row];
        if (ItmTypeSection(item.type) != 3) continue;
        const auto id = static_cast<std::uint16_t>(item.id);
        ItmSetFromStringId(ctx, id, DescGetOptionDefault(id, ctx));
    }
    ItmSetDriverVersionText(ctx);
}

void DmInitEnvironmentFlags(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return;
    DmSetUserDefaultFlag(ctx, 1);
    DmSetOsClass(ctx, SysIsNt5OrLater() ? 2 : 1);
    DmSetTerminalServerFlag(ctx, SysDetectTerminalServer(ctx->hPrinter) ? 1 : 0);
    DmSetAdministratorFlag(ctx, SysIsAdministrator(ctx) ? 1 : 0);
    DmSetDefaultFileFlag(ctx, 1);
    DmSetBatchUserCodeFlag(ctx, 0);
    DmSetDeviceInfoFlag(ctx, 0);
    DmSetNoPermissionFlag(ctx, 0);
    DmSetUiModeChangeFlag(ctx, ItmGetRawValue(ctx, ITM_zdmUIModeChange) != 0 ? 1 : 0);
    DmSetBidiEnabledFlag(ctx, PrnIsBidiEnabled(ctx) ? 1 : 0);
    DmSetConnectionFlag(ctx, PrnIsConnection(ctx) ? 1 : 0);
    DmSetUserCodeFixedFlag(ctx, ItmGetRawValue(ctx, ITM_zdmLogCodeUse) != 0 ? 1 : 0);
    DmSetProviderUserCodeFlag(ctx, 0);
    // The graphics and service libraries do not ask the registry for the companions.
    const bool asks = IsLibrary(LibraryKind::Interface);
    DmSetBinderAppFlag(ctx, asks && SysIsCompanionInstalled(2, ctx) ? 1 : 0);
    DmSetPreviewAppFlag(ctx, asks && SysIsCompanionInstalled(8, ctx) ? 1 : 0);
    DmSetDeviceSheetFlag(ctx, 0);
    DmSetProviderUserCodeFlag2(ctx, 0);
}

void DmInitDefaults(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return;
    ItmItemsFromOptionDefaults(ctx);
    ItmSetDriverVersionText(ctx);
    DmPublicFromItems(ctx);
    ItmRunCheckPass(ctx->devmode, ctx, 1);
    DmDeriveItems(ctx->devmode, ctx, 1);
    // The balance macro as every merge derives it from the print quality, so that the
    // defaults come back unchanged from a merge of themselves.
    DmResolutionFromPrintQuality(ctx->devmode, ctx);
    // The media type as a sheet derives it from the media item (a model whose default
    // media is not plain paper), so that OK without a change gives the defaults back.
    DmSetMediaTypeFromItems(ctx->devmode, ctx);
    DmWriteCommonBlockHeader(ctx);
    DmInitEnvironmentFlags(ctx);
    // The language of the printer's help file wins over the driver's own.
    const std::uint16_t language = ResGetPrinterHelpLanguageId(ctx);
    ItmSetRawValue(ctx, ITM_zdmLanguageID, language);
    ItmSetRawValue(ctx, ITM_zdmDspLanguageID, language);
}

void DmTakePrinterDefault(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return;
    SysMemoryPtr<PRINTER_INFO_2W> info;
    const DEVMODEW* stored = StoredDevmode(ctx->hPrinter, info);
    if (!stored) return;
    const auto* own = reinterpret_cast<const DEVMODEW*>(ctx->devmode);
    if (!stored->dmSize || !stored->dmDriverExtra || !stored->dmDriverVersion) return;
    if (stored->dmSize != own->dmSize || stored->dmDriverExtra != own->dmDriverExtra ||
        stored->dmDriverVersion != own->dmDriverVersion)
        return;
    if (!DmIsSameModelVersion(stored, DmGetDevmodeSize())) return;
    std::memcpy(ctx->devmode, stored, DmGetDevmodeSize());
}

bool PrnHasPrinterDevmode(HANDLE hPrinter) {
    SysMemoryPtr<PRINTER_INFO_2W> info;
    return StoredDevmode(hPrinter, info) != nullptr;
}

bool PrnCopyPrinterDevmode(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return false;
    SysMemoryPtr<PRINTER_INFO_2W> info;
    const DEVMODEW* stored = StoredDevmode(ctx->hPrinter, info);
    if (!stored || !DmGetSpecVersion(stored)) return false;
    if (stored->dmSize != DmGetPublicSize() || stored->dmDriverExtra != DmGetPrivateSize()) return false;
    std::memcpy(ctx->devmode, stored, DmGetDevmodeSize());
    return true;
}

bool PrnTakePrinterDevmode(DriverContext* ctx) {
    return PrnCopyPrinterDevmode(ctx) && DmIsSameModelSize(ctx->devmode) != 0;
}

DevmodeRecord* DmBuildDefaultDevmode(DriverContext* ctx, std::uint16_t kind) {
    if (!ctx) return nullptr;
    SysMemoryPtr<DevmodeRecord> record = SysAllocRecord<DevmodeRecord>();
    if (!record) return nullptr;
    RecordScope place(ctx, record.get());
    const bool adopted = PrnTakePrinterDevmode(ctx);
    if (adopted && kind != 3) {
        DmRefreshHeaderSizes(record.get());
        // The graphics library takes the stored device mode as it is.
        if (!IsLibrary(LibraryKind::Graphics)) ItmSection3FromOptionDefaults(ctx);
        if (kind == 1) DmDeriveItems(record.get(), ctx, 1);
    } else {
        // A device mode that was copied but not adopted leaves nothing behind.
        if (!adopted) std::memset(record.get(), 0, DmGetDevmodeSize());
        DmInitDefaults(ctx);
        DmTakePrinterDefault(ctx);
    }
    return record.release();
}
