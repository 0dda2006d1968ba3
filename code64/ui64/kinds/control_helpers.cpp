/*
 * Draws button faces and filled rectangles, hands out device contexts, and finds the control, hot
 * spot or size row that belongs to a point or id. CtlGetDC and CtlReleaseDC work as a pair: both
 * look at the work area's paintDc to decide whose DC it is, so that field must not change between
 * the two calls. CtlPaintButtonFace lays down background, edge, text and focus frame in that order
 * and answers the text width, from which callers place their pictures. Pens and brushes made here
 * are deselected before they are deleted. The finders answer null when nothing fits.
 */
#include "kinds/control_helpers.h"

#include "items/item_access.h"
#include "language/resource_strings.h"
#include "zunt/model/model_tables.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::uint16_t kNoteEllipsis = 0;
constexpr std::uint16_t kNoteNone = 0xFFFF;
// The arrays are one longer than this and start zeroed, so a zero still follows a string that
// fills the whole capacity.
constexpr std::int32_t kNoteCapacity = 256;

// A one-pixel solid line through the points, in a system colour.
void Stroke(HDC dc, int colourIndex, std::initializer_list<POINT> points) {
    HANDLE pen = CreatePen(PS_SOLID, 1, GetSysColor(colourIndex));
    HANDLE old = SelectObject(dc, pen);
    auto at = points.begin();
    MoveToEx(dc, at->x, at->y, nullptr);
    // The list must hold at least one point, as the first is read untested. LineTo stops short of
    // its end point, so the last point given is not painted.
    for (++at; at != points.end(); ++at) LineTo(dc, at->x, at->y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Top and left, then bottom and right, of one ring of the 3-D edge.
void EdgeRing(HDC dc, const RECT& r, int topLeft, int bottomRight) {
    // For a 10 by 10 ring at the origin the first stroke runs through (0,8), (0,0), (8,0) and the
    // second through (0,9), (9,9), (9,0), so the two colours do not overlap.
    Stroke(dc, topLeft, {{r.left, r.bottom - 2}, {r.left, r.top}, {r.right - 2, r.top}});
    Stroke(dc, bottomRight, {{r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top}});
}

// The text a button face shows: the note's string, "..." for a control the note table does
// not list, and for one it lists without a note (-1) the caption the control has of its own
// (empty for a button that shows only its value pictures).
std::u16string NoteText(DriverContext* ctx, HWND textWindow) {
    // Without a context or work area the id counts as 0 and the text is "...".
    const std::uint16_t id = ctx && ctx->work ? static_cast<std::uint16_t>(ctx->work->controlNote) : kNoteEllipsis;
    if (id == kNoteEllipsis) return u"...";
    if (id == kNoteNone) {
        std::array<WCHAR, kNoteCapacity + 1> caption{};
        GetWindowTextW(textWindow, caption.data(), static_cast<int>(caption.size()));
        return std::u16string(caption.data());
    }
    std::array<WCHAR, kNoteCapacity + 1> text{};
    ResLoadString(ctx, id, text.data(), kNoteCapacity, 0);
    return std::u16string(text.data());
}

// A triangle filled with the menu text colour and outlined in `outline`, pointing left or
// right, in a square centred on the text rectangle: as wide as the rectangle (one pixel
// less) but no higher than the text, so that it stays on the face of a button wider than
// it is high.
void Triangle(HDC dc, const RECT& box, bool left, COLORREF outline) {
    const int width = box.right - box.left - 1, height = box.bottom - box.top;
    // For a box 41 wide and 16 high the side is min(40, 16) = 16 and x is 12 from the left.
    // Pointing left, the tip is at (12,8) and the base at x 28, from y 0 to 16. A box with no room
    // gives side 0, not a negative one.
    const int side = std::max(0, std::min(width, height));
    const int x = box.left + (width - side) / 2;
    const int top = box.top + (height - side) / 2;
    const int middle = top + side / 2;
    const int tip = left ? x : x + side;
    const int base = left ? x + side : x;
    const POINT points[3] = {{base, top}, {base, top + side}, {tip, middle}};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
    HANDLE pen = CreatePen(PS_SOLID, 1, outline);
    HANDLE oldBrush = SelectObject(dc, brush);
    HANDLE oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

}  // namespace

std::uint16_t UiGetNotifyCode(WPARAM wParam) { return HIWORD(wParam); }

bool CtlIsNotifyFromControl(WPARAM, LPARAM lParam, HWND control) {
    return reinterpret_cast<HWND>(lParam) == control;
}

void UiGetTextExtent(HDC dc, const WCHAR* text, SIZE* size) {
    if (!size) return;
    *size = {};
    if (text) {
        GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<WCHAR>::length(text)), size);
        return;
    }
    // Gives callers a line height even where there is no text. If the metrics cannot be read, the
    // size stays 0 by 0 as cleared above.
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) *size = {metrics.tmAveCharWidth, metrics.tmHeight};
}

HDC CtlGetDC(DriverContext* ctx, HWND window) {
    if (ctx && ctx->work && ctx->work->frame.paintDc) return static_cast<HDC>(ctx->work->frame.paintDc);
    HDC dc = GetDC(window);
    RECT client{};
    if (dc && GetClientRect(window, &client)) IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    return dc;
}

void CtlReleaseDC(DriverContext* ctx, HWND window, HDC dc) {
    if (ctx && ctx->work && ctx->work->frame.paintDc) return;
    ReleaseDC(window, dc);
}

void CtlFillRect(HDC dc, const RECT* rect, COLORREF colour) {
    if (!rect) return;
    HBRUSH brush = CreateSolidBrush(colour);
    // Pen and brush share the colour so that the outline Rectangle draws cannot be told from the
    // filling.
    HANDLE pen = CreatePen(PS_SOLID, 1, colour);
    HANDLE oldBrush = SelectObject(dc, brush);
    HANDLE oldPen = SelectObject(dc, pen);
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

std::int32_t CtlPaintButtonFace(DriverContext* ctx, PageRecord*, ControlRecord*, HWND textWindow, HDC dc,
                                const RECT* rect, std::uint32_t style, bool pressed, bool focus) {
    if (!rect) return 0;
    // The DC's text colour, read by setting it back at once.
    const COLORREF textColour = SetTextColor(dc, 0);
    SetTextColor(dc, textColour);
    RECT r = *rect;
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HANDLE oldBrush = SelectObject(dc, face);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    DeleteObject(face);
    // Moves the edge in by one pixel, so that on a focused button the outline drawn by Rectangle
    // stays visible as a frame around it.
    if (focus) InflateRect(&r, -1, -1);
    // The low four bits of the style choose the edge; with another value the face stays flat.
    if ((style & 0xF) == 2) {
        // Pressed, the shadow colours move to the top and left and the lighter ones to the bottom
        // and right, which makes the face look sunken.
        EdgeRing(dc, r, pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT, pressed ? COLOR_BTNFACE : COLOR_3DDKSHADOW);
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        EdgeRing(dc, inner, pressed ? COLOR_3DDKSHADOW : COLOR_BTNFACE, pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    }
    std::int32_t width = 0;
    if (textWindow) {
        const std::u16string text = NoteText(ctx, textWindow);
        // The text window's own font must be selected before measuring, or the width and height
        // would not fit the text drawn later.
        HANDLE oldFont = SelectObject(dc, reinterpret_cast<HANDLE>(SendMessageW(textWindow, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // An empty caption must answer 0, because CtlButtonDrawItem takes 0 to mean a face without
        // text and centres the pictures.
        if (text.empty()) extent.cx = 0;
        width = extent.cx;
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        RECT box = r;
        // Centres a box one text line high: on a face 40 high with text 16 high, spare is 24 and
        // the box runs from 12 to 28.
        const int spare = (box.bottom - box.top) - extent.cy;
        box.top += spare / 2;
        box.bottom = box.top + extent.cy;
        // The triangle replaces the character, yet the width answered is still that of the "<" or
        // ">" measured above.
        if (text == u"<" || text == u">") {
            Triangle(dc, box, text == u"<", textColour);
        } else if (!text.empty()) {
            const UINT format = DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER;
            if (!IsWindowEnabled(textWindow)) {
                RECT shadow = box;
                OffsetRect(&shadow, 1, 1);
                SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shadow, format);
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            }
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
            SetTextColor(dc, textColour);
        }
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldFont);
    }
    if (focus) {
        // Together with the one pixel taken off earlier, the focus frame lies 3 pixels inside the
        // button, clear of the two edge rings.
        InflateRect(&r, -2, -2);
        DrawFocusRect(dc, &r);
    }
    return width;
}

ControlRecord* CtlFindControlAtPoint(const PageRecord* page, std::int32_t x, std::int32_t y) {
    if (!page || !page->controls) return nullptr;
    for (std::int64_t i = page->controlCount - 1; i >= 0; --i) {
        ControlRecord& control = page->controls[i];
        // A control with either of the two lowest state bits set is passed over, as is one without
        // a window.
        if (!control.hwnd || (control.state & 0x3) != 0) continue;
        RECT r{};
        if (!GetWindowRect(control.hwnd, &r)) continue;
        // Right and bottom are excluded, so where two controls touch, a point on the shared border
        // belongs to one of them.
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return &control;
    }
    return nullptr;
}

const HotSpotRow* CtlFindHotSpot(DriverContext* ctx, RECT* rect, POINT point, const HotSpotRow* rows) {
    for (const HotSpotRow* row = rows; row && row->value != 0; ++row) {
        // A row takes part when its condition item is 1 and its match item equals the match value;
        // an item that is absent counts as met.
        if (row->conditionItem && ItmGetValue(ctx, row->conditionItem) != 1) continue;
        if (row->matchItem && static_cast<std::int64_t>(ItmGetValue(ctx, row->matchItem)) != row->matchValue) continue;
        RECT r{row->rect.left, row->rect.top, row->rect.right, row->rect.bottom};
        // Offsets add up over all entries whose item is 1. A rectangle from x 10 to 30 with active
        // shifts of 5 and 20 ends up from 35 to 55.
        for (const HotSpotOffset* o = row->offsets; o && o->item; ++o) {
            if (ItmGetValue(ctx, o->item) != 1) continue;
            r.left += o->dx;
            r.right += o->dx;
            r.top += o->dy;
            r.bottom += o->dy;
        }
        // Written before the point is tested. With a null answer the rectangle may therefore hold
        // the last row tried, so callers must go by the returned row.
        if (rect) *rect = r;
        // For a negative x the row's right is the lower bound: left -10 and right -30 hold x -20.
        const bool inX = point.x >= 0 ? (r.left <= point.x && point.x < r.right) : (r.right <= point.x && point.x < r.left);
        if (inX && r.top <= point.y && point.y < r.bottom) return row;
    }
    return nullptr;
}

const MeasureItemRow* CtlFindMeasureRow(std::uint16_t controlId) {
    // A zero control id ends the table, so asking for id 0 answers null.
    for (const MeasureItemRow* row = ItmGetMeasureItemTable(); row && row->control; ++row)
        if (row->control == controlId) return row;
    return nullptr;
}

std::int32_t CtlGetScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }
