/*
 * Answers the hit-test, press, release, paint and erase messages of pictures and painted sliders
 * for the window procedure in control_subclass.cpp. The hit test decides whether the point is hot,
 * switches the cursor kept in the shared frame state and places the hover help. The later release
 * takes that hot cursor as one sign of a click and looks up the control to act on. Tray pictures
 * go their own way: the value of the hot spot under the point is selected in a tray combo.
 * Painting hands its DC on through the frame state, so the DC is there only between BeginPaint and
 * EndPaint.
 */
#include "sheets/control_pictures.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "kinds/scroll_controls.h"
#include "previews/picture_preview.h"
#include "sheets/hover_help.h"
#include "zunt/model/model_tables.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "propsheet/prsht.h"

#include <vector>

namespace {

constexpr std::uint16_t kInTrayPicture = 2067, kOutTrayPicture = 3203, kPreviewPicture = 2039;
constexpr std::uint16_t kPictureListWithoutHotSpot = 2164;
constexpr std::uint16_t kInTraySelector = 2007, kOutTraySelector = 2066;
constexpr std::uint16_t kFeatureLocks = 2;
constexpr std::uint16_t kItemTrayLockBit = 10419, kItemLockedTray = 1202;
constexpr std::uint32_t kEventSliderReversed = 58;
// Pixels between the bottom edge of a picture or tray area and the anchor point of its hover help.
constexpr int kAnchorDrop = 4;

SheetFrameState& Frame(DriverContext* ctx) { return ctx->work->frame; }

bool IsTrayPicture(const ControlRecord* c) {
    return c->kind == kKindPicture && (c->controlId == kInTrayPicture || c->controlId == kOutTrayPicture);
}
bool IsPicture(const ControlRecord* c) { return c->kind == kKindPicture || c->kind == kKindValueIcon; }

// IsWindowVisible also looks at the parent windows, so a control on a page that is not showing
// fails here even when its record is not hidden.
bool Shown(const ControlRecord* c) {
    return c->hwnd && IsWindow(c->hwnd) && !kinds::IsHidden(c) && IsWindowVisible(c->hwnd);
}
bool Usable(const ControlRecord* c) { return Shown(c) && !kinds::IsGreyed(c) && IsWindowEnabled(c->hwnd); }

RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Equal rectangles count as holding each other, so a sibling of exactly the control's size is
// treated as a frame and not as a cover.
bool Holds(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Another window of the page takes the point: a later control of the table (tab controls
// aside), or a window of the page that is no control. A frame drawn around the control
// (a group box holding it) does not cover it.
bool CoveredAt(const PageRecord* page, const ControlRecord* control, POINT screen) {
    if (!page->hwnd) return false;
    const RECT own = ScreenRect(control->hwnd);
    for (HWND child = GetWindow(page->hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Subclassed controls keep their record in GWLP_USERDATA, so a non-zero value leaves the
        // window to the table loop below; this loop judges only the plain child windows.
        if (child == control->hwnd || GetWindowLongPtrW(child, GWLP_USERDATA) || !IsWindowVisible(child)) continue;
        const RECT rect = ScreenRect(child);
        if (PtInRect(&rect, screen) && !Holds(rect, own)) return true;
    }
    // Table order stands for stacking here: entries before the control are ignored, and only those
    // after it can cover the point.
    bool later = false;
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
        const ControlRecord& other = page->controls[i];
        if (&other == control) {
            later = true;
            continue;
        }
        if (!later || other.kind == kKindTabControl || !other.hwnd || kinds::IsHidden(&other)) continue;
        if (!IsWindowVisible(other.hwnd)) continue;
        const RECT rect = ScreenRect(other.hwnd);
        if (screen.x >= rect.left && screen.x <= rect.right && screen.y >= rect.top && screen.y <= rect.bottom)
            return true;
    }
    return false;
}

// The control a picture acts on: the control named by its link, else the next usable
// option button of the group its link names (after the one the item holds, wrapping);
// the picture itself when it has no link.
ControlRecord* ClickTarget(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!control->linkId) return control;
    // The link is read in two ways: its low 16 bits as a control id first, then the whole value as
    // the node id shared by a group of option buttons.
    const auto link = static_cast<std::uint16_t>(control->linkId);
    if (ControlRecord* named = CtxFindControl(ctx, page, link)) return named;
    std::vector<ControlRecord*> group;
    if (!CtxOwnPageTable(ctx->pages)) return control;
    for (std::int64_t p = 0; ctx->pages && p < ctx->pages->count; ++p) {
        PageRecord& each = ctx->pages->rows[p];
        for (std::int16_t i = 0; i < each.controlCount; ++i)
            if (each.controls[i].nodeId == control->linkId) group.push_back(&each.controls[i]);
    }
    // An index equal to the group's size means that no member is the current choice; the search
    // below then starts at 0.
    std::size_t current = group.size();
    for (std::size_t i = 0; i < group.size(); ++i) {
        ControlRecord* member = group[i];
        if (member->item &&
            member->controlId == static_cast<std::uint16_t>(ItmGetOptionValue(ctx, member->item))) {
            current = i;
            break;
        }
    }
    // With four buttons and the second one current (index 1), this tries 2 and 3, and the next
    // loop wraps round to 0. The current button is never returned, so a group in which only that
    // one is usable gives null.
    for (std::size_t i = current == group.size() ? 0 : current + 1; i < group.size(); ++i)
        if (Usable(group[i])) return group[i];
    for (std::size_t i = 0; i < group.size(); ++i)
        if (i != current && Usable(group[i])) return group[i];
    return nullptr;
}

// A tray area of the picture under the point (client coordinates of the picture; taken
// from the right edge for the picture drawn mirrored), when its selector can be used.
const HotSpotRow* TrayAreaAt(DriverContext* ctx, PageRecord* page, const ControlRecord* control, HWND window,
                             POINT client, bool input, RECT* area) {
    ControlRecord* selector = CtxFindControl(ctx, page, input ? kInTraySelector : kOutTraySelector);
    if (!selector || !selector->hwnd || !IsWindowEnabled(selector->hwnd)) return nullptr;
    POINT point = client;
    // The mirrored picture measures x from its right edge: in a client area 200 wide, a click at
    // 150 becomes -50. The area handed back uses the same origin, so a caller that wants client
    // coordinates has to add the width again.
    if (control->controlId == kOutTrayPicture) {
        RECT box{};
        GetClientRect(window, &box);
        point.x -= box.right;
    }
    const HotSpotRow* rows = input ? ItmGetInTrayPictureAreas() : ItmGetOutTrayPictureAreas();
    return CtlFindHotSpot(ctx, area, point, rows);
}

// A settings picture's value whose placement rectangle holds the point.
bool OverPlacedValue(DriverContext* ctx, const ControlRecord* control, POINT client) {
    const OptionNode* node = kinds::NodeOf(control);
    if (!node || !node->values) return false;
    bool hot = false;
    kinds::ForEachOfferedValue(ctx, node, [&](std::uint16_t value) {
        // Once one rectangle has matched, the remaining values are passed over; a value disabled
        // by the rules never makes the picture hot.
        if (hot || RuleIsDisabled(node, value, ctx)) return;
        for (const BitmapPlacementRow* row = ItmGetBitmapPlacementTable(); row && row->picture; ++row) {
            if (row->picture != value) continue;
            // PtInRect leaves out the right and bottom edges, so a row with x 10 and width 20
            // takes the points 10 to 29.
            const RECT rect{row->x, row->y, row->x + row->width, row->y + row->height};
            if (PtInRect(&rect, client)) hot = true;
        }
    });
    return hot;
}

// The lock of the paper source: the only tray a locked printer may be given.
bool TrayRefusedByLock(DriverContext* ctx, std::uint16_t tray) {
    // Without the lock feature or with the lock bit clear, no tray is refused.
    if (!UcfHasFeature(ctx, kFeatureLocks) || !ItmGetRawValue(ctx, kItemTrayLockBit)) return false;
    ItemDescriptor* source = ItmFindDescriptor(ctx, ITM_dmDefaultSource);
    // The locked tray is held as a raw value and must be turned into an option value before it can
    // be compared with a hot spot's value. When the source item is missing, 0 is used, and every
    // tray other than 0 is refused.
    const std::uint64_t locked = source ? ItmToOptionValue(ctx, source, ItmGetRawValue(ctx, kItemLockedTray)) : 0;
    return locked != tray;
}

// The value a painted slider shows: mirrored in its range when a module runs it reversed.
std::int64_t SliderValue(DriverContext* ctx, ControlRecord* control, HWND window) {
    if (!control->item) return 0;
    // The cast to 32 bits keeps the sign: a stored 0xFFFFFFFF is read as -1 and not as a huge
    // positive number.
    std::int64_t value = static_cast<std::int32_t>(ItmGetOptionValue(ctx, control->item));
    kinds::ControlFlagEvent answer{control, 0};
    CtxFireModuleEvent(ctx, kEventSliderReversed, &answer);
    if (answer.flag) {
        int low = 0, high = 0;
        SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        // In a range of 0 to 100, a stored 30 is shown as 70.
        value = high - value;
        if (value < low) value = low;
        if (value > high) value = high;
    }
    return value;
}

void ShowHotCursor(DriverContext* ctx, bool hot) {
    SheetFrameState& frame = Frame(ctx);
    const HCURSOR shown = GetCursor();
    if (hot) {
        // A cursor that is already hot or pressed must not be saved; otherwise the saved one would
        // be the hot cursor itself and leaving the picture could not bring the old one back.
        if (!frame.hotCursor || shown == frame.hotCursor || shown == frame.pressedCursor) return;
        frame.savedCursor = shown;
        SetCursor(static_cast<HCURSOR>(frame.hotCursor));
    } else if (frame.savedCursor) {
        SetCursor(static_cast<HCURSOR>(frame.savedCursor));
        // Clearing the saved cursor makes the restore happen once, so later hit tests off the hot
        // spot leave the cursor alone.
        frame.savedCursor = nullptr;
    }
}

}  // namespace

bool UiSliderArrowAtEnd(DriverContext* ctx, ControlRecord* control, HWND window, int x) {
    const auto* node = static_cast<const OptionNode*>(control->node);
    if (!node || !node->values || (node->type & kOptionTypeMask) != kOptionNumeric) return false;
    const auto* range = DescLink<NumericValues>(node->values);
    RECT client{};
    GetClientRect(window, &client);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const std::int64_t value = SliderValue(ctx, control, window);
    // With arrows 17 wide and a client area from 0 to 200, x below 17 is the left arrow and x from
    // 183 on the right one. An arrow counts only when the value has reached the limit on its side.
    return (x < client.left + arrow && value <= range->minimum) || (x >= client.right - arrow && value >= range->maximum);
}

bool UiPictureHitTest(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, LPARAM lParam,
                      LRESULT* result) {
    // Screen coordinates can be negative on a monitor left of or above the main one, so they are
    // read as signed values.
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (CoveredAt(page, control, screen)) return false;
    POINT client = screen;
    ScreenToClient(window, &client);
    const bool usable = IsWindowVisible(window) && IsWindowEnabled(window) && !kinds::IsHidden(control) &&
                        !kinds::IsGreyed(control);
    bool hot = false;
    bool trayAnchor = false;
    POINT anchor{};
    if (usable) {
        if (control->kind == kKindPresetList ||
            (control->kind == kKindPictureList && control->controlId != kPictureListWithoutHotSpot)) {
            hot = true;
        } else if (IsTrayPicture(control)) {
            // Cleared on each test so that the hint of an area the mouse has left does not linger;
            // a hit sets it again just below.
            control->hintId = 0;
            RECT area{};
            const HotSpotRow* row = TrayAreaAt(ctx, page, control, window, client, true, &area);
            if (!row) row = TrayAreaAt(ctx, page, control, window, client, false, &area);
            if (row) {
                control->hintId = row->value;
                if (control->controlId == kOutTrayPicture) {
                    RECT box{};
                    GetClientRect(window, &box);
                    // Moves the area from the right-edge origin back to client coordinates: left
                    // -50 in a box 200 wide becomes 150.
                    OffsetRect(&area, box.right, 0);
                }
                anchor = POINT{area.left, area.bottom + kAnchorDrop};
                ClientToScreen(window, &anchor);
                trayAnchor = true;
                hot = true;
            }
        } else if (IsPicture(control) && control->controlId != kPreviewPicture && control->linkId) {
            hot = OverPlacedValue(ctx, control, client);
        }
    }
    // A linked picture is hot only if a click would find a usable target, by the same lookup the
    // release uses.
    if (hot && control->kind == kKindPicture && control->linkId && !IsTrayPicture(control)) {
        const ControlRecord* target = ClickTarget(ctx, page, control);
        if (!target || !Usable(target)) hot = false;
    }
    // Called for cold points as well, since that is what restores the saved cursor.
    ShowHotCursor(ctx, hot);

    if (!trayAnchor) {
        const RECT box = ScreenRect(window);
        anchor = POINT{box.left, box.bottom + kAnchorDrop};
        if (control->kind == kKindPresetList) {
            if (const MeasureItemRow* row = CtlFindMeasureRow(control->controlId);
                row && row->width > 0 && client.y < row->height) {
                // Centres the anchor on the column under the mouse: with columns 40 wide, x = 95
                // is column 2, and the anchor lies 2 * 40 + 20 = 100 from the left edge.
                anchor = POINT{box.left + (client.x / row->width) * row->width + row->width / 2, screen.y};
            } else {
                anchor = screen;
            }
        }
    }
    if (page->hwnd) {
        ScreenToClient(page->hwnd, &anchor);
        UiUpdateHoverHelp(ctx, control, page->hwnd, anchor.x, anchor.y);
    }

    // HTCLIENT is answered whether or not the point is hot, so these kinds receive the mouse
    // themselves and their own procedure's hit test is not asked.
    if (control->kind >= 1 && control->kind <= 4) {
        *result = HTCLIENT;
        return true;
    }
    // HTERROR keeps a press on an exhausted arrow from arriving as a client click.
    if (control->kind == kKindPaintedSlider && UiSliderArrowAtEnd(ctx, control, window, client.x)) {
        *result = HTERROR;
        return true;
    }
    return false;
}

bool UiActivateOnRelease(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, UINT message,
                         WPARAM wParam, LPARAM lParam) {
    const SheetFrameState& frame = Frame(ctx);
    // A control that is no picture counts only while the hot cursor is showing. The caller
    // therefore has to turn the pressed cursor back into the hot one before calling.
    if (!IsPicture(control) && !(frame.hotCursor && GetCursor() == frame.hotCursor)) return false;
    POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A key message carries no point in lParam, so the cursor's position is used; releasing the
    // key with the cursor elsewhere fails the box test below.
    if (message == WM_KEYUP) {
        GetCursorPos(&client);
        ScreenToClient(window, &client);
    }
    RECT box{};
    GetClientRect(window, &box);
    if (!PtInRect(&box, client)) return false;

    if (IsTrayPicture(control)) {
        if (const HotSpotRow* row = TrayAreaAt(ctx, page, control, window, client, true, nullptr)) {
            // Returning false here hands the release on to the control's own procedure with the
            // tray unchanged.
            if (TrayRefusedByLock(ctx, row->value)) return false;
            CtlSelectComboEntryByData(ctx, page, kInTraySelector, row->value);
            if (page->hwnd) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
            kinds::MarkSheetChanged(page);
        }
        if (const HotSpotRow* row = TrayAreaAt(ctx, page, control, window, client, false, nullptr)) {
            CtlSelectComboEntryByData(ctx, page, kOutTraySelector, row->value);
            if (page->hwnd) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
            kinds::MarkSheetChanged(page);
        }
        // The release is consumed even when it hit no tray area.
        return true;
    }

    ControlRecord* target = ClickTarget(ctx, page, control);
    if (!target || !Usable(target)) return false;
    const ControlKindEntry* kind = CtlFindKind(target->kind);
    if (!kind || !kind->activate || !kind->activate(ctx, page, target, message, wParam, lParam)) return false;
    // The focus goes to the control that was activated, which may not be the picture that was
    // clicked.
    SetFocus(target->hwnd);
    if (page->hwnd) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
    return true;
}

LRESULT UiSliderPress(DriverContext* ctx, PageRecord*, ControlRecord* control, HWND window, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    if (kinds::IsHidden(control) || kinds::IsGreyed(control)) return 0;
    const POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT box{};
    GetClientRect(window, &box);
    if (PtInRect(&box, client) && UiSliderArrowAtEnd(ctx, control, window, client.x)) return 0;
    UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
    // The kind shows the value beside the arrow pressed; its window lives for the press.
    HWND valueWindow = nullptr;
    // For this call the page argument carries the address of valueWindow. A kind's WM_LBUTTONDOWN
    // code must treat it as a place to store a window handle and must not read it as a page.
    if (const ControlKindEntry* kind = CtlFindKind(control->kind); kind && kind->message)
        kind->message(ctx, reinterpret_cast<PageRecord*>(&valueWindow), control, WM_LBUTTONDOWN, wParam, lParam);
    const auto own = reinterpret_cast<WNDPROC>(control->savedWndProc);
    // A scroll bar's own procedure tracks the mouse inside this call and returns after the
    // release, so the value window can be destroyed right behind it.
    const LRESULT result =
        own ? CallWindowProcW(own, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
    if (valueWindow && IsWindow(valueWindow)) DestroyWindow(valueWindow);
    return result;
}

void UiPaintControl(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (!dc) return;
    // Siblings drawn over the control keep their pixels; a frame around it does not.
    const RECT own = ScreenRect(window);
    // GW_HWNDPREV walks the siblings stacked above this window; those below cannot hide it and are
    // not visited.
    for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (!IsWindowVisible(above)) continue;
        RECT rect = ScreenRect(above);
        if (Holds(rect, own)) continue;
        // Converts screen to client coordinates, taking the rectangle as two points, because the
        // clip region of the DC is in client terms.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    SheetFrameState& frame = Frame(ctx);
    // The painting calls below get no DC argument, so it is left here for them. It has to be
    // cleared before EndPaint makes the handle invalid.
    frame.paintDc = dc;
    if (control->kind == kKindPicture) {
        UiDrawPicturePreview(ctx, page, control, nullptr, nullptr);
    } else if (kinds::IsSliderReversed(ctx, control)) {
        CtlPaintSliderReversed(ctx, page, control);
    } else {
        CtlPaintSliderNormal(ctx, page, control);
    }
    frame.paintDc = nullptr;
    EndPaint(window, &paint);
}

bool UiEraseControl(ControlRecord* control, HWND window, WPARAM wParam) {
    const bool erases = control->kind == kKindPresetList || control->kind == kKindPictureList ||
                        (control->kind == kKindPicture && control->controlId == kPreviewPicture);
    if (!erases) return false;
    RECT box{};
    GetClientRect(window, &box);
    // For this message wParam is the DC. Both brushes belong to the system and must not be
    // deleted.
    FillRect(reinterpret_cast<HDC>(wParam), &box,
             kinds::IsGreyed(control) ? GetSysColorBrush(COLOR_BTNFACE) : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return true;
}
