/*
 * Runs the lock pages and passes lock events on to the functions that work on the stored settings.
 * The lock page shows locked values from snapshot items, translated into option strings, so its
 * texts have to be filled again whenever a snapshot or the N-up flag changes. Its controls write
 * straight into the items, and OK asks for confirmation before the change is flagged in the frame.
 * Notifications restore stamps, take the printer's defaults again or follow the print method, and
 * other codes go to UcfLockSettingsNotify. In the hooks 0 lets a message go on and 1 ends it here.
 */
#include "modules/lock_module.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "context/uiless_modules.h"
#include "core/ansi_text.h"
#include "defaults/record_defaults.h"
#include "devmode/devmode_merge.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "paper/environment_flags.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"
#include "settingsfiles/lock_files.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/settings_packages.h"
#include "sheets/page_dialog.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "validation/value_checks.h"

#include "controls/wincontrols.h"
#include "modules/summary_module.h"
#include "user/winuser.h"

#include <array>
#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kNotifyStampFirst = 318, kNotifyStampLast = 322, kNotifyTakeDefaults = 323,
                        kNotifyPrintMethod = 326;
constexpr std::uint16_t kTrayText = 3142, kPrintMethodText = 3144, kMediaText = 3146, kResolutionLock = 3147,
                        kNupText = 3150, kNupAll = 3151, kColorText = 3154, kBoundButton = 3158;
constexpr std::uint16_t kStatusSummary = 3164;
constexpr std::uint16_t kNupPage = 1003, kNupKindControl = 2083;
constexpr std::uint16_t kMsgConfirmLock = 12034;
constexpr std::uint16_t kFeatureLocks = 2;
constexpr std::uint32_t kMergeTakeDefaults = 0x408000C;
// Counts the terminator, so a text holds at most 1024 characters.
constexpr std::int32_t kTextChars = 1025;

// The texts of the lock page: the locked value kept in a snapshot item, shown as the string
// of its source item's option value.
struct LockedText {
    std::uint16_t control, snapshot, source;
};
// Adding a row here is enough to show another locked value; only the N-up row is treated
// specially, in FillLockPage.
constexpr LockedText kLockedTexts[] = {
    {kTrayText, ITM_wdmLock001Info, ITM_dmDefaultSource}, {kMediaText, ITM_wdmLock002Info, ITM_zdmMediaType},
    {kNupText, ITM_wdmLock003Info, ITM_zdmNUPPOSTKind},   {kPrintMethodText, ITM_wdmLock006Info, ITM_zdmPrnMethod},
    {kColorText, ITM_wdmLock008Info, ITM_dmColor},
};

std::u16string OptionString(DriverContext* ctx, std::uint16_t source, std::uint64_t stored) {
    const ItemDescriptor* item = ItmFindDescriptor(ctx, source);
    if (!item) return {};
    std::array<WCHAR, kTextChars> text{};
    // The option value doubles as the id of its string, which is why the stored value is
    // translated first. An item without a descriptor gives an empty text.
    ResLoadString(ctx, static_cast<std::uint16_t>(ItmToOptionValue(ctx, item, stored)), text.data(), kTextChars, 0);
    return text.data();
}

// The N-up text: every N-up kind the layout page's rules leave, one a line, while every
// kind is locked; else the locked kind.
std::u16string NupText(DriverContext* ctx) {
    if (!ItmGetRawValue(ctx, ITM_zdmLock000InfoBitNupKindAll))
        return OptionString(ctx, ITM_zdmNUPPOSTKind, ItmGetRawValue(ctx, ITM_wdmLock003Info));
    // The kinds come from the layout page's own control, so this text and that page offer the same
    // choice under the same rules.
    ControlRecord* kinds = CtxFindControl(ctx, CtxFindPage(ctx, kNupPage), kNupKindControl);
    const auto* node = kinds ? static_cast<const OptionNode*>(kinds->node) : nullptr;
    std::u16string text;
    // Only nodes whose type has 1 or 2 in its low byte are walked as value lists; for others, and
    // for a missing control, the text stays empty.
    if (!node || !node->values || ((node->type & 0xFF) != 1 && (node->type & 0xFF) != 2)) return text;
    for (const void* entry = DescLink<ValueEntry>(node->values); entry; entry = ItmGetNextNodeEntry(node, entry)) {
        const ValueConditionEntry* conditions = nullptr;
        const std::uint16_t value = ItmGetNodeEntryValue(node, entry, &conditions);
        // A value of 0 ends the list.
        if (!value) break;
        // The rules are asked only for entries that carry conditions; an entry without them is
        // always listed.
        if (conditions && RuleIsExcluded(node, value, ctx)) continue;
        std::array<WCHAR, kTextChars> line{};
        ResLoadString(ctx, value, line.data(), kTextChars, 0);
        if (!text.empty()) text += u"\r\n";
        text += line.data();
        // Stops at 1024 characters, which may cut the last kind short, and spares loading the
        // strings that would follow.
        if (text.size() >= static_cast<std::size_t>(kTextChars - 1)) {
            text.resize(kTextChars - 1);
            break;
        }
    }
    return text;
}

void SetText(PageRecord* page, std::uint16_t control, const std::u16string& text) {
    if (page && page->hwnd) SetDlgItemTextW(page->hwnd, control, text.c_str());
}

// The name and comment of the chosen preset into items 925 and 926 (both emptied for no
// listed preset).
void TakePresetName(DriverContext* ctx) {
    std::uint8_t* name = UlistGetPresetNameItem(ctx);
    std::uint8_t* comment = UlistGetPresetCommentItem(ctx);
    if (!name || !comment) return;
    // Both items are cleared before the first test that can fail, so an early return cannot leave
    // the name of an earlier preset behind. The sizes 37 and 513 are also the limits given to
    // ResWideToAnsi below.
    std::memset(name, 0, 37);
    std::memset(comment, 0, 513);
    // The subtraction is done in signed 64 bits so that an option value below the base turns
    // negative and is refused, instead of wrapping to a large number. Base + 3 gives preset 3;
    // base + 16 is already out of range.
    const std::int64_t i = static_cast<std::int64_t>(ItmGetValue(ctx, ITM_zdmPresetNo)) - kPresetOptionBase;
    if (i < 0 || i > 15) return;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* section = CtxGetSectionName(ctx);
    if (!ini || !section) return;
    std::array<WCHAR, 32> key{};
    UlistFormatPresetKey(key.data(), static_cast<std::int32_t>(i), 0);
    std::array<WCHAR, kTextChars> text{};
    // The key is the common stem for both reads, with "Name" and "Comment" appended to it.
    const std::u16string base = key.data();
    IniReadString(section, (base + u"Name").c_str(), u"", text.data(), kTextChars, ini);
    ResWideToAnsi(reinterpret_cast<char*>(name), text.data(), 37);
    IniReadString(section, (base + u"Comment").c_str(), u"", text.data(), kTextChars, ini);
    ResWideToAnsi(reinterpret_cast<char*>(comment), text.data(), 513);
}

// Besides the visible texts this renews the preset name items, so each caller gets both.
void FillLockPage(DriverContext* ctx, PageRecord* page) {
    for (const LockedText& t : kLockedTexts)
        SetText(page, t.control,
                t.control == kNupText ? NupText(ctx) : OptionString(ctx, t.source, ItmGetRawValue(ctx, t.snapshot)));
    TakePresetName(ctx);
}

// A control without a window counts as not checked.
bool Checked(const ControlRecord* control) {
    return control->hwnd && SendMessageW(control->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::int32_t LockPageMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam) {
    // Without a control the message is for the page itself: its initialisation or the OK button.
    if (!control) {
        if (message == WM_INITDIALOG) FillLockPage(ctx, page);
        if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
        // The lock is confirmed once more before the sheet's apply takes it.
        if (MsgWarningOkCancel(ctx, page->hwnd, kMsgConfirmLock) != IDOK) return 1;
        // Reached only after the confirmation; a refusal has returned 1 above and so kept the OK
        // from going further. The resolution has no row in kLockedTexts, and its snapshot is taken
        // here. Returning 0 afterwards lets the OK carry on to the sheet.
        ItmSetRawValue(ctx, ITM_wdmLock007Info, ItmGetRawValue(ctx, ITM_zdmLockDstResolutionBoth));
        ctx->work->frame.lockChanged = 1;
        return 0;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
    switch (control->controlId) {
        case kResolutionLock:
            // Dispatched first, so that the flag is set from the check state the button has
            // afterwards.
            CtlDispatchCommand(ctx, page, control, wParam, lParam);
            ItmSetRawValue(ctx, ITM_zdmLock000InfoBitResolution, Checked(control) ? 1 : 0);
            return 1;
        case kNupAll: {
            const std::uint64_t all = ItmGetRawValue(ctx, ITM_zdmLock000InfoBitNupKindAll);
            // When box and flag already agree there is nothing to switch, and the message is left
            // to others. Otherwise the flag is inverted, using the value read before the dispatch
            // so that a change made there cannot turn it back.
            if (Checked(control) == (all != 0)) return 0;
            CtlDispatchCommand(ctx, page, control, wParam, lParam);
            ItmSetRawValue(ctx, ITM_zdmLock000InfoBitNupKindAll, all ? 0 : 1);
            // NupText chooses between the full list and the single kind by the flag, so the flag
            // has to be written first.
            SetText(page, kNupText, NupText(ctx));
            UiRefreshPage(ctx, page, 0);
            return 1;
        }
        case kBoundButton:
            // The button's rules may take the printer's defaults and their snapshot again:
            // every locked value's text follows, not only the N-up kind's.
            CtlDispatchCommand(ctx, page, control, wParam, lParam);
            // Must follow the dispatch, or the texts would show the snapshots from before it.
            FillLockPage(ctx, page);
            UiRefreshPage(ctx, page, 0);
            return 1;
        default: return 0;
    }
}

// Notify 323: the printer's default device mode taken again, keeping what the device told.
void TakePrinterDefaults(DriverContext* ctx) {
    // Both values are read before the printer's device mode is taken and written back directly
    // after, so that the section loading and the merge below already work with them.
    const std::uint8_t deviceInfo = DmGetDeviceInfoFlag(ctx);
    const std::uint8_t bidiBits = DmGetBidiFuncBits(ctx);
    PrnTakePrinterDevmode(ctx);
    DmSetDeviceInfoFlag(ctx, deviceInfo);
    DmSetBidiFuncBits(ctx, bidiBits);
    PrnLoadItemSections(ctx->hPrinter, 1, ctx);
    DmMarkDeviceSheetFlag(ctx);
    DmMergeDevmode(ctx, nullptr, kMergeTakeDefaults);
}

}  // namespace

std::int32_t UcfLockNotifyHook(DriverContext* ctx, std::uint16_t code, void* state) {
    if (!ctx || !ctx->work) return 0;
    if (code >= kNotifyStampFirst && code <= kNotifyStampLast) {
        // Unless the defaults are locked, the code is reported as not handled and no stamp is
        // touched.
        if (!ItmIsDefaultLocked(ctx)) return 0;
        // The five codes map to stamp indexes 0 to 4; code 320, for example, restores stamp 2.
        UcfRestoreLockedStamp(ctx, code - kNotifyStampFirst);
        return 1;
    }
    if (code == kNotifyTakeDefaults) {
        TakePrinterDefaults(ctx);
        return 1;
    }
    if (code == kNotifyPrintMethod) {
        const std::uint64_t method = ItmGetRawValue(ctx, ITM_zdmPrnMethod);
        // Methods 2, 5 and 7 are not copied, so the lock item keeps the last method outside these
        // three. The notification counts as handled in both cases.
        if (method != 2 && method != 5 && method != 7) ItmSetRawValue(ctx, ITM_zdmLockPrnMethod, method);
        return 1;
    }
    return UcfLockSettingsNotify(ctx, code, state);
}

std::int32_t UcfLockMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam, void*) {
    if (!ctx || !ctx->work || !page) return 0;
    if (page->pageId == kLockPage)
        return UcfHasFeature(ctx, kFeatureLocks) ? LockPageMessage(ctx, page, control, message, wParam, lParam) : 0;
    // The summary is painted in passing: the hook still returns 0, so the paint message is not
    // reported as handled.
    if (page->pageId == kLockStatusPage && control && control->controlId == kStatusSummary && message == WM_PAINT)
        UcfPaintSummary(ctx, page, control);
    return 0;
}

// The numbered cases need nothing from data. The two export events share one body, in which the
// last argument tells quality files from presets, and a missing record is passed on as a null
// file.
std::int32_t UcfLockEventHook(DriverContext* ctx, std::uint32_t event, void* data, void*) {
    switch (event) {
        case 59: UcfForcePresetLocks(ctx); return 1;
        case 60: UcfForceQualityLocks(ctx); return 1;
        case 61: UcfStoreLockedStamps(ctx); return 1;
        case 62: UcfRemoveLockedStamps(ctx); return 1;
        case kSfileEventPresetsExported:
        case kSfileEventQualitiesExported: {
            const auto* record = static_cast<const SfilePackageEventRecord*>(data);
            UcfStripExportedLocks(ctx, record ? record->packageFile : nullptr, event == kSfileEventQualitiesExported);
            return 1;
        }
        default: return 0;
    }
}
