// The scripting calls: input queued as a person would make it.
#include "controls/commctrl.h"
#include "controls/control_common.h"
#include "controls/zuntscript.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace zunt::win;

namespace {

// Every click starts a new press: far enough in virtual time from the last that no two
// scripted clicks make a double click.
void Press(int x, int y) {
  ZuntUserAdvanceClock(GetDoubleClickTime() + 1);
  ZuntUserMouseMove(x, y);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
}

std::u16string ClassOf(HWND w) {
  WCHAR name[32];
  return GetClassNameW(w, name, 32) ? std::u16string(name) : std::u16string();
}

// Entry `index` of a combo box's list, dropped down first when it is not: the point in
// the middle of its row where a person's mouse goes; false without such an entry. A list
// longer than its rows is wheeled to its start and then down until the entry shows (the
// input waits in the queue, so the list's place is set by the wheel, not read now).
bool DroppedEntryPoint(HWND combo, int index, POINT* at) {
  const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  if (ClassOf(combo) != WC_COMBOBOXW || index < 0 || index >= count) return false;
  RECT dropped;
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  const int height = std::max(1, static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0)));
  const int rows = std::max(1, static_cast<int>(dropped.bottom - dropped.top - 2) / height);
  if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) ZuntScriptClick(combo);
  int top = 0;
  if (count > rows) {
    // The wheel turns three rows a notch; a turn's delta is a 16-bit word.
    auto wheel = [](int turnRows) {
      for (int left = std::abs(turnRows); left > 0; left -= 800)
        ZuntUserMouseWheel((turnRows > 0 ? 1 : -1) * WHEEL_DELTA / 3 * std::min(left, 800));
    };
    wheel(count);
    top = std::max(0, index - rows + 1);
    wheel(-top);
  }
  *at = POINT{dropped.left + 4, dropped.top + 1 + (index - top) * height + height / 2};
  return true;
}

}  // namespace

BOOL WINAPI ZuntScriptClickAt(HWND window, int x, int y) {
  POINT p{x, y};
  if (!IsWindow(window) || !ClientToScreen(window, &p)) return FALSE;
  Press(p.x, p.y);
  return TRUE;
}

BOOL WINAPI ZuntScriptClick(HWND window) {
  RECT r;
  if (!GetClientRect(window, &r)) return FALSE;
  return ZuntScriptClickAt(window, r.right / 2, r.bottom / 2);
}

void WINAPI ZuntScriptType(LPCWSTR text) {
  for (const WCHAR* c = text; c && *c; ++c) ZuntUserTypeChar(*c);
}

void WINAPI ZuntScriptPressKey(int virtualKey) {
  ZuntUserKey(virtualKey, TRUE);
  ZuntUserKey(virtualKey, FALSE);
}

void WINAPI ZuntScriptPaste(LPCWSTR text) {
  ZuntUserSetClipboardText(text);
  ZuntUserTypeChar(0x16);
}

BOOL WINAPI ZuntScriptChoose(HWND list, int index) {
  const std::u16string cls = ClassOf(list);
  if (cls == WC_LISTBOXW) {
    if (index < 0 || index >= SendMessageW(list, LB_GETCOUNT, 0, 0)) return FALSE;
    RECT client, item;
    GetClientRect(list, &client);
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    // Scrolled into view first: a row below or above, or a column of a multi-column list
    // beyond either side.
    if (item.top < 0 || item.bottom > client.bottom || item.left < 0 || item.right > client.right) {
      SendMessageW(list, LB_SETTOPINDEX, index, 0);
      SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    }
    return ZuntScriptClickAt(list, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  }
  if (cls == WC_LISTVIEWW) {
    RECT row{};
    if (index < 0 || !SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row)))
      return FALSE;
    return ZuntScriptClickAt(list, row.left + 4, (row.top + row.bottom) / 2);
  }
  POINT at;
  if (!DroppedEntryPoint(list, index, &at)) return FALSE;
  Press(at.x, at.y);
  return TRUE;
}

BOOL WINAPI ZuntScriptHover(HWND combo, int index) {
  POINT at;
  if (!DroppedEntryPoint(combo, index, &at)) return FALSE;
  ZuntUserMouseMove(at.x, at.y);
  return TRUE;
}

BOOL WINAPI ZuntScriptScroll(HWND bar, int code) {
  if (ClassOf(bar) != WC_SCROLLBARW) return FALSE;
  RECT r;
  GetClientRect(bar, &r);
  const bool vertical = (GetWindowLongW(bar, GWL_STYLE) & SBS_VERT) != 0;
  const int along = vertical ? r.bottom : r.right, across = vertical ? r.right : r.bottom;
  const int arrow = std::min(across, along / 2);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &info);
  int at = 0;
  switch (code) {
    case SB_LINELEFT: at = arrow / 2; break;
    case SB_LINERIGHT: at = along - arrow / 2 - 1; break;
    case SB_PAGELEFT: at = arrow + 1; break;
    case SB_PAGERIGHT: at = along - arrow - 2; break;
    default: return FALSE;
  }
  return vertical ? ZuntScriptClickAt(bar, across / 2, at) : ZuntScriptClickAt(bar, at, across / 2);
}

BOOL WINAPI ZuntScriptDrag(HWND bar, int position) {
  if (ClassOf(bar) != TRACKBAR_CLASSW) return FALSE;
  // The track bar's layout: the track runs between margins of 8 pixels at both ends.
  constexpr int kMargin = 8;
  RECT r;
  GetClientRect(bar, &r);
  const bool vertical = (GetWindowLongW(bar, GWL_STYLE) & TBS_VERT) != 0;
  const int length = std::max(1, static_cast<int>(vertical ? r.bottom : r.right) - 2 * kMargin);
  const int low = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0));
  const int high = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0));
  const int span = std::max(1, high - low);
  auto pixel = [&](int pos) { return kMargin + static_cast<int>(static_cast<long long>(std::clamp(pos, low, high) - low) * length / span); };
  const int from = pixel(static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0))), to = pixel(position);
  const int across = (vertical ? r.right : r.bottom) / 2;
  POINT start = vertical ? POINT{across, from} : POINT{from, across};
  POINT end = vertical ? POINT{across, to} : POINT{to, across};
  if (!ClientToScreen(bar, &start) || !ClientToScreen(bar, &end)) return FALSE;
  ZuntUserAdvanceClock(GetDoubleClickTime() + 1);
  ZuntUserMouseMove(start.x, start.y);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);
  ZuntUserMouseMove(end.x, end.y);
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  return TRUE;
}
