// The page refresh: every control of one page brought in line with the settings and the
// option rules after anything changed.
#include "context/feature_modules.h"
#include "glue/message_hook.h"
#include "items/item_access.h"
#include "items/page_finders.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "rules/control_rules.h"
#include "settingsfiles/presets.h"
#include "sheets/hover_help.h"
#include "sheets/page_dialog.h"
#include "validation/value_checks.h"
#include "zunt/items/control_blocks.h"

#include "controls/commctrl.h"
#include "controls/wincontrols.h"

#include <algorithm>

namespace {

// The same bit positions serve in a control's flags and in the context's pending updates; a bit
// set in both asks for that control to be initialised again.
constexpr std::uint32_t kRefreshRequestBits = 0x011F0000u;  // flag bits 16-20 and 24
constexpr std::uint32_t kFlagKeepList = 1u << 26;
// With this mark a greyed control is treated as having a reason for its icon even when its
// messageId is 0.
constexpr std::uint32_t kMarkIconWhenGreyed = 1u << 0;
// StateWork clears this mark, so it holds back the list refill for one pass only.
constexpr std::uint32_t kMarkSkipReinit = 1u << 1;
constexpr int kIconSize = 20;

// Items whose change never breaks away from the preset: the comment and name, the UI
// mode change, the log code and the chapter number.
constexpr std::uint16_t kPresetNeutralItems[] = {ITM_wdmPresetName, 36, 10003, 996};

// A null item counts as unchanged, so callers can pass the result of a failed lookup straight in.
bool Changed(const ItemDescriptor* item) { return item && (item->flags & kGroupChangeMarkMask) != 0; }

bool ItemChanged(DriverContext* ctx, std::uint16_t id) { return Changed(ItmFindDescriptor(ctx, id)); }

// Replaces whatever mark an item had by the value 1, the one AnyChangedExcept counts. The rows are
// taken through ItmOwnRows because they are written here, while the readers below use the table as
// it stands.
void MarkAll(DriverContext* ctx) {
    ItemDescriptor* rows = ItmOwnRows(ctx->items);
    for (std::int64_t i = 0; i < ctx->items->count; ++i) rows[i].flags = (rows[i].flags & ~kGroupChangeMarkMask) | 1u;
}

bool AnyMarked(DriverContext* ctx) {
    for (std::int64_t i = 0; i < ctx->items->count; ++i)
        if (ctx->items->rows[i].flags & kGroupChangeMarkMask) return true;
    return false;
}

// Compares the masked mark with exactly 1, so an item carrying another mark value does not count
// here, though AnyMarked would count it.
bool AnyChangedExcept(DriverContext* ctx, std::uint16_t except) {
    for (std::int64_t i = 0; i < ctx->items->count; ++i) {
        const ItemDescriptor& item = ctx->items->rows[i];
        if (item.id != except && (item.flags & kGroupChangeMarkMask) == 1) return true;
    }
    return false;
}

// A hand change under a preset turns the selection into "no preset".
void BreakAwayFromPreset(DriverContext* ctx, PageRecord* page) {
    if (page->pageId == 1007 || page->pageId == 1032) return;
    ItemDescriptor* preset = nullptr;
    const auto value = ItmGetValue(ctx, ITM_zdmPresetNo, &preset);
    // When the preset item itself is marked, the change is the choice of a preset, which must not
    // undo itself.
    if (!preset || Changed(preset)) return;
    // An index of 0 to 15 stands for a selected preset: a value of kPresetOptionBase + 3 gives 3
    // and goes on, a value below the base gives a negative index and ends here.
    const std::int64_t index = static_cast<std::int64_t>(value) - kPresetOptionBase;
    if (index < 0 || index > 15 || ItmGetRawValue(ctx, 712) != 0) return;
    if (page->pageId == 1011 && !CtxFindPageByWindow(ctx->pages, GetParent(page->hwnd))) return;
    const ControlRecord* comment = CtxFindControl(ctx, nullptr, 2146);
    const ItemDescriptor* commentItem = comment ? comment->item : nullptr;
    for (std::int64_t i = 0; i < ctx->items->count; ++i) {
        const ItemDescriptor& item = ctx->items->rows[i];
        if (!(item.flags & kGroupChangeMarkMask) || &item == commentItem) continue;
        bool neutral = false;
        for (std::uint16_t id : kPresetNeutralItems) neutral |= item.id == id;
        if (neutral) continue;
        // One change that is not neutral is enough. The option is stored before the controls are
        // set up again, so they are filled from the new value.
        ItmStoreOptionValue(ctx, preset, kPresetOptionNone);
        UiReinitPresetControls(ctx);
        UlistSelectPreset(ctx, -1);
        return;
    }
}

// Decides for a control whose own item did not change whether it still needs work, because an item
// it depends on changed or its window waits to be painted.
bool RelatedItemChanged(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    // Words 3 to 8 of this block are item ids, and 0 is an empty slot.
    if (const auto* block = static_cast<const std::uint16_t*>(CtlGetExtraData(control, 1)))
        for (int i = 3; i < 9; ++i)
            if (block[i] && ItemChanged(ctx, block[i])) return true;
    if (const auto* block = static_cast<const std::uint16_t*>(CtlGetExtraData(control, 8))) {
        if (ItemChanged(ctx, ITM_zdmFuncSelectWaterMark)) return true;
        // The items of the watermark block matter only while a watermark is selected; a change of
        // the selection itself was caught just above.
        if (ItmGetRawValue(ctx, ITM_zdmFuncSelectWaterMark))
            for (std::size_t i = 1; i < kWatermarkItemsBlockWords; ++i)
                if (block[i] && ItemChanged(ctx, block[i])) return true;
    }
    if (ItmGetRawValue(ctx, 79)) {
        for (std::uint16_t id = 512; id <= 529; ++id)
            if (id != 521 && ItemChanged(ctx, id)) return true;
    }
    if (page->pageId == 1017 || page->pageId == 1041) {
        for (std::uint16_t id : {918, 919, 342, 343, 346, 347, 1167, 1168, 1163, 1164, 1165, 1166})
            if (ItemChanged(ctx, id)) return true;
    }
    if (page->pageId == 4024)
        for (std::uint16_t id : {604, 605, 606})
            if (ItemChanged(ctx, id)) return true;
    if (page->pageId == 4031 && UcfHasFeature(ctx, 2) && ItemChanged(ctx, 10422)) return true;
    if (control->controlId == 2406) return true;
    // Asks for the update region without erasing or validating it, so the paint message still
    // comes after the refresh.
    RECT update{};
    return GetUpdateRect(control->hwnd, &update, FALSE) != 0;
}

// The tabs of the page's first tab control: a control listed under another tab than the
// selected one is hidden.
bool HiddenByTabs(PageRecord* page, const ControlRecord* control) {
    for (std::int16_t c = 0; c < page->controlCount; ++c) {
        const ControlRecord& tabs = page->controls[c];
        if (tabs.kind != kKindTabControl) continue;
        const auto* block = static_cast<const TabPagesBlock*>(CtlGetExtraData(&tabs, 6));
        if (!block || !tabs.hwnd) return false;
        // With no tab selected the answer is -1, which matches no row, so the controls of all tabs
        // count as hidden.
        const auto selected = static_cast<int>(SendMessageW(tabs.hwnd, TCM_GETCURSEL, 0, 0));
        for (int t = 0; t < block->count; ++t) {
            if (t == selected) continue;
            const TabPageRow& tab = block->tabs[t];
            for (std::int16_t i = 0; i < tab.controlCount; ++i)
                if (tab.controlIds[i] == control->controlId) return true;
        }
        // A control that no other tab lists stays visible. The search ends with the first tab
        // control, even if the page has more.
        return false;
    }
    return false;
}

// An icon is recognised by its window user data, which points to the control record it belongs to.
// The control's own window is told apart by its dialog id, as the icon is created without one.
HWND FindIcon(HWND page, const ControlRecord* control) {
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control) &&
            GetDlgCtrlID(child) != control->controlId)
            return child;
    return nullptr;
}

void CreateIcon(DriverContext* ctx, PageRecord* page, ControlRecord* control, bool locked) {
    // A locked control comes here on each pass that works on it, so an icon it already has is kept
    // and no second one is stacked on it.
    if (locked && FindIcon(page->hwnd, control)) return;
    RECT rect{};
    GetWindowRect(control->hwnd, &rect);
    MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&rect), 2);
    // The icon sits directly left of the control but not outside the page: a control at 50 puts it
    // at 30, one at 12 puts it at 0.
    const int left = std::max<int>(0, rect.left - kIconSize);
    // A control taller than the icon shares its top edge, a lower one its bottom edge: from 100 to
    // 160 the icon starts at 100, from 100 to 114 it starts at 94.
    const int top = std::max<int>(0, rect.bottom - rect.top > kIconSize ? rect.top : rect.bottom - kIconSize);
    HWND icon = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP, left,
                                top, kIconSize, kIconSize, page->hwnd, nullptr, ResGetResourceModule(ctx), nullptr);
    if (!icon) return;
    // Placed behind its control in the window order, which is also the tab order, so the Tab key
    // goes from the control to its icon.
    SetWindowPos(icon, control->hwnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UiSubclassLockIcon(icon);
    // This link is what FindIcon and the repaint loop of UiRefreshPage go by.
    SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
}

void DestroyIcon(PageRecord* page, const ControlRecord* control) {
    if (HWND icon = FindIcon(page->hwnd, control)) DestroyWindow(icon);
}

// Works out two 2-bit fields of control->state, exclusion in bits 0-1 and greying in bits 2-3,
// then brings the window, its icon and its contents in line with them. A control both excluded and
// greyed with value 1 ends with 5 in the low four bits.
void StateWork(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window) {
    control->runtimeMarks &= ~kMarkSkipReinit;
    // Without a node there is no rule to ask, so the exclusion from before stays.
    std::uint16_t exclusion = control->state & 0x3;
    if (control->node) {
        exclusion = static_cast<std::uint16_t>(
            ItmIsControlExcluded(ctx, static_cast<const OptionNode*>(control->node), control->controlId) & 0x3);
        if (!exclusion && HiddenByTabs(page, control)) exclusion = 1;
    }
    if (page->pageId == 1011 && ctx->work->frame.noCancel && control->controlId == IDCANCEL) exclusion = 1;
    control->state = static_cast<std::uint16_t>((control->state & ~0x3u) | exclusion);
    // An excluded control counts as greyed without asking the rules for its state.
    std::uint16_t greyed = 1;
    if (!exclusion) {
        greyed = static_cast<std::uint16_t>(ItmUpdateControlState(ctx, page, control) & 0x3);
    }
    control->state = static_cast<std::uint16_t>((control->state & ~0xCu) | (greyed << 2));

    const bool enabled = IsWindowEnabled(window) != 0;
    const bool locked = ItmIsControlLocked(ctx, control);
    // Only a real difference reaches the window. Greying values 2 and 3 match neither half, so
    // they leave the enabled state as it is.
    if ((enabled && greyed == 1) || (!enabled && greyed == 0)) {
        // Control 2164 is not disabled even when greyed, but it can be enabled.
        if (!(control->controlId == 2164 && greyed)) EnableWindow(window, greyed == 0);
        if (control->kind == kKindSpinScrollBar)
            EnableScrollBar(window, SB_CTL, greyed ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
        if (control->kind == kKindPresetList || control->kind == kKindPictureList) InvalidateRect(window, nullptr, TRUE);
        if (IsWindowVisible(window) && (control->messageId || control->lockNoteId)) {
            const auto osClass = ItmGetRawValue(ctx, 707);
            if ((osClass == 1 || osClass == 2) && ItmGetRawValue(ctx, 711) == 1 && ItmGetRawValue(ctx, 706) == 1) {
                // Under these settings the notes are dropped from the record itself, so later
                // passes find no reason for an icon either.
                control->messageId = 0;
                control->lockNoteId = 0;
                control->lockItemId = 0;
            } else if ((greyed && (control->messageId || (control->runtimeMarks & kMarkIconWhenGreyed))) || locked) {
                CreateIcon(ctx, page, control, locked);
            } else {
                DestroyIcon(page, control);
            }
        }
    } else if (locked) {
        CreateIcon(ctx, page, control, true);
    } else if (!greyed || !(control->messageId || (control->runtimeMarks & kMarkIconWhenGreyed))) {
        // The enabled state did not move: the icon goes unless the control is still greyed and
        // still has a reason to show one.
        DestroyIcon(page, control);
    }
    const bool visible = IsWindowVisible(window) != 0;
    // Exclusion alone decides about hiding; a greyed control stays on the page.
    if ((visible && exclusion) || (!visible && !exclusion)) ShowWindow(window, exclusion ? SW_HIDE : SW_SHOW);
    // Runs after showing, so a control that has just appeared gets its value in the same pass. A
    // hidden control is skipped unless it displays units.
    if ((IsWindowVisible(window) || (control->flags & CTLF_DISPLAY_UNITS)) &&
        !(control->kind == kKindSpinScrollBar && greyed == 1))
        CtlRefreshControl(ctx, page, control);
}

// Moves the focus on when the refresh has disabled the window that held it, as a disabled window
// takes no keyboard input.
void RescueFocus(HWND remembered) {
    if (!remembered || IsWindowEnabled(remembered)) return;
    HWND parent = GetParent(remembered);
    HWND candidate = GetWindow(remembered, GW_HWNDNEXT);
    for (int pass = 0; pass < 2; ++pass) {
        for (; candidate; candidate = GetWindow(candidate, GW_HWNDNEXT)) {
            // Coming back to the start means every sibling was tried, and the focus stays where it
            // is.
            if (candidate == remembered) return;
            if (IsWindowEnabled(candidate)) {
                SetFocus(candidate);
                return;
            }
        }
        // The second pass starts again at the parent's first child, to cover the siblings before
        // the remembered window.
        candidate = parent ? GetWindow(parent, GW_CHILD) : nullptr;
    }
}

}  // namespace

void UiRefreshPage(DriverContext* ctx, PageRecord* page, int full) {
    if (!ctx || !ctx->work || !ctx->items || !page) return;
    SheetFrameState& frame = ctx->work->frame;
    // Enabling, showing and focusing windows sends messages that can lead back here, so a nested
    // call returns at once. The flag is cleared at the very end, and no path between may return
    // early.
    if (frame.layingOut || frame.refreshing) return;
    HWND focus = GetFocus();
    frame.refreshing = 1;
    // Must run before MarkAll: once everything is marked, the preset item counts as changed too
    // and the selection would never break away.
    if (page->hwnd) BreakAwayFromPreset(ctx, page);
    bool changed = ctx->work->changed != 0;
    ctx->work->changed = 0;
    // A change of item 12 alone does not make the preset list repaint.
    if (changed && !AnyChangedExcept(ctx, 12)) changed = false;
    if (ItemChanged(ctx, 7)) {
        for (std::uint16_t id : {std::uint16_t{2085}, std::uint16_t{2087}}) {
            // These two controls are set up again on page 1003 whichever page is being refreshed.
            PageRecord* edit = CtxFindPage(ctx, 1003);
            ControlRecord* control = edit ? CtxFindControl(ctx, edit, id) : nullptr;
            if (control && control->hwnd) CtlInitControl(ctx, edit, control);
        }
    }
    if (full) MarkAll(ctx);
    // The rules read only items: with none changed no control's state can have moved, so a
    // partial pass asks them nothing and works only on controls that need painting.
    const bool anyChanged = full || AnyMarked(ctx);
    for (std::int16_t c = 0; c < page->controlCount; ++c) {
        ControlRecord* control = &page->controls[c];
        // Window handles are looked up on first use; a control without a window is passed over.
        if (!control->hwnd && page->hwnd) control->hwnd = GetDlgItem(page->hwnd, control->controlId);
        HWND window = control->hwnd;
        if (!window) continue;
        if ((full || changed) && control->kind == kKindPresetList && IsWindowVisible(window))
            InvalidateRect(window, nullptr, FALSE);
        // Read anew for each control, since an earlier one may have used up some bits. Pending
        // 0x30000 and control flags 0x10000 give the request 0x10000, which is cleared once this
        // control has answered it.
        const auto pending = static_cast<std::uint32_t>(CtxGetPendingUpdates(ctx));
        const std::uint32_t requests = pending & control->flags & kRefreshRequestBits;
        if (requests) {
            CtlInitControl(ctx, page, control);
            CtxClearPendingUpdates(ctx, requests);
        } else if (anyChanged &&
                   (ItmControlStateChanged(ctx, page, control) || ItmControlExclusionChanged(ctx, control))) {
            // Controls of kinds 42 to 49 are filled again when their state moves, unless they are
            // flagged to keep their list.
            if (control->kind >= 42 && control->kind <= 49 && !(control->flags & kFlagKeepList) &&
                !(control->runtimeMarks & kMarkSkipReinit))
                CtlInitControl(ctx, page, control);
        } else if (!full && !Changed(control->item) && !RelatedItemChanged(ctx, page, control)) {
            continue;
        }
        StateWork(ctx, page, control, window);
    }
    // The marks go only after the last control, because each control's decision reads them.
    UiClearItemChangeMarks(ctx);
    if (page->hwnd) {
        for (HWND child = GetWindow(page->hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const auto owner = reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(child, GWLP_USERDATA));
            // Windows of other makers may keep their own user data, so the pointer is first
            // checked to lie in this page's control array and only then read. What is left are the
            // icons, which are repainted.
            if (owner && owner >= page->controls && owner < page->controls + page->controlCount && owner->hwnd != child)
                InvalidateRect(child, nullptr, FALSE);
        }
    }
    RescueFocus(focus);
    frame.refreshing = 0;
}
