#include "modules/options_module.h"

#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "resources/picture_compositor.h"
#include "sheets/page_dialog.h"
#include "zunt/model/model_tables.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <string>

namespace {

constexpr std::uint16_t kPageOptions = 1011;
constexpr std::uint16_t kOptionList = 2164, kTrayList = 2166, kActionButton = 2176;
constexpr std::uint16_t kPictureOff = 7001, kPictureOffGrey = 7002, kPictureOn = 7003, kPictureOnGrey = 7004;
// Entries without a table row that stay greyed while no remote unit is installed.
constexpr std::uint16_t kFirstRemoteEntry = 285, kLastRemoteEntry = 288;
constexpr std::int32_t kTextCapacity = 1025;
// What the requirement pass asks of the list after it checked an option for another.
constexpr unsigned kRebuildTrays = 0x1, kRepaintList = 0x2;

const OptionCheckRow* FindRow(std::uint16_t option) {
    if (option == 0) return nullptr;
    for (const OptionCheckRow* row = ItmGetOptionCheckTable(0); row && row->option; ++row)
        if (row->option == option) return row;
    return nullptr;
}

bool Holds(DriverContext* ctx, std::int16_t item, std::int32_t value) {
    return static_cast<std::int64_t>(ItmGetValue(ctx, static_cast<std::uint16_t>(item))) == value;
}

bool IsChecked(DriverContext* ctx, const OptionCheckRow& row) {
    return Holds(ctx, row.item, row.value) && (row.secondItem == 0 || Holds(ctx, row.secondItem, row.secondValue));
}

bool GreyConditionHolds(DriverContext* ctx, const OptionCheckRow& row) {
    return row.greyCondition && Holds(ctx, row.greyCondition->item, row.greyCondition->value);
}

void ApplyList(DriverContext* ctx, const OptionItemValue* list) {
    for (; list && list->item; ++list)
        ItmSetValue(ctx, static_cast<std::uint16_t>(list->item), static_cast<std::uint64_t>(list->value));
}

void Install(DriverContext* ctx, const OptionCheckRow& row) {
    ItmSetValue(ctx, static_cast<std::uint16_t>(row.item), static_cast<std::uint64_t>(row.value));
    if (row.secondItem)
        ItmSetValue(ctx, static_cast<std::uint16_t>(row.secondItem), static_cast<std::uint64_t>(row.secondValue));
}

// Every checked option whose requirements are all unchecked gets one of them checked: the
// first, or the second where the first is the option just toggled or has no row.
unsigned CheckRequirements(DriverContext* ctx, const OptionCheckRow* toggled) {
    unsigned answer = 0;
    for (const OptionCheckRow* row = ItmGetOptionCheckTable(0); row && row->option; ++row) {
        if (!row->requirements || !IsChecked(ctx, *row)) continue;
        bool met = false;
        for (const OptionRequirement* need = row->requirements; need->marker && !met; ++need)
            if (const OptionCheckRow* other = FindRow(need->option)) met = IsChecked(ctx, *other);
        if (met || !row->requirements[0].marker) continue;
        const OptionCheckRow* pick = FindRow(row->requirements[0].option);
        if (!pick || pick == toggled)
            pick = row->requirements[1].marker ? FindRow(row->requirements[1].option) : nullptr;
        if (!pick) continue;
        Install(ctx, *pick);
        if (pick->rebuildTrays) answer |= kRebuildTrays;
        if (pick->repaintList) answer |= kRepaintList;
    }
    return answer;
}

// The tray list emptied and filled again through its control's initialisation.
void RebuildTrays(DriverContext* ctx, PageRecord* page) {
    ControlRecord* trays = CtxFindControl(ctx, page, kTrayList);
    if (trays && trays->hwnd) CtlInitControl(ctx, page, trays);
}

void MarkChanged(PageRecord* page) { kinds::MarkSheetChanged(page); }

std::int32_t TextHeight(HDC dc) {
    SIZE size{};
    UiGetTextExtent(dc, nullptr, &size);
    return size.cy;
}

// One entry of the check list: its check picture (greyed with the list, with the row's
// grey condition, or for the remote entries while no remote unit is installed) and text.
std::int32_t DrawOption(DriverContext* ctx, PageRecord* page, ControlRecord* list, const DRAWITEMSTRUCT& item) {
    if ((item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item.itemData != 0) {
        const auto option = static_cast<std::uint16_t>(item.itemData);
        std::uint16_t picture = kPictureOff;
        bool grey = kinds::IsGreyed(list);
        if (const OptionCheckRow* row = FindRow(option)) {
            if (GreyConditionHolds(ctx, *row)) grey = true;
            if (IsChecked(ctx, *row)) picture = kPictureOn;
        } else if (option >= kFirstRemoteEntry && option <= kLastRemoteEntry &&
                   ItmGetValue(ctx, ITM_zdmOutputOptionTypeRemote) == 0) {
            grey = true;
        }
        const COLORREF back = GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW);
        HBRUSH brush = CreateSolidBrush(back);
        FillRect(item.hDC, &item.rcItem, brush);
        DeleteObject(brush);
        const COLORREF oldBack = SetBkColor(item.hDC, back);
        const COLORREF oldText = SetTextColor(item.hDC, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        std::u16string text(kTextCapacity, u'\0');
        ResLoadString(ctx, option, text.data(), kTextCapacity, 0);
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        const RECT& r = item.rcItem;
        const std::int32_t height = TextHeight(item.hDC);
        ExtTextOutW(item.hDC, r.left + 2 * height, (r.bottom - r.top - height) / 2 + r.top, ETO_CLIPPED | ETO_OPAQUE,
                    &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        if (grey) picture = picture == kPictureOn ? kPictureOnGrey : kPictureOffGrey;
        ResDrawPicturePiece(ctx, nullptr, page, item.hDC, &r, 0, 0, picture, 1, 0);
        SetTextColor(item.hDC, oldText);
        SetBkColor(item.hDC, oldBack);
    }
    if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
    return 1;
}

// A click or a space on the check list: the selected entry's option installed or removed
// with the items its row names, then the list's own value cleared and the page brought in
// line. The list box itself gets the message too.
std::int32_t ToggleOption(DriverContext* ctx, PageRecord* page, ControlRecord* list) {
    const LRESULT selected = SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0);
    const auto option = selected == LB_ERR ? std::uint16_t{0}
                                           : static_cast<std::uint16_t>(SendMessageW(
                                                 list->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    const OptionCheckRow* row = FindRow(option);
    if (row && !kinds::IsGreyed(list) && !GreyConditionHolds(ctx, *row)) {
        if (IsChecked(ctx, *row)) {
            // An on/off row goes to its other state; a row whose value names one choice of
            // several (the memory size) has no "not installed" value and keeps its item.
            if (row->value == 0 || row->value == 1)
                ItmSetValue(ctx, static_cast<std::uint16_t>(row->item), static_cast<std::uint64_t>(1 - row->value));
            ApplyList(ctx, row->offList);
        } else {
            Install(ctx, *row);
            ApplyList(ctx, row->onList);
        }
        const unsigned answer = CheckRequirements(ctx, row);
        if (row->repaintList || (answer & kRepaintList)) InvalidateRect(list->hwnd, nullptr, FALSE);
        if (row->rebuildTrays || (answer & kRebuildTrays)) RebuildTrays(ctx, page);
    }
    ItmSetControlValue(ctx, list, 0);
    CtlDispatchCommand(ctx, page, list, static_cast<WPARAM>(LBN_SELCHANGE) << 16, 0);
    MarkChanged(page);
    UiRefreshPage(ctx, page, 0);
    return 0;
}

}  // namespace

std::int32_t UcfOptionsMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                   std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void*) {
    if (!ctx || !ctx->work || !page || page->pageId != kPageOptions || !control || !control->hwnd) return 0;
    if ((message == WM_COMMAND || message == WM_NOTIFY) && LOWORD(wParam) != control->controlId) return 0;
    switch (control->controlId) {
        case kOptionList:
            if (message == WM_DRAWITEM && lParam)
                return DrawOption(ctx, page, control, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == u' ')) return ToggleOption(ctx, page, control);
            return 0;
        case kActionButton:
            if (message != WM_COMMAND) return 0;
            CtlDispatchCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
            MarkChanged(page);
            if (ControlRecord* list = CtxFindControl(ctx, page, kOptionList); list && list->hwnd)
                InvalidateRect(list->hwnd, nullptr, FALSE);
            RebuildTrays(ctx, page);
            UiRefreshPage(ctx, page, 1);
            return 1;
        default:
            return 0;
    }
}
