/*
 * Runs the colour, density, colour-profile and user-quality dialogs. Numbered functions point the
 * controls of a dialog at the items of the whole page, text, line art or images, so one set of
 * controls edits four sets of settings. The message hook routes by page to the profile box, the
 * quality page with its owner-drawn list, or the page-level messages. Choosing a quality in the
 * list applies its stored settings, commits the choice and fires event 36. The sample picture
 * records sit in process-wide storage that bound controls point into.
 */
#include "modules/colour_module.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "description/image.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "previews/picture_preview.h"
#include "resources/picture_compositor.h"
#include "rules/action_lists.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"
#include "settingsfiles/colour_profiles.h"
#include "settingsfiles/quality_lists.h"
#include "sheets/page_dialog.h"
#include "sheets/value_commit.h"
#include "validation/public_field_tests.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <array>
#include <cstring>
#include <iterator>

namespace {

constexpr std::uint32_t kEventQualityReapplied = 36, kEventSliderReversed = 58;
constexpr std::uint32_t kPendingForgetSelection = 0x10000000;

constexpr std::uint16_t kPageQuality = 1006, kPageUserQuality = 1021, kPageSaveUser = 1033, kPageDensity = 4024,
                        kPageFileRefer = 4003, kPageModifyProfile = 4012;
constexpr std::uint16_t kModeBox = 2632, kIntentBox = 2574, kDensityTypeBox = 3029, kDensitySample = 3039,
                        kBrowseButton = 2826, kUserNameField = 2281, kSaveNameField = 2455, kUserQualityCheck = 2133,
                        kUserQualityList = 2134, kUserQualityButton = 2136, kPrintMacroFirst = 2122;
constexpr std::uint16_t kPrintMacroOthers[] = {2126, 2127, 2128};
constexpr std::uint16_t kProfileDialogFlags = 0x4400, kImageDialogFlags = 0x400;
constexpr std::uint16_t kUserQualityFirstStored = 32, kUserQualityLastStored = 39;
// The save dialog's slot holds picture 6137 + n; the list's option value is 135 + n.
constexpr std::uint16_t kUserQualityPictureFirst = 6137, kUserQualityPictureLast = 6144,
                        kUserQualityGreyPictureFirst = 6152, kUserQualityOptionOffset = 6002;
constexpr std::size_t kLabelChars = 261;

// The adjustment binding table: a control of a colour dialog and the item it edits for the
// whole page, text, line art and images. The row without items is the balance sample,
// whose picture record names the six items its picture follows.
struct BindingRow {
    std::uint16_t page, control;
    std::uint16_t items[4];  // whole page, text, line, image
};
// Row order matters: BindIntent takes the intent items from row 3 by index, so a row inserted
// above it would give the intent box another control's items. Two controls may edit the same item,
// as 2264 and 2263 do with 138.
constexpr BindingRow kBindings[] = {
    {1021, 2258, {137, 967, 968, 969}}, {1021, 2256, {133, 961, 962, 963}}, {1021, 2260, {134, 964, 965, 966}},
    {1021, 2574, {132, 958, 959, 960}}, {1021, 2820, {163, 1043, 1059, 1075}},
    {1038, 2264, {138, 970, 971, 972}}, {1038, 2263, {138, 970, 971, 972}},
    {1038, 2267, {139, 973, 974, 975}}, {1038, 2266, {139, 973, 974, 975}},
    {1038, 2270, {140, 976, 977, 978}}, {1038, 2269, {140, 976, 977, 978}},
    {1038, 2273, {141, 979, 980, 981}}, {1038, 2272, {141, 979, 980, 981}},
    {1038, 2275, {142, 982, 983, 984}}, {1038, 2274, {142, 982, 983, 984}},
    {1038, 2277, {143, 985, 986, 987}}, {1038, 2276, {143, 985, 986, 987}},
    {1038, 2249, {0, 0, 0, 0}},
    {4010, 2256, {133, 961, 962, 963}}, {4010, 2574, {132, 958, 959, 960}},
};
// Columns of the table by binding number: 107 whole page, 101 text, 102 line, 103 image.
enum Column : std::int32_t { kWholePage = 0, kText = 1, kLine = 2, kImage = 3 };

// The sample's six picture items per column (picture record entries 3-8).
constexpr std::uint16_t kSampleItems[4][6] = {
    {138, 139, 140, 141, 142, 143},
    {970, 973, 976, 979, 982, 985},
    {971, 974, 977, 980, 983, 986},
    {972, 975, 978, 981, 984, 987},
};
// One writable sample record per column. Bind leaves a control's extra pointing into this array,
// so it has to live as long as the process; until a column is first bound its record is all zero.
std::array<std::array<std::uint16_t, kUcfSampleRecordWords>, 4> g_sampleRecords{};

void MarkChanged(ItemDescriptor* item) {
    // The old change marks are cleared before bit 0 is set. A null item is accepted, because a
    // bound control need not have one.
    if (item) item->flags = (item->flags & ~kGroupChangeMarkMask) | 1u;
}

// Points the controls of the table at one column's items and marks them changed; pages and
// controls that are not found are skipped. Binding text, for example, gives control 2258 item 967
// in place of 137.
void Bind(DriverContext* ctx, Column column) {
    for (const BindingRow& row : kBindings) {
        const PageRecord* page = CtxFindPage(ctx, row.page);
        ControlRecord* control = page ? CtxFindControl(ctx, page, row.control) : nullptr;
        if (!control) continue;
        // A zero in the whole-page column marks the sample's row, which has no item of its own and
        // is rebound through its picture record.
        if (row.items[kWholePage] != 0) {
            // An item without a descriptor leaves the control on its present binding.
            if (ItemDescriptor* item = ItmFindDescriptor(ctx, row.items[column])) control->item = item;
        } else if (const auto* record = static_cast<const std::uint16_t*>(control->extra)) {
            auto& target = g_sampleRecords[static_cast<std::size_t>(column)];
            // The source may be the description's record or the copy an earlier call made for
            // another column; either will do, since the item words are replaced next. Rebinding
            // the same column would copy the record onto itself, which memcpy does not allow, so
            // that is skipped. The source must be at least a full record long.
            if (record != target.data()) std::memcpy(target.data(), record, sizeof target);
            // Words 3 to 8 name the six items; the other words keep what the source record had.
            for (std::size_t i = 0; i < 6; ++i) target[3 + i] = kSampleItems[column][i];
            control->extra = target.data();
        }
        MarkChanged(control->item);
    }
}

// The choice boxes that set several items at once (the colour dialogs' mode, the density
// dialog's kind) start without a choice: the item holds none (-1) and nothing is selected.
void ClearBox(DriverContext* ctx, std::uint16_t id) {
    ControlRecord* box = CtxFindControl(ctx, nullptr, id);
    if (!box) return;
    // The item is cleared even when the box has no window, so a dialog opened later starts without
    // a choice too.
    if (box->item) ItmSetRawValue(ctx, static_cast<std::uint16_t>(box->item->id), ~std::uint64_t{0});
    // Index -1 deselects, and CB_SETCURSEL sends no CBN_SELCHANGE, so clearing does not count as a
    // choice.
    if (box->hwnd) SendMessageW(box->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Values other than 0 and 1 fall to images, so the answer is never the whole-page column.
Column ObjectColumn(DriverContext* ctx) {
    switch (ItmGetRawValue(ctx, ITM_zdmAdjustObject)) {
        case 0: return kText;
        case 1: return kLine;
        default: return kImage;
    }
}

// 110: the rendering intent follows the colour-management type of the object edited.
void BindIntent(DriverContext* ctx) {
    ClearBox(ctx, kModeBox);
    // The mode box is cleared in any case, but with adjust mode 0 the intent box keeps the item it
    // was bound to.
    if (ItmGetRawValue(ctx, ITM_zdmAdjustMode) == 0) return;
    ControlRecord* intent = CtxFindControl(ctx, nullptr, kIntentBox);
    if (!intent) return;
    std::uint16_t item = 0;
    // Type 0 uses the one shared intent item; types 1 and 2 use the edited object's own, so with
    // text chosen row 3 gives item 958. Any other type leaves the binding alone.
    switch (ItmGetRawValue(ctx, ITM_zdmICMType)) {
        case 0: item = ITM_zdmICMIntent; break;
        case 1:
        case 2: item = kBindings[3].items[ObjectColumn(ctx)]; break;
        default: return;
    }
    if (ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item)) intent->item = descriptor;
    MarkChanged(intent->item);
}

PageRecord* CurrentPage(DriverContext* ctx) { return CtxFindPage(ctx, ctx->currentPage); }

ControlRecord* ControlOf(DriverContext* ctx, std::uint16_t page, std::uint16_t id) {
    const PageRecord* p = CtxFindPage(ctx, page);
    return p ? CtxFindControl(ctx, p, id) : nullptr;
}

// The user quality list of page 1006, when the page has it.
ControlRecord* UserQualityList(DriverContext* ctx) {
    ControlRecord* list = ControlOf(ctx, kPageQuality, kUserQualityList);
    // The list counts only while it edits the user quality item; bound to another item it is
    // treated as absent.
    return list && list->item && list->item->id == ITM_zdmUserPrintMacro ? list : nullptr;
}

// Stored values 32 to 39 become entries 0 to 7, so 34 gives 2; anything outside that range gives
// -1.
std::int32_t StoredUserQuality(DriverContext* ctx) {
    const std::uint64_t d = ItmGetRawValue(ctx, ITM_zdmUserPrintMacro);
    return d >= kUserQualityFirstStored && d <= kUserQualityLastStored
               ? static_cast<std::int32_t>(d - kUserQualityFirstStored) : -1;
}

// A user quality's settings applied from its file. The file also carries the list's choice
// as it stood when the file was stored; the quality just chosen stays chosen.
void ApplyUserQualityKeepingChoice(DriverContext* ctx, std::int32_t entry) {
    const std::uint64_t chosen = ItmGetRawValue(ctx, ITM_zdmUserPrintMacro);
    UlistApplyQuality(ctx, entry);
    ItmSetRawValue(ctx, ITM_zdmUserPrintMacro, chosen);
}

// Brings the list in line with the stored choice, then applies the quality's settings if user
// qualities are switched on. The page is refreshed even when the list is missing, since the
// settings may have changed.
void SelectStoredUserQuality(DriverContext* ctx) {
    const std::int32_t entry = StoredUserQuality(ctx);
    if (entry < 0) return;
    if (ControlRecord* list = UserQualityList(ctx); list && list->hwnd &&
                                                    SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0) != entry)
        SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    if (ItmGetRawValue(ctx, ITM_zdmUseUserMacro) == 1) ApplyUserQualityKeepingChoice(ctx, entry);
    if (PageRecord* page = CtxFindPage(ctx, kPageQuality)) UiRefreshPage(ctx, page, 1);
}

// The profile list's calls on pages.
void ListFull(DriverContext* ctx) { MsgWarning(ctx, GetActiveWindow(), 10079); }
void SelectProfileEntry(DriverContext* ctx, std::int32_t k) {
    ControlRecord* box = ControlOf(ctx, kUcfProfilePage, kUcfProfileBox);
    if (!box || !box->item) return;
    // An entry in range is written straight to the item as base plus index. Any other index, such
    // as -1, falls back to the box's first entry, which needs the box's window; without one
    // nothing changes.
    if (k >= 0 && k < UcfGetProfileCount(ctx)) {
        ItmSetRawValue(ctx, static_cast<std::uint16_t>(box->item->id), kUcfProfileStoredBase + static_cast<std::uint32_t>(k));
    } else if (box->hwnd) {
        const LRESULT first = SendMessageW(box->hwnd, CB_GETITEMDATA, 0, 0);
        if (first != CB_ERR) ItmSetControlValue(ctx, box, static_cast<std::uint64_t>(first));
    }
}
void RefreshCurrentPage(DriverContext* ctx) {
    if (PageRecord* page = CurrentPage(ctx)) UiRefreshPage(ctx, page, 1);
}
// The profile list's code works without knowing the pages, so it reaches them through these three
// calls, passed along with each notification it gets.
constexpr UcfProfilePageCalls kPageCalls{&ListFull, &SelectProfileEntry, &RefreshCurrentPage};

// The profile box of page 4010: the option's values, the profiles labelled by their names.
void FillProfileBox(DriverContext* ctx, PageRecord* page, ControlRecord* box) {
    SendMessageW(box->hwnd, CB_RESETCONTENT, 0, 0);
    // The option reserves max values for profiles, of which the first count are in use.
    const std::int32_t count = UcfGetProfileCount(ctx), max = UcfGetProfileMax(ctx);
    const ControlRecord* name = UcfGetProfileNameControl(ctx);
    const OptionNode* node = kinds::NodeOf(box);
    const std::uint16_t kind = node && node->values ? node->type & 0xFF : 0;
    for (const void* entry = kind == 1 || kind == 2 ? DescLink<ValueEntry>(node->values) : nullptr; entry;
         entry = ItmGetNextNodeEntry(node, entry)) {
        const ValueConditionEntry* conditions = nullptr;
        const std::uint16_t e = ItmGetNodeEntryValue(node, entry, &conditions);
        if (e == 0) break;
        const bool profile = e >= kUcfProfileOptionBase && e < kUcfProfileOptionBase + max;
        // Rules are asked for ordinary values that have conditions; profile slots are governed by
        // the count alone.
        if (!profile && conditions && RuleIsExcluded(node, e, ctx)) continue;
        WCHAR label[kLabelChars] = {};
        if (profile) {
            // The first unused slot ends the fill: with 3 profiles, base + 0 to base + 2 are
            // listed and base + 3 stops the loop.
            if (e - kUcfProfileOptionBase >= count) break;
            // A profile's name is read by loading the entry and then taking the text of the name
            // control's item, so loading must come first.
            UcfLoadProfileEntry(ctx, e - kUcfProfileOptionBase);
            if (name && name->item) ItmGetString(ctx, name->item, label, std::size(label));
        } else {
            ItmLoadString(ctx, e, label, static_cast<std::int32_t>(std::size(label)), 1);
        }
        const LRESULT at = SendMessageW(box->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
        // The option value goes along as item data, because skipped values make positions and
        // options differ.
        if (at >= 0) SendMessageW(box->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(at), e);
    }
    CtxFireModuleEvent(ctx, kEventQualityReapplied, nullptr);
    MarkChanged(box->item);
    // The reset dropped the box's selection, so the control is refreshed once its entries are
    // back.
    CtlRefreshControl(ctx, page, box);
}

std::int32_t ProfileMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                            std::uintptr_t wParam, std::intptr_t lParam) {
    // A command is offered to every control of the page: only the control's own counts.
    if (message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
    if (page->pageId == kUcfProfilePage && control->controlId == kUcfProfileBox) {
        if (message == WM_INITDIALOG && control->item && control->hwnd) {
            FillProfileBox(ctx, page, control);
            return 1;
        }
        // A selection made; the box's other notifications (its list dropped or closed, the
        // focus) leave the entry being chosen alone.
        if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
            // The command is dispatched first so that the selected index read next is the new one;
            // in the other order the previous profile would be loaded.
            CtlDispatchCommand(ctx, page, control, wParam, lParam);
            UcfLoadProfileEntry(ctx, UcfSelectedProfileIndex(ctx));
            return 1;
        }
        return 0;
    }
    if (control->controlId == kBrowseButton && message == WM_COMMAND) {
        // The file dialog runs with the profile kind for the length of the command.
        PageRecord* refer = CtxFindPage(ctx, kPageFileRefer);
        if (refer) refer->flags = kProfileDialogFlags;
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        // The image flags are put back as a constant rather than from a saved value, so other
        // flags set on that page beforehand do not survive the command.
        if (refer) refer->flags = kImageDialogFlags;
        return 1;
    }
    return 0;
}

bool IsEntryPage(const PageRecord* page) {
    return page->pageId == kUcfProfileEntryPage || page->pageId == kPageModifyProfile;
}

// Page messages without a control.
std::int32_t PageMessage(DriverContext* ctx, PageRecord* page, std::uint32_t message, std::uintptr_t) {
    // After a refused alert the focus returns to the name field. Pages 1021 and 1033 have one;
    // elsewhere the message stays unhandled.
    if (message == UIM_ALERTREFUSED) {
        const std::uint16_t focus = page->pageId == kPageUserQuality ? kUserNameField
                                  : page->pageId == kPageSaveUser    ? kSaveNameField : 0;
        if (!focus) return 0;
        if (page->hwnd) SetFocus(GetDlgItem(page->hwnd, focus));
        return 1;
    }
    // The pending bit asks an entry page to forget the last name and file. It is cleared along
    // with them, so this happens once, on whichever page message comes first, and the 0 leaves
    // that message unclaimed.
    if (IsEntryPage(page) && (CtxGetPendingUpdates(ctx) & kPendingForgetSelection)) {
        if (const ControlRecord* name = UcfGetProfileNameControl(ctx); name && name->item)
            ItmSetString(ctx, name->item, u"");
        if (ItemDescriptor* file = UcfGetProfileFileItem(ctx)) ItmSetString(ctx, file, u"");
        CtxClearPendingUpdates(ctx, kPendingForgetSelection);
        return 0;
    }
    if (message != WM_INITDIALOG) return 0;
    if (page->pageId == kPageUserQuality) {
        const std::uint64_t mode = ItmGetRawValue(ctx, ITM_zdmAdjustMode), object = ItmGetRawValue(ctx, ITM_zdmAdjustObject);
        // The dialog opens bound to what is being adjusted: mode 0 runs 108 for the whole page,
        // and mode 1 with object 1 runs 105 for line art. Objects above 2 leave the binding
        // unchanged.
        if (mode == 0) UiRunBuiltInFunction(ctx, 108);
        else if (mode == 1 && object <= 2) UiRunBuiltInFunction(ctx, static_cast<std::uint16_t>(104 + object));
    } else if (page->pageId == kPageDensity) {
        UiRunBuiltInFunction(ctx, 308);
    }
    return 0;
}

// Leaving the user qualities: the actions of the print-quality radio button chosen (the
// group's value is the chosen button's id), or of the group's first button.
void RunPrintMacroActions(DriverContext* ctx, PageRecord* page) {
    ControlRecord* group = CtxFindControl(ctx, page, kPrintMacroFirst);
    if (!group || !group->item) return;
    const std::uint64_t value = ItmGetOptionValue(ctx, group->item);
    ControlRecord* chosen = group;
    for (std::uint16_t id : kPrintMacroOthers)
        if (value == id) chosen = CtxFindControl(ctx, page, id);
    if (chosen) UiRunNodeActions(ctx, page, kinds::NodeOf(chosen), chosen->builtInFunction);
}

// An entry of the user quality list: its picture (greyed with the list) in a square at the
// left, then the name the entry's quality file gives, read under a snapshot so the
// settings on the page stay as they are.
std::int32_t DrawUserQuality(DriverContext* ctx, PageRecord* page, ControlRecord* list, const DRAWITEMSTRUCT& item) {
    // A change of focus alone is not drawn here, nor is a row whose item data is 0, since that
    // data is the string id the name is found by.
    if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || item.itemData == 0) return 0;
    const bool greyed = kinds::IsGreyed(list), selected = (item.itemState & ODS_SELECTED) != 0;
    HBRUSH brush = CreateSolidBrush(GetSysColor(greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(item.hDC, &item.rcItem, brush);
    DeleteObject(brush);

    const RECT& r = item.rcItem;
    // The picture's width is the row height plus 10, so a row 30 high gives an area 40 wide and 30
    // high.
    const int side = static_cast<int>(r.bottom - r.top) + 10;
    const RECT square{r.left, r.top, r.left + side, r.bottom};
    // The picture follows the row number: row 2 shows 6139, or 6154 when greyed. The list's order
    // therefore has to match the order of the pictures.
    const auto picture = static_cast<std::uint16_t>((greyed ? kUserQualityGreyPictureFirst : kUserQualityPictureFirst) +
                                                    item.itemID);
    // The compositor is given the row's device context through the shared frame. It is valid for
    // this message alone, so the pointer is cleared straight after the call.
    ctx->work->frame.paintDc = item.hDC;
    ResDrawComposedPicture(ctx, nullptr, page, list->hwnd, &square, picture, 1, 0);
    ctx->work->frame.paintDc = nullptr;

    WCHAR key[kLabelChars] = {}, label[kLabelChars] = {};
    ResLoadString(ctx, static_cast<std::uint16_t>(item.itemData), key, static_cast<std::int32_t>(std::size(key)), 0);
    // Applying the quality file overwrites the current settings, and the name is read out of them.
    // The label is copied to a local buffer before the pop restores everything, and no return may
    // be added between push and pop, or the page would keep the drawn row's settings.
    CtxPushSnapshot(ctx);
    UlistApplyQualityFile(ctx, key);
    if (const ControlRecord* name = ControlOf(ctx, kPageUserQuality, kUserNameField); name && name->item)
        ItmGetString(ctx, name->item, label, std::size(label));
    CtxPopSnapshot(ctx, 1);

    const COLORREF oldText = SetTextColor(item.hDC, GetSysColor(greyed     ? COLOR_GRAYTEXT
                                                                : selected ? COLOR_HIGHLIGHTTEXT
                                                                           : COLOR_MENUTEXT));
    // Transparent mode keeps the text from painting its own background over the row's fill.
    const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
    SIZE size{};
    // Measuring a fixed sample instead of the label puts the text at the same height in every row,
    // whichever letters a name has.
    GetTextExtentPoint32W(item.hDC, u"Ag", 2, &size);
    const RECT text{square.right, r.top, r.right, r.bottom};
    ExtTextOutW(item.hDC, text.left + 2, r.top + (r.bottom - r.top - size.cy) / 2, ETO_CLIPPED, &text, label,
                static_cast<UINT>(std::char_traits<WCHAR>::length(label)), nullptr);
    SetBkMode(item.hDC, oldMode);
    SetTextColor(item.hDC, oldText);
    if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
    return 1;
}

// Page 1006: the user quality check box, list and button.
std::int32_t QualityPageMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    ControlRecord* list = UserQualityList(ctx);
    if (message == WM_DRAWITEM && list && control == list && lParam)
        return DrawUserQuality(ctx, page, list, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    // Only the control's own commands: the list's own messages reach this hook through its
    // subclass too, and a command is offered to every control of the page.
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
    // Without a list or a window the selection is LB_ERR, which is negative, so the tests for 0 or
    // more below cover that case as well.
    const LRESULT selected = list && list->hwnd ? SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (control->controlId == kUserQualityCheck && control->item && control->item->id == ITM_zdmUseUserMacro &&
        control->hwnd) {
        const bool ticked = SendMessageW(control->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
        const std::uint64_t current = ItmGetRawValue(ctx, ITM_zdmUseUserMacro);
        // The button shows the new state and the item the old one. If they agree nothing was
        // switched, and the command is left unclaimed.
        if (ticked == (current == 1)) return 0;
        // Ticking applies the selected quality; unticking runs the standard radio buttons' actions
        // instead. Both come before the dispatch, and event 36 is fired once the command has gone
        // through.
        if (ticked && selected >= 0) UlistApplyQuality(ctx, static_cast<std::int32_t>(selected));
        if (!ticked) RunPrintMacroActions(ctx, page);
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        CtxFireModuleEvent(ctx, kEventQualityReapplied, nullptr);
        return 1;
    }
    if (list && control == list && HIWORD(wParam) == LBN_SELCHANGE && selected >= 0) {
        UlistApplyQuality(ctx, static_cast<std::int32_t>(selected));
        // The quality's file carries an older choice of the list, so the new choice is committed
        // after the settings are applied; the other way round the file would undo it.
        UiCommitControlValue(ctx, page, list,
                             static_cast<std::uint64_t>(SendMessageW(list->hwnd, LB_GETITEMDATA, selected, 0)), 1);
        CtxFireModuleEvent(ctx, kEventQualityReapplied, nullptr);
        return 1;
    }
    if (control->controlId == kUserQualityButton && list && selected >= 0) {
        // The selected quality is applied before the command runs, so what the button opens starts
        // from that quality's settings.
        ApplyUserQualityKeepingChoice(ctx, static_cast<std::int32_t>(selected));
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        if (ctx->work && ctx->work->frame.applied) {
            UiRunBuiltInFunction(ctx, 1);
            const std::uint64_t d = ItmGetOptionValue(ctx, ItmFindDescriptor(ctx, ITM_wdmUserSetType));
            // The picture chosen decides where the quality is saved: 6139 selects option value 137
            // in the list and saves entry 2. A value outside 6137 to 6144 saves nothing.
            if (d >= kUserQualityPictureFirst && d <= kUserQualityPictureLast) {
                ItmSetControlValue(ctx, list, d - kUserQualityOptionOffset);
                UlistSaveQuality(ctx, static_cast<std::int32_t>(d - kUserQualityPictureFirst));
            }
            // Row names are read from the quality files while drawing, so a repaint is enough to
            // show a changed one.
            if (list->hwnd) InvalidateRect(list->hwnd, nullptr, TRUE);
        }
        return 1;
    }
    return 0;
}

}  // namespace

// The index is the binding column, 0 for the whole page up to 3 for images; anything else gives
// null. The pointer leads into the shared records, so a later binding changes what it shows.
const std::uint16_t* UcfSamplePictureRecord(std::int32_t object) {
    return object >= 0 && object < 4 ? g_sampleRecords[static_cast<std::size_t>(object)].data() : nullptr;
}

std::int32_t UcfColourNotifyHook(DriverContext* ctx, std::uint16_t code, void*) {
    if (!ctx) return 0;
    switch (code) {
        case 100: ClearBox(ctx, kModeBox); return 1;
        case 101: Bind(ctx, kText); return 1;
        case 102: Bind(ctx, kLine); return 1;
        case 103: Bind(ctx, kImage); return 1;
        case 107: Bind(ctx, kWholePage); return 1;
        case 104: case 105: case 106: case 108:
            // Codes 104, 105 and 106 map to the bindings 101, 102 and 103, and 108 maps to 107.
            // Function 110 has to run last: the binding also sets the intent box from the table,
            // and 110 then corrects it for the colour-management type.
            UiRunBuiltInFunction(ctx, code == 108 ? 107 : static_cast<std::uint16_t>(code - 3));
            UiRunBuiltInFunction(ctx, 100);
            UiRunBuiltInFunction(ctx, 110);
            return 1;
        case 109:
            // Picks the function of the object being edited: text runs 104, line art 105 and
            // images 106.
            UiRunBuiltInFunction(ctx, static_cast<std::uint16_t>(104 + ObjectColumn(ctx) - kText));
            UiRunBuiltInFunction(ctx, 110);
            return 1;
        case 110: BindIntent(ctx); return 1;
        case 308: ClearBox(ctx, kDensityTypeBox); return 1;
        case 310: SelectStoredUserQuality(ctx); return 1;
        case 311:
            // An index of -1 means there is no user quality whose name could be loaded.
            if (const std::int32_t entry = ItmGetUserQualityIndex(ctx); entry != -1) UlistLoadQualityCopyName(ctx, entry);
            return 1;
        case 325:
            // The current settings are saved back to the stored quality while user qualities are
            // on and the stored value is within its range.
            if (ItmGetRawValue(ctx, ITM_zdmUseUserMacro) == 1 && StoredUserQuality(ctx) >= 0)
                UlistSaveQuality(ctx, StoredUserQuality(ctx));
            return 1;
        // Any other code belongs to the profile list, which gets the page calls to act with.
        default: return UcfProfileListNotify(ctx, code, &kPageCalls);
    }
}

std::int32_t UcfColourUiEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state) {
    if (!ctx) return 0;
    if (event == kUiEventPictureBrightness) {
        // The density sample follows the density of the picture's object.
        auto* record = static_cast<UiPictureBrightnessEvent*>(data);
        if (record && record->control && record->control->controlId == kDensitySample) {
            const std::uint16_t item = record->picture == 6990 ? ITM_zdmTonerSaveDensityImage
                                     : record->picture == 6982 ? ITM_zdmTonerSaveDensityText
                                     : record->picture == 7668 ? ITM_zdmTonerSaveDensityLine : 0;
            static constexpr std::uint16_t kAdjustment[] = {25, 13, 0};
            // A picture not listed above gives 3, which lies outside the table, so the answer
            // keeps its value. Otherwise settings 0, 1 and 2 answer 25, 13 and 0.
            const std::uint64_t v = item ? ItmGetValue(ctx, item) : 3;
            if (v < std::size(kAdjustment)) record->answer = kAdjustment[v];
        }
        return 1;
    }
    if (event == kEventSliderReversed) {
        // The density sliders run from dark to light.
        auto* record = static_cast<kinds::ControlFlagEvent*>(data);
        if (record && record->control &&
            (record->control->controlId == 3032 || record->control->controlId == 3035 || record->control->controlId == 3038))
            record->flag = 1;
        return 1;
    }
    return UcfColourSettingsEvent(ctx, event, data, state);
}

std::int32_t UcfColourMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam, void*) {
    // For a fixed-height owner-drawn list WM_MEASUREITEM arrives before WM_INITDIALOG, here
    // without a page, so it is handled ahead of the test that turns missing pages away. Doubling
    // the height makes room for the picture beside the name.
    if (message == WM_MEASUREITEM && !page) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!measure || measure->CtlID != kUserQualityList) return 0;
        measure->itemHeight *= 2;
        return 1;
    }
    if (!ctx || !page) return 0;
    // The order of these tests matters: the later branches read the control, so messages without
    // one leave here.
    if (!control) return PageMessage(ctx, page, message, wParam);
    if (page->pageId == kUcfProfilePage || IsEntryPage(page)) return ProfileMessage(ctx, page, control, message, wParam, lParam);
    // The colour-quality dialog's matching box lists the profiles of the list as the
    // profile dialog's does.
    if (page->pageId == kPageUserQuality && control->controlId == kUcfProfileBox && message == WM_INITDIALOG &&
        control->item && control->hwnd) {
        FillProfileBox(ctx, page, control);
        return 1;
    }
    // What remains on page 1006 is the user quality check box, list and button; messages of other
    // pages are left unhandled.
    if (page->pageId == kPageQuality) return QualityPageMessage(ctx, page, control, message, wParam, lParam);
    return 0;
}
