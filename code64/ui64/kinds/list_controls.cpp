/*
 * Fills, selects and paints list controls whose entries carry an option value as item data, and
 * turns the user's pick into a stored value. Filling walks the offered values; selecting searches
 * the entries' data for the item's current value. In combo boxes and plain lists a new pick is
 * either refused with a message box or handed to the commit code, while a check list stores its
 * Boolean directly. One message table per control family lets the same helpers drive both. Texts
 * pass through the shared ctx->work->textBuffer, so each must be used before the next is loaded.
 */
#include "kinds/list_controls.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "resources/color_adjust.h"
#include "resources/picture_compositor.h"
#include "sheets/hover_help.h"
#include "sheets/value_commit.h"
#include "zunt/items/control_blocks.h"

#include "controls/wincontrols.h"
#include "dialogs/msgbox.h"
#include "gdi/wingdi.h"

#include <string>

using kinds::IsGreyed;
using kinds::IsValueDisabled;
using kinds::NodeOf;

namespace {

// Handed to ResLoadString as the capacity of ctx->work->textBuffer, so the two sizes have to
// agree.
constexpr std::int32_t kTextCapacity = 1025;

// The messages of the two list families, so one walk serves both.
struct ListMessages {
    // The order of these fields must match the two initialisers below, which fill them by
    // position.
    UINT reset, add, setData, getData, count, getSel, setSel;
    LRESULT error;
};
constexpr ListMessages kCombo{CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA,
                              CB_GETCOUNT,     CB_GETCURSEL, CB_SETCURSEL,   CB_ERR};
constexpr ListMessages kList{LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA,
                             LB_GETCOUNT,     LB_GETCURSEL, LB_SETCURSEL,   LB_ERR};

// Reads the item without a null test, so callers check control->item first.
bool IsSixteenBit(const ItemDescriptor* item) {
    const std::uint32_t type = ItmTypeValueType(item->type);
    return type == kValueSigned16 || type == kValueUnsigned16;
}

// The value an entry's data is compared with: the low 16 bits for 16-bit items in a combo
// box, else the 32-bit value.
std::uint32_t ComparedValue(std::uint64_t value, bool sixteen) {
    // Entry data comes from 16-bit option values, so a 16-bit item has to be cut the same way
    // before it can match. For such an item 0xFFFFFFFF becomes 0xFFFF, which an entry holding
    // 65535 matches; uncut, the two would differ.
    return sixteen ? static_cast<std::uint16_t>(value) : static_cast<std::uint32_t>(value);
}

// The first entry whose data is `value`, or -1.
LRESULT FindEntry(HWND window, const ListMessages& m, std::uint32_t value) {
    // A failed count comes back as -1, so the loop does not run and the result is "not found".
    // With duplicate data the lowest index wins.
    const LRESULT count = SendMessageW(window, m.count, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (static_cast<std::uint32_t>(SendMessageW(window, m.getData, static_cast<WPARAM>(i), 0)) == value) return i;
    return -1;
}

// Selects the first entry whose data is `value` when it is not selected yet; clears the
// selection when no entry holds it.
void SelectEntryByValue(HWND window, const ListMessages& m, std::uint32_t value) {
    const LRESULT entry = FindEntry(window, m, value);
    if (entry < 0) {
        // An index of -1 is the documented way to clear the selection in both families. The
        // message then returns the error code even on success, so its result is not tested.
        SendMessageW(window, m.setSel, static_cast<WPARAM>(-1), 0);
        return;
    }
    // An entry that is already selected is left alone. Setting the selection by message sends no
    // selection-change notification, so this cannot re-enter the command handlers.
    if (SendMessageW(window, m.getSel, 0, 0) != entry) SendMessageW(window, m.setSel, static_cast<WPARAM>(entry), 0);
}

// The entries of the control's option: labelled (or empty for the owner-drawn pictures),
// each carrying its value.
void FillEntries(DriverContext* ctx, ControlRecord* control, const ListMessages& m, bool labels) {
    // Emptying first lets the fill be repeated without doubling the entries. It also drops the
    // selection, so a caller that wants one must select again afterwards.
    SendMessageW(control->hwnd, m.reset, 0, 0);
    WCHAR* text = ctx->work->textBuffer;
    kinds::ForEachOfferedValue(ctx, NodeOf(control), [&](std::uint16_t value) {
        text[0] = 0;
        if (labels) ResLoadString(ctx, value, text, kTextCapacity, 1);
        // The data is attached through the index the add returns, not through a running counter,
        // because a sorted list may insert the entry anywhere. Negative results, which include the
        // out-of-space code as well as the plain error, are skipped.
        const LRESULT index = SendMessageW(control->hwnd, m.add, 0, reinterpret_cast<LPARAM>(text));
        if (index != m.error && index >= 0) SendMessageW(control->hwnd, m.setData, static_cast<WPARAM>(index), value);
    });
}

// The result may be null; the callers test it before reading a field.
const ListOptionBlock* OptionBlockOf(const ControlRecord* control) {
    return static_cast<const ListOptionBlock*>(CtlGetExtraData(control, 4));
}

// A disabled value that the control refuses: it names a message and asks for refusal.
bool Refuses(DriverContext* ctx, const ControlRecord* control, std::uint16_t value) {
    // A refusal needs the option block, its refuseDisabled flag, a message to show and a disabled
    // value. Without a messageId a disabled value is therefore accepted like any other. The rules
    // are asked last, only when the control could refuse at all.
    const ListOptionBlock* block = OptionBlockOf(control);
    return block && block->refuseDisabled && control->messageId && IsValueDisabled(ctx, control, value);
}

// The refusal box, then the entry of the value kept selected again.
void Refuse(DriverContext* ctx, ControlRecord* control, const ListMessages& m, std::uint32_t kept) {
    // The control already shows the refused entry when this runs, so the old selection has to be
    // put back by hand. For a combo box `kept` must already be cut by ComparedValue, since
    // FindEntry compares it as it stands. When no entry holds it, the selection is not touched.
    WCHAR* text = ctx->work->textBuffer;
    text[0] = 0;
    ResLoadString(ctx, control->messageId, text, kTextCapacity, 0);
    MessageBoxW(control->hwnd, text, u"Information", MB_ICONINFORMATION);
    const LRESULT entry = FindEntry(control->hwnd, m, kept);
    if (entry >= 0) SendMessageW(control->hwnd, m.setSel, static_cast<WPARAM>(entry), 0);
}

std::int32_t TextHeight(HDC dc) {
    SIZE size{};
    UiGetTextExtent(dc, nullptr, &size);
    return size.cy;
}

// An entry's text one entry-height right of its left edge, with `picture` in the square
// at the left edge; the sheet's paint DC is the item DC while the picture is drawn.
void DrawWithPicture(DriverContext* ctx, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT& item,
                     const WCHAR* text, std::uint16_t picture) {
    // The picture square is as wide as the entry is high. For an entry from 100 to 120 and text 14
    // high, side is 20, the text starts 20 right of the left edge and y is (20 - 14) / 2 + 100 =
    // 103.
    const RECT& r = item.rcItem;
    const int side = r.bottom - r.top;
    const int y = (r.bottom - r.top - TextHeight(item.hDC)) / 2 + r.top;
    // ETO_OPAQUE fills the entire entry with the background colour, so the text must come before
    // the picture; the other way round it would wipe the picture out.
    ExtTextOutW(item.hDC, r.left + side, y, ETO_CLIPPED | ETO_OPAQUE, &r, text,
                static_cast<UINT>(std::char_traits<WCHAR>::length(text)), nullptr);
    const RECT square{r.left, r.top, r.left + side, r.bottom};
    // The item DC is valid only while WM_DRAWITEM is handled, so the field is set just for this
    // one call and cleared right after it.
    ctx->work->frame.paintDc = item.hDC;
    ResDrawComposedPicture(ctx, nullptr, page, control->hwnd, &square, picture, 1, 0);
    ctx->work->frame.paintDc = nullptr;
}

// The opaque text output also paints the background, so the combo box needs no separate fill; an
// empty text still clears the entry.
void DrawPlain(const DRAWITEMSTRUCT& item, const WCHAR* text) {
    const RECT& r = item.rcItem;
    const int y = (r.bottom - r.top - TextHeight(item.hDC)) / 2 + r.top;
    ExtTextOutW(item.hDC, r.left, y, ETO_CLIPPED | ETO_OPAQUE, &r, text,
                static_cast<UINT>(std::char_traits<WCHAR>::length(text)), nullptr);
}

// DrawFocusRect inverts pixels, so a second call on the same rectangle erases the first. A change
// of focus alone repaints nothing else, and this toggles the frame on or off. After a full repaint
// the frame is gone, and ODS_FOCUS brings it back. It therefore has to run after the entry's
// background is painted.
void DrawFocus(const DRAWITEMSTRUCT& item) {
    if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
}

// The list colour of a picture or check list: the button face while greyed, else white.
std::int32_t ListColour(DriverContext* ctx, PageRecord* page, ControlRecord* control, LPARAM lParam) {
    // lParam is the window handle of the list being coloured; another list on the page is left
    // alone. Neither brush is created here, so there is nothing to delete.
    if (reinterpret_cast<HWND>(lParam) != control->hwnd || !page || !page->hwnd) return 0;
    void* brush = IsGreyed(control) ? ctx->work->frame.faceBrush : GetStockObject(WHITE_BRUSH);
    SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
    return 1;
}

// The check list's item of entry `index`; 0 past the end of its array.
std::uint16_t CheckListItem(const ControlRecord* control, LRESULT index) {
    // The array has no stored length and ends with a 0, so it is walked from the start rather than
    // indexed. For {5, 9, 0}, index 1 gives 9 and index 2 stops at the terminator and gives 0,
    // which callers take as "no item".
    const auto* ids = static_cast<const std::uint16_t*>(control->extra);
    if (!ids || index < 0) return 0;
    for (LRESULT i = 0; ids[i]; ++i)
        if (i == index) return ids[i];
    return 0;
}

// Covers the pointers that nearly every function here follows. It does not cover control->item,
// which is tested separately where it is needed.
bool Usable(const DriverContext* ctx, const ControlRecord* control) {
    return ctx && ctx->work && control && control->hwnd;
}

}  // namespace

// The fill comes first, because it clears the selection and the search needs the entries.
std::int32_t CtlComboInit(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return 0;
    FillEntries(ctx, control, kCombo, true);
    CtlSelectComboByValue(ctx, page, control);
    return 0;
}

void CtlSelectComboByValue(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    SelectEntryByValue(control->hwnd, kCombo,
                       ComparedValue(ItmGetOptionValue(ctx, control->item), IsSixteenBit(control->item)));
}

void CtlComboRefreshIfChanged(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    // The change mark is only read here and stays set. An item without it costs no search through
    // the entries.
    if (!Usable(ctx, control) || !control->item || !(control->item->flags & kGroupChangeMarkMask)) return;
    const std::uint32_t value = ComparedValue(ItmGetOptionValue(ctx, control->item), IsSixteenBit(control->item));
    const LRESULT entry = FindEntry(control->hwnd, kCombo, value);
    if (entry >= 0 && SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0) != entry)
        SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
}

std::int32_t CtlComboCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (UiGetNotifyCode(wParam) != CBN_SELCHANGE || !Usable(ctx, control) || !page) return 0;
    // A selection change from a page that is not the current one is ignored and stores nothing.
    if (page->pageId != ctx->currentPage) return 0;
    const bool sixteen = control->item && IsSixteenBit(control->item);
    // Read before any commit, because it serves three times: as the entry to return to after a
    // refusal, to recognise the same pick, and to see afterwards whether the commit changed
    // anything.
    const std::uint32_t old = ComparedValue(ItmGetControlValue(ctx, control), sixteen);
    const LRESULT selected = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return 0;
    const auto chosen = static_cast<std::uint32_t>(SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    if (Refuses(ctx, control, static_cast<std::uint16_t>(chosen))) {
        Refuse(ctx, control, kCombo, old);
        return 1;
    }
    if (ComparedValue(chosen, sixteen) == old) {
        // The same value again: its alerts and actions run once more.
        UiCommitControlValue(ctx, page, control, 0, 0);
        return 1;
    }
    UiCommitControlValueAs(ctx, page, control, chosen);
    // The value is read back instead of trusting the pick, since the commit may leave the old one
    // in place. With 3 stored and 5 picked, the event fires if the item now reads 5 and stays
    // silent if it still reads 3.
    if (ComparedValue(ItmGetControlValue(ctx, control), sixteen) != old) {
        kinds::ControlEvent event{control};
        CtxFireModuleEvent(ctx, kinds::kEventComboChanged, &event);
    }
    return 1;
}

std::int32_t CtlComboDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM,
                              LPARAM lParam) {
    if (message != WM_DRAWITEM || !Usable(ctx, control) || !lParam) return 0;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // An action of ODA_FOCUS alone skips the painting and reaches only DrawFocus at the end.
    if (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        COLORREF back = GetSysColor(COLOR_WINDOW);
        const bool selected = (item.itemState & ODS_SELECTED) != 0;
        // Greyed wins over selected, so a greyed box shows no highlight and asks for no hint.
        if (IsGreyed(control)) {
            back = GetSysColor(COLOR_BTNFACE);
        } else if (selected) {
            back = GetSysColor(COLOR_HIGHLIGHT);
            // An entry of the dropped list under the mouse: its hint (the box's own field
            // is no entry of the list).
            if (SendMessageW(control->hwnd, CB_GETDROPPEDSTATE, 0, 0) && !(item.itemState & ODS_COMBOBOXEDIT) && page &&
                page->hwnd) {
                RECT box{};
                GetWindowRect(control->hwnd, &box);
                // GetWindowRect gives screen coordinates. Mapping from a null window turns them
                // into the page's client coordinates, with the RECT treated as two points.
                MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&box), 2);
                // The entry's rectangle is relative to the dropped list, so the box's bottom edge
                // is added. With that edge at 60 and an entry top of 32, the hint is placed at y =
                // 92.
                UiShowHoverHelp(ctx, control, page->hwnd, box.right, box.bottom + item.rcItem.top,
                                static_cast<std::int32_t>(item.itemID));
            }
        }
        const COLORREF oldBack = SetBkColor(item.hDC, back);
        WCHAR* text = ctx->work->textBuffer;
        // A combo box without a selection sends itemID -1. No text is fetched then, and the empty
        // string left here still paints the background.
        text[0] = 0;
        if (static_cast<int>(item.itemID) >= 0)
            SendMessageW(control->hwnd, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
        // 0 ends the option's value list and is never filled in as an entry, so it serves as "no
        // value" for both picture lookups below.
        const auto value = static_cast<std::uint16_t>(item.itemData);
        const ListOptionBlock* block = OptionBlockOf(control);
        // The disabled look needs its own picture as well as the refusal flag. Without one, a
        // disabled value is drawn like an ordinary entry.
        if (value && block && block->refuseDisabled && block->disabledPicture && IsValueDisabled(ctx, control, value)) {
            SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
            DrawWithPicture(ctx, page, control, item, text, block->disabledPicture);
        } else {
            SetTextColor(item.hDC, GetSysColor(IsGreyed(control) ? COLOR_GRAYTEXT
                                               : selected       ? COLOR_HIGHLIGHTTEXT
                                                                : COLOR_MENUTEXT));
            if (const std::uint16_t picture = value ? ItmGetValuePicture(control, value) : 0)
                DrawWithPicture(ctx, page, control, item, text, picture);
            else
                DrawPlain(item, text);
        }
        SetTextColor(item.hDC, GetSysColor(COLOR_MENUTEXT));
        SetBkColor(item.hDC, oldBack);
    }
    DrawFocus(item);
    return 1;
}

// Unlike the combo box and the picture list, this fills without selecting; CtlSelectListByValue
// has to follow to show the current value.
std::int32_t CtlListInit(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return 0;
    FillEntries(ctx, control, kList, true);
    return 0;
}

void CtlSelectListByValue(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    // A list compares the whole 32-bit value (a combo box cuts 16-bit items).
    SelectEntryByValue(control->hwnd, kList, static_cast<std::uint32_t>(ItmGetOptionValue(ctx, control->item)));
}

std::int32_t CtlListCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (UiGetNotifyCode(wParam) != LBN_SELCHANGE || !Usable(ctx, control)) return 0;
    const LRESULT selected = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR) return 0;
    const auto chosen = static_cast<std::uint32_t>(SendMessageW(control->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    const auto old = static_cast<std::uint32_t>(ItmGetControlValue(ctx, control));
    // Picking the stored value again ends here, before the refusal test, and runs no alerts. The
    // combo box differs: there the same pick runs them once more.
    if (chosen == old) return 0;
    if (!Refuses(ctx, control, static_cast<std::uint16_t>(chosen))) {
        UiCommitControlValueAs(ctx, page, control, chosen);
        return 1;
    }
    Refuse(ctx, control, kList, old);
    return 1;
}

// The entries get empty strings, as their data alone identifies the picture to draw.
std::int32_t CtlPictureListInit(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return 0;
    FillEntries(ctx, control, kList, false);
    CtlSelectListByValue(ctx, page, control);
    return 0;
}

std::int32_t CtlPictureListMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                   WPARAM, LPARAM lParam) {
    if (!Usable(ctx, control)) return 0;
    if (message == WM_CTLCOLORLISTBOX) return ListColour(ctx, page, control, lParam);
    if (message != WM_DRAWITEM || !lParam) return 0;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Entries without a value are not painted, but their focus frame is still handled below.
    if ((item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item.itemData != 0) {
        const bool selected = (item.itemState & ODS_SELECTED) != 0;
        const COLORREF back = GetSysColor(IsGreyed(control) ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        HBRUSH brush = CreateSolidBrush(back);
        FillRect(item.hDC, &item.rcItem, brush);
        DeleteObject(brush);
        const auto value = static_cast<std::uint16_t>(item.itemData);
        if (control->flags & CTLF_PICTURE_ENTRIES) {
            // The picture background colour is shared through ctx. It is set to the entry's colour
            // for this one draw and then put back, so later pictures do not inherit the highlight.
            const COLORREF kept = ResGetPictureBackColor(ctx);
            ResSetPictureBackColor(ctx, back);
            ResDrawPicturePiece(ctx, nullptr, page, item.hDC, &item.rcItem, 0, 0, value, 9, 0);
            ResSetPictureBackColor(ctx, kept);
        } else {
            const COLORREF oldBack = SetBkColor(item.hDC, back);
            WCHAR* text = ctx->work->textBuffer;
            text[0] = 0;
            SendMessageW(control->hwnd, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
            const ListOptionBlock* block = OptionBlockOf(control);
            if (block && block->refuseDisabled && block->disabledPicture && IsValueDisabled(ctx, control, value)) {
                SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
                DrawWithPicture(ctx, page, control, item, text, block->disabledPicture);
            } else {
                SetTextColor(item.hDC, GetSysColor(IsGreyed(control) ? COLOR_GRAYTEXT
                                                   : selected       ? COLOR_HIGHLIGHTTEXT
                                                                    : COLOR_MENUTEXT));
                DrawPlain(item, text);
            }
            SetTextColor(item.hDC, GetSysColor(COLOR_MENUTEXT));
            SetBkColor(item.hDC, oldBack);
        }
    }
    DrawFocus(item);
    return 1;
}

std::int32_t CtlCheckListMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                 WPARAM wParam, LPARAM lParam) {
    if (!Usable(ctx, control)) return 0;
    switch (message) {
        case WM_CTLCOLORLISTBOX:
            return ListColour(ctx, page, control, lParam);
        case WM_CHAR:
        // A space or a released mouse button toggles the entry that is selected at that moment.
        case WM_LBUTTONUP: {
            if (message == WM_CHAR && wParam != u' ') return 0;
            const LRESULT selected = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
            const std::uint16_t id = selected == LB_ERR ? 0 : CheckListItem(control, selected);
            // With no selection, or an entry past the end of the item array, id is 0 and nothing
            // is stored. Any value other than 0 counts as on, so 0 turns into 1, while 1 and 5
            // both turn into 0.
            if (id && !IsGreyed(control)) {
                // Stored directly: no alerts or actions.
                ItmSetValue(ctx, id, ItmGetValue(ctx, id) == 0 ? 1 : 0);
                // The direct store does not redraw the list, so the new check mark appears only
                // through this repaint.
                InvalidateRect(control->hwnd, nullptr, TRUE);
            }
            kinds::MarkSheetChanged(page);
            return 0;
        }
        case WM_DRAWITEM:
            break;
        default:
            return 0;
    }
    // For WM_DRAWITEM wParam carries the control's id, so drawing requests for other controls are
    // passed over.
    if (!lParam || LOWORD(wParam) != control->controlId) return 0;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || item.itemData == 0) return 0;
    // The entry's position picks the Boolean item, while its data picks the label and the disabled
    // rule. The array in control->extra therefore has to follow the order of the list's entries.
    const std::uint16_t id = CheckListItem(control, static_cast<LRESULT>(static_cast<int>(item.itemID)));
    const auto value = static_cast<std::uint16_t>(item.itemData);
    const bool on = id && ItmGetValue(ctx, id) != 0;
    // An entry looks greyed either with the entire control or on its own, when the rules disable
    // its value.
    const bool greyed = IsGreyed(control) || IsValueDisabled(ctx, control, value);
    const COLORREF back = GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW);
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(item.hDC, &item.rcItem, brush);
    DeleteObject(brush);
    const COLORREF oldBack = SetBkColor(item.hDC, back);
    const COLORREF oldText = SetTextColor(item.hDC, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    WCHAR* text = ctx->work->textBuffer;
    text[0] = 0;
    ResLoadString(ctx, value, text, kTextCapacity, 0);
    const RECT& r = item.rcItem;
    const int height = TextHeight(item.hDC);
    // The text starts two text heights in, 28 pixels for a height of 14, which leaves room for the
    // check picture. The opaque output covers the full entry, so the picture is drawn after it.
    ExtTextOutW(item.hDC, r.left + 2 * height, (r.bottom - r.top - height) / 2 + r.top, ETO_CLIPPED | ETO_OPAQUE, &r,
                text, static_cast<UINT>(std::char_traits<WCHAR>::length(text)), nullptr);
    const std::uint16_t picture = on ? (greyed ? kPictureCheckOnGrey : kPictureCheckOn)
                                     : (greyed ? kPictureCheckOffGrey : kPictureCheckOff);
    ResDrawPicturePiece(ctx, nullptr, page, item.hDC, &r, 0, 0, picture, 1, 0);
    SetTextColor(item.hDC, oldText);
    SetBkColor(item.hDC, oldBack);
    DrawFocus(item);
    return 1;
}
