// Internal: the plain flat look of the standard controls, drawn on a paint DC.
#pragma once

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"

#include <string>

namespace zunt::win::ctl {

// The brush the parent gives for the control (WM_CTLCOLOR*), its colours set on the DC.
HBRUSH ControlBrush(HWND control, HDC dc, UINT message);
// The control's font selected into the DC (its WM_GETFONT, else the dialog font).
void SelectControlFont(HWND control, HDC dc);
void FillSolid(HDC dc, RECT r, COLORREF color);
void Frame(HDC dc, RECT r, COLORREF color);
// A small filled triangle pointing down (combo boxes) or in a scroll direction.
void Arrow(HDC dc, RECT box, int direction, COLORREF color);  // 0 up, 1 down, 2 left, 3 right
void Text(HDC dc, const std::u16string& text, RECT r, UINT format, COLORREF color);
// The DrawTextW format a text static of this style draws its text with.
UINT StaticTextFormat(DWORD style);

// Where the flat buttons put their texts (the layout check measures against the same).
inline constexpr int kCheckMark = 13, kCheckTextGap = 4;  // check boxes, radio buttons
inline constexpr int kGroupCaptionLeft = 8, kGroupCaptionGap = 2;  // the caption's gap in the frame
inline constexpr int kPushTextMargin = 3;  // frame, bevel and focus rectangle, each side
inline constexpr int kHeadingTextLeft = 4;  // list view column headings
inline constexpr int kCellTextLeft = 2;     // list view cells
inline constexpr int kTabTextMargin = 6;    // a tab's caption, each side (tabs fit their captions)
inline constexpr int kTreeTextLeft = 2, kTreeIndent = 16;  // a tree view's labels, by depth
// A window's own scroll bar (SB_HORZ or SB_VERT) drawn in `box` of a window DC, from the
// scroll information the window was given; with nothing to scroll, greyed and thumbless.
void PaintWindowBar(HWND window, HDC dc, const RECT& box, int bar);

// A control's WM_PAINT: the client area filled with the brush its parent gives for
// `colorMessage` (WM_CTLCOLOR*), then `draw(dc, client)`; the paint is ended either way.
template <class Draw>
void PaintClient(HWND control, UINT colorMessage, Draw&& draw) {
  PAINTSTRUCT ps;
  BeginPaint(control, &ps);
  if (ps.hdc) {
    RECT client;
    GetClientRect(control, &client);
    FillRect(ps.hdc, &client, ControlBrush(control, ps.hdc, colorMessage));
    draw(ps.hdc, client);
  }
  EndPaint(control, &ps);
}

}  // namespace zunt::win::ctl
