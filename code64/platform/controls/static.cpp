// STATIC: text, frames, bitmaps and icons (from the template's resource id or
// STM_SETIMAGE), clicks with SS_NOTIFY; without it the control lets the mouse through.
#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "resources/winres.h"

namespace zunt::win::ctl {
namespace {

// Draws a label, picture, line, box or frame chosen by the type bits of the window style, and
// passes clicks to the parent when SS_NOTIFY is set. StaticProc ties one of these records to each
// window and hands it to Handle with every message. WM_NCCREATE may load a picture, STM_SETIMAGE
// and STM_SETICON replace it, and WM_PAINT leaves the drawing to PaintFlat or, for SS_OWNERDRAW,
// to the parent. The ownership flag must change together with the image, since it decides whether
// the bitmap is deleted on replacement and at WM_NCDESTROY.
struct Static {
  HANDLE image = nullptr;
  bool ownsImage = false;  // loaded from the template's resource id
};

// The type is a number within the masked bits, not a set of flags, so it has to be compared whole
// and not tested bit by bit.
DWORD TypeOf(HWND w) { return StyleOf(w) & SS_TYPEMASK; }

void PaintFlat(const Static& s, HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  const DWORD type = TypeOf(w);
  HBRUSH brush = ControlBrush(w, dc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_BITMAP: {
      FillRect(dc, &r, brush);
      HDC memory = CreateCompatibleDC(dc);
      // Selecting fails and gives null when there is no bitmap, and then only the background is
      // painted.
      HANDLE old = SelectObject(memory, s.image);
      BITMAP bm{};
      if (old && GetObjectW(s.image, sizeof bm, &bm)) BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
      // The bitmap must leave the memory context before that is deleted, as a bitmap can be
      // selected into only one context at a time and cannot be deleted while selected.
      if (old) SelectObject(memory, old);
      DeleteDC(memory);
      return;
    }
    case SS_ICON: FillRect(dc, &r, brush); DrawIcon(dc, 0, 0, static_cast<HICON>(s.image)); return;
    case 0x4: FillSolid(dc, r, GetSysColor(COLOR_WINDOWFRAME)); return;  // SS_BLACKRECT
    case 0x5: FillSolid(dc, r, GetSysColor(COLOR_BTNSHADOW)); return;    // SS_GRAYRECT
    case 0x6: FillSolid(dc, r, GetSysColor(COLOR_WINDOW)); return;       // SS_WHITERECT
    case 0x7: Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME)); return;      // SS_BLACKFRAME
    case 0x8: case 0x12: Frame(dc, r, GetSysColor(COLOR_BTNSHADOW)); return;  // gray, etched frames
    case 0x9: Frame(dc, r, GetSysColor(COLOR_WINDOW)); return;           // SS_WHITEFRAME
    // A line one pixel thick along the top edge, whatever the control's height; the next type does
    // the same down the left edge.
    case 0x10: FillSolid(dc, {r.left, r.top, r.right, r.top + 1}, GetSysColor(COLOR_BTNSHADOW)); return;
    case 0x11: FillSolid(dc, {r.left, r.top, r.left + 1, r.bottom}, GetSysColor(COLOR_BTNSHADOW)); return;
    default: break;
  }
  FillRect(dc, &r, brush);
  SelectControlFont(w, dc);
  WCHAR text[1024];
  // Text beyond 1023 characters is not drawn.
  GetWindowTextW(w, text, 1024);
  Text(dc, text, r, StaticTextFormat(StyleOf(w)), GetSysColor(IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

LRESULT Handle(Static& s, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      const DWORD type = cs ? static_cast<DWORD>(cs->style) & SS_TYPEMASK : 0;
      if (cs && (type == SS_BITMAP || type == SS_ICON) && cs->lpszName) {
        // The template names the picture: a resource id (0xFFFF and the id) or a name.
        LPCWSTR name = cs->lpszName;
        // The small-integer test comes first, because such a name is no pointer and reading
        // name[0] would fault. A name holding the words 0xFFFF and 101 becomes resource id 101.
        if (!IS_INTRESOURCE(name) && name[0] == 0xFFFF) name = MAKEINTRESOURCEW(name[1]);
        s.image = type == SS_BITMAP ? static_cast<HANDLE>(LoadBitmapW(cs->hInstance, name))
                                    : static_cast<HANDLE>(LoadIconW(cs->hInstance, name));
        // LoadIconW returns a shared icon that must not be destroyed, while a bitmap from
        // LoadBitmapW belongs to whoever loaded it.
        s.ownsImage = type == SS_BITMAP && s.image;
        // The default handler gets a copy without the picture's name, so that name does not become
        // the window's text and the caller's structure stays as it was.
        CREATESTRUCTW plain = *cs;
        plain.lpszName = u"";
        return DefWindowProcW(w, message, wParam, reinterpret_cast<LPARAM>(&plain));
      }
      return DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_NCDESTROY:
      if (s.ownsImage && s.image) DeleteObject(s.image);
      s.image = nullptr;
      return 0;
    case WM_NCHITTEST:
      return (StyleOf(w) & SS_NOTIFY) ? DefWindowProcW(w, message, wParam, lParam) : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      if (StyleOf(w) & SS_NOTIFY) Notify(w, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(w) & SS_NOTIFY) Notify(w, STN_DBLCLK);
      return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
      const UINT kind = message == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
      // A bitmap is taken only by an SS_BITMAP control, and such a control takes nothing else
      // through STM_SETIMAGE. STM_SETICON skips this test.
      if ((kind == IMAGE_BITMAP) != (TypeOf(w) == SS_BITMAP) && message == STM_SETIMAGE) return 0;
      HANDLE old = s.image;
      // STM_SETICON carries the handle in wParam; STM_SETIMAGE has the kind there and the handle
      // in lParam.
      HANDLE next = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
      // The picture it loaded itself is its own to free; one set here stays the caller's.
      if (s.ownsImage && old) {
        DeleteObject(old);
        // The handle is no longer valid, so the sender is told there was no earlier picture.
        old = nullptr;
      }
      s.image = next;
      s.ownsImage = false;
      InvalidateRect(w, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: return reinterpret_cast<LRESULT>(s.image);
    case WM_SETTEXT: {
      // The default handler stores the text first, so the repaint that follows reads the new one.
      const LRESULT result = DefWindowProcW(w, message, wParam, lParam);
      InvalidateRect(w, nullptr, TRUE);
      return result;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Called even when nothing will be drawn, because it clears the update region; otherwise
      // WM_PAINT would keep coming.
      BeginPaint(w, &ps);
      if (TypeOf(w) == SS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = w;
        dis.hDC = ps.hdc;
        GetClientRect(w, &dis.rcItem);
        SendMessageW(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      } else if (ps.hdc) {
        PaintFlat(s, w, ps.hdc);
      }
      EndPaint(w, &ps);
      return 0;
    }
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<Static>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
