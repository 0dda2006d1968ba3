// The track bar: moves its own thumb and tells the parent (WM_HSCROLL or WM_VSCROLL):
// lines from the arrow keys, pages from a click beside the thumb, the thumb dragged, and
// the end of each of them.
#include "controls/commctrl.h"
#include "controls/control_common.h"
#include "controls/control_paint.h"

#include <algorithm>

namespace zunt::win::ctl {
namespace {

// Maps a position between min and max to a pixel along the bar and back, and changes it by keys,
// clicks and dragging. PixelOf and PosAt are the two directions of the mapping, both based on
// Length. Handle first moves the thumb through Move and then reports through Tell, so the parent
// finds the new position when it asks. A mouse action runs from button down, which takes the
// capture, to WM_CAPTURECHANGED, which sends the closing codes and clears the flags.
constexpr int kMargin = 8, kThumb = 10;

struct TrackBar {
  int min = 0, max = 100, pos = 0;
  int line = 1, page = 20;
  // Set from a press on the thumb until the capture is lost; paging is the same for a press beside
  // it. A press sets one of the two, and they decide which closing codes are sent.
  bool dragging = false;
  bool paging = false;
};

bool Vertical(HWND w) { return (StyleOf(w) & TBS_VERT) != 0; }

int Length(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  // The travel of the thumb's centre, with a margin left at both ends. It is at least 1 because
  // PosAt divides by it.
  return std::max(1, static_cast<int>(Vertical(w) ? r.bottom : r.right) - 2 * kMargin);
}

int PixelOf(const TrackBar& t, HWND w) {
  // At least 1, so an empty range does not divide by zero; the thumb then sits at the margin.
  const int span = std::max(1, t.max - t.min);
  // With range 0 to 100, position 50 and a client width of 216, the length is 200 and the result
  // is 8 + 50 * 200 / 100 = 108. The product is taken in 64 bits so a wide range cannot overflow
  // it.
  return kMargin + static_cast<int>(static_cast<int64_t>(t.pos - t.min) * Length(w) / span);
}

int PosAt(const TrackBar& t, HWND w, int pixel) {
  const int span = t.max - t.min;
  const int offset = std::clamp(pixel - kMargin, 0, Length(w));
  // Adding half the length rounds to the nearest position: in the same bar, pixel 109 gives (101 *
  // 100 + 100) / 200 = 51. Pixels beyond the ends were clamped, so they give min or max.
  return t.min + static_cast<int>((static_cast<int64_t>(offset) * span + Length(w) / 2) / Length(w));
}

void Tell(HWND w, int code, int pos = 0) {
  HWND parent = GetParent(w);
  // The position travels in the high word, so only its low 16 bits arrive; the parent can read the
  // full value with TBM_GETPOS.
  if (parent)
    SendMessageW(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(w));
}

void Move(TrackBar& t, HWND w, int pos) {
  pos = std::clamp(pos, t.min, t.max);
  if (pos == t.pos) return;
  t.pos = pos;
  InvalidateRect(w, nullptr, TRUE);
}

LRESULT Handle(TrackBar& t, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TBM_GETPOS: return t.pos;
    case TBM_GETRANGEMIN: return t.min;
    case TBM_GETRANGEMAX: return t.max;
    case TBM_SETPOS: t.pos = std::clamp(static_cast<int>(lParam), t.min, t.max); if (wParam) InvalidateRect(w, nullptr, TRUE); return 0;
    case TBM_SETRANGE:
      // Both words are read as signed, so 0xFFCE means -50. A maximum below the minimum is raised
      // to it, which keeps the clamp of pos valid.
      t.min = static_cast<short>(LOWORD(lParam));
      t.max = std::max(t.min, static_cast<int>(static_cast<short>(HIWORD(lParam))));
      t.pos = std::clamp(t.pos, t.min, t.max);
      return 0;
    case TBM_SETRANGEMIN: t.min = static_cast<int>(lParam); t.max = std::max(t.max, t.min); t.pos = std::clamp(t.pos, t.min, t.max); return 0;
    case TBM_SETRANGEMAX: t.max = std::max(t.min, static_cast<int>(lParam)); t.pos = std::clamp(t.pos, t.min, t.max); return 0;
    case TBM_SETPAGESIZE: { const int old = t.page; t.page = static_cast<int>(lParam); return old; }
    case TBM_GETPAGESIZE: return t.page;
    case TBM_SETLINESIZE: { const int old = t.line; t.line = static_cast<int>(lParam); return old; }
    case TBM_GETLINESIZE: return t.line;
    case TBM_SETTICFREQ: return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      int code = -1, to = t.pos;
      switch (wParam) {
        case VK_LEFT: case VK_UP: code = TB_LINEUP; to = t.pos - t.line; break;
        case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN; to = t.pos + t.line; break;
        case VK_PRIOR: code = TB_PAGEUP; to = t.pos - t.page; break;
        case VK_NEXT: code = TB_PAGEDOWN; to = t.pos + t.page; break;
        case VK_HOME: code = TB_TOP; to = t.min; break;
        case VK_END: code = TB_BOTTOM; to = t.max; break;
        default: return 0;
      }
      Move(t, w, to);
      // Sent even when the thumb already stood at the end and Move changed nothing.
      Tell(w, code);
      return 0;
    }
    case WM_KEYUP:
      // The virtual key codes from VK_PRIOR to VK_DOWN are contiguous and are just the keys
      // WM_KEYDOWN handles.
      if (wParam >= VK_PRIOR && wParam <= VK_DOWN) Tell(w, TB_ENDTRACK);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(w);
      // With the capture held, moves and the button's release reach this window even when the
      // pointer has left it.
      SetCapture(w);
      const int at = Vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      const int thumb = PixelOf(t, w);
      if (std::abs(at - thumb) <= kThumb / 2) {
        t.dragging = true;
        return 0;
      }
      t.paging = true;
      const bool up = at < thumb;
      Move(t, w, t.pos + (up ? -t.page : t.page));
      Tell(w, up ? TB_PAGEUP : TB_PAGEDOWN);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t.dragging) {
        const int pos = PosAt(t, w, Vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam));
        if (pos != t.pos) {
          Move(t, w, pos);
          Tell(w, TB_THUMBTRACK, t.pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      // Releasing the capture sends WM_CAPTURECHANGED, where the action is finished, so losing the
      // capture to another window ends it the same way.
      if (GetCapture() == w) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      if (t.dragging) Tell(w, TB_THUMBPOSITION, t.pos);
      if (t.dragging || t.paging) Tell(w, TB_ENDTRACK);
      t.dragging = t.paging = false;
      return 0;
    case WM_PAINT: {
      PaintClient(w, WM_CTLCOLORSTATIC, [&](HDC dc, const RECT& r) {
        const int thumb = PixelOf(t, w);
        if (Vertical(w)) {
          const int mid = r.right / 2;
          Frame(dc, {mid - 2, kMargin, mid + 2, r.bottom - kMargin}, GetSysColor(COLOR_BTNSHADOW));
          FillSolid(dc, {2, thumb - kThumb / 2, r.right - 2, thumb + kThumb / 2}, GetSysColor(COLOR_HIGHLIGHT));
        } else {
          const int mid = r.bottom / 2;
          Frame(dc, {kMargin, mid - 2, r.right - kMargin, mid + 2}, GetSysColor(COLOR_BTNSHADOW));
          FillSolid(dc, {thumb - kThumb / 2, 2, thumb + kThumb / 2, r.bottom - 2}, GetSysColor(COLOR_HIGHLIGHT));
        }
      });
      return 0;
    }
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK TrackBarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<TrackBar>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
