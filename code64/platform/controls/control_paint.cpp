// The plain flat look of the standard controls.
#include "controls/control_paint.h"

namespace zunt::win::ctl {

// The parent has the first say; without a parent, or when it answers 0, the default window
// procedure supplies the brush.
HBRUSH ControlBrush(HWND control, HDC dc, UINT message) {
  HWND parent = GetParent(control);
  LRESULT brush = parent ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)) : 0;
  if (!brush) brush = DefWindowProcW(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  return reinterpret_cast<HBRUSH>(brush);
}

// The previously selected font is not handed back, so the DC keeps this one after the call.
void SelectControlFont(HWND control, HDC dc) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
}

// Types 1 and 2 centre and right-align with wrapping, 0xB and 0xC stay on one line, and the rest
// wrap at the left. Either bit of 0xC000 adds an ellipsis on a single line.
UINT StaticTextFormat(DWORD style) {
  const DWORD type = style & SS_TYPEMASK;
  UINT format = (style & SS_NOPREFIX ? DT_NOPREFIX : 0) | (style & 0xC000 ? DT_END_ELLIPSIS | DT_SINGLELINE : 0);
  if (type == 1) format |= DT_CENTER | DT_WORDBREAK;
  else if (type == 2) format |= DT_RIGHT | DT_WORDBREAK;
  else if (type == 0xB || type == 0xC) format |= DT_SINGLELINE;
  else format |= DT_WORDBREAK;
  return format;
}

void FillSolid(HDC dc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

// Stacks four one-pixel strips around the middle of the box, whatever its size. For direction 0
// the widths grow downwards as 1, 3, 5, 7: at i = 3 the strip runs from cx - 3 to cx + 4, right
// edge excluded.
void Arrow(HDC dc, RECT box, int direction, COLORREF color) {
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  for (int i = 0; i < 4; ++i) {
    switch (direction) {
      case 0: FillSolid(dc, {cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i}, color); break;
      case 1: FillSolid(dc, {cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, color); break;
      case 2: FillSolid(dc, {cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1}, color); break;
      default: FillSolid(dc, {cx - 1 + i, cy - 3 + i, cx + i, cy + 4 - i}, color); break;
    }
  }
}

void Text(HDC dc, const std::u16string& text, RECT r, UINT format, COLORREF color) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

}  // namespace zunt::win::ctl
