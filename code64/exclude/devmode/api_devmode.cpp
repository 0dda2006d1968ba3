/*
 * Builds, merges and refreshes the DEVMODE record held in the context, then copies it out for the
 * caller. GetDevmodeCore picks one of three paths by flag bits 1, 2 and 4; GetDevmodeExCore adds
 * the path that takes in a caller's record. Apart from the locked defaults, the paths run
 * ApiNormalizeDevmode, which wraps ApiMergeDevmode and protects values around the merge. The steps
 * share ctx->devmode and the items read from it, so their order matters: preparation clears the UI
 * mode item, which is why both entry functions keep its value and write it back before the copy.
 */
#include "devmode/api_devmode.h"

#include "api/api_helpers.h"
#include "api/api_neighbours.h"
#include "api/api_state.h"
#include "caps/caps_handlers.h"
#include "caps/device_lists.h"
#include "context/context_extensions.h"
#include "core/sys_memory.h"
#include "defaults/derived_items.h"
#include "defaults/record_defaults.h"
#include "description/option_nodes.h"
#include "devmode/devmode_copy.h"
#include "devmode/devmode_merge.h"
#include "install/install_services.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "jobcontrol/job_control.h"
#include "judges/judge_evaluate.h"
#include "paper/paper_items.h"
#include "paper/resolution_limit.h"
#include "rules/action_lists.h"
#include "rules/condition_slots.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/preset_refresh.h"
#include "settingsfiles/quality_lists.h"
#include "storage/device_info.h"
#include "storage/font_lists.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"
#include "validation/item_actions.h"
#include "zunt/api/zuntdrv_api.h"
#include "zunt/model/model_tables.h"

#include "windows.h"

#include <cstring>
#include <memory>

namespace zunt::api {
namespace {

DEVMODEW* Public(DriverContext* ctx) { return reinterpret_cast<DEVMODEW*>(ctx->devmode); }

constexpr DWORD kPaperSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;

// An item without an option node is passed over silently.
void RunNode(DriverContext* ctx, std::uint16_t item) {
    if (const OptionNode* node = ApiFindOptionNode(item, ctx)) RuleRunNodeActions(node, ctx);
}

// The value comes from the printer description, not from the record; an item without a descriptor
// is left alone.
void StoreDefault(DriverContext* ctx, std::uint16_t item) {
    ItemDescriptor* d = ItmFindDescriptor(ctx, item);
    if (d) ItmStoreOptionValue(ctx, d, DescGetOptionDefault(item, ctx));
}

void MergeIntoContext(DriverContext* ctx, const DEVMODEW* source, std::uint32_t flags) {
    // Either the context's own stored section or an input already checked to be exactly
    // that size: the merge reads no byte past it.
    DmMergeDevmode(ctx, source, flags, DmGetDevmodeSize());
}

}  // namespace

// The readability test has to stay first, since the size comparison already reads two fields of
// the input.
bool ApiCheckIncomingDevmode(const void* input) {
    if (!input) return false;
    const auto* dm = static_cast<const DEVMODEW*>(input);
    // No length travels with it: its own sizes must be readable and must be the driver's
    // (a caller's buffer is trusted for exactly the driver's size and no more).
    return DmIsReadableDevmode(dm) && static_cast<std::uint32_t>(dm->dmSize) + dm->dmDriverExtra == DmGetDevmodeSize();
}

void ApiRefreshDerivedItems(DriverContext* ctx) { DmRefreshDerivedItems(ctx->devmode, ctx, 3); }

// A null input merges the context's own record into itself. That goes through a copy, so the
// source stays unchanged while the live record is written, and the merge flags then carry the
// extra bit 0x400000. If the copy cannot be made, nothing is merged and no actions run.
void ApiMergeDevmode(DriverContext* ctx, const DEVMODEW* input) {
    std::unique_ptr<std::uint8_t[]> own;
    const DEVMODEW* source = input;
    std::uint32_t flags = 0x2220000a;
    if (!input) {
        own = ApiCopyDevmode(ctx);
        if (!own) return;
        source = reinterpret_cast<const DEVMODEW*>(own.get());
        flags = 0x2260000a;
    }
    // A custom size counts only when both field bits are set and both measures are nonzero. It is
    // read before the merge, so that it can be put back afterwards whatever the merge made of it.
    const bool sized = (source->dmFields & kPaperSizeFields) == kPaperSizeFields && source->dmPaperWidth && source->dmPaperLength;
    const short width = source->dmPaperWidth, length = source->dmPaperLength;
    MergeIntoContext(ctx, source, flags);
    if (sized) {
        DEVMODEW* dm = Public(ctx);
        // The form bit is cleared so that the record names its paper by width and length alone.
        dm->dmFields = (dm->dmFields | kPaperSizeFields) & ~static_cast<DWORD>(DM_PAPERSIZE);
        dm->dmPaperWidth = width;
        dm->dmPaperLength = length;
    }
    const ItemControlRow* rows = ItmGetItemControlTable();
    // The actions run once for each control row naming the media type, after the paper size is
    // back in place; without such a row they do not run.
    for (std::int32_t i = 0; rows && i < ItmGetItemControlCount(); ++i)
        if (rows[i].item == ITM_zdmMediaType) RunNode(ctx, ITM_zdmMediaType);
}

// Merges the input, or the context's own record when it is null, while holding some items steady.
// The type item of a function that is disabled both before and after the merge gets its earlier
// value back; if the merge enables the function, the merged type stands.
void ApiNormalizeDevmode(DriverContext* ctx, const DEVMODEW* input) {
    struct Switch {
        std::uint16_t item, type;
        bool disabled = false;
        std::uint64_t kept = 0;
    } switches[] = {{ITM_zdmFuncSelectDuplex, ITM_zdmDuplexType},
                    {ITM_zdmFuncSelectStaple, ITM_zdmStapleType},
                    {ITM_zdmFuncSelectPunch, ITM_zdmPunchType},
                    {ITM_zdmFuncSelectFold, ITM_zdmFoldType}};
    for (auto& s : switches) {
        const OptionNode* node = ApiFindOptionNode(s.item, ctx);
        if (node && RuleIsDisabled(node, 0, ctx) == 1) {
            s.disabled = true;
            s.kept = ItmGetRawValue(ctx, s.type);
        }
    }
    // Adjust mode is switched off only for the duration of the merge. A value other than 1 is
    // neither changed nor restored, so whatever the merge leaves there stays.
    const bool adjust = ItmGetRawValue(ctx, ITM_zdmAdjustMode) == 1;
    if (adjust) ItmSetRawValue(ctx, ITM_zdmAdjustMode, 0);
    ApiMergeDevmode(ctx, input);
    if (adjust) ItmSetRawValue(ctx, ITM_zdmAdjustMode, 1);
    for (const auto& s : switches) {
        if (!s.disabled) continue;
        // The rule is evaluated again because its outcome may depend on values the merge has just
        // changed.
        const OptionNode* node = ApiFindOptionNode(s.item, ctx);
        if (node && RuleIsDisabled(node, 0, ctx) == 1) ItmSetRawValue(ctx, s.type, s.kept);
    }
    // Collate follows the sort function: any nonzero sort value becomes 1.
    ItmSetRawValue(ctx, ITM_dmCollate, ItmGetRawValue(ctx, ITM_zdmFuncSelectSort) ? 1 : 0);
}

// Clears the UI mode change marks and refreshes the paper items; a caller that needs the old mark
// must save it first. Bit 4 keeps the user macro items as they are even if lower bits are set.
// Otherwise bit 1 resets them, and bit 2 applies the macro's colour planes on API versions below
// 6. Flag 8 touches neither.
void ApiPrepareDevmodeRefresh(DriverContext* ctx, std::int32_t flags) {
    ItmSetRawValue(ctx, ITM_zdmUIModeChange, 0);
    DmSetUiModeChangeFlag(ctx, 0);
    CtxClearPendingUpdates(ctx, 0x4000000);
    if (!(flags & 4)) {
        if (flags & 1) {
            ItmSetRawValue(ctx, ITM_zdmUseUserMacro, 0);
            ItmSetRawValue(ctx, ITM_zdmUserPrintMacro, 0);
        } else if ((flags & 2) && ApiGetVersion() < 6) {
            ApiApplyMacroQuality(ctx);
        }
    }
    ItmRefreshPaperItems(ctx, 1);
}

void ApiApplyMacroQuality(DriverContext* ctx) {
    const auto macro = ItmGetRawValue(ctx, ITM_zdmUserPrintMacro);
    // Macros 32 to 39 map to list entries 0 to 7, so macro 35 applies entry 3. The lower bound
    // also keeps the unsigned subtraction below from wrapping.
    if (ItmGetRawValue(ctx, ITM_zdmUseUserMacro) != 1 || macro < 32 || macro > 39) return;
    // Only the colour planes of the entry are taken; everything else stays as it is.
    constexpr std::uint16_t kPlanes[] = {ITM_zdmPlaneUseCMYKCyan, ITM_zdmPlaneUseCMYKMagenta,
                                         ITM_zdmPlaneUseCMYKYellow, ITM_zdmPlaneUseCMYKBlack};
    std::uint64_t planes[4] = {};
    CtxPushSnapshot(ctx);
    UlistApplyQuality(ctx, static_cast<std::int32_t>(macro - 32));
    // The planes must be read before the snapshot is popped, and written only after it, or the pop
    // would undo them.
    for (int i = 0; i < 4; ++i) planes[i] = ItmGetRawValue(ctx, kPlanes[i]);
    CtxPopSnapshot(ctx, 1);
    for (int i = 0; i < 4; ++i) ItmSetRawValue(ctx, kPlanes[i], planes[i]);
}

void ApiSetOsClass(DriverContext* ctx) {
    // A 64-bit platform: 2 from Windows 2000 on, else 1.
    DmSetOsClass(ctx, SysIsNt5OrLater() ? 2 : 1);
}

void ApiInitPlatformFields(DriverContext* ctx) { ApiSetOsClass(ctx); }

// With a numeric range on item 97 the shift items keep their values; only without one do they
// return to their defaults.
void ApiResetShiftItems(DriverContext* ctx) {
    if (CapsHasShiftMarginY(ctx)) return;
    StoreDefault(ctx, ITM_zdmShiftDir);
    StoreDefault(ctx, ITM_zdmShiftMarginX);
}

void ApiClearMarginItems(DriverContext* ctx) {
    StoreDefault(ctx, ITM_zdmShiftDir);
    // The range includes 102, so seven items are zeroed. These get a plain 0, not the default of
    // the description.
    for (std::uint16_t item = 96; item <= 102; ++item) ItmSetRawValue(ctx, item, 0);
    for (std::uint16_t item : {537, 81, 82, 691, 692}) ItmSetRawValue(ctx, item, 0);
}

// Answers 1 when the paper fits. Resolution and paper items are brought up to date before the
// judges run; a print quality of 600 skips the judges and counts as fitting.
int ApiRecomputePaperFits(DriverContext* ctx) {
    DmResolutionFromItem(ctx->devmode, ctx);
    ItmRefreshPaperItems(ctx, 1);
    if (ItmGetRawValue(ctx, ITM_dmPrintQuality) == 600) return 1;
    return JudgeDstPaperFits(ctx) && JudgeScaledPaperFits(ctx) ? 1 : 0;
}

// The answer has the opposite sense to ApiRecomputePaperFits: 1 reports a conflict.
int ApiRecomputePaperJudge(DriverContext* ctx) {
    DmResolutionFromItem(ctx->devmode, ctx);
    ItmRefreshPaperItems(ctx, 1);
    return JudgeEvaluate(ctx, kJudgeCustomPaperConflict) != 0 ? 1 : 0;
}

// Applies to machine 130 alone. Paper that does not fit is enough for a 1; otherwise the duplex
// unit, an active duplex function, item 10012 equal to m and resolution value 4 must all come
// together. The call is not a pure query, because the fit test refreshes resolution and paper
// items.
int ApiNeedsLowResolution(DriverContext* ctx) {
    if (ItmGetRawValue(ctx, ITM_zdmMachineID) != 130) return 0;
    const std::uint64_t m = ItmGetRawValue(ctx, 293) && ItmGetRawValue(ctx, 10063) ? 160 : 32;
    if (!ApiRecomputePaperFits(ctx)) return 1;
    return ApiDeviceHasDuplex(ctx) && ItmGetRawValue(ctx, ITM_zdmFuncSelectDuplex) && ItmGetRawValue(ctx, 10012) == m &&
                   ItmGetRawValue(ctx, ITM_zdmDstResolutionBoth) == 4
               ? 1
               : 0;
}

// The prompt item is 1 only while the actions run and ends at 0, whatever it held before.
void ApiRunResolutionActions(DriverContext* ctx) {
    ItmSetRawValue(ctx, ITM_wdmCtrlWorkPrompt, 1);
    RunNode(ctx, ITM_zdmDstResolutionBoth);
    ItmSetRawValue(ctx, ITM_wdmCtrlWorkPrompt, 0);
}

std::uint64_t ApiReadQualityCopyValue(DriverContext* ctx, const ItemDescriptor* item, const std::uint8_t* copy) {
    if (!item || !copy || !ctx->devmode) return 0;
    // The copy is a whole record: the same member sits at the same place as in the live
    // record, which the typed read locates and checks.
    DevmodeRecord* live = ctx->devmode;
    // Until the live pointer is put back, everything that reads the record through ctx sees the
    // copy.
    ctx->devmode = reinterpret_cast<DevmodeRecord*>(const_cast<std::uint8_t*>(copy));
    const std::uint64_t value = ItmReadMember(ctx, item);
    ctx->devmode = live;
    return value;
}

// --- The exports' bodies -------------------------------------------------------------------

static void OptionalSteps(DriverContext* ctx, std::int32_t flags, bool query) {
    // The device is queried only on paths that pass query as true, which the flag 4 path does not.
    // A filled cache is loaded before the query.
    if (query && (flags & 0x10)) {
        if (BidiIsDeviceCacheFilled(ctx)) BidiLoadDeviceCache(ctx);
        ApiQueryDevice(ctx);
    }
    if ((flags & 0x20) && ApiGetVersion() >= 10) CtxQueryPrintNotification(ctx, 1);
    if ((flags & 0x40) && ApiGetVersion() >= 11) InstRefreshDefaultPresets(ctx, false);
}

// The bits are tested in the order 1, 2, 4, so flags 3 takes the path of 1. A null out still runs
// the whole path and changes the context; it only skips the copy.
std::int32_t GetDevmodeCore(DriverContext* ctx, std::int32_t flags, void* out) {
    ApiPrinterScope printer(ctx);
    if (!printer.Open()) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    const std::uint64_t uiMode = ItmGetRawValue(ctx, ITM_zdmUIModeChange);
    UcfClearChapterLoadedMark(ctx);
    if (flags & 1) {
        SetApiLastError(ctx, 0);
        // Locked defaults replace the building and loading steps; the optional steps run in both
        // cases.
        const bool locked = ItmGetRawValue(ctx, ITM_zdmLock000InfoBitDefault) != 0;
        if (locked) {
            SfileRefreshDefaultData(ctx);
        } else {
            DmInitDefaults(ctx);
            ApiInitPlatformFields(ctx);
            ApiPrepareDevmodeRefresh(ctx, flags);
            PrnFreeFontTables(ctx);
            PrnLoadStartupItems(ctx);
        }
        OptionalSteps(ctx, flags, true);
        if (!locked) {
            PrnLoadItemSections(printer.Handle(), 1, ctx);
            ApiLoadJobControlValues(ctx, 0x389f);
            InstApplyLocaleCountry(ctx);
            const std::int32_t paper = ctx->work ? ctx->work->installOptions.countryPaper : 0;
            // Only Letter (1) and A4 (9) are accepted as the country's paper, and without work
            // data the 0 matches neither. It is set ahead of the normalizing, so the merge works
            // with it.
            if (ctx->model->slot[37] == 1 && (paper == 1 || paper == 9)) ItmSetRawValue(ctx, ITM_dmPaperSize, paper);
            ApiNormalizeDevmode(ctx, nullptr);
        }
    } else if (flags & 2) {
        SetApiLastError(ctx, 0);
        PrnFreeFontTables(ctx);
        // The old record is freed only once a new one exists; if the build fails, the remaining
        // steps go on with the old one. Pointers into the old record are invalid after the swap.
        if (DevmodeRecord* fresh = DmBuildDefaultDevmode(ctx, 0)) {
            SysFreeMemory(ctx->devmode);
            ctx->devmode = fresh;
        }
        PrnLoadStartupItems(ctx);
        ApiPrepareDevmodeRefresh(ctx, flags);
        OptionalSteps(ctx, flags, true);
        ApiResetShiftItems(ctx);
        // With the margin function off, its items are zeroed before the merge, so old margins do
        // not take part in it.
        if (ItmGetRawValue(ctx, ITM_zdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
        ApiLoadJobControlValues(ctx, 0x389f);
        DmSetTerminalServerFlag(ctx, SysDetectTerminalServer(printer.Handle()) ? 1 : 0);
        DmSetAdministratorFlag(ctx, SysCheckAdminToken() ? 1 : 0);
        ApiNormalizeDevmode(ctx, nullptr);
    } else if (flags & 4) {
        ApiPrepareDevmodeRefresh(ctx, flags);
        OptionalSteps(ctx, flags, false);
        if (ApiGetResolutionKind(ctx) == 1) ApiRunResolutionActions(ctx);
        // The three resolution items change together, and the derived items are then refreshed to
        // match before the merge.
        if (ApiNeedsLowResolution(ctx) == 1) {
            ItmSetRawValue(ctx, ITM_zdmDstResolutionW, 600);
            ItmSetRawValue(ctx, ITM_zdmDstResolutionH, 600);
            ItmSetRawValue(ctx, ITM_zdmDstResolutionBoth, 3);
            ApiRefreshDerivedItems(ctx);
        }
        ApiNormalizeDevmode(ctx, nullptr);
        // The save comes after the normalizing so that the listed quality receives the merged
        // settings.
        if (ItmGetRawValue(ctx, ITM_zdmUseUserMacro) == 1 && ItmGetRawValue(ctx, ITM_zdmUserPrintMacro) == 160)
            ApiSaveSettingsToListedQuality128(ctx);
    } else {
        return SetApiLastError(ctx, kZuntDrvErrorNoAction), -1;
    }
    ItmSetRawValue(ctx, ITM_zdmUIModeChange, uiMode);
    const auto size = static_cast<std::int32_t>(DmGetDevmodeSize());
    // The buffer must hold the full returned size; a caller can learn it by passing null first.
    if (out) std::memcpy(out, ctx->devmode, static_cast<std::size_t>(size));
    return size;
}

std::int32_t GetDevmodeExCore(DriverContext* ctx, std::int32_t flags, void* out, const void* in) {
    // Any of the three low bits hands over to GetDevmodeCore, and the input record is then
    // ignored.
    if (flags & 7) return GetDevmodeCore(ctx, flags, out);
    ApiPrinterScope printer(ctx);
    if (!printer.Open()) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    UcfClearChapterLoadedMark(ctx);
    // The flags must be exactly 8; 8 combined with an optional bit such as 0x10 is refused.
    if (flags != 8) return SetApiLastError(ctx, kZuntDrvErrorNoAction), -1;
    // The input says its own size: it is checked before any byte of it is merged.
    if (!in || !ApiCheckIncomingDevmode(in)) return SetApiLastError(ctx, kZuntDrvErrorMissingInput), -1;
    ApiNormalizeDevmode(ctx, static_cast<const DEVMODEW*>(in));
    // Read after the input is merged, so the mark kept here is the one in the merged record,
    // unlike in GetDevmodeCore, which saves it at the start.
    const std::uint64_t uiMode = ItmGetRawValue(ctx, ITM_zdmUIModeChange);
    ApiPrepareDevmodeRefresh(ctx, flags);
    ApiResetShiftItems(ctx);
    if (ItmGetRawValue(ctx, ITM_zdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
    ApiLoadJobControlValues(ctx, 0x389f);
    // The second merge takes the context's own record, to settle the shift, margin and job control
    // values changed since the first.
    ApiNormalizeDevmode(ctx, nullptr);
    ItmSetRawValue(ctx, ITM_zdmUIModeChange, uiMode);
    const auto size = static_cast<std::int32_t>(DmGetDevmodeSize());
    if (out) std::memcpy(out, ctx->devmode, static_cast<std::size_t>(size));
    return size;
}

}  // namespace zunt::api
