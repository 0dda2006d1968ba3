/*
 * Paints the labels that show a paper tray's name and, depending on the mode, its paper, feed
 * picture and media on one line. A table maps control ids to tray numbers; the page-level entry
 * looks up the tray and passes it to the common drawing routine, which the thin wrappers call with
 * a fixed mode. Drawing runs from left to right, and each part moves the rectangle's left edge for
 * the next. A result of 1 means the message was handled, 0 that it was not.
 */
#include "glue/tray_labels.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_helpers.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "resources/picture_compositor.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <string>
#include <vector>

namespace {

// Several controls may stand for one tray: 2410, 2458 and 2772 all map to tray 0. The zero row
// stops the scans in UiPaintTrayLabels, so it must stay last.
constexpr TrayLabelRow kTrayLabels[] = {
    {2410, 0},  {2412, 1},  {2413, 2},  {2411, 28}, {2458, 0},  {2459, 1},  {2460, 2},  {2461, 28}, {2462, 0},
    {2463, 1},  {2464, 2},  {2465, 28}, {2518, 0},  {2519, 1},  {2520, 2},  {2521, 28}, {2538, 3},  {2539, 25},
    {2540, 27}, {2541, 3},  {2542, 25}, {2543, 27}, {2544, 3},  {2545, 25}, {2546, 27}, {2547, 3},  {2548, 25},
    {2549, 27}, {2566, 25}, {2567, 25}, {2568, 25}, {2569, 25}, {2770, 4},  {2768, 4},  {2717, 4},  {2809, 29},
    {2718, 4},  {2810, 29}, {2772, 0},  {2782, 1},  {2783, 2},  {2786, 3},  {2787, 25}, {2784, 25}, {2788, 27},
    {2785, 28}, {2720, 4},  {2812, 29}, {2754, 0},  {2760, 1},  {2761, 2},  {2764, 3},  {2765, 25}, {2762, 25},
    {2766, 27}, {2763, 28}, {2719, 4},  {2811, 29}, {0, 0}};
static_assert(std::size(kTrayLabels) == 59);

constexpr std::uint16_t kInitialSettingsPage = 1010;
constexpr std::uint16_t kPaperChoice = 2168, kMediaChoice = 2170;
constexpr std::uint16_t kLoadedSuffix = 854;
constexpr std::uint16_t kFeedShortPicture = 6193, kFeedLongPicture = 6194;
// This tray gets neither feed picture nor media, so its paper name may use all the width left
// after the label.
constexpr std::int32_t kTrayWithoutFeed = 29;
constexpr std::int32_t kTextChars = 1025;

std::u16string LoadText(DriverContext* ctx, std::uint64_t id) {
    std::vector<WCHAR> text(kTextChars, 0);
    ResLoadString(ctx, static_cast<std::uint16_t>(id), text.data(), kTextChars, 1);
    return std::u16string(text.data());
}

// The text of a tray's stored value (item `id`) as the choice control lists it.
std::u16string ValueText(DriverContext* ctx, const ControlRecord* choice, std::uint16_t id) {
    const std::uint64_t stored = ItmGetRawValue(ctx, id);
    // When the choice control has an item, the stored value is first converted to that item's
    // option value, which serves as the string id; without an item the stored value is itself the
    // id.
    return LoadText(ctx, choice->item ? ItmToOptionValue(ctx, choice->item, stored) : stored);
}

SIZE Extent(HDC dc, const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// A text at the rectangle's left edge, centred in its height, clipped to it.
void DrawCentred(HDC dc, const RECT& r, const std::u16string& text, LONG textHeight) {
    RECT at = r;
    // In a rectangle 20 high, text 14 high starts 3 below the top.
    at.top += (r.bottom - r.top - textHeight) / 2;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &at, DT_NOPREFIX | DT_SINGLELINE);
}

}  // namespace

const TrayLabelRow* UiGetTrayLabelTable() { return kTrayLabels; }

// The tray number is added to the first item id of each per-tray group, so anything outside 0 to
// 31 is refused before an item is read. The colours and font put into the device context are
// restored before it is released.
std::int32_t UiDrawTrayLabel(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                             std::int32_t tray, std::int32_t mode) {
    if (!ctx || !ctx->work || !page || !control || !control->hwnd || tray < 0 || tray > 31) return 0;
    if (message == WM_ERASEBKGND) {
        // The erase only queues a paint and reports itself handled; the background is filled
        // during that paint, together with the text.
        PostMessageW(control->hwnd, WM_PAINT, 0, 0);
        return 1;
    }
    if (message != WM_PAINT) return 0;
    PAINTSTRUCT paint{};
    // BeginPaint marks the window as painted, without which Windows would keep sending WM_PAINT.
    // The drawing uses the context from CtlGetDC, because the one in the paint record is clipped
    // to the update region, which may be empty for a posted paint.
    BeginPaint(control->hwnd, &paint);
    HDC dc = CtlGetDC(ctx, control->hwnd);
    if (!dc) {
        // BeginPaint has already run, so EndPaint is owed even when nothing can be drawn.
        EndPaint(control->hwnd, &paint);
        return 1;
    }
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF oldInk = SetTextColor(dc, GetSysColor(kinds::IsGreyed(control) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    const COLORREF oldBack = SetBkColor(dc, face);
    // A page without a window or a font of its own leaves the context's current font in place.
    HANDLE font = page->hwnd ? reinterpret_cast<HANDLE>(SendMessageW(page->hwnd, WM_GETFONT, 0, 0)) : nullptr;
    HANDLE oldFont = font ? SelectObject(dc, font) : nullptr;
    RECT r{};
    GetClientRect(control->hwnd, &r);
    HBRUSH brush = CreateSolidBrush(face);
    FillRect(dc, &r, brush);
    DeleteObject(brush);

    std::u16string label;
    // On this page the label is the control's window text, used as it is; elsewhere it is the
    // item's option string, with the suffix added unless only the name is wanted.
    if (page->pageId == kInitialSettingsPage) {
        std::vector<WCHAR> own(kTextChars, 0);
        GetWindowTextW(control->hwnd, own.data(), kTextChars);
        label = own.data();
    } else {
        label = control->item ? LoadText(ctx, ItmGetOptionValue(ctx, control->item)) : std::u16string();
        if (mode != kTrayLabelNameOnly) label += LoadText(ctx, kLoadedSuffix);
    }
    const SIZE labelSize = Extent(dc, label);
    // An empty label measures 0 high, so a sample text supplies the line height that the paper
    // name and the feed picture still need.
    const LONG textHeight = labelSize.cy ? labelSize.cy : Extent(dc, u"Hg").cy;
    DrawCentred(dc, r, label, textHeight);

    if (mode != kTrayLabelNameOnly) {
        r.left += labelSize.cx;
        const LONG v = (r.bottom - r.top - textHeight) / 2;
        const ControlRecord* paperChoice = CtxFindControl(ctx, nullptr, kPaperChoice);
        const ControlRecord* mediaChoice = CtxFindControl(ctx, nullptr, kMediaChoice);
        std::u16string media;
        if (paperChoice) {
            // Width to keep free at the right of the paper name for the picture and the media. The
            // media text is measured here, before the paper is drawn, so that a long paper name
            // cannot push it out.
            LONG reserve = 0;
            if (tray != kTrayWithoutFeed) {
                reserve = textHeight;  // the feed picture: a square of the text's height
                if (mode == kTrayLabelFull && mediaChoice) {
                    media = u"/" + ValueText(ctx, mediaChoice, static_cast<std::uint16_t>(ITM_zdmTray1Media + tray));
                    reserve += Extent(dc, media).cx;
                }
            }
            const std::u16string paper =
                ValueText(ctx, paperChoice, static_cast<std::uint16_t>(ITM_zdmTray1Paper + tray));
            const LONG paperWidth = Extent(dc, paper).cx;
            // With 200 left, a picture of 16 and media of 40, the reserve is 56. Paper 80 wide
            // fits in the other 144, so the reserve grows to 120 and the picture follows the paper
            // directly. Paper 170 wide does not fit: the reserve stays 56 and the name is cut to
            // 144 with an ellipsis.
            if (paperWidth < r.right - r.left - reserve) reserve = r.right - r.left - paperWidth;
            RECT at{r.left, r.top + v, r.right - reserve, r.bottom};
            DrawTextW(dc, paper.c_str(), static_cast<int>(paper.size()), &at,
                      DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
            r.left = at.right;
        }
        if (tray != kTrayWithoutFeed) {
            const bool longFeed = ItmGetRawValue(ctx, ITM_zdmMachineTypeFeed) == 1;
            const bool turned = ItmGetRawValue(ctx, static_cast<std::uint16_t>(ITM_zdmTrayOrient0 + tray)) != 0;
            const RECT square{r.left, r.top + v, r.left + textHeight, r.top + v + textHeight};
            // The long-feed picture is drawn when both flags agree: feed value 1 with a non-zero
            // orientation, or another feed value with orientation 0. Otherwise the short-feed
            // picture is used.
            ResDrawPicturePiece(ctx, nullptr, page, dc, &square, 0, 0,
                                longFeed == turned ? kFeedLongPicture : kFeedShortPicture, kPicOverTarget, 0);
            r.left += textHeight;
            if (mode == kTrayLabelFull && mediaChoice) DrawCentred(dc, r, media, textHeight);
        }
    }
    // The old font goes back only if one was selected above; this has to happen before the context
    // is released.
    if (font) SelectObject(dc, oldFont);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldInk);
    CtlReleaseDC(ctx, control->hwnd, dc);
    EndPaint(control->hwnd, &paint);
    return 1;
}

std::int32_t UiPaintTrayLabel(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                              std::int32_t tray) {
    return UiDrawTrayLabel(ctx, page, control, message, tray, kTrayLabelFull);
}
std::int32_t UiPaintTrayLabelNoMedia(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                     std::uint32_t message, std::int32_t tray) {
    return UiDrawTrayLabel(ctx, page, control, message, tray, kTrayLabelNoMedia);
}
std::int32_t UiPaintTrayLabelNameOnly(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                      std::uint32_t message, std::int32_t tray) {
    return UiDrawTrayLabel(ctx, page, control, message, tray, kTrayLabelNameOnly);
}

// A message for a listed control is painted with that control's tray; a control that is not in the
// table, or has either of its two low state bits set, returns 0.
std::int32_t UiPaintTrayLabels(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message) {
    if (!ctx || !page) return 0;
    // An erase of the page itself arrives without a control. It becomes a direct paint of the
    // first table entry the page holds with both low state bits clear; if there is none, the call
    // returns 0.
    if (!control && message == WM_ERASEBKGND) {
        for (const TrayLabelRow* row = kTrayLabels; row->controlId; ++row) {
            ControlRecord* label = CtxFindControl(ctx, page, row->controlId);
            if (label && (label->state & 0x3) == 0) {
                control = label;
                message = WM_PAINT;
                break;
            }
        }
    }
    if (!control || (control->state & 0x3) != 0) return 0;
    for (const TrayLabelRow* row = kTrayLabels; row->controlId; ++row)
        if (row->controlId == control->controlId) return UiPaintTrayLabel(ctx, page, control, message, row->tray);
    return 0;
}
