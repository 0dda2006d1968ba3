#include "modules/options_module.h"

#include "context/feature_modules.h"
#include "description/image.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "resources/bitmaps.h"
#include "resources/picture_compositor.h"
#include "settingsfiles/chapters.h"
#include "sheets/page_dialog.h"
#include "validation/item_actions.h"
#include "zunt/model/model_tables.h"

#include "controls/commctrl.h"
#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::uint16_t kPageOptions = 1011;
constexpr std::uint16_t kOptionList = 2164, kTrayList = 2166, kActionButton = 2176;
constexpr std::uint16_t kPaperChoice = 2168, kMediaChoice = 2170, kFeedShortEdge = 2173, kFeedLongEdge = 2175,
                        kLockCheck = 2551;
// The tray list's column headings: tray, paper size, feed direction, medium.
constexpr std::uint16_t kHeadings[4] = {6001, 6002, 6003, 6004};  // strings; the same ids name paper pictures
constexpr std::uint16_t kFeedShortPicture = 6193, kFeedLongPicture = 6194;
// The first value a filled tray list holds before it finds an offered tray.
constexpr std::uint16_t kFirstTrayValue = 2;
// Only trays 0-31 have settings of their own.
constexpr std::int32_t kTraysWithItems = 32;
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
    if (!trays || !trays->hwnd) return;
    SendMessageW(trays->hwnd, LVM_DELETEALLITEMS, 0, 0);
    CtlInitControl(ctx, page, trays);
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


// ---- The tray list and the chosen tray's controls.

// The tray number of a tray's option value; -1 for a value of no tray and for the trays
// past 31, which have no settings of their own.
std::int32_t TrayOf(std::uint64_t value) {
    const std::int32_t tray = UcfFindTrayOfValue(static_cast<std::uint16_t>(value), nullptr);
    return tray < kTraysWithItems ? tray : -1;
}

std::uint16_t TrayItem(std::uint16_t first, std::int32_t tray) { return static_cast<std::uint16_t>(first + tray); }

// The tray the list has chosen (its control's value), -1 when none with settings.
std::int32_t ChosenTray(DriverContext* ctx, PageRecord* page) {
    const ControlRecord* trays = CtxFindControl(ctx, page, kTrayList);
    return trays ? TrayOf(ItmGetControlValue(ctx, trays)) : -1;
}

void RepaintTrays(DriverContext* ctx, PageRecord* page) {
    if (const ControlRecord* trays = CtxFindControl(ctx, page, kTrayList); trays && trays->hwnd)
        InvalidateRect(trays->hwnd, nullptr, FALSE);
}

void SetControl(DriverContext* ctx, PageRecord* page, std::uint16_t id, std::uint64_t value) {
    if (const ControlRecord* control = CtxFindControl(ctx, page, id)) ItmSetControlValue(ctx, control, value);
}

// The paper, medium, feed direction and lock controls take the chosen tray's settings.
void ShowTray(DriverContext* ctx, PageRecord* page, std::int32_t tray) {
    if (tray < 0) return;
    SetControl(ctx, page, kPaperChoice, ItmGetValue(ctx, TrayItem(ITM_zdmTray1Paper, tray)));
    SetControl(ctx, page, kMediaChoice, ItmGetValue(ctx, TrayItem(ITM_zdmTray1Media, tray)));
    SetControl(ctx, page, kFeedShortEdge,
               ItmGetValue(ctx, TrayItem(ITM_zdmTrayOrient0, tray)) ? kFeedLongEdge : kFeedShortEdge);
    SetControl(ctx, page, kLockCheck, ItmGetValue(ctx, TrayItem(ITM_zdmTrayLock0, tray)));
}

std::u16string LoadText(DriverContext* ctx, std::uint64_t id) {
    std::u16string text(kTextCapacity, u'\0');
    ResLoadString(ctx, static_cast<std::uint16_t>(id), text.data(), kTextCapacity, 0);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// The headings again; their widths follow once the rows are in (FitColumns).
void ResetColumns(DriverContext* ctx, HWND list) {
    for (int column = 0; column < 4; ++column) {
        SendMessageW(list, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0);
        std::u16string heading = LoadText(ctx, kHeadings[column]);
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT;
        c.pszText = heading.data();
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
    }
}

void FitColumns(DriverContext* ctx, PageRecord* page, HWND list);

// One row for each tray of the list's option that the rules leave in; a tray left out is
// no longer offered, one shown is. The list's value becomes the first tray shown.
std::int32_t FillTrays(DriverContext* ctx, PageRecord* page, ControlRecord* trays) {
    HWND list = trays->hwnd;
    if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0 || ctx->work->frame.refreshing) return 1;
    ResetColumns(ctx, list);
    ItmSetControlValue(ctx, trays, kFirstTrayValue);
    const OptionNode* node = kinds::NodeOf(trays);
    const std::uint16_t kind = node ? node->type & 0xFF : 0;
    bool first = true;
    int row = 0;
    for (const void* entry = node && node->values && (kind == 1 || kind == 2) ? DescLink<ValueEntry>(node->values) : nullptr;
         entry; entry = ItmGetNextNodeEntry(node, entry)) {
        const ValueConditionEntry* conditions = nullptr;
        const std::uint16_t value = ItmGetNodeEntryValue(node, entry, &conditions);
        if (value == 0) break;
        const std::int32_t tray = TrayOf(value);
        const bool shown = !(conditions && RuleIsExcluded(node, value, ctx));
        if (tray >= 0 && ItmGetValue(ctx, TrayItem(ITM_zdmTrayField0, tray)) == (shown ? 0u : 1u))
            ItmSetValue(ctx, TrayItem(ITM_zdmTrayField0, tray), shown ? 1 : 0);
        if (!shown) continue;
        if (first) ItmSetControlValue(ctx, trays, value);
        first = false;
        std::u16string name = LoadText(ctx, value);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        item.iItem = row++;
        item.pszText = name.data();
        item.lParam = value;
        item.stateMask = LVIS_SELECTED;
        item.state = value == ItmGetControlValue(ctx, trays) ? LVIS_SELECTED : 0;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    FitColumns(ctx, page, list);
    ShowTray(ctx, page, TrayOf(ItmGetControlValue(ctx, trays)));
    return 1;
}

// A text at a cell's left edge, centred in its height, clipped to the cell.
void DrawCell(HDC dc, const RECT& cell, const std::u16string& text) {
    SIZE size{};
    UiGetTextExtent(dc, nullptr, &size);
    ExtTextOutW(dc, cell.left, cell.top + (cell.bottom - cell.top - size.cy) / 2, ETO_CLIPPED | ETO_OPAQUE, &cell,
                text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

// The text of a tray's stored setting as the choice control beside the list names it.
std::u16string SettingText(DriverContext* ctx, PageRecord* page, std::uint16_t choiceId, std::uint16_t id) {
    const ControlRecord* choice = CtxFindControl(ctx, page, choiceId);
    const std::uint64_t stored = ItmGetRawValue(ctx, id);
    return LoadText(ctx, choice && choice->item ? ItmToOptionValue(ctx, choice->item, stored) : stored);
}

LONG TextWidth(HDC dc, const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()), &size);
    return size.cx;
}

LONG PictureWidth(DriverContext* ctx, std::uint16_t id) {
    HBITMAP picture = ResLoadBitmap(ctx, id);
    BITMAP info{};
    const LONG width = picture && GetObjectW(picture, sizeof info, &info) ? info.bmWidth : 0;
    if (picture) DeleteObject(picture);
    return width;
}

// Each column as wide as the widest text it shows (its heading, the trays' names, papers
// and media) or the feed picture, the room left shared by the text columns; fitted again
// when a tray's paper or medium changes. Equal quarters cut the longer paper names ("Roll
// 841 mm (A0)") while the picture column stood half empty; where even the measured widths
// do not fit, the text columns give up room in proportion.
void FitColumns(DriverContext* ctx, PageRecord* page, HWND list) {
    RECT client{};
    GetClientRect(list, &client);
    HDC dc = GetDC(list);
    if (!dc) return;
    HANDLE font = reinterpret_cast<HANDLE>(SendMessageW(list, WM_GETFONT, 0, 0));
    HANDLE oldFont = font ? SelectObject(dc, font) : nullptr;
    std::array<LONG, 4> need{};
    for (int column = 0; column < 4; ++column) need[column] = TextWidth(dc, LoadText(ctx, kHeadings[column]));
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        WCHAR name[kTextCapacity] = {};
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = name;
        item.cchTextMax = kTextCapacity;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        need[0] = std::max(need[0], TextWidth(dc, reinterpret_cast<const char16_t*>(name)));
        const std::int32_t tray = TrayOf(static_cast<std::uint64_t>(item.lParam));
        if (tray < 0) continue;
        need[1] = std::max(need[1], TextWidth(dc, SettingText(ctx, page, kPaperChoice, TrayItem(ITM_zdmTray1Paper, tray))));
        need[3] = std::max(need[3], TextWidth(dc, SettingText(ctx, page, kMediaChoice, TrayItem(ITM_zdmTray1Media, tray))));
    }
    need[2] = std::max({need[2], PictureWidth(ctx, kFeedShortPicture), PictureWidth(ctx, kFeedLongPicture)});
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    for (LONG& width : need) width += std::max<LONG>(metrics.tmAveCharWidth, 4);
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(list, dc);

    const LONG texts = need[0] + need[1] + need[3], room = std::max<LONG>(client.right - need[2], 0);
    std::array<LONG, 4> width = need;
    if (texts <= room) {
        const LONG extra = room - texts;
        width[0] += extra / 3;
        width[1] += extra / 3;
        width[3] += extra - 2 * (extra / 3);
    } else if (texts > 0) {
        for (int column : {0, 1, 3}) width[column] = need[column] * room / texts;
    }
    for (int column = 0; column < 4; ++column)
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width[column], 0));
}

// One row of the tray list: its name, paper size, feed picture and medium, each in its
// column.
std::int32_t DrawTray(DriverContext* ctx, PageRecord* page, ControlRecord* trays, const DRAWITEMSTRUCT& item) {
    if (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const bool grey = kinds::IsGreyed(trays), chosen = (item.itemState & ODS_SELECTED) != 0;
        const COLORREF back = GetSysColor(grey ? COLOR_BTNFACE : chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        const COLORREF ink = GetSysColor(grey ? COLOR_GRAYTEXT : chosen ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        const COLORREF oldBack = SetBkColor(item.hDC, back);
        const COLORREF oldText = SetTextColor(item.hDC, ink);
        WCHAR name[kTextCapacity] = {};
        LVITEMW row{};
        row.mask = LVIF_TEXT | LVIF_PARAM;
        row.iItem = static_cast<int>(item.itemID);
        row.pszText = name;
        row.cchTextMax = kTextCapacity;
        SendMessageW(trays->hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
        const std::int32_t tray = TrayOf(static_cast<std::uint64_t>(row.lParam));
        RECT cell = item.rcItem;
        for (int column = 0; column < 4; ++column) {
            cell.right = cell.left + static_cast<LONG>(SendMessageW(trays->hwnd, LVM_GETCOLUMNWIDTH, column, 0));
            std::u16string text;
            if (column == 0) {
                text = name;
            } else if (tray >= 0 && column == 1) {
                text = SettingText(ctx, page, kPaperChoice, TrayItem(ITM_zdmTray1Paper, tray));
            } else if (tray >= 0 && column == 3) {
                text = SettingText(ctx, page, kMediaChoice, TrayItem(ITM_zdmTray1Media, tray));
            }
            DrawCell(item.hDC, cell, text);
            if (column == 2 && tray >= 0) {
                // The feed picture: short edge first unless the tray turns the sheet; a
                // machine that feeds the other way round shows the other picture.
                const bool turned = ItmGetValue(ctx, TrayItem(ITM_zdmTrayOrient0, tray)) != 0;
                const bool longFeed = ItmGetValue(ctx, ITM_zdmMachineTypeFeed) == 1;
                ResDrawPicturePiece(ctx, nullptr, page, item.hDC, &cell, 0, 0,
                                    turned == longFeed ? kFeedLongPicture : kFeedShortPicture, 1, 0);
            }
            cell.left = cell.right;
        }
        SetTextColor(item.hDC, oldText);
        SetBkColor(item.hDC, oldBack);
    }
    if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
    return 1;
}

// A row of the tray list chosen: the controls below show that tray's settings.
std::int32_t FollowTray(DriverContext* ctx, PageRecord* page, ControlRecord* trays, const NMHDR* header) {
    if (header->code != LVN_ITEMCHANGED) return 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    CtxFireRevalidateEvent(ctx);
    if ((change->uNewState & LVIS_SELECTED) &&
        static_cast<std::uint64_t>(change->lParam) != ItmGetControlValue(ctx, trays)) {
        ItmSetControlValue(ctx, trays, static_cast<std::uint64_t>(change->lParam));
        ShowTray(ctx, page, TrayOf(static_cast<std::uint64_t>(change->lParam)));
        UiRefreshPage(ctx, page, 0);
    }
    return 1;
}

// A tray control changed: the chosen tray takes its value.
std::int32_t TrayControlCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    const std::uint16_t id = control->controlId;
    const bool choice = id == kPaperChoice || id == kMediaChoice;
    if (choice && HIWORD(wParam) != CBN_SELCHANGE) return 0;
    CtlDispatchCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    const std::int32_t tray = ChosenTray(ctx, page);
    if (id == kFeedShortEdge || id == kFeedLongEdge) {
        if (tray >= 0)
            ItmSetValue(ctx, TrayItem(ITM_zdmTrayOrient0, tray), ItmGetControlValue(ctx, control) == kFeedShortEdge ? 0 : 1);
        RepaintTrays(ctx, page);
        MarkChanged(page);
        UiRefreshPage(ctx, page, 1);
        return 1;
    }
    if (tray >= 0) {
        const std::uint16_t first = id == kPaperChoice ? ITM_zdmTray1Paper : id == kMediaChoice ? ITM_zdmTray1Media
                                                                                                : ITM_zdmTrayLock0;
        ItmSetValue(ctx, TrayItem(first, tray), ItmGetControlValue(ctx, control));
        if (choice) {
            const ControlRecord* trays = CtxFindControl(ctx, page, kTrayList);
            if (trays && trays->hwnd) FitColumns(ctx, page, trays->hwnd);
        }
    }
    RepaintTrays(ctx, page);
    return 1;
}

// The refresh of a feed button: the chosen tray follows the buttons where it differs.
std::int32_t FollowFeedButtons(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    const std::int32_t tray = ChosenTray(ctx, page);
    if (tray < 0) return 0;
    const std::uint64_t turned = ItmGetControlValue(ctx, control) == kFeedShortEdge ? 0 : 1;
    if (ItmGetValue(ctx, TrayItem(ITM_zdmTrayOrient0, tray)) != turned) {
        ItmSetValue(ctx, TrayItem(ITM_zdmTrayOrient0, tray), turned);
        RepaintTrays(ctx, page);
    }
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
        case kTrayList:
            if (message == WM_INITDIALOG) return FillTrays(ctx, page, control);
            if (message == WM_DRAWITEM && lParam)
                return DrawTray(ctx, page, control, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            if (message == WM_NOTIFY && lParam)
                return FollowTray(ctx, page, control, reinterpret_cast<const NMHDR*>(lParam));
            return message == WM_COMMAND ? 1 : 0;
        case kPaperChoice:
        case kMediaChoice:
        case kLockCheck:
            return message == WM_COMMAND ? TrayControlCommand(ctx, page, control, wParam, lParam) : 0;
        case kFeedShortEdge:
        case kFeedLongEdge:
            if (message == WM_COMMAND) return TrayControlCommand(ctx, page, control, wParam, lParam);
            return message == WM_PAINT ? FollowFeedButtons(ctx, page, control) : 0;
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
