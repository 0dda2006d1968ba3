// SCROLLBAR controls and the scroll information of windows: WM_HSCROLL and WM_VSCROLL to
// the parent from the arrows (repeated while held), the page areas and the thumb (tracked,
// then its position, then the end); the position itself is the parent's to set.
#include "controls/control_common.h"
#include "controls/control_paint.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace zunt::win::ctl {
namespace {

// Keeps a range, page and position for each scroll bar and turns mouse and key input into scroll
// messages to the parent. A control holds its data in its own ScrollBar state, reached by SBM_
// messages, while a window's own bars live in a locked map reached through WithBar. The public
// functions at the end pick between the two by SB_CTL. Both kinds share SetInfo and GetInfo for
// the data and LayoutIn and PaintBar for the picture. Input leaves pos alone: the parent answers a
// scroll message by setting it, and until then the thumb stays where it was.
constexpr UINT_PTR kRepeatTimer = 0x5C;
constexpr UINT kFirstDelay = 200, kRepeatDelay = 50;
constexpr int kMinThumb = 8;

struct ScrollData {
  int min = 0, max = 100;
  // Zero means no page was given: the thumb is then as long as the bar is thick, and every
  // position up to max can be reached.
  UINT page = 0;
  int pos = 0;
  // Where a drag has got to, kept apart from pos because the parent may not have accepted it yet;
  // read with SIF_TRACKPOS.
  int trackPos = 0;
  UINT disabledArrows = 0;
  bool set = false;  // a window's bar: given a range, page or position
};

struct ScrollBar {
  ScrollData data;
  // SB_LINELEFT is 0, so 0 cannot stand for nothing held. A press sets either this or tracking,
  // not both.
  int hit = -1;  // the SB_ code held down, or -1
  bool tracking = false;
  // Distance from the thumb's start to the point where it was grabbed, so the thumb does not jump
  // to the pointer when a drag begins.
  int grabOffset = 0;
};

// Scroll information of windows' own bars (SB_HORZ, SB_VERT), kept beside the table.
struct WindowBars {
  std::mutex lock;
  std::map<std::pair<HWND, int>, ScrollData> bars;
};
WindowBars& Bars() {
  // Allocated once and not freed, so the map and its lock still work while other static objects
  // are being destroyed at exit.
  static auto* bars = new WindowBars;
  return *bars;
}

bool Vertical(HWND w) { return (StyleOf(w) & SBS_VERT) != 0; }

// The highest position that still shows a full page: range 0 to 100 with page 10 gives 91, whose
// page covers 91 to 100. It does not fall below min, which keeps the bounds of the clamps that use
// it in order.
int MaxPos(const ScrollData& d) {
  return d.page ? std::max(d.min, d.max - static_cast<int>(d.page) + 1) : d.max;
}

// Lengths along the bar: arrow size, track length, thumb start and size (client pixels).
struct Layout {
  int arrow, length, thumbStart, thumbSize;
};

// With along 200 and across 16 the arrows take 16 each and the track 168. Range 0 to 100 with page
// 10 gives a thumb of 168 * 10 / 101 = 16, leaving 152 free pixels for 91 steps. Position 45 puts
// the thumb at 16 + 75 = 91, and position 91 at 168, so that it ends at 184, where the far arrow
// begins.
Layout LayoutIn(const ScrollData& d, int along, int across) {
  Layout l{};
  // On a bar shorter than two square arrows, each arrow shrinks to half the length and little or
  // no track remains.
  l.arrow = std::min(across, along / 2);
  l.length = std::max(0, along - 2 * l.arrow);
  const int range = d.max - d.min + 1;
  l.thumbSize = d.page ? std::max(kMinThumb, static_cast<int>(static_cast<int64_t>(l.length) * d.page / std::max(range, 1)))
                       : std::min(across, l.length);
  // The least thumb size can exceed a very short track, so the thumb is cut to fit and the free
  // length cannot be negative.
  l.thumbSize = std::min(l.thumbSize, l.length);
  const int span = MaxPos(d) - d.min;
  const int free = l.length - l.thumbSize;
  const int pos = std::clamp(d.pos, d.min, MaxPos(d));
  l.thumbStart = l.arrow + (span > 0 ? static_cast<int>(static_cast<int64_t>(free) * (pos - d.min) / span) : 0);
  return l;
}

Layout LayoutOf(const ScrollData& d, HWND w) {
  RECT client;
  GetClientRect(w, &client);
  const bool vertical = Vertical(w);
  return LayoutIn(d, vertical ? client.bottom : client.right, vertical ? client.right : client.bottom);
}

// A bar in `r`: the track, two arrow buttons and, when shown, the thumb.
void PaintBar(HDC dc, RECT r, bool vertical, const ScrollData& d, HBRUSH track, bool enabled, bool thumb) {
  FillRect(dc, &r, track);
  const int along = vertical ? r.bottom - r.top : r.right - r.left;
  const int across = vertical ? r.right - r.left : r.bottom - r.top;
  const Layout l = LayoutIn(d, along, across);
  // Turns a stretch along the bar into a rectangle inside r, so one layout serves both directions
  // and a box that does not start at the origin.
  auto part = [&](int from, int to) {
    return vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
  };
  const RECT first = part(0, l.arrow), last = part(l.arrow + l.length, 2 * l.arrow + l.length);
  std::vector<RECT> boxes{first, last};
  if (thumb) boxes.push_back(part(l.thumbStart, l.thumbStart + l.thumbSize));
  for (const RECT& box : boxes) {
    FillSolid(dc, box, GetSysColor(COLOR_BTNFACE));
    Frame(dc, box, GetSysColor(COLOR_BTNSHADOW));
  }
  const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  Arrow(dc, first, vertical ? 0 : 2, ink);
  Arrow(dc, last, vertical ? 1 : 3, ink);
}

// SendMessageW returns after the parent has handled the message, so the position may have changed
// by then. Only the low 16 bits of pos fit in the message; a parent with a larger range reads the
// full value with SIF_TRACKPOS.
void Send(HWND w, int code, int pos = 0) {
  HWND parent = GetParent(w);
  if (!parent) return;
  const UINT message = Vertical(w) ? WM_VSCROLL : WM_HSCROLL;
  SendMessageW(parent, message, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(w));
}

// The order matters: the page is limited by the new range, and the position by both. Setting range
// 0 to 50, page 20 and position 45 in one call stores 31, as 50 - 20 + 1 is the last full page.
// The position is clamped even when the mask leaves it out, and the result is the position kept,
// not the one before.
int SetInfo(ScrollData& d, const SCROLLINFO& info) {
  d.set = true;
  if (info.fMask & SIF_RANGE) {
    d.min = info.nMin;
    d.max = std::max(info.nMin, info.nMax);
  }
  if (info.fMask & SIF_PAGE) d.page = std::min<UINT>(info.nPage, static_cast<UINT>(d.max - d.min + 1));
  if (info.fMask & SIF_POS) d.pos = info.nPos;
  d.pos = std::clamp(d.pos, d.min, MaxPos(d));
  return d.pos;
}

void GetInfo(const ScrollData& d, SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) info.nMin = d.min, info.nMax = d.max;
  if (info.fMask & SIF_PAGE) info.nPage = d.page;
  if (info.fMask & SIF_POS) info.nPos = d.pos;
  if (info.fMask & SIF_TRACKPOS) info.nTrackPos = d.trackPos;
}

LRESULT Handle(ScrollBar& s, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      const int old = s.data.pos;
      s.data.pos = std::clamp(static_cast<int>(wParam), s.data.min, MaxPos(s.data));
      if (lParam) InvalidateRect(w, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS: return s.data.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      SCROLLINFO info{sizeof info, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      // Read before SetInfo, which can move the position into the new range.
      const int old = s.data.pos;
      SetInfo(s.data, info);
      if (message == SBM_SETRANGEREDRAW) InvalidateRect(w, nullptr, TRUE);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s.data.min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s.data.max;
      return 0;
    case SBM_ENABLE_ARROWS: s.data.disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH; return TRUE;
    case SBM_SETSCROLLINFO: {
      auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!info || info->cbSize != sizeof(SCROLLINFO)) return 0;
      const int pos = SetInfo(s.data, *info);
      if (wParam) InvalidateRect(w, nullptr, TRUE);
      return pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!info || info->cbSize != sizeof(SCROLLINFO)) return FALSE;
      GetInfo(s.data, *info);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(w)) return 0;
      const int at = Vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      const Layout l = LayoutOf(s.data, w);
      // Capture brings the release here even when the pointer has left the bar. A press on a
      // disabled arrow also takes it, but sets neither hit nor tracking, so its release sends
      // nothing.
      SetCapture(w);
      if (at < l.arrow) {
        if (s.data.disabledArrows & ESB_DISABLE_LEFT) return 0;
        s.hit = SB_LINELEFT;
      } else if (at >= l.arrow + l.length) {
        if (s.data.disabledArrows & ESB_DISABLE_RIGHT) return 0;
        s.hit = SB_LINERIGHT;
      } else if (at < l.thumbStart) {
        s.hit = SB_PAGELEFT;
      } else if (at >= l.thumbStart + l.thumbSize) {
        s.hit = SB_PAGERIGHT;
      } else {
        s.tracking = true;
        s.grabOffset = at - l.thumbStart;
        s.data.trackPos = s.data.pos;
        return 0;
      }
      Send(w, s.hit);
      // The first step is sent at once and the next after 200 ms; WM_TIMER then sets the same
      // timer again at 50 ms, which replaces the longer delay.
      SetTimer(w, kRepeatTimer, kFirstDelay, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!s.tracking) return 0;
      const int at = Vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      const Layout l = LayoutOf(s.data, w);
      const int free = l.length - l.thumbSize;
      const int span = MaxPos(s.data) - s.data.min;
      // The thumb's wanted start within the track, held between its two ends however far the
      // pointer goes.
      const int offset = std::clamp(at - s.grabOffset - l.arrow, 0, std::max(free, 0));
      // The reverse of the thumb placing in LayoutIn, rounded to the nearest position. With 152
      // free pixels and 91 steps, offset 75 gives (75 * 91 + 76) / 152 = 45, the position that was
      // drawn at 75.
      const int pos = s.data.min + (free > 0 ? static_cast<int>((static_cast<int64_t>(offset) * span + free / 2) / free) : 0);
      // Moves within the same position are dropped, so the parent hears only of changes.
      if (pos != s.data.trackPos) {
        s.data.trackPos = pos;
        Send(w, SB_THUMBTRACK, pos);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      // The press is ended in WM_CAPTURECHANGED, so losing the capture to another window stops the
      // timer and sends the closing messages just as a release does.
      if (GetCapture() == w) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      KillTimer(w, kRepeatTimer);
      if (s.tracking) {
        // Cleared before the parent is told, so whatever its handler sends back here finds the
        // drag already over.
        s.tracking = false;
        Send(w, SB_THUMBPOSITION, s.data.trackPos);
        Send(w, SB_ENDSCROLL);
      } else if (s.hit >= 0) {
        s.hit = -1;
        Send(w, SB_ENDSCROLL);
      }
      return 0;
    case WM_TIMER:
      // A timer message already on its way when the press ends is ignored, since hit is then -1.
      if (wParam == kRepeatTimer && s.hit >= 0) {
        Send(w, s.hit);
        SetTimer(w, kRepeatTimer, kRepeatDelay, nullptr);
      }
      return 0;
    case WM_KEYDOWN: {
      int code = -1;
      switch (wParam) {
        case VK_LEFT: case VK_UP: code = SB_LINEUP; break;
        case VK_RIGHT: case VK_DOWN: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      Send(w, code);
      Send(w, SB_ENDSCROLL);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(w, &ps);
      if (ps.hdc) {
        RECT r;
        GetClientRect(w, &r);
        // A control always shows its thumb; being disabled only greys the arrows.
        PaintBar(ps.hdc, r, Vertical(w), s.data, ControlBrush(w, ps.hdc, WM_CTLCOLORSCROLLBAR), IsWindowEnabled(w),
                 true);
      }
      EndPaint(w, &ps);
      return 0;
    }
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

bool IsScrollBarControl(HWND w) {
  // A longer class name is cut to 15 characters, which still cannot equal the shorter name
  // compared with.
  WCHAR name[16];
  return GetClassNameW(w, name, 16) && std::u16string(name) == WC_SCROLLBARW;
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<ScrollBar>(w, m, wp, lp, Handle); }

// Scroll data of a bar: a control's own (SB_CTL) or a window's.
template <typename F>
auto WithBar(HWND w, int bar, F f) -> decltype(f(std::declval<ScrollData&>())) {
  if (bar == SB_CTL) {
    ScrollBar* s = IsScrollBarControl(w) ? StateOf<ScrollBar>(w) : nullptr;
    ScrollData none;
    return s ? f(s->data) : f(none);
  }
  WindowBars& b = Bars();
  std::lock_guard guard(b.lock);
  // The bars of windows that are gone go before a new one is kept.
  if (!b.bars.count({w, bar})) std::erase_if(b.bars, [](const auto& e) { return !IsWindow(e.first.first); });
  return f(b.bars[{w, bar}]);
}

void PaintWindowBar(HWND window, HDC dc, const RECT& box, int bar) {
  // Copied out so that the painting runs without the lock.
  const ScrollData d = WithBar(window, bar, [](ScrollData& kept) { return kept; });
  // A bar with nothing to scroll shows its arrows greyed and no thumb.
  const int range = d.max - d.min + 1;
  // A page as large as the range leaves nothing to scroll: 0 to 100 is 101 positions, so page 100
  // still shows a thumb and page 101 does not.
  const bool scrolls = d.set && range > 1 && (d.page == 0 || static_cast<int>(d.page) < range) &&
                       (d.disabledArrows & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH && IsWindowEnabled(window);
  PaintBar(dc, box, bar == SB_VERT, d, GetSysColorBrush(COLOR_SCROLLBAR), scrolls, scrolls);
}

}  // namespace zunt::win::ctl

using namespace zunt::win;
using namespace zunt::win::ctl;

int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  // SB_BOTH lies above SB_CTL and is refused, as one call addresses one bar.
  if (!info || !IsWindow(window) || bar < SB_HORZ || bar > SB_CTL) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  return WithBar(window, bar, [&](ScrollData& d) { return SetInfo(d, *info); });
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  if (!info || !IsWindow(window) || bar < SB_HORZ || bar > SB_CTL) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  return WithBar(window, bar, [&](ScrollData& d) {
    GetInfo(d, *info);
    return TRUE;
  });
}

int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
  SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
  // The old position must be read before the set, because SetScrollInfo returns the new one. If
  // the read fails, the result is 0.
  GetScrollInfo(window, bar, &old);
  SetScrollInfo(window, bar, &info, redraw);
  return old.nPos;
}

int WINAPI GetScrollPos(HWND window, int bar) {
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  // The comma drops the position that SetScrollInfo returns, which may well be 0, so success
  // depends only on the window being valid.
  return IsWindow(window) && (SetScrollInfo(window, bar, &info, redraw), TRUE);
}

BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
  SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(window, bar, &info)) return FALSE;
  if (minPos) *minPos = info.nMin;
  if (maxPos) *maxPos = info.nMax;
  return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  if (!IsWindow(window)) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(window, SBM_ENABLE_ARROWS, arrows, 0));
  return WithBar(window, static_cast<int>(bar), [&](ScrollData& d) {
    d.disabledArrows = arrows & ESB_DISABLE_BOTH;
    return TRUE;
  });
}

BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show) {
  if (!IsWindow(window)) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const DWORD bits = (bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL);
  style = show ? style | bits : style & ~bits;
  SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style));
  // A changed style bit alone does not alter the frame; SWP_FRAMECHANGED has it worked out again,
  // while the other flags keep size, place, order and activation.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
