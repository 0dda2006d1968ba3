#include "modules/custom_paper_module.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "kinds/control_kinds.h"
#include "language/message_format.h"
#include "language/number_text.h"
#include "language/resource_strings.h"
#include "paper/custom_paper_events.h"
#include "paper/paper_items.h"
#include "sheets/page_dialog.h"
#include "userlists/free_sizes.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

// Custom sizes are kept in 1/1200 inch.
constexpr std::int32_t kDotsPerInch = 1200;

// Page 1017, the free-size list.
constexpr std::uint16_t kPageFreeSizeList = 1017;
constexpr std::uint16_t kSizeList = 2364, kListTray = 2217, kListDefaults = 2227, kListLimits = 2222;
// The limits texts (decorated with the limits of the page's feed) and the unit names.
constexpr std::uint16_t kLengthLimits = 13274, kWidthLimits = 13276, kMillimetres = 153, kInches = 154;
constexpr std::uint16_t kWidthField = 2224, kLengthField = 2220;
constexpr std::uint16_t kListFields[] = {2220, 2224, 2365, 2392, 2394, 2398, 2400};
constexpr std::uint16_t kListSpins[] = {2221, 2225, 2393, 2395, 2399, 2401};
// String resources 109-118 label the ten slots; each entry's data is its string id.
constexpr std::uint16_t kFirstSlotLabel = 109;

// Page 1041, the size input.
constexpr std::uint16_t kInputTray = 2697, kInputDefaults = 2704, kInputWidthField = 2689, kInputLengthField = 2682;
constexpr std::uint16_t kInputOrientations[] = {2701, 2702};

// Built-in functions.
constexpr std::uint16_t kBindPaperSize = 200, kBindPrintSize = 201, kLengthAtLeastWidth = 202,
                        kTrayOfSourceFreeSize = 203, kTrayOfOutputFreeSize = 204, kStoreEditedFreeSize = 205;

template <std::size_t N>
bool OneOf(std::uint16_t id, const std::uint16_t (&ids)[N]) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}
bool In(std::uint16_t id, std::uint16_t first, std::uint16_t last) { return id >= first && id <= last; }

std::uint64_t Raw(DriverContext* ctx, std::uint16_t item) { return ItmGetRawValue(ctx, item); }

// The slot the free-size list edits (the work area's module word), kept in 0-9.
std::int32_t& SlotWord(DriverContext* ctx) { return ctx->work->moduleWord3; }
std::int32_t Slot(DriverContext* ctx) {
    const std::int32_t slot = SlotWord(ctx);
    return slot >= 0 && slot < UlistGetFreeSizeSlots(ctx) ? slot : 0;
}
void StoreEdited(DriverContext* ctx) { UlistFreeSizeFromCurrent(ctx, static_cast<std::uint16_t>(Slot(ctx))); }

// --- built-in functions ---

// The input page's controls follow the paper size (items 340-343, 1163) or the print size
// (344-347, 1165).
void BindInputControls(DriverContext* ctx, bool paper) {
    struct Binding {
        std::uint16_t first, last, paperItem, printItem;
    };
    static constexpr Binding kBindings[] = {
        {2682, 2687, ITM_zdmPaperFreeSizeLength, ITM_zdmPrintFreeSizeLength},
        {2689, 2694, ITM_zdmPaperFreeSizeWidth, ITM_zdmPrintFreeSizeWidth},
        {2697, 2697, ITM_zdmPaperFreeSizeTray, ITM_zdmPrintFreeSizeTray},
        {2701, 2702, ITM_zdmPaperFreeSizeOrient, ITM_zdmPrintFreeSizeOrient},
        {3073, 3074, ITM_wdmPaperFreeSizeOrient2, ITM_wdmPrintFreeSizeOrient2},
    };
    PageRecord* page = CtxFindPage(ctx, kUcfPageFreeSizeInput);
    if (!page || !page->controls) return;
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
        ControlRecord& control = page->controls[i];
        for (const Binding& b : kBindings)
            if (In(control.controlId, b.first, b.last))
                if (ItemDescriptor* item = ItmFindDescriptor(ctx, paper ? b.paperItem : b.printItem)) control.item = item;
    }
}

bool SwapWhenShorter(DriverContext* ctx, std::uint16_t lengthItem, std::uint16_t widthItem) {
    const std::uint64_t length = Raw(ctx, lengthItem), width = Raw(ctx, widthItem);
    if (length >= width) return false;
    ItmSetRawValue(ctx, lengthItem, width);
    ItmSetRawValue(ctx, widthItem, length);
    return true;
}

void LengthAtLeastWidth(DriverContext* ctx) {
    if (SwapWhenShorter(ctx, ITM_wdmFreeSizeLength, ITM_wdmFreeSizeWidth)) StoreEdited(ctx);
    SwapWhenShorter(ctx, ITM_zdmPaperFreeSizeLength, ITM_zdmPaperFreeSizeWidth);
    SwapWhenShorter(ctx, ITM_zdmPrintFreeSizeLength, ITM_zdmPrintFreeSizeWidth);
    if (UcfIsInchEntry(ctx)) SwapWhenShorter(ctx, ITM_zdmPaperINCHLength, ITM_zdmPaperINCHWidth);
}

// --- page 1013, the display unit ---

bool IsOptionDefault(DriverContext* ctx, const ControlRecord* control, std::uint32_t value) {
    const NumericValues* range = UcfNumericRangeOf(ctx, control);
    return range && static_cast<std::uint32_t>(range->defaultValue) == value;
}

// The size fields of the input page keep the size as it is typed in the metric display
// unit (0.1 mm), so that a typed size reaches the device mode's fields unrounded; every
// step that reads or writes them (the unit change here, events 38-45) keeps that one unit.

// The metric unit is new: a size field from its dimension (1/1200 inch).
void InchFieldFromDimension(DriverContext* ctx, const std::uint16_t (&fields)[3], std::uint16_t dimensionItem,
                            std::uint16_t inchItem) {
    const ControlRecord* control = UcfFirstShownControl(ctx, fields);
    if (!control) return;
    const auto dimension = static_cast<std::uint32_t>(Raw(ctx, dimensionItem));
    std::int64_t field = ItmDotsToUnits(kUnitTenthMm, dimension, kDotsPerInch);
    std::int32_t high = 0, low = 0;
    if (!IsOptionDefault(ctx, control, dimension) &&
        UcfGetFreeSizeDisplayRange(ctx, CtxFindPage(ctx, kUcfPageFreeSizeInput), control, &high, &low)) {
        field = std::min<std::int64_t>(field, high);
        field = std::max<std::int64_t>(field, low);
    }
    ItmSetRawValue(ctx, inchItem, static_cast<std::uint32_t>(field));
}

// The inch unit is new: a dimension from its size field.
void DimensionFromInchField(DriverContext* ctx, const std::uint16_t (&fields)[3], std::uint16_t dimensionItem,
                            std::uint16_t inchItem) {
    const ControlRecord* control = UcfFirstShownControl(ctx, fields);
    if (!control) return;
    const auto dimension = static_cast<std::uint32_t>(Raw(ctx, dimensionItem));
    if (IsOptionDefault(ctx, control, dimension)) return;
    const auto field = static_cast<std::uint32_t>(Raw(ctx, inchItem));
    std::int64_t value = ItmUnitsToDots(kUnitTenthMm, field, kDotsPerInch);
    std::int32_t high = 0, low = 0;
    if (UcfGetFreeSizeDisplayRange(ctx, CtxFindPage(ctx, kUcfPageFreeSizeInput), control, &high, &low)) {
        value = std::min<std::int64_t>(value, ItmSetFromDisplayUnits(ctx, 0, high));
        value = std::max<std::int64_t>(value, ItmSetFromDisplayUnits(ctx, 0, low));
    }
    ItmSetRawValue(ctx, dimensionItem, static_cast<std::uint32_t>(value));
}

void UnitChosen(DriverContext* ctx) {
    const auto unit = static_cast<std::uint8_t>(Raw(ctx, ITM_zdmDspUnit));
    if (static_cast<std::uint8_t>(Raw(ctx, ITM_wdmDspUnit)) == unit) return;
    ItmSetRawValue(ctx, ITM_wdmDspUnit, unit);
    if (UcfIsInchEntry(ctx)) {
        InchFieldFromDimension(ctx, kUcfInputLengthFields, ITM_zdmPaperFreeSizeLength, ITM_zdmPaperINCHLength);
        InchFieldFromDimension(ctx, kUcfInputWidthFields, ITM_zdmPaperFreeSizeWidth, ITM_zdmPaperINCHWidth);
    } else if (UlistIsCustomSizeInch(ctx) && Raw(ctx, ITM_wdmInputFreeSizeType) == 1) {
        DimensionFromInchField(ctx, kUcfInputLengthFields, ITM_zdmPaperFreeSizeLength, ITM_zdmPaperINCHLength);
        DimensionFromInchField(ctx, kUcfInputWidthFields, ITM_zdmPaperFreeSizeWidth, ITM_zdmPaperINCHWidth);
    }
}

// --- page 1017, the free-size list ---

HWND ListWindow(DriverContext* ctx, PageRecord* page) {
    const ControlRecord* list = CtxFindControl(ctx, page, kSizeList);
    return list ? list->hwnd : nullptr;
}

void RepaintList(DriverContext* ctx, PageRecord* page) {
    if (HWND list = ListWindow(ctx, page)) InvalidateRect(list, nullptr, TRUE);
}

// The current slot selected again, the edit items stored into it, the list repainted.
void EditedSlotStored(DriverContext* ctx, PageRecord* page) {
    if (HWND list = ListWindow(ctx, page)) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(Slot(ctx)), 0);
    StoreEdited(ctx);
    RepaintList(ctx, page);
}

WPARAM CommandOf(std::uint16_t id, std::uint16_t notification) {
    return static_cast<WPARAM>(id) | static_cast<WPARAM>(notification) << 16;
}

void FillList(DriverContext* ctx, PageRecord* page, ControlRecord* list) {
    HWND window = list->hwnd;
    const std::int32_t slots = UlistGetFreeSizeSlots(ctx);
    if (SendMessageW(window, LB_GETCOUNT, 0, 0) != slots) {
        SendMessageW(window, LB_RESETCONTENT, 0, 0);
        std::array<WCHAR, 128> label{};
        for (std::int32_t i = 0; i < slots; ++i) {
            label[0] = 0;
            ResLoadString(ctx, static_cast<std::uint16_t>(kFirstSlotLabel + i), label.data(),
                          static_cast<std::int32_t>(label.size()), 1);
            const LRESULT entry = SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.data()));
            if (entry >= 0)
                SendMessageW(window, LB_SETITEMDATA, static_cast<WPARAM>(entry), static_cast<LPARAM>(kFirstSlotLabel + i));
        }
    }
    SlotWord(ctx) = 0;
    SendMessageW(window, LB_SETCURSEL, 0, 0);
    UlistFreeSizeToCurrent(ctx, 0);
    CtlDispatchCommand(ctx, page, list, CommandOf(kSizeList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(window));
}

void DrawSlot(DriverContext* ctx, const ControlRecord* list, const DRAWITEMSTRUCT& item) {
    if ((item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item.itemData) {
        const bool greyed = ((list->state >> 2) & 3) == 1;
        const bool current = static_cast<std::int64_t>(item.itemData) - kFirstSlotLabel == Slot(ctx);
        const COLORREF back = GetSysColor(greyed ? COLOR_BTNFACE : current ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        const COLORREF fore = GetSysColor(greyed ? COLOR_GRAYTEXT : current ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        const COLORREF oldBack = SetBkColor(item.hDC, back), oldFore = SetTextColor(item.hDC, fore);
        RECT r = item.rcItem;
        ExtTextOutW(item.hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        std::array<WCHAR, 128> label{};
        ResLoadString(ctx, static_cast<std::uint16_t>(item.itemData), label.data(), static_cast<std::int32_t>(label.size()),
                      1);
        RECT text{r.left + 2, r.top, r.right, r.bottom};
        DrawTextW(item.hDC, label.data(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetBkColor(item.hDC, oldBack);
        SetTextColor(item.hDC, oldFore);
    }
    if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
}

std::int32_t ListCommand(DriverContext* ctx, PageRecord* page, ControlRecord* list, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    switch (HIWORD(wParam)) {
        case LBN_SELCHANGE: {
            CtlDispatchCommand(ctx, page, list, wParam, lParam);
            StoreEdited(ctx);
            const LRESULT chosen = SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0);
            if (chosen != LB_ERR && chosen >= 0 && chosen < UlistGetFreeSizeSlots(ctx)) {
                SlotWord(ctx) = static_cast<std::int32_t>(chosen);
                UlistFreeSizeToCurrent(ctx, static_cast<std::uint16_t>(chosen));
                CtlDispatchCommand(ctx, page, list, wParam, lParam);
                RepaintList(ctx, page);
                UiRefreshPage(ctx, page, 1);
            }
            return 1;
        }
        case LBN_SETFOCUS:
            SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(Slot(ctx)), 0);
            if (page->hwnd) {
                SendMessageW(page->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                SendMessageW(page->hwnd, WM_LBUTTONUP, 0, 0);
            }
            return 1;
        case LBN_KILLFOCUS: return 1;
        default: return 0;
    }
}

void LoadDefaults(DriverContext* ctx, PageRecord* page, ControlRecord* button, std::uintptr_t wParam,
                  std::intptr_t lParam) {
    UlistLoadDefaultFreeSizes(ctx);
    const std::int32_t slots = UlistGetFreeSizeSlots(ctx);
    for (std::int32_t i = 0; i < slots; ++i) {
        UlistFreeSizeToCurrent(ctx, static_cast<std::uint16_t>(i));
        CtlDispatchCommand(ctx, page, button, wParam, lParam);
        SlotWord(ctx) = i;
        StoreEdited(ctx);
    }
    SlotWord(ctx) = 0;
    if (HWND list = ListWindow(ctx, page)) SendMessageW(list, LB_SETCURSEL, 0, 0);
    UlistFreeSizeToCurrent(ctx, 0);
    RepaintList(ctx, page);
    UiRefreshPage(ctx, page, 1);
}

bool IsFieldEdit(std::uint32_t message, std::uintptr_t wParam, const ControlRecord* control) {
    return message == WM_COMMAND && LOWORD(wParam) == control->controlId &&
           (HIWORD(wParam) == EN_KILLFOCUS || HIWORD(wParam) == EN_CHANGE);
}
bool IsSpinScroll(std::uint32_t message, std::intptr_t lParam, const ControlRecord* control) {
    return message == WM_VSCROLL && control->hwnd && reinterpret_cast<HWND>(lParam) == control->hwnd;
}

std::int32_t FreeSizeListMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                 std::uintptr_t wParam, std::intptr_t lParam) {
    // Only a page that carries the list edits the stored sizes.
    if (!ListWindow(ctx, page)) return 0;
    const std::uint16_t id = control->controlId;
    if (id == kSizeList) {
        if (message == WM_INITDIALOG) {
            FillList(ctx, page, control);
            return 1;
        }
        if (message == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!item || item->hwndItem != control->hwnd) return 0;
            DrawSlot(ctx, control, *item);
            return 1;
        }
        return message == WM_COMMAND && LOWORD(wParam) == id ? ListCommand(ctx, page, control, wParam, lParam) : 0;
    }
    if (id == kListTray) {
        // The new tray is stored first, so that the slot keeps it.
        if (message != WM_COMMAND || LOWORD(wParam) != id || HIWORD(wParam) != CBN_SELCHANGE) return 0;
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        EditedSlotStored(ctx, page);
        return 1;
    }
    if (OneOf(id, kListFields) && IsFieldEdit(message, wParam, control)) {
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        EditedSlotStored(ctx, page);
        return 1;
    }
    if (OneOf(id, kListSpins) && IsSpinScroll(message, lParam, control)) {
        CtlDispatchMessage(ctx, page, control, WM_VSCROLL, wParam, lParam);
        EditedSlotStored(ctx, page);
        return 1;
    }
    if (id == kListDefaults && message == WM_COMMAND && LOWORD(wParam) == id && HIWORD(wParam) == BN_CLICKED) {
        LoadDefaults(ctx, page, control, wParam, lParam);
        return 1;
    }
    return 0;
}

// The limits the page's size fields keep to, with the display unit, in the page's limits
// text: "Width: a - b unit" and "Length: a - b unit", one a line. Whole millimetres are
// shown without their tenth, as the decorated limits texts show them.
std::u16string LimitLine(DriverContext* ctx, PageRecord* page, std::uint16_t field, std::uint16_t format) {
    std::int32_t high = 0, low = 0;
    const ControlRecord* control = CtxFindControl(ctx, page, field);
    if (!control || !UcfGetFreeSizeDisplayRange(ctx, page, control, &high, &low)) return {};
    const bool metric = ItmIsMetricUnit(ctx);
    const auto number = [ctx, metric](std::int32_t value) {
        std::array<WCHAR, 32> text{};
        ResFormatFixedPoint(text.data(), metric ? 10 : 100, value, ctx);
        std::u16string out(text.data());
        if (metric && out.size() >= 2 && out.back() == u'0') out.resize(out.size() - 2);
        return out;
    };
    std::array<WCHAR, 128> pattern{}, unit{};
    ResLoadString(ctx, format, pattern.data(), static_cast<std::int32_t>(pattern.size()), 0);
    ResLoadString(ctx, metric ? kMillimetres : kInches, unit.data(), static_cast<std::int32_t>(unit.size()), 0);
    const std::u16string low16 = number(low), high16 = number(high);
    const std::u16string_view inserts[] = {low16, high16};
    return ResFormatWithStrings(pattern.data(), inserts, 127) + u" " + unit.data();
}

// Both size pages show their limits in a text of the same id; the size-input page's fields
// are its first width and length fields.
void ShowLimits(DriverContext* ctx, PageRecord* page) {
    const ControlRecord* limits = CtxFindControl(ctx, page, kListLimits);
    if (!limits || !limits->hwnd) return;
    const bool input = page->pageId == kUcfPageFreeSizeInput;
    const std::u16string text = LimitLine(ctx, page, input ? kInputWidthField : kWidthField, kWidthLimits) + u"\r\n" +
                                LimitLine(ctx, page, input ? kInputLengthField : kLengthField, kLengthLimits);
    SetWindowTextW(limits->hwnd, text.c_str());
}

// The limits text follows the feed chosen for the size; the rest of the page is the list's.
std::int32_t FreeSizePageMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                 std::uintptr_t wParam, std::intptr_t lParam) {
    if (control->controlId == kListLimits && message == WM_INITDIALOG) {
        ShowLimits(ctx, page);
        return 0;
    }
    if (control->controlId != kListTray || message != WM_COMMAND || LOWORD(wParam) != kListTray ||
        HIWORD(wParam) != CBN_SELCHANGE)
        return FreeSizeListMessage(ctx, page, control, message, wParam, lParam);
    if (!FreeSizeListMessage(ctx, page, control, message, wParam, lParam))
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
    ShowLimits(ctx, page);
    return 1;
}

// --- page 1041, the size input ---

std::int32_t InputMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                          std::uintptr_t wParam, std::intptr_t lParam) {
    const std::uint16_t id = control->controlId;
    // The limits follow the feed and the display unit (the unit dialog refreshes the page).
    if (id == kListLimits && (message == WM_INITDIALOG || message == WM_PAINT)) {
        ShowLimits(ctx, page);
        return 0;
    }
    // A new feed has limits of its own.
    if (id == kInputTray && message == WM_COMMAND && LOWORD(wParam) == id && HIWORD(wParam) == CBN_SELCHANGE &&
        !UcfIsInchEntry(ctx)) {
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        ShowLimits(ctx, page);
        return 1;
    }
    if ((In(id, 2682, 2684) || In(id, 2689, 2691)) && IsFieldEdit(message, wParam, control)) {
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        return 1;
    }
    if ((In(id, 2685, 2687) || In(id, 2692, 2694)) && IsSpinScroll(message, lParam, control)) {
        CtlDispatchMessage(ctx, page, control, WM_VSCROLL, wParam, lParam);
        return 1;
    }
    if ((id == kInputTray || id == kInputDefaults || OneOf(id, kInputOrientations)) && message == WM_COMMAND &&
        LOWORD(wParam) == id && UcfIsInchEntry(ctx)) {
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        UcfRecomputeInchFields(ctx);
        if (id == kInputTray) ShowLimits(ctx, page);
        return 1;
    }
    return 0;
}

}  // namespace

std::int32_t UcfCustomPaperNotify(DriverContext* ctx, std::uint16_t code, void*) {
    if (!ctx || !ctx->work) return 0;
    switch (code) {
        case kBindPaperSize: BindInputControls(ctx, true); return 1;
        case kBindPrintSize: BindInputControls(ctx, false); return 1;
        case kLengthAtLeastWidth: LengthAtLeastWidth(ctx); return 1;
        case kTrayOfSourceFreeSize:
            DmGetUserPaperTray(ctx, static_cast<std::uint32_t>(Raw(ctx, ITM_dmPaperSize)), 1);
            return 1;
        case kTrayOfOutputFreeSize:
            DmGetUserPaperTray(ctx, static_cast<std::uint32_t>(Raw(ctx, ITM_zdmOutPaperSize)), 1);
            return 1;
        case kStoreEditedFreeSize: {
            // Only an edit in the open free-size list has a slot: a device mode checked
            // outside it (a print dialog's capabilities, a merge) would otherwise store the
            // blank edit items over the first size.
            const PageRecord* list = CtxFindPage(ctx, kPageFreeSizeList);
            if (list && list->hwnd) StoreEdited(ctx);
            return 1;
        }
        default: return 0;
    }
}

std::int32_t UcfCustomPaperMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                       std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void*) {
    if (!ctx || !ctx->work || !page) return 0;
    switch (page->pageId) {
        case kUcfPageUnit:
            // The fields show the unit in force as the dialog opens: a change is measured
            // from it. OK converts, before the dialog closes; the dialog still closes.
            if (!control && message == WM_INITDIALOG)
                ItmSetRawValue(ctx, ITM_wdmDspUnit, static_cast<std::uint8_t>(Raw(ctx, ITM_zdmDspUnit)));
            if (!control && message == WM_COMMAND && LOWORD(wParam) == IDOK) UnitChosen(ctx);
            return 0;
        case kUcfPageFreeSizeList: return control ? FreeSizePageMessage(ctx, page, control, message, wParam, lParam) : 0;
        case kUcfPageFreeSizeInput: return control ? InputMessage(ctx, page, control, message, wParam, lParam) : 0;
        default: return 0;
    }
}
