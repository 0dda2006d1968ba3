/*
 * Shows the machine's TrueType faces beside the printer fonts that replace them, and turns a
 * choice of printer font into a new substitution table. The working state is the list box itself:
 * UcfFontEnumProc writes face and substitute into one string with fixed columns, and drawing, face
 * field and stored table cut them out again by position. Choosing a face only moves the display,
 * while choosing a printer font rewrites the row and stores the whole table anew. Reset goes the
 * other way, dropping the table before the list is filled. The event hook sets the state bits that
 * DrawRow reads as greyed.
 */
#include "modules/font_substitution_module.h"

#include "core/sys_memory.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "kinds/control_kinds.h"
#include "rules/control_rules.h"
#include "settingsfiles/font_tables.h"
#include "sheets/page_dialog.h"
#include "storage/font_lists.h"

#include "controls/wincontrols.h"
#include "modules/owner_drawn_rows.h"
#include "propsheet/prsht.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kEventControlState = 3;
constexpr std::uint16_t kPageFonts = 1009, kPageUserFonts = 4004;
constexpr std::uint16_t kTrueTypeList = 2385, kDeviceList = 2384, kFaceEdit = 2383, kUserFaceEdit = 2291,
                        kResetButton = 2386;

// A row of the TrueType list: the face padded with blanks to 31 characters, " > ", then the
// printer font. Read back are the first 32 characters (face and blanks) and the text from
// character 34.
constexpr std::size_t kFaceColumn = 31, kFacePart = 32, kSubstituteAt = 34;
// Longest row in characters; RowText adds one more for the terminator, and the enumeration
// callback cuts to this length before writing there.
constexpr std::size_t kRowChars = kSubstituteAt + kFontNameCapacity;
using RowText = std::array<WCHAR, kRowChars + 1>;

bool OnFontPage(const PageRecord* page) {
    return page && (page->pageId == kPageFonts || page->pageId == kPageUserFonts);
}

// Null when the page has no window yet or holds no such control, so callers test the result before
// sending messages to it.
HWND Window(PageRecord* page, std::uint16_t id) { return page->hwnd ? GetDlgItem(page->hwnd, id) : nullptr; }

// Reads a row in two steps, length first and text second. An invalid row (LB_ERR is -1) and an
// empty one both come back as an empty string. LB_GETTEXT also writes a terminator, which lands on
// the string's own one past its last character.
std::u16string RowOf(HWND list, LRESULT row) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length <= 0) return {};
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// A row of 34 characters or fewer has no substitute part; the size test also keeps substr from
// being called with a start past the end.
std::u16string SubstituteOf(const std::u16string& row) {
    return row.size() > kSubstituteAt ? row.substr(kSubstituteAt) : std::u16string();
}

std::u16string FaceOf(const std::u16string& row) {
    // The face part takes in the blank that opens " > ", at index 31, so a face of the full 31
    // characters is still followed by a blank to trim.
    std::u16string face = row.substr(0, std::min(row.size(), kFacePart));
    // For a part made of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased.
    face.erase(face.find_last_not_of(u' ') + 1);
    return face;
}

// The printer font at index 0 stands for the default; StoreTable compares the rows with it by
// name.
std::u16string DefaultSubstitute(DriverContext* ctx) {
    std::array<WCHAR, kFontNameCapacity> name{};
    UlistGetFontName(ctx, 0, name.data(), name.size());
    return name.data();
}

void MarkSheetChanged(PageRecord* page) {
    if (page->hwnd) SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
}

// Row r chosen: its face in the page's face field, its substitute chosen in the printer
// fonts (scrolled to the top of a greyed list, which only follows).
void ShowFace(PageRecord* page, ControlRecord* list, LRESULT r) {
    const std::u16string row = RowOf(list->hwnd, r);
    const std::u16string face = row.substr(0, std::min(row.size(), kFacePart));
    // Both ids are tried because the settings page and the user's dialog share this code; Window
    // gives null for the field that is not there. The text keeps its padding blanks, unlike the
    // result of FaceOf.
    for (std::uint16_t id : {kFaceEdit, kUserFaceEdit})
        if (HWND edit = Window(page, id)) SetWindowTextW(edit, face.c_str());
    HWND fonts = Window(page, kDeviceList);
    if (!fonts) return;
    const std::u16string substitute = SubstituteOf(row);
    const LRESULT count = SendMessageW(fonts, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The match is by exact name and the first one wins. Without a match the list keeps the
        // selection it had.
        if (RowOf(fonts, i) != substitute) continue;
        // LB_SETCURSEL sends no LBN_SELCHANGE to the parent, so following a face does not run
        // ChooseDeviceFont and leaves the table untouched.
        SendMessageW(fonts, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        if (!IsWindowEnabled(fonts)) SendMessageW(fonts, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
        return;
    }
}

void FillTrueTypeList(DriverContext* ctx, PageRecord* page, ControlRecord* list) {
    // Redrawing stays off while the rows are added one by one; it has to be switched on again
    // below, followed by an invalidation, or the list would go on showing its old picture.
    SendMessageW(list->hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list->hwnd, LB_RESETCONTENT, 0, 0);
    RowText text{};
    // The callback builds its rows in this local buffer. That works because EnumFontFamiliesW
    // makes its calls before it returns.
    UcfFontEnumData data{ctx, list, text.data()};
    HWND desktop = GetDesktopWindow();
    if (HDC dc = GetDC(desktop)) {
        EnumFontFamiliesW(dc, nullptr, UcfFontEnumProc, reinterpret_cast<LPARAM>(&data));
        ReleaseDC(desktop, dc);
    }
    SendMessageW(list->hwnd, WM_SETREDRAW, TRUE, 0);
    SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
    // Puts the first face into the face field. The selection this makes among the printer fonts is
    // taken back just below, so a freshly filled page starts with that list at its top and nothing
    // chosen.
    ShowFace(page, list, 0);
    if (HWND fonts = Window(page, kDeviceList)) {
        SendMessageW(fonts, LB_SETTOPINDEX, 0, 0);
        SendMessageW(fonts, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    InvalidateRect(list->hwnd, nullptr, FALSE);
}

void FillDeviceFontList(DriverContext* ctx, ControlRecord* list) {
    SendMessageW(list->hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list->hwnd, LB_RESETCONTENT, 0, 0);
    const std::int32_t count = UlistCountFonts(ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        std::array<WCHAR, kFontNameCapacity> name{};
        UlistGetFontName(ctx, i, name.data(), name.size());
        // Names starting with '@' (vertical faces) are skipped, so a row's position need not equal
        // the font's index. Other code therefore identifies a printer font by the row's text.
        if (name[0] != u'@') SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.data()));
    }
    SendMessageW(list->hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list->hwnd, nullptr, FALSE);
}

// Every row whose substitute is not the default one becomes an entry of the record's table;
// none at all is an empty table, not the printer's default one.
void StoreTable(DriverContext* ctx, HWND list) {
    const std::u16string fallback = DefaultSubstitute(ctx);
    // LB_GETCOUNT answers -1 on failure; clamped to 0, it cannot become a huge size in the
    // allocation below.
    const LRESULT rows = std::max<LRESULT>(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    // At least one entry is allocated even for no rows, so the pointer is non-null whenever the
    // allocation succeeds. This matters because Reset passes a null table for a different purpose.
    auto* table = static_cast<std::uint8_t*>(SysAllocZeroed(std::max<std::size_t>(rows, 1) * kFontTableEntrySize));
    if (!table) return;
    std::int32_t count = 0;
    for (LRESULT r = 0; r < rows; ++r) {
        const std::u16string row = RowOf(list, r);
        const std::u16string substitute = SubstituteOf(row);
        if (substitute == fallback) continue;
        const std::u16string face = FaceOf(row);
        // Entries are packed by count, not by r, since rows with the default substitute leave no
        // gap. With rows 0 and 2 kept, row 2 goes into entry 1.
        auto* entry = reinterpret_cast<WCHAR*>(table + static_cast<std::size_t>(count) * kFontTableEntrySize);
        constexpr std::size_t kNameUnits = kFontTableEntrySize / sizeof(WCHAR) / 2;  // 32, ending within
        // Copies at most 31 characters into each half of the entry. The memory came zeroed, so
        // character 32 remains the terminator and nothing has to be written for it.
        face.copy(entry, kNameUnits - 1);
        substitute.copy(entry + kNameUnits, kNameUnits - 1);
        ++count;
    }
    // The table is handed over here and not freed in this function.
    UlistSetFontSubstTable(ctx, count, table);
}

// A printer font chosen for the chosen face: the row is replaced where it stands.
void ChooseDeviceFont(DriverContext* ctx, PageRecord* page) {
    HWND faces = Window(page, kTrueTypeList), fonts = Window(page, kDeviceList);
    if (!faces || !fonts) return;
    const LRESULT r = SendMessageW(faces, LB_GETCURSEL, 0, 0), f = SendMessageW(fonts, LB_GETCURSEL, 0, 0);
    // Both lists need a selection; a printer font picked while no face is chosen changes nothing.
    if (r == LB_ERR || f == LB_ERR) return;
    std::u16string row = RowOf(faces, r);
    // Cuts the old substitute off and keeps the first 34 characters, which are the padded face and
    // " > ", so the new name starts at the column SubstituteOf reads from.
    row.resize(kSubstituteAt, u' ');
    row += RowOf(fonts, f);
    // The new row goes in first and pushes the old one down: for r = 5 the old row moves to 6 and
    // is deleted there. LB_INSERTSTRING is used because it never sorts, so the face keeps its
    // place. The selection is then set again on the replacement.
    SendMessageW(faces, LB_INSERTSTRING, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(row.c_str()));
    SendMessageW(faces, LB_DELETESTRING, static_cast<WPARAM>(r + 1), 0);
    SendMessageW(faces, LB_SETCURSEL, static_cast<WPARAM>(r), 0);
    StoreTable(ctx, faces);
    MarkSheetChanged(page);
}

void Reset(DriverContext* ctx, PageRecord* page) {
    // The table must go before the list is initialised again, because UcfFontEnumProc looks up the
    // substitutes while it builds the rows.
    UlistSetFontSubstTable(ctx, 0, nullptr);
    if (ControlRecord* list = CtxFindControl(ctx, page, kTrueTypeList)) CtlInitControl(ctx, page, list);
    MarkSheetChanged(page);
    UiRefreshPage(ctx, page, 1);
}

void DrawRow(const ControlRecord* control, const DRAWITEMSTRUCT& item) {
    // A pure focus change, or the item number -1 that an empty list box reports, paints no row and
    // touches only the focus rectangle. DrawFocusRect works by XOR, so a second call over the same
    // rectangle removes it.
    if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || item.itemID == static_cast<UINT>(-1)) {
        if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
        return;
    }
    // Bits 2 and 3 of the state form one field, and 1 in it means greyed: a state of 4 gives (4 >>
    // 2) & 3 = 1. UcfFontSubstEventHook writes the same field for the printer-font list.
    const bool greyed = ((control->state >> 2) & 3) == 1;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const COLORREF back = GetSysColor(greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = GetSysColor(greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    const std::u16string row = RowOf(item.hwndItem, static_cast<LRESULT>(item.itemID));
    const COLORREF oldBack = SetBkColor(item.hDC, back), oldFore = SetTextColor(item.hDC, fore);
    RECT r = item.rcItem;
    // An opaque text call without characters fills the whole row with the background colour, so
    // SetBkColor has to come before it.
    ExtTextOutW(item.hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    if (control->controlId == kDeviceList) {
        const std::u16string name = row.substr(0, std::min(row.size(), kFacePart));
        RECT text{r.left + 2, r.top, r.right, r.bottom};
        DrawTextW(item.hDC, name.c_str(), static_cast<int>(name.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else {
        // Two columns: the face at the left, the printer font from the middle, a line
        // between them and one along the bottom of the row.
        const LONG boundary = (r.left + r.right) / 2;
        // The two pixels either side of the middle keep the texts off the dividing line: for a row
        // from 10 to 310 the boundary is 160, the face ends at 158 and the substitute starts at
        // 162.
        RECT left{r.left + 2, r.top, boundary - 2, r.bottom}, right{boundary + 2, r.top, r.right, r.bottom};
        const std::u16string face = FaceOf(row), substitute = SubstituteOf(row);
        DrawTextW(item.hDC, face.c_str(), static_cast<int>(face.size()), &left,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        DrawTextW(item.hDC, substitute.c_str(), static_cast<int>(substitute.size()), &right,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        UiDrawRowRules(item.hDC, r, fore, &boundary, 1);
    }
    // The device context belongs to the list box, so its colours are put back before returning.
    SetBkColor(item.hDC, oldBack);
    SetTextColor(item.hDC, oldFore);
    if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
}

std::int32_t ListMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                         std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == WM_INITDIALOG) {
        if (!control->hwnd) return 0;
        if (control->controlId == kTrueTypeList) FillTrueTypeList(ctx, page, control);
        else FillDeviceFontList(ctx, control);
        return 1;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Only items of this control's own window are drawn, since RowOf reads the text from the
        // item's window.
        if (!item || !item->hwndItem || item->hwndItem != control->hwnd) return 0;
        DrawRow(control, *item);
        return 1;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != LBN_SELCHANGE) return 0;
    if (control->controlId == kTrueTypeList) {
        const LRESULT r = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
        // Choosing a face is display only; the table is stored solely from ChooseDeviceFont.
        if (r != LB_ERR) ShowFace(page, control, r);
    } else {
        ChooseDeviceFont(ctx, page);
    }
    return 1;
}

}  // namespace

int CALLBACK UcfFontEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    const auto* data = reinterpret_cast<const UcfFontEnumData*>(param);
    // Skipped fonts also return 1, because 0 would end the enumeration and lose the faces after
    // them.
    if (!font || !data || !data->control || !data->control->hwnd || !(type & TRUETYPE_FONTTYPE) ||
        font->lfFaceName[0] == u'@')
        return 1;
    HWND target = data->control->hwnd;
    if (data->control->controlId != kTrueTypeList) {
        const LRESULT entry = SendMessageW(target, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
        // CB_ADDSTRING reports failure with negative values, for which there is no entry to give
        // data to.
        if (entry >= 0) SendMessageW(target, CB_SETITEMDATA, static_cast<WPARAM>(entry), entry);
        return 1;
    }
    std::array<WCHAR, kFontNameCapacity> substitute{};
    UlistFindFontSubst(data->ctx, font->lfFaceName, substitute.data(), substitute.size());
    std::u16string row(font->lfFaceName, std::char_traits<char16_t>::length(font->lfFaceName));
    // Pads but never shortens: "Arial" grows from 5 to 31 characters, and with " > " the
    // substitute begins at character 34, as kSubstituteAt expects.
    row.resize(std::max(row.size(), kFaceColumn), u' ');
    row += u" > ";
    row += substitute.data();
    // The buffer needs room for kRowChars characters and the terminator. It is reused for the next
    // face, so the list must keep its own copy of the string.
    const std::size_t units = std::min(row.size(), kRowChars);
    std::memcpy(data->text, row.data(), units * sizeof(WCHAR));
    data->text[units] = u'\0';
    SendMessageW(target, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(data->text));
    return 1;
}

std::int32_t UcfFontSubstMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                     std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void*) {
    if (!ctx || !ctx->work || !OnFontPage(page) || !control) return 0;
    // A command meant for another control is refused here, so the cases below can rely on the
    // control being the sender.
    if (message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
    switch (control->controlId) {
        case kTrueTypeList:
        case kDeviceList: return ListMessage(ctx, page, control, message, wParam, lParam);
        case kResetButton:
            // Reset is offered on the settings page only; on the user's dialog the same control id
            // does nothing here.
            if (message != WM_COMMAND || page->pageId != kPageFonts) return 0;
            Reset(ctx, page);
            return 1;
        default: return 0;
    }
}

std::int32_t UcfFontSubstEventHook(DriverContext* ctx, std::uint32_t event, void* data, void*) {
    if (event != kEventControlState || !ctx || !data) return 0;
    auto& record = *static_cast<ControlStateEvent*>(data);
    ControlRecord* control = record.control;
    if (!control || control->controlId != kDeviceList || !OnFontPage(record.page)) return 0;
    // Greyed (1) on a document's settings and on the user's dialog; the list then only
    // follows the chosen face.
    const bool greyed = DmGetUserDefaultFlag(ctx) == 0 || record.page->pageId == kPageUserFonts;
    // Clears the two-bit field before setting it, leaving the other bits alone: 0x0F becomes 0x07
    // when greyed and 0x03 when not.
    control->state = static_cast<std::uint16_t>((control->state & ~0xCu) | (greyed ? 1u << 2 : 0u));
    record.handled = 1;
    return 1;
}
