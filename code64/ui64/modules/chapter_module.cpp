/*
 * Drives the chapter dialog, the read-only chapter overview and the tray controls of the cover
 * pages. The message hook routes by page: cover pages fill tray boxes and paint tray labels, while
 * the two chapter pages also draw list rows. The list boxes hold placeholder rows whose content is
 * read from the chapter entries at paint time, so a changed entry needs a repaint rather than a
 * refill. The notify function runs the add and delete commands on the open chapter page, and the
 * event function greys the delete button from the list's selection.
 */
#include "modules/chapter_module.h"

#include "context/feature_modules.h"
#include "description/image.h"
#include "glue/tray_labels.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/page_finders.h"
#include "kinds/control_kinds.h"
#include "kinds/list_controls.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"
#include "settingsfiles/chapters.h"
#include "sheets/page_dialog.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "modules/owner_drawn_rows.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kEventControlState = 3;
constexpr std::uint16_t kPageCover = 1030, kPageMark = 1031, kPageOverview = 1042, kPageBackCover = 1043,
                        kPageChapter = 1044, kPageReverseCover = 4014;
constexpr std::uint16_t kPagesEntry = 2776, kChapterTray = 2771, kChapterList = 2800, kOverviewList = 2813,
                        kDeleteButton = 2802, kChapterSwitch = 2726;
constexpr std::uint16_t kMsgConfirmDelete = 10064, kMsgConfirmDeleteAll = 12001, kMsgSourceIsChapterTray = 10074;
constexpr std::uint16_t kNotifyAdd = 300, kNotifyDelete = 301, kNotifyDeleteAll = 302;
constexpr WCHAR kNoteGap[] = u"   ";
constexpr std::size_t kTextChars = 256;

bool OnCoverPage(const PageRecord* page) {
    const std::uint16_t id = page->pageId;
    return id == kPageCover || id == kPageMark || id == kPageBackCover || id == kPageReverseCover;
}

// The zeroed buffer yields an empty string when the load writes nothing, so callers can append or
// draw the result without a test.
std::u16string StringOf(DriverContext* ctx, std::uint16_t id) {
    std::array<WCHAR, kTextChars> text{};
    ResLoadString(ctx, id, text.data(), static_cast<std::int32_t>(text.size()), 0);
    return std::u16string(text.data());
}

// The item's option value, narrowed to 16 bits, is turned into a tray number; a control without an
// item gives 0.
std::int32_t TrayOfControl(DriverContext* ctx, const ControlRecord* control) {
    if (!control->item) return 0;
    return static_cast<std::int32_t>(UcfTrayNumber(static_cast<std::uint16_t>(ItmGetOptionValue(ctx, control->item))));
}

// Nodes whose low type byte is 1 or 2 and that have values can be walked. Any other node gives
// null, which makes the caller's loop run zero times and leaves its box empty.
const void* FirstEntry(const OptionNode* node) {
    const std::uint32_t kind = node ? node->type & 0xFF : 0;
    return node && node->values && (kind == 1 || kind == 2) ? DescLink<ValueEntry>(node->values) : nullptr;
}

// The note a chapter tray's entry carries (0 none): the device's chapter-separator trays and
// the trays set up as such.
std::uint16_t ChapterTrayNote(DriverContext* ctx, std::uint64_t stored, std::uint16_t option) {
    const std::uint32_t trayMax = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_wdmChapterTrayMax));
    const std::uint8_t bits = DmGetBidiFuncBits(ctx);
    // The tray's bit in the separator masks: tray 3 gives 0x8. The modulo keeps the shift below
    // 32, because shifting a 32-bit value by 32 or more is undefined.
    const std::uint32_t bit = 1u << (UcfTrayNumber(option) % 32);
    struct Separator {
        std::uint16_t defaultTray, mask;
        std::uint8_t functionBit;
        std::uint32_t minimum;
        std::uint16_t note;
    };
    constexpr Separator kSeparators[] = {
        {ITM_zdmChapterDefTray1, ITM_zdmTrayChapterSep1, 0x04, 1, 912},
        {ITM_zdmChapterDefTray2, ITM_zdmTrayChapterSep2, 0x08, 2, 913},
        {ITM_zdmChapterDefTray3, ITM_zdmTrayChapterSep3, 0x10, 3, 914},
    };
    for (const Separator& s : kSeparators) {
        const std::uint64_t device = trayMax >= s.minimum ? ItmGetRawValue(ctx, s.defaultTray) : 0;
        // A row matches either when the tray is the device's separator tray and its function bit
        // is set, or when the tray's bit is in the row's mask. The first match wins, so a tray
        // matching rows one and two carries note 912.
        if ((stored == device && (bits & s.functionBit)) || (ItmGetRawValue(ctx, s.mask) & bit)) return s.note;
    }
    return 0;
}

// A tray box filled from its option's values the rules allow, each with its note.
std::int32_t FillTrayCombo(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint16_t defaultTray,
                           std::uint8_t functionBit, std::uint16_t note) {
    if (!control->hwnd) return 1;
    // Emptying the box first keeps a second fill from doubling its entries.
    SendMessageW(control->hwnd, CB_RESETCONTENT, 0, 0);
    const auto* node = static_cast<const OptionNode*>(control->node);
    for (const void* entry = FirstEntry(node); entry; entry = ItmGetNextNodeEntry(node, entry)) {
        const std::uint16_t option = ItmGetNodeEntryValue(node, entry);
        // Option 0 ends the list, even if the node has entries behind it.
        if (option == 0) break;
        if (RuleIsExcluded(node, option, ctx) == 1) continue;
        std::u16string text = StringOf(ctx, option);
        // The notes compare against raw item values, so the option is converted to its stored form
        // first. Without an item the option stands for itself.
        const std::uint64_t stored = control->item ? ItmToStoredValue(ctx, control->item, option) : option;
        std::uint16_t shown = 0;
        // The chapter tray box takes its note from the separator table and ignores the last three
        // parameters, which is why its caller passes zeros.
        if (control->controlId == kChapterTray) shown = ChapterTrayNote(ctx, stored, option);
        else if ((DmGetBidiFuncBits(ctx) & functionBit) && stored == ItmGetRawValue(ctx, defaultTray)) shown = note;
        if (shown) text += kNoteGap + StringOf(ctx, shown);
        const LRESULT at = SendMessageW(control->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Excluded options are skipped, so a position does not tell which option it shows; the
        // item data carries the option instead. A negative answer means the string was not added
        // and there is no entry to tag.
        if (at >= 0) SendMessageW(control->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(at), option);
    }
    // The reset dropped the selection, so it is set again once the entries are in.
    CtlSelectComboByValue(ctx, page, control);
    return 1;
}

// Digits and the minus sign are plain ASCII, so widening char by char gives valid UTF-16.
std::u16string Decimal(std::int32_t n) {
    std::u16string s;
    for (const char c : std::to_string(n)) s += static_cast<char16_t>(c);
    return s;
}

// One row of the chapter list: number, page (or range), kind, tray, print setting.
void DrawChapterRow(DriverContext* ctx, const PageRecord* page, const DRAWITEMSTRUCT& item) {
    const bool focus = (item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS);
    // A mere focus change toggles the rectangle and leaves the row's pixels alone: DrawFocusRect
    // works by XOR, so a second call on the same rectangle removes it. An itemID of -1 means the
    // list is empty and has no row to draw.
    if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || item.itemID == static_cast<UINT>(-1)) {
        if (focus) DrawFocusRect(item.hDC, &item.rcItem);
        return;
    }
    const bool overview = page->pageId == kPageOverview;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // The overview uses the disabled look for selected and unselected rows alike, since its list
    // is not for editing.
    const COLORREF back = GetSysColor(overview ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = GetSysColor(overview ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    const auto index = static_cast<std::int32_t>(item.itemID);
    const ChapterEntry* row = UcfGetChapterEntry(ctx, index);
    std::u16string cells[5];
    cells[0] = Decimal(index + 1);
    // A row without an entry, or with page 0, shows its number and leaves the other four cells
    // empty.
    if (row && row->page) {
        // Kind 3 shows its text, cut to 16 characters; other kinds show the page number.
        cells[1] = row->kind == 3 ? std::u16string(row->text, std::char_traits<WCHAR>::length(row->text)).substr(0, 16)
                                  : Decimal(row->page);
        constexpr std::uint16_t kKindNames[] = {906, 907, 908, 13535};
        // The clamp keeps the index inside the four names, so a kind above 3 takes the last one.
        cells[2] = StringOf(ctx, kKindNames[std::min<std::uint8_t>(row->kind, 3)]);
        // Kinds 1 and 2 leave the tray and print-setting cells empty.
        if (row->kind != 1 && row->kind != 2) {
            // The tray box's own item is preferred; when the box is not found or has no item, the
            // descriptor is looked up by id. If that fails too, the option is 0.
            const ControlRecord* trayBox = CtxFindControl(ctx, nullptr, kChapterTray);
            const ItemDescriptor* trayItem =
                trayBox && trayBox->item ? trayBox->item : ItmFindDescriptor(ctx, ITM_wdmChapterTray);
            const std::uint64_t option =
                trayItem ? ItmToOptionValue(ctx, trayItem, static_cast<std::uint16_t>(row->tray)) : 0;
            cells[3] = StringOf(ctx, static_cast<std::uint16_t>(option));
            constexpr std::uint16_t kPrintNames[] = {915, 909, 910};
            cells[4] = StringOf(ctx, kPrintNames[std::min<std::uint8_t>(row->print, 2)]);
        }
    }
    const RECT r = item.rcItem;
    const LONG w = r.left + r.right;
    // Column starts are laid out for a row 320 units wide and scaled to the real one: with left 0
    // and right 640 they fall at 48, 100, 284 and 492.
    const LONG starts[5] = {0, 24 * w / 320, 50 * w / 320, 142 * w / 320, 246 * w / 320};
    const COLORREF oldBack = SetBkColor(item.hDC, back), oldFore = SetTextColor(item.hDC, fore);
    // With no text, the opaque flag makes this a plain fill of the row in the background colour.
    ExtTextOutW(item.hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    for (int c = 0; c < 5; ++c) {
        // A cell reaches to the row's right edge and is painted opaque, so it wipes what the cell
        // before it let run over. This works from left to right; another order would erase
        // finished cells.
        RECT cell{c == 0 ? r.left : starts[c], r.top, r.right, r.bottom};
        SIZE extent{};
        GetTextExtentPoint32W(item.hDC, cells[c].c_str(), static_cast<int>(cells[c].size()), &extent);
        // Centres the text vertically: a row 20 high with text 14 high starts 3 below the top.
        const int y = static_cast<int>(r.top + (r.bottom - r.top - extent.cy) / 2);
        ExtTextOutW(item.hDC, cell.left + 2, y, ETO_CLIPPED | ETO_OPAQUE, &cell, cells[c].c_str(),
                    static_cast<UINT>(cells[c].size()), nullptr);
    }
    UiDrawRowRules(item.hDC, r, fore, starts + 1, 4);
    // The device context belongs to the list box, so its colours are put back before returning.
    SetBkColor(item.hDC, oldBack);
    SetTextColor(item.hDC, oldFore);
    // The focus rectangle comes last, because the fills above would cover it.
    if (focus) DrawFocusRect(item.hDC, &item.rcItem);
}

// The list shows wdmChapterMax rows whatever is used; the rows are drawn from the array.
std::int32_t FillChapterList(DriverContext* ctx, ControlRecord* control) {
    if (!control->hwnd) return 1;
    SendMessageW(control->hwnd, LB_RESETCONTENT, 0, 0);
    CtxFireModuleEvent(ctx, 11, nullptr);
    // The row count is the low 16 bits of the item.
    const auto rows = static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_wdmChapterMax) & 0xFFFF);
    for (std::int32_t i = 0; i < rows; ++i)
        SendMessageW(control->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
    // LB_RESETCONTENT cleared the selection, so the list starts again on its first row.
    SendMessageW(control->hwnd, LB_SETCURSEL, 0, 0);
    InvalidateRect(control->hwnd, nullptr, FALSE);
    return 1;
}

ControlRecord* ChapterList(DriverContext* ctx, PageRecord* page) {
    ControlRecord* list = CtxFindControl(ctx, page, kChapterList);
    return list && list->hwnd ? list : nullptr;
}

// A negative row is raised to 0, because LB_SETCURSEL with -1 would clear the selection. The
// message sends no LBN_SELCHANGE, so the page is refreshed here, and the list is invalidated
// because its rows are drawn from the entries.
void SelectRow(DriverContext* ctx, PageRecord* page, std::int32_t row) {
    if (ControlRecord* list = ChapterList(ctx, page)) {
        SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(std::max(row, 0)), 0);
        InvalidateRect(list->hwnd, nullptr, FALSE);
    }
    UiRefreshPage(ctx, page, 1);
}

void AddTypedPages(DriverContext* ctx, PageRecord* page) {
    // One character more than an entry's limit leaves room for the terminator.
    std::array<WCHAR, kChapterEntryChars + 1> text{};
    ItmGetControlString(ctx, kPagesEntry, text.data(), text.size());
    std::int32_t select = 0;
    // A non-zero answer is itself the id of the message to show. The focus then returns to the
    // typed pages, and the list and its selection stay as they were.
    const std::uint16_t refused = UcfChapterAddPages(ctx, text.data(), &select);
    if (refused) {
        MsgShow(ctx, page->hwnd, refused, MB_ICONWARNING, MB_OK);
        if (const ControlRecord* entry = CtxFindControl(ctx, page, kPagesEntry); entry && entry->hwnd)
            SetFocus(entry->hwnd);
        return;
    }
    SelectRow(ctx, page, select);
}

void DeleteSelectedRow(DriverContext* ctx, PageRecord* page) {
    if (MsgShow(ctx, page->hwnd, kMsgConfirmDelete, 0, MB_OKCANCEL) != IDOK) return;
    ControlRecord* list = ChapterList(ctx, page);
    // A missing list counts as no selection, so the test below covers both cases.
    const LRESULT selected = list ? SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0) : LB_ERR;
    std::int32_t select = 0;
    // A deletion that answers non-zero ends here, without moving the selection or refreshing the
    // page.
    if (selected == LB_ERR || UcfChapterDeleteRow(ctx, static_cast<std::int32_t>(selected), &select) != 0) return;
    SelectRow(ctx, page, select);
}

void DeleteAllRows(DriverContext* ctx, PageRecord* page) {
    if (MsgShow(ctx, page->hwnd, kMsgConfirmDeleteAll, 0, MB_OKCANCEL) != IDOK) return;
    UcfChapterDeleteAll(ctx);
    SelectRow(ctx, page, 0);
}

// Switching chapters on while the paper source is one of the chapters' trays warns once.
void CheckChapterSwitch(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    // The button already shows its new state while the item still holds the old one. Comparing the
    // two finds the change from off to on, so this must run before the command is stored.
    if (!control->hwnd || !control->item || SendMessageW(control->hwnd, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
    if (ItmGetRawValue(ctx, static_cast<std::uint16_t>(control->item->id)) != 0) return;
    const std::uint64_t source = ItmGetRawValue(ctx, ITM_dmDefaultSource);
    // The automatic source names no particular tray, so it cannot clash with a chapter's.
    if (source == DMBIN_AUTO) return;
    // The walk ends at the first null entry. Rows with page 0 are passed over, and the first clash
    // returns, so several matching rows still give one warning.
    for (std::int32_t i = 0; const ChapterEntry* row = UcfGetChapterEntry(ctx, i); ++i)
        if (row->page && static_cast<std::uint16_t>(row->tray) == source) {
            MsgShow(ctx, page->hwnd, kMsgSourceIsChapterTray, MB_ICONWARNING, MB_OK);
            return;
        }
}

// Tray boxes act on WM_INITDIALOG alone, each with its own default-tray item, function bit and
// note, while the labels are handed whatever message arrives. Labels differ in the painter chosen:
// full, without media, or name only.
std::int32_t CoverMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message) {
    switch (control->controlId) {
        case 2440:
        case 2752:
            return message == WM_INITDIALOG ? FillTrayCombo(ctx, page, control, ITM_zdmCoverDefTray, 0x01, 916) : 0;
        case 2443: return message == WM_INITDIALOG ? FillTrayCombo(ctx, page, control, ITM_zdmMPDefTray, 0x02, 911) : 0;
        case 2846:
            return message == WM_INITDIALOG ? FillTrayCombo(ctx, page, control, ITM_zdmReverseCoverDefTray, 0x40, 919)
                                            : 0;
        case 2458:
        case 2462:
        case 2518:
        case 2754:
        case 2847: return UiPaintTrayLabel(ctx, page, control, message, TrayOfControl(ctx, control));
        case 2459:
        case 2519:
        case 2760:
        case 2848: return UiPaintTrayLabelNoMedia(ctx, page, control, message, TrayOfControl(ctx, control));
        case 2463: return UiPaintTrayLabelNameOnly(ctx, page, control, message, TrayOfControl(ctx, control));
        default: return 0;
    }
}

std::int32_t ChapterMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                            std::uintptr_t wParam, std::intptr_t lParam) {
    const std::uint16_t id = control->controlId;
    if (id == kPagesEntry && message == WM_INITDIALOG && page->pageId == kPageChapter) {
        // The typed pages start empty when the dialog opens; the 0 leaves the message unclaimed.
        ItmSetControlString(ctx, kPagesEntry, u"");
        return 0;
    }
    if (id == 2782) return UiPaintTrayLabelNoMedia(ctx, page, control, message, TrayOfControl(ctx, control));
    if (id == 2772 || id == 2462) return UiPaintTrayLabel(ctx, page, control, message, TrayOfControl(ctx, control));
    if (id == 2463) return UiPaintTrayLabelNameOnly(ctx, page, control, message, TrayOfControl(ctx, control));
    if ((id == kChapterList && page->pageId == kPageChapter) || (id == kOverviewList && page->pageId == kPageOverview)) {
        if (message == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // WM_DRAWITEM goes to the parent window for its owner-drawn children, so the window is
            // compared to keep this list from drawing another control's item.
            if (!item || item->hwndItem != control->hwnd) return 0;
            DrawChapterRow(ctx, page, *item);
            return 1;
        }
        if (message == WM_INITDIALOG) return FillChapterList(ctx, control);
        // The delete button's state depends on the selected row, so a new selection refreshes the
        // page.
        if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) UiRefreshPage(ctx, page, 1);
        return 0;
    }
    if (id == kChapterSwitch && page->pageId == kPageOverview && message == WM_COMMAND) {
        // The check may warn but does not claim the command, so the switch still goes on.
        CheckChapterSwitch(ctx, page, control);
        return 0;
    }
    if (id == kChapterTray && page->pageId == kPageChapter && message == WM_INITDIALOG)
        return FillTrayCombo(ctx, page, control, 0, 0, 0);
    return 0;
}

}  // namespace

std::int32_t UcfChapterUiNotify(DriverContext* ctx, std::uint16_t code, void* state) {
    // Codes outside 300 to 302 go on to the core. The three commands need the chapter page's
    // window, and answer 1 even when it is closed.
    if (code < kNotifyAdd || code > kNotifyDeleteAll) return UcfChapterNotify(ctx, code, state);
    PageRecord* page = CtxFindPage(ctx, kPageChapter);
    if (!page || !page->hwnd) return 1;
    if (code == kNotifyAdd) AddTypedPages(ctx, page);
    else if (code == kNotifyDelete) DeleteSelectedRow(ctx, page);
    else DeleteAllRows(ctx, page);
    return 1;
}

std::int32_t UcfChapterMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                   std::uintptr_t wParam, std::intptr_t lParam, void*) {
    if (!ctx || !page || !control) return 0;
    // A command is offered to controls other than its sender, so one carrying a different id is
    // dropped here.
    if (message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
    if (OnCoverPage(page)) return CoverMessage(ctx, page, control, message);
    if (page->pageId == kPageChapter || page->pageId == kPageOverview)
        return ChapterMessage(ctx, page, control, message, wParam, lParam);
    return 0;
}

std::int32_t UcfChapterUiEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state) {
    if (event != kEventControlState) return UcfChapterSheetEvent(ctx, event, data, state);
    auto* record = static_cast<ControlStateEvent*>(data);
    ControlRecord* control = record ? record->control : nullptr;
    if (!control || control->controlId != kDeleteButton) return 0;
    // Greyed while no used row is selected; a used row selected enables it again.
    ControlRecord* list = CtxFindControl(ctx, record->page, kChapterList);
    // No list or no window reads as no selection, which greys the button.
    const LRESULT selected = list && list->hwnd ? SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0) : LB_ERR;
    const bool greyed = selected == LB_ERR || !UcfGetChapterEntry(ctx, static_cast<std::int32_t>(selected));
    // 0xFFF3 clears bits 2 and 3 before bit 2 is set for grey: a state of 0xD becomes 0x5 when
    // greyed and 0x1 when enabled.
    control->state = static_cast<std::uint16_t>((control->state & 0xFFF3u) | (greyed ? 1u << 2 : 0u));
    record->handled = 1;
    return 1;
}
