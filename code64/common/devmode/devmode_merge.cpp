#include "devmode/devmode_merge.h"

#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "defaults/common_block.h"
#include "defaults/derived_items.h"
#include "description/option_nodes.h"
#include "devmode/public_merge.h"
#include "install/ui_plugins.h"
#include "items/devmode_identity.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "jobcontrol/job_control.h"
#include "paper/paper_items.h"
#include "rules/devmode_upgrade.h"
#include "storage/driver_registry.h"
#include "storage/item_store.h"
#include "storage/lock_data.h"
#include "storage/system_info.h"
#include "userlists/free_sizes.h"
#include "validation/item_actions.h"
#include "validation/public_field_tests.h"

#include <array>
#include <cstring>

namespace {

// Module events of a connection's lock data (no data).
constexpr std::uint32_t kEventLockDataApplied = 60;
constexpr std::uint32_t kEventLocksChanged = 59;
// SysIsCompanionInstalled kinds.
constexpr std::uint32_t kCompanionJobBinding = 2;
constexpr std::uint32_t kCompanionPreview = 8;
constexpr std::uint64_t kOutPaperSameAsSource = 1024;
constexpr char kSignature[4] = {'Z', 'U', 'N', 'T'};

using zunt::LibraryKind;

// The working copy: the stored section of a device mode in the driver's layout.
using StoredSection = std::array<std::uint8_t, kDmStoredSectionSize>;

DevmodeRecord* AsRecord(StoredSection* copy) { return reinterpret_cast<DevmodeRecord*>(copy->data()); }
DEVMODEW* AsDevmode(StoredSection* copy) { return reinterpret_cast<DEVMODEW*>(copy->data()); }
std::uint8_t* PrivateOf(StoredSection* copy) { return copy->data() + kDmPublicSize; }
std::uint8_t* PrivateOf(DevmodeRecord* record) { return reinterpret_cast<std::uint8_t*>(&record->priv); }

// What becomes of the incoming private part.
enum class PrivatePart { Take, Upgrade, Replace };

PrivatePart Classify(const StoredSection& copy) {
    if (DmIsSameModelVersion(copy.data(), copy.size())) return PrivatePart::Take;
    if (!DmIsSameModel(copy.data(), copy.size())) return PrivatePart::Replace;
    switch (DmCompareVersion(reinterpret_cast<const DEVMODEW*>(copy.data()), copy.size())) {
        case 0: return PrivatePart::Take;  // the same or a newer version is taken as it is
        case 1: return PrivatePart::Upgrade;
        default: return PrivatePart::Replace;
    }
}

// The values of the context's record that survive the incoming private part.
struct KeptValues {
    std::array<std::uint8_t, kEnvFlagCount> environment{};
    std::uint8_t lockPrintMethod = 0;
    std::uint32_t frontFunc = 0;
    std::uint32_t supportFunc2 = 0;

    void Read(const DevmodeRecord* record) {
        for (EnvFlag flag : kCallEnvFlags) environment[static_cast<std::size_t>(flag)] = DmGetEnvFlagOf(record, flag);
        lockPrintMethod = DmGetLockPrnMethodOf(record);
        frontFunc = DmGetFrontFuncOf(record);
        supportFunc2 = DmGetSupportFunc2BitsOf(record);
    }

    void Write(DriverContext* ctx, std::uint32_t flags) const {
        DevmodeRecord* record = ctx->devmode;
        for (EnvFlag flag : kCallEnvFlags) DmSetEnvFlagOf(record, flag, environment[static_cast<std::size_t>(flag)]);
        DmSetFrontFuncOf(record, frontFunc);
        // A print method the settings lock fixed stays unless a preview asks for another
        // or a PDEV is being created.
        if (ItmIsPrintTypeLocked(ctx) && ItmGetRawValue(ctx, ITM_zdmFunc2SelectPreviewFlag) == 0 &&
            !(flags & kMergePdevCreation))
            DmSetLockPrnMethodOf(record, lockPrintMethod);
        if (flags & kMergeKeepNotices) {
            DmSetJobCompleteNoticeOf(record, supportFunc2);
            DmSetJobErrorNoticeOf(record, supportFunc2);
        }
    }
};

// The upgrade of an older minor version runs the description's conversion rule on the
// context's record: the record is lent to it and given back.
bool UpgradeWorkingCopy(DriverContext* ctx, StoredSection* copy) {
    const SysMemoryPtr<StoredSection> saved = SysAllocRecord<StoredSection>();
    if (!saved) return false;
    std::memcpy(saved->data(), ctx->devmode, kDmStoredSectionSize);
    std::memcpy(ctx->devmode, copy->data(), kDmStoredSectionSize);
    DmRestoreOwnHeaderWords(ctx->devmode);
    DmUpgradeVersion(AsDevmode(copy), copy->size(), ctx);
    std::memcpy(copy->data(), ctx->devmode, kDmStoredSectionSize);
    std::memcpy(ctx->devmode, saved->data(), kDmStoredSectionSize);
    return true;
}

// With the paper items left as they are, a user paper's free size still has to reach
// the source free-size items, and the output paper its items.
void RefreshFreeSizeAndOutput(DriverContext* ctx) {
    const auto paper = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_dmPaperSize));
    if (ItmIsUserPaperCode(paper, ctx)) {
        UlistLoadAllFreeSizes(ctx);
        const std::uint16_t index = UlistPaperToFreeSizeIndex(paper, ctx);
        UlistFreeSizeFromCustom(ctx, paper, index);
        UlistFreeSizeToSource(ctx, index);
    }
    DmSetDstPaperAsGiven(static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmOutPaperSize)), ITM_zdmOutPaperSize,
                         ctx, ctx->devmode);
}

// An action that changed the print quality or the destination resolution leaves the
// other resolution items and the paper items in dots behind: they follow it, so that the
// record names one resolution and the page in its dots.
void FollowResolutionChange(DriverContext* ctx, std::uint64_t quality, std::uint64_t dpi) {
    if (ItmGetRawValue(ctx, ITM_zdmDstResolutionW) != dpi) DmResolutionFromItem(ctx->devmode, ctx);
    else if (ItmGetRawValue(ctx, ITM_dmPrintQuality) != quality) DmResolutionFromPrintQuality(ctx->devmode, ctx);
    else return;
    DmDeriveItems(ctx->devmode, ctx, 2);
}

}  // namespace

void DmRestoreOwnHeaderWords(DevmodeRecord* record) {
    if (!record) return;
    auto* devmode = reinterpret_cast<DEVMODEW*>(record);
    devmode->dmSize = kDmPublicSize;
    devmode->dmDriverExtra = kDmPrivateSize;
    std::memcpy(record->priv.signature, kSignature, sizeof kSignature);
    record->priv.privateSize = kDmPrivateSize;
    DmRefreshSectionStartsAt(record, kDmPublicSize, kDmPrivateSize);
}

int DmMergeDevmode(DriverContext* ctx, const DEVMODEW* incoming, std::uint32_t flags, std::size_t length) {
    if (!(flags & (kMergeInBuffer | kMergeDocumentProperties))) return 1;
    if (!ctx || !ctx->devmode || !ctx->work) return 0;
    const LibraryKind library = zunt::CoreLibraryKind();
    ctx->work->mergeFlags = static_cast<std::int32_t>(flags);
    if (!(flags & kMergeSettingsFile)) ItmSetRawValue(ctx, ITM_wdmCtrlWorkPrompt, (flags & kMergeInPrompt) ? 1 : 0);

    const SysMemoryPtr<StoredSection> copy = SysAllocRecord<StoredSection>();
    if (!copy) return 0;
    std::memcpy(copy->data(), ctx->devmode, kDmStoredSectionSize);
    if (incoming) {
        // A refused private part leaves the context's own in the copy; an unreadable
        // device mode leaves the whole copy the context's own.
        DmCopyDevmode(incoming, AsDevmode(copy.get()), length);
        switch (Classify(*copy)) {
            case PrivatePart::Take: break;
            case PrivatePart::Upgrade:
                if (!UpgradeWorkingCopy(ctx, copy.get())) return 0;
                break;
            case PrivatePart::Replace:
                std::memcpy(PrivateOf(copy.get()), PrivateOf(ctx->devmode), kDmPrivateSize);
                break;
        }
    }
    if (library == LibraryKind::Interface) {
        DmApplyCommonBlock(ctx, AsRecord(copy.get()));
        if (ctx->work->mergeFlags & static_cast<std::int32_t>(kMergeCommonBlockApplied)) flags |= kMergeCommonBlockApplied;
    }

    KeptValues kept;
    kept.Read(ctx->devmode);
    std::memcpy(PrivateOf(ctx->devmode), PrivateOf(copy.get()), kDmPrivateSize);
    DmRestoreOwnHeaderWords(ctx->devmode);
    kept.Write(ctx, flags);

    ItmSetRawValue(ctx, ITM_zdmQualityFuncTextBitmapSupport,
                   DescGetOptionDefault(ITM_zdmQualityFuncTextBitmapSupport, ctx) != 0 ? 1 : 0);
    if (DescGetOptionDefault(ITM_wdmCustomFunc1, ctx) != 0) ItmSetRawValue(ctx, ITM_zdmHidden2Func7, 1);
    if ((flags & kMergeStartDoc) && ItmGetRawValue(ctx, ITM_wdmImageFormJob) != 0) {
        ItmSetRawValue(ctx, ITM_zdmFuncSelectScale, 0);
        ItmSetRawValue(ctx, ITM_zdmOutPaperSize, kOutPaperSameAsSource);
        ItmSetRawValue(ctx, ITM_zdmExtOutput2A4Fit, 0);
    }
    if ((flags & kMergeConnectionLockCallers) && PrnIsConnection(ctx) &&
        !(library == LibraryKind::Service && SysIsWin9x())) {
        PrnApplyLockData(ctx->hPrinter, ctx);
        CtxFireModuleEvent(ctx, kEventLockDataApplied, nullptr);
        CtxFireModuleEvent(ctx, kEventLocksChanged, nullptr);
    }
    DmMergePublicFields(ctx->devmode, AsRecord(copy.get()), ctx);
    if (library != LibraryKind::Graphics) {
        DmSetBinderAppFlag(ctx, SysIsCompanionInstalled(kCompanionJobBinding, ctx) ? 1 : 0);
        DmSetPreviewAppFlag(ctx, SysIsCompanionInstalled(kCompanionPreview, ctx) ? 1 : 0);
    }
    if (library == LibraryKind::Interface && (flags & kMergeInPrompt)) JcFetchValues(ctx, kMergeJobValueKinds);
    // The section-1 items stored for the printer win over the incoming device mode's.
    if (!(flags & kMergeSettingsFile) && (flags & kMergeStoredItemCallers)) PrnLoadItems(ctx->hPrinter, ctx, 1, 0);
    DmApplyPublicToItems(ctx->devmode, AsRecord(copy.get()), ctx);
    // A UI plug-in that takes the copy guard or the watermark over switches the driver's own off.
    PlugQueryUiControls(ctx);
    std::uint64_t finishing = flags;
    CtxFireModuleEvent(ctx, kEventMergeFinishing, &finishing);
    ItmSetRawValue(ctx, ITM_zdmExtOutputEMFSpool, 1);
    ItmSetRawValue(ctx, ITM_wdmUIStart, 0);
    // The graphics library lays a PDEV's pages out at enable and writes the job header at
    // the start of the document: both merges run the items' actions, so that the rules
    // choose one page for both.
    const bool pdevCreation = library == LibraryKind::Graphics && (flags & kMergePdevCreation);
    if ((flags & kMergeItemActionCallers) || pdevCreation) {
        const std::uint64_t quality = ItmGetRawValue(ctx, ITM_dmPrintQuality);
        const std::uint64_t dpi = ItmGetRawValue(ctx, ITM_zdmDstResolutionW);
        ItmRunAllItemActions(ctx);
        FollowResolutionChange(ctx, quality, dpi);
    }
    const auto now = static_cast<std::uint32_t>(ctx->work->mergeFlags);
    if (now & (kMergeCommonBlockApplied | kMergeInPrompt)) DmRefreshDerivedItems(ctx->devmode, ctx, 2);
    else RefreshFreeSizeAndOutput(ctx);
    return 1;
}
