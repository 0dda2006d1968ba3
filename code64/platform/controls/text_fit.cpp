// The layout check: which texts of a window's controls do not fit where the controls draw
// them. Each text is measured on a DC of the control with its own font, in the format and
// with the margins its painting uses (control_paint.h), so a text found whole here is
// drawn whole.
#include "base/errors.h"
#include "controls/commctrl.h"
#include "controls/control_common.h"
#include "controls/control_paint.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zunt::win::ctl {
namespace {

struct Cut {
  HWND control;
  int column;
  bool byLines;
  int needed, available;
  std::u16string text;
};

std::u16string ClassOf(HWND w) {
  WCHAR name[64] = {};
  GetClassNameW(w, name, 64);
  std::u16string text(name);
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::u16string WindowText(HWND w) {
  const int length = GetWindowTextLengthW(w);
  std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
  text.resize(static_cast<size_t>(std::max(GetWindowTextW(w, text.data(), length + 1), 0)));
  return text;
}

// One line's width as DrawTextW lays it out in `format` (prefixes taken out unless
// DT_NOPREFIX), and the height of its lines when it wraps within `width`.
SIZE Measure(HDC dc, const std::u16string& text, UINT format, int width) {
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            (format & ~(DT_END_ELLIPSIS | DT_VCENTER | DT_BOTTOM | DT_CENTER | DT_RIGHT)) | DT_CALCRECT);
  return {r.right - r.left, r.bottom - r.top};
}

int LineHeight(HDC dc) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  return metrics.tmHeight;
}

class Checker {
 public:
  std::vector<Cut> cuts;

  void Control(HWND w) {
    const std::u16string cls = ClassOf(w);
    if (cls == u"syslistview32") {
      Headings(w);
      return;
    }
    if (cls != u"static" && cls != u"button") return;
    const std::u16string text = WindowText(w);
    if (text.empty()) return;
    ControlDc c(w);
    if (!c.dc) return;
    RECT client{};
    GetClientRect(w, &client);
    // A control folded to a point (a dialog's collapsed part) shows no text to be cut.
    if (client.right <= 1 || client.bottom <= 1) return;
    if (cls == u"static") Static(w, c.dc, text, client);
    else Button(w, c.dc, text, client);
  }

 private:
  // A DC of the control with the font its painting selects.
  struct ControlDc {
    explicit ControlDc(HWND w) : window(w), dc(GetDC(w)) {
      if (dc) SelectControlFont(w, dc);
    }
    ~ControlDc() {
      if (dc) ReleaseDC(window, dc);
    }
    ControlDc(const ControlDc&) = delete;
    ControlDc& operator=(const ControlDc&) = delete;
    HWND window;
    HDC dc;
  };

  void Add(HWND w, int column, bool byLines, int needed, int available, std::u16string text) {
    cuts.push_back({w, column, byLines, needed, available, std::move(text)});
  }

  void Static(HWND w, HDC dc, const std::u16string& text, const RECT& client) {
    const DWORD style = StyleOf(w), type = style & SS_TYPEMASK;
    if (type != 0x0 && type != 0x1 && type != 0x2 && type != 0xB && type != 0xC) return;
    const UINT format = StaticTextFormat(style);
    const SIZE size = Measure(dc, text, format, client.right);
    if (size.cx > client.right) {
      Add(w, -1, false, size.cx, client.right, text);
      return;
    }
    // A wrapping static shows as many whole lines as its height holds (one at least).
    const int line = LineHeight(dc);
    if (!(format & DT_SINGLELINE) && line > 0 && size.cy > line && size.cy > client.bottom)
      Add(w, -1, true, size.cy, std::max<int>(line, client.bottom / line * line), text);
  }

  void Button(HWND w, HDC dc, const std::u16string& text, const RECT& client) {
    int available = 0;
    switch (StyleOf(w) & BS_TYPEMASK) {
      case BS_PUSHBUTTON: case BS_DEFPUSHBUTTON:
        available = client.right - 2 * kPushTextMargin;
        break;
      case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE:
      case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
        available = client.right - kCheckMark - kCheckTextGap;
        break;
      case BS_GROUPBOX:
        available = client.right - kGroupCaptionLeft - kGroupCaptionGap - 1;
        break;
      default: return;  // owner-drawn: the owner paints the face
    }
    const SIZE size = Measure(dc, text, DT_SINGLELINE, available);
    if (size.cx > available) Add(w, -1, false, size.cx, available, text);
  }

  void Headings(HWND w) {
    ControlDc c(w);
    if (!c.dc) return;
    RECT client{};
    GetClientRect(w, &client);
    int x = 0;
    for (int column = 0;; ++column) {
      WCHAR heading[256] = {};
      LVCOLUMNW info{};
      info.mask = LVCF_TEXT | LVCF_WIDTH;
      info.pszText = heading;
      info.cchTextMax = 256;
      if (!SendMessageW(w, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info))) break;
      const int right = std::min<int>(x + info.cx, client.right);
      const int available = std::max(0, right - x - kHeadingTextLeft);
      const SIZE size = Measure(c.dc, heading, DT_SINGLELINE | DT_NOPREFIX, available);
      if (heading[0] && size.cx > available) Add(w, column, false, size.cx, available, heading);
      x += info.cx;
    }
  }
};

void Walk(Checker& checker, HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    checker.Control(child);
    Walk(checker, child);
  }
}

}  // namespace
}  // namespace zunt::win::ctl

UINT WINAPI ZuntFindCutTexts(HWND window, ZUNT_CUT_TEXT* records, UINT capacity) {
  using namespace zunt::win::ctl;
  if (!IsWindow(window) || (capacity && !records)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Checker checker;
  Walk(checker, window);
  for (UINT i = 0; i < capacity && i < checker.cuts.size(); ++i) {
    const Cut& cut = checker.cuts[i];
    ZUNT_CUT_TEXT& out = records[i];
    out = {};
    out.control = cut.control;
    out.column = cut.column;
    out.byLines = cut.byLines;
    out.needed = cut.needed;
    out.available = cut.available;
    const size_t n = std::min(cut.text.size(), std::size(out.text) - 1);
    std::copy_n(cut.text.begin(), n, out.text);
  }
  return static_cast<UINT>(checker.cuts.size());
}
