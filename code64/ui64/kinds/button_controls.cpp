/*
 * Keeps check boxes and radio buttons in step with the option values behind them, and captions,
 * draws and runs owner-drawn push buttons. A Refresh function pushes the item's value to the
 * window; the matching Command function reads the window back after a notice and commits a value
 * when the two disagree. Activate works from the item's side without asking the window. Push
 * buttons get their text either from a CaptionBlock of two strings or from the control note, which
 * passes through the context's work area and has to be set before it is used and cleared
 * afterwards.
 */
#include "kinds/button_controls.h"

#include "context/context_extensions.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "resources/color_adjust.h"
#include "resources/picture_compositor.h"
#include "sheets/control_subclass.h"
#include "sheets/value_commit.h"
#include "zunt/items/control_blocks.h"

#include "controls/wincontrols.h"
#include "dialogs/windlg.h"
#include "gdi/wingdi.h"

#include <algorithm>
#include <array>
#include <string>

using kinds::NodeOf;

namespace {

constexpr std::int32_t kTextCapacity = 1025;
constexpr std::uint16_t kNoNote = 0xFFFF;  // the note table's -1: the control has no note

// Without an item this reads 0, which looks like an unchecked box, so the check box and radio
// functions test the item before they rely on the answer.
std::uint64_t ItemValue(DriverContext* ctx, const ControlRecord* control) {
    return control->item ? ItmGetOptionValue(ctx, control->item) : 0;
}

// The page is not tested here because PageWindow copes without one.
bool Usable(const DriverContext* ctx, const ControlRecord* control) {
    return ctx && ctx->work && control && control->hwnd;
}

// The dialog in which the control id is looked up. Without a page window the control's parent
// serves, since the button is its child.
HWND PageWindow(const PageRecord* page, const ControlRecord* control) {
    return page && page->hwnd ? page->hwnd : GetParent(control->hwnd);
}

// Null sends CtlButtonDrawItem down the control-note path and makes CtlButtonInitCaption leave the
// window text alone.
const CaptionBlock* CaptionOf(const ControlRecord* control) {
    return static_cast<const CaptionBlock*>(CtlGetExtraData(control, 9));
}

// The buffer starts zeroed, so a load that writes nothing gives an empty string.
std::u16string LoadText(DriverContext* ctx, std::uint16_t id) {
    std::array<WCHAR, kTextCapacity> text{};
    ResLoadString(ctx, id, text.data(), kTextCapacity, 0);
    return std::u16string(text.data());
}

// A text drawn with DrawTextW and word breaks; greyed, embossed in white first.
void DrawCaptionText(HDC dc, const std::u16string& text, RECT rect, bool enabled) {
    if (!enabled) {
        RECT shadow{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
        SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shadow, DT_WORDBREAK);
        // The grey stays set in the DC on return; DrawCaptionButton puts the old colour back after
        // both strings.
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_WORDBREAK);
}

// Face and the two-part caption of a button with a CaptionBlock.
void DrawCaptionButton(DriverContext* ctx, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT& item,
                       const CaptionBlock& caption, bool pressed, bool focus) {
    HDC dc = item.hDC;
    // With a null text window CtlPaintButtonFace draws background, edge and focus frame but no
    // note; the two strings go on top.
    CtlPaintButtonFace(ctx, page, control, nullptr, dc, &item.rcItem, 2, pressed, focus);
    HANDLE oldFont = SelectObject(dc, reinterpret_cast<HANDLE>(SendMessageW(control->hwnd, WM_GETFONT, 0, 0)));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const RECT& r = item.rcItem;
    // The left inset equals the button's height and leaves a square for the value picture. On a
    // 200 by 40 button at the origin the text runs from x 40 to 192 and from y 8 to 32.
    RECT text{r.left + (r.bottom - r.top), r.top + 8, r.right - 8, r.bottom - 8};
    const bool enabled = IsWindowEnabled(control->hwnd) != FALSE;
    const std::u16string first = LoadText(ctx, caption.captionId), second = LoadText(ctx, caption.secondId);
    DrawCaptionText(dc, first, text, enabled);
    SIZE extent{};
    // An empty first string is passed as null so that the font's height comes back and the second
    // string still starts below a blank line.
    UiGetTextExtent(dc, first.empty() ? nullptr : first.c_str(), &extent);
    // With a first string 16 pixels high the second starts 23 lower, at y 31 instead of 8. The
    // line, 4 above that at y 27, then falls between the two.
    text.top += extent.cy + 7;
    DrawCaptionText(dc, second, text, enabled);
    if (caption.lineFlag) {
        // Enabled, the line uses the pen already in the DC. The grey pen must be deselected before
        // it can be deleted.
        HANDLE pen = enabled ? nullptr : CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
        HANDLE oldPen = pen ? SelectObject(dc, pen) : nullptr;
        MoveToEx(dc, text.left, text.top - 4, nullptr);
        LineTo(dc, text.right, text.top - 4);
        if (pen) {
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    }
    // The DC came with the draw message and is not owned here, so colour, mode and font go back as
    // they were found.
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

}  // namespace

void CtlCheckBoxRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    // The value doubles as the button state: 0 clears the box, 1 checks it and 2 shows the
    // indeterminate state.
    CheckDlgButton(PageWindow(page, control), control->controlId, static_cast<UINT>(ItemValue(ctx, control)));
}

std::int32_t CtlCheckBoxCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (!Usable(ctx, control) || !control->item) return 0;
    const UINT shown = IsDlgButtonChecked(PageWindow(page, control), LOWORD(wParam));
    const std::uint64_t value = ItemValue(ctx, control);
    // Item 1 with a box now unchecked commits 0, and item 0 with a checked box commits 1. When
    // both already agree, nothing is committed and the answer is 0.
    if ((shown == BST_UNCHECKED && value == 1) || (shown == BST_CHECKED && value == 0)) {
        UiCommitControlValueAs(ctx, page, control, value == 0 ? 1 : 0);
        return 1;
    }
    return 0;
}

std::int32_t CtlCheckBoxActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
    if (!Usable(ctx, control) || !control->item) return 0;
    // Toggles from the item alone, so a third state (2) becomes 0.
    UiCommitControlValueAs(ctx, page, control, ItemValue(ctx, control) == 0 ? 1 : 0);
    return 1;
}

void CtlRadioRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    // The item holds the control id of the chosen button: a value of 1002 checks button 1002, and
    // every other button of the group clears itself when it is refreshed.
    const bool chosen = static_cast<std::uint16_t>(ItemValue(ctx, control)) == control->controlId;
    CheckDlgButton(PageWindow(page, control), control->controlId, chosen ? BST_CHECKED : BST_UNCHECKED);
}

std::int32_t CtlRadioCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (!Usable(ctx, control) || !control->item) return 0;
    const UINT shown = IsDlgButtonChecked(PageWindow(page, control), LOWORD(wParam));
    const bool holds = static_cast<std::uint16_t>(ItemValue(ctx, control)) == control->controlId;
    // Either disagreement commits this button's own id. A button that lost its check while the
    // item still names it commits the same value again, because a radio button has no value that
    // means off.
    if ((shown == BST_UNCHECKED && holds) || (shown == BST_CHECKED && !holds)) {
        UiCommitControlValueAs(ctx, page, control, control->controlId);
        return 1;
    }
    return 0;
}

std::int32_t CtlRadioActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
    if (!Usable(ctx, control) || !control->item) return 0;
    // No comparison is made first, so activating the chosen button commits its id once more.
    UiCommitControlValueAs(ctx, page, control, control->controlId);
    return 1;
}

std::int32_t CtlButtonInit(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control)) return 1;
    CtxSetControlNote(ctx, control);
    // A control listed without a note (-1) keeps the caption its template gave it.
    if (const auto note = static_cast<std::uint16_t>(ctx->work->controlNote); note && note != kNoNote) {
        WCHAR* text = ctx->work->textBuffer;
        // The work area's buffer is reused by other code, so it is emptied first; a load that
        // writes nothing then leaves an empty caption, not an old text.
        text[0] = 0;
        ResLoadString(ctx, note, text, kTextCapacity, 0);
        SetWindowTextW(control->hwnd, text);
    }
    CtxClearControlNote(ctx);
    return 1;
}

std::int32_t CtlButtonInitCaption(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control)) return 1;
    if (const CaptionBlock* caption = CaptionOf(control)) {
        // This joined text becomes the window text only. CtlButtonDrawItem loads the two strings
        // again and paints them one below the other.
        std::u16string text = LoadText(ctx, caption->captionId) + u" " + LoadText(ctx, caption->secondId);
        if (text.size() > kTextCapacity - 1) text.resize(kTextCapacity - 1);  // the second string is cut
        SetWindowTextW(control->hwnd, text.c_str());
    }
    return 1;
}

std::int32_t CtlButtonCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM, LPARAM) {
    if (!ctx || !control || !control->node) return 1;
    const auto* node = static_cast<const OptionNode*>(control->node);
    // An answer other than 0 from the alert ends the click here, and neither the actions nor the
    // built-in function run.
    if (UiRaiseNodeAlert(ctx, page, node) == 0) UiRunNodeActions(ctx, page, node, control->builtInFunction);
    return 1;
}

std::int32_t CtlButtonDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM, LPARAM lParam) {
    if (!Usable(ctx, control) || !lParam) return 0;
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        RECT client{};
        GetClientRect(control->hwnd, &client);
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
        measure->itemWidth = static_cast<UINT>(client.right);
        measure->itemHeight = static_cast<UINT>(client.bottom);
        return 1;
    }
    if (message != WM_DRAWITEM) return 0;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return 1;
    const bool focus = (item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS);
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const RECT& r = item.rcItem;
    const CaptionBlock* caption = CaptionOf(control);
    std::int32_t textWidth = 0;
    if (caption) {
        DrawCaptionButton(ctx, page, control, item, *caption, pressed, focus);
    } else {
        // The face painter reads the note from the work area, so it must be set around this call.
        // The text width it answers places the pictures below.
        CtxSetControlNote(ctx, control);
        textWidth = CtlPaintButtonFace(ctx, page, control, control->hwnd, item.hDC, &r, 2, pressed, focus);
        CtxClearControlNote(ctx);
    }
    // The pictures of the option's values: beside the caption, left of a centred text, or
    // centred on a face without text.
    const LONG height = r.bottom - r.top;
    kinds::ForEachOfferedValue(ctx, NodeOf(control), [&](std::uint16_t value) {
        if (caption) {
            // The middle of the square DrawCaptionButton leaves free, made relative to the button
            // on the next line: 20, 20 on a 200 by 40 button.
            const RECT centre{height / 2 + r.left, (r.top + r.bottom) / 2, r.right, r.bottom};
            ResDrawPicturePiece(ctx, nullptr, page, item.hDC, &r, centre.left - r.left, centre.top - r.top, value, 81, 0);
            return;
        }
        const LONG width = r.right - r.left;
        // On a 200 by 40 button with a text 60 wide, x is 100 - 30 - 40 = 30, so a picture as wide
        // as the button is high ends at 70, where the text begins. Without text x is 100 - 20 =
        // 80, which centres that square.
        const LONG x = textWidth ? width / 2 - textWidth / 2 - height : width / 2 - height / 2;
        ResDrawPicturePiece(ctx, nullptr, page, item.hDC, &r, x, 2, value, 1, 0);
    });
    return 1;
}

std::int32_t CtlStepGroup(DriverContext* ctx, PageRecord* page, ControlRecord* button) {
    const auto* block = static_cast<const StepGroupBlock*>(CtlGetExtraData(button, 5));
    for (std::int16_t i = 0; block && block->rows && i < block->count; ++i) {
        const StepGroupRow& row = block->rows[i];
        ControlRecord* target = CtxFindControl(ctx, page, row.controlId);
        const auto* node = target ? static_cast<const OptionNode*>(target->node) : nullptr;
        // The type must be known to be numeric before the values are read as NumericValues in the
        // next step.
        if (!target || !target->item || !node || !node->values || (node->type & kOptionTypeMask) != kOptionNumeric)
            continue;
        const auto* range = DescLink<NumericValues>(node->values);
        // The value is read as signed and added in 64 bits, so the sum does not wrap at 32 bits
        // before it is clamped. A value of 98 with delta 5 and maximum 100 gives 103 and is stored
        // as 100.
        std::int64_t value =
            static_cast<std::int32_t>(ItmGetControlValue(ctx, target)) + static_cast<std::int64_t>(row.delta);
        if (value > range->maximum) value = range->maximum;
        if (value < range->minimum) value = range->minimum;
        ItmSetControlValue(ctx, target, static_cast<std::uint64_t>(value));
    }
    return 1;
}

LRESULT CALLBACK CtlButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!GetWindowLongPtrW(window, GWLP_USERDATA)) return 0;
    return UiControlSubclassProc(window, message, wParam, lParam);
}
