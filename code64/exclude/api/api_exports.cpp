// The ZUNTDrv* exports of zuntexc: the life cycle (versions, enable, init, disable, last
// error) and the entry points of the status engine and the device-mode calls.
#include "api/api_helpers.h"
#include "api/api_neighbours.h"
#include "api/api_state.h"
#include "caps/caps_handlers.h"
#include "context/context_extensions.h"
#include "core/handle_owners.h"
#include "defaults/record_defaults.h"
#include "devmode/api_devmode.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "lifecycle/context_cache.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "settingsfiles/stamps.h"
#include "status/status_engine.h"
#include "status/status_table.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "userlists/quality_keys.h"
#include "zunt/api/zuntdrv_api.h"

#include "windows.h"

#include <cstring>
#include <string>

#define ZUNT_EXPORT extern "C" __attribute__((visibility("default")))

using namespace zunt::api;

namespace {

// Step 14 of enable: quality list entry 128 is entry 0's file with the character before
// the last dot replaced by "y", named by string 922.
void PrepareQualityEntry128(DriverContext* ctx) {
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* section = CtxGetPrinterName(ctx);
    WCHAR key[40] = {};
    UlistFormatQualityKey(key, 40, 0);
    WCHAR value[261] = {};
    IniReadString(section, key, u"", value, 261, ini);
    std::u16string text(value);
    const auto dot = text.rfind(u'.');
    // A dot in first place has no character before it: nothing is written.
    if (dot == std::u16string::npos || dot == 0) return;
    text[dot - 1] = u'y';
    UlistFormatQualityKey(key, 40, 128);
    IniWriteString(section, key, text.c_str(), ini);
    WCHAR name[261] = {};
    ResLoadString(ctx, 922, name, 261, 0);
    std::u16string nameKey = std::u16string(key) + u"Name";
    IniWriteString(section, nameKey.c_str(), name, ini);
}

// Step 15: stamp 256, the working watermark, when the settings INI lacks it: a copy of
// stamp 0 without a name. The handle's record is left as it was.
void PrepareStamp256(DriverContext* ctx) {
    if (ApiHasStamp256(ctx)) return;
    CtxPushSnapshot(ctx);
    UlistApplyStamp(ctx, 0);
    if (ItemDescriptor* name = ItmFindDescriptor(ctx, ITM_wdmWmCharName)) ItmSetString(ctx, name, u"");
    UlistSaveStamp(ctx, kStampOutsideList);
    CtxPopSnapshot(ctx, 1);
}

struct EnableFailure {};

}  // namespace

ZUNT_EXPORT std::int32_t ZUNTDrvCheckAPIVer(const char* printerName) {
    if (!printerName || !printerName[0]) return 0;
    std::int32_t r = ApiGetModelApiVersion(printerName);
    // Below -1 is no version either: it reads as missing.
    if (r < -1 || r == -1) r = 3;
    if (r > kZuntDrvApiVersionMax) r = kZuntDrvApiVersionMax;
    ApiSetOfferedVersion(r);
    if (r <= 3) ApiSetVersion(r);
    return r;
}

ZUNT_EXPORT std::int32_t ZUNTDrvInit(std::int32_t enable, const ZuntDrvInitRecord* record) {
    if (enable == 0 || !record) return 0;
    const std::int32_t caller = record->callerVersion < 0 ? 0 : record->callerVersion;
    const std::int32_t offered = ApiGetOfferedVersion();
    ApiSetVersion(caller < offered ? caller : offered);
    return 1;
}

ZUNT_EXPORT ZuntDrvHandle ZUNTDrvEnable(const char* printerName) {
    if (!printerName || !printerName[0]) return 0;
    ZUNTDrvCheckAPIVer(printerName);
    {
        ScopedApiVersion offered(ApiGetOfferedVersion());
        ApiBuildSupportedBitmaps();
    }
    WCHAR name[262] = {};
    if (!ApiAnsiToWide(printerName, name, 262)) return 0;
    HANDLE opened = nullptr;
    if (!OpenPrinterW(name, &opened, nullptr) || !opened) return 0;
    ScopedPrinter printer(opened);
    if (!ApiAskDocumentProperties(opened, name)) return 0;

    DriverContext* ctx = CtxOpen(opened, opened, nullptr, CTX_KIND_SETTINGS_API);
    if (!ctx) return 0;
    // From here a failure releases the partial handle as ZUNTDrvDisable does.
    auto fail = [&]() -> ZuntDrvHandle {
        ApiUnregisterHandle(ctx);
        CtxClose(ctx);
        CtxPurgeCache(1);
        return 0;
    };
    if (!ctx->devmode || !ctx->work) return fail();
    // The settings the interface changes are kept in the machine data folder, which the
    // printer's set-up makes; a printer that was never set up gets it here, so a set's
    // stores have a place to go.
    PathCreateMachineDataDir(ctx);
    if (ApiGetCapsById(ctx, 34, nullptr) == 0) ApiResetShiftItems(ctx);
    lstrcpynW(ctx->work->printerName, name, 261);
    ApiState* state = ApiRegisterHandle(ctx);
    if (!state) return fail();
    // The device mode the handle starts from is the merged one a set leaves behind: else
    // the first set would report as changed whatever its own merge corrects (the user
    // macro items of status 262 after a copies set), and the quality copy would hold
    // values no set can bring back.
    ApiNormalizeDevmode(ctx, nullptr);
    {
        ScopedApiVersion offered(ApiGetOfferedVersion());
        // One block per status id up to the last id of the high range (ids 257 on
        // follow the 79 low ones).
        const std::uint32_t last = ApiGetLastStatusId(1);
        state->ruleStateIds = last >= 257 ? 79 + (last - 256) : last;
        state->ruleState.assign(static_cast<std::size_t>(state->ruleStateIds) * kRelatedItems, RuleStateEntry{});
        state->qualityCopy.assign(reinterpret_cast<const std::uint8_t*>(ctx->devmode),
                                  reinterpret_cast<const std::uint8_t*>(ctx->devmode) + DmGetRecordSize());
        state->lastError = 0;
    }
    UcfEnsureChapterArray(ctx);
    UcfClearChapterLoadedMark(ctx);
    DmInitEnvironmentFlags(ctx);
    ApiSetOsClass(ctx);
    PrepareQualityEntry128(ctx);
    PrepareStamp256(ctx);
    ApiBindItemControl(ITM_zdmPresetNo, ctx);
    ApiMarkLoadShareValues(ctx);
    // No printer handle outlives the call.
    ctx->hPrinter = nullptr;
    ctx->hDescriptionPrinter = nullptr;
    return reinterpret_cast<ZuntDrvHandle>(ctx);
}

ZUNT_EXPORT std::int32_t ZUNTDrvDisable(ZuntDrvHandle handle) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    if (!ctx) return 1;
    ApiUnregisterHandle(ctx);
    CtxClose(ctx);
    CtxPurgeCache(1);
    return 1;
}

ZUNT_EXPORT std::int32_t ZUNTDrvGetLastError(ZuntDrvHandle handle) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    if (!ctx || ApiGetVersion() <= 8 || !ApiStateOf(ctx)) return -1;
    return ApiPeekLastError(ctx);
}

ZUNT_EXPORT std::intptr_t ZUNTDrvGetCaps(ZuntDrvHandle handle, std::uint32_t id, void* buffer) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    if (!ctx) return -1;
    return CapsGetForCaller(ctx, id, buffer);
}

ZUNT_EXPORT std::int32_t ZUNTDrvSetStatus(ZuntDrvHandle handle, std::uint32_t id, void* record, std::uint8_t* changed,
                                          std::int32_t mode) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    if (!ctx) return -1;
    return SetStatusCore(ctx, id, record, changed, mode);
}

ZUNT_EXPORT std::int32_t ZUNTDrvGetStatus(ZuntDrvHandle handle, std::uint32_t id, void* record,
                                          std::uint32_t callerVersion) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    if (!ctx) return -1;
    return GetStatusCore(ctx, id, record, callerVersion);
}

ZUNT_EXPORT std::int32_t ZUNTDrvGetDevmode(ZuntDrvHandle handle, std::int32_t flags, void* out) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    if (!ctx) return -1;
    return GetDevmodeCore(ctx, flags, out);
}

ZUNT_EXPORT std::int32_t ZUNTDrvGetDevmodeEx(ZuntDrvHandle handle, std::int32_t flags, void* out, const void* in) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    if (!ctx) return -1;
    return GetDevmodeExCore(ctx, flags, out, in);
}

ZUNT_EXPORT std::int32_t ZUNTDrvSaveQualityData(ZuntDrvHandle handle) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    ApiState* state = ApiStateOf(ctx);
    if (!ctx || !state || state->qualityCopy.empty() || !ctx->devmode) return 0;
    std::memcpy(state->qualityCopy.data(), ctx->devmode, state->qualityCopy.size());
    return 1;
}

ZUNT_EXPORT std::int32_t ZUNTDrvRestoreQualityData(ZuntDrvHandle handle) {
    DriverContext* ctx = ApiContextOfHandle(handle);
    ApiState* state = ApiStateOf(ctx);
    if (!ctx || !state || state->qualityCopy.empty() || !ctx->items) return 0;
    auto restore = [&](ItemDescriptor* item) {
        const std::uint64_t value = ApiReadQualityCopyValue(ctx, item, state->qualityCopy.data());
        const std::uint32_t valueType = ItmTypeValueType(item->type);
        if (valueType == 7 || valueType == 10 || valueType == 11 || valueType == 13 || valueType == 14 || valueType == 15) {
            // Text members: the bytes of the copy.
            ItmWriteMemberBytes(ctx, item, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(value)),
                                ItmTypeSize(item->type));
        } else {
            ItmWriteMember(ctx, item, value);
        }
    };
    for (std::int64_t i = 0; i < ctx->items->count; ++i) {
        ItemDescriptor* item = &ItmOwnRows(ctx->items)[i];
        if (item->flags & 0x30) restore(item);
    }
    for (std::uint16_t id : {ITM_zdmPrintMacro, ITM_zdmBalanceMacro, ITM_zdmUseUserMacro})
        if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) restore(item);
    return 1;
}
