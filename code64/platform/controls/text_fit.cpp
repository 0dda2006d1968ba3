// The layout check: which texts of a window's controls do not fit where the controls draw
// them. Each text is measured on a DC of the control with its own font, in the format and
// with the margins its painting uses (control_paint.h), so a text found whole here is
// drawn whole. An owner-drawn button's texts are those its owner draws: the check has the
// owner draw it on a memory DC and measures each text where it was put.
#include "base/errors.h"
#include "controls/commctrl.h"
#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "gdi/text_record.h"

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
    // A control folded to a point (a dialog's collapsed part) shows no text to be cut.
    RECT shown{};
    GetClientRect(w, &shown);
    if (shown.right <= 1 || shown.bottom <= 1) return;
    const std::u16string cls = ClassOf(w);
    if (cls == u"syslistview32") {
      Headings(w);
      return;
    }
    if (cls == u"systabcontrol32") {
      Tabs(w);
      return;
    }
    if (cls == u"systreeview32") {
      TreeLabels(w);
      return;
    }
    if (cls == u"button" && (StyleOf(w) & BS_TYPEMASK) == BS_OWNERDRAW) {
      OwnerDrawnButton(w);
      return;
    }
    if (cls == u"combobox") {
      ComboField(w);
      return;
    }
    if (cls != u"static" && cls != u"button") return;
    const std::u16string text = WindowText(w);
    if (text.empty()) return;
    ControlDc c(w);
    if (!c.dc) return;
    RECT client{};
    GetClientRect(w, &client);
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

  // A text on one line in `available` pixels (item `index` of the control, or -1).
  void OneLine(HWND w, HDC dc, int index, const std::u16string& text, UINT format, int available) {
    if (text.empty()) return;
    const SIZE size = Measure(dc, text, format, available);
    if (size.cx > available) Add(w, index, false, size.cx, available, text);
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
      default: return;
    }
    OneLine(w, dc, -1, text, DT_SINGLELINE, available);
  }

  // The texts the owner of `w` draws for one item (`item` filled but for its DC), drawn on
  // a memory DC of the control's size so nothing reaches the screen.
  std::vector<gdi::PlacedText> OwnerDraws(HWND w, DRAWITEMSTRUCT item) {
    RECT client{};
    GetClientRect(w, &client);
    HDC screen = GetDC(w);
    if (!screen) return {};
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = dc ? CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1))
                        : nullptr;
    ReleaseDC(w, screen);
    if (!bitmap) {
      if (dc) DeleteDC(dc);
      return {};
    }
    HANDLE old = SelectObject(dc, bitmap);
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
    item.hwndItem = w;
    item.hDC = dc;
    std::vector<gdi::PlacedText> texts;
    {
      gdi::TextRecording recording(dc);
      SendMessageW(GetParent(w), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
      texts = recording.texts();
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return texts;
  }

  // The face as the button's paint has it (ODA_DRAWENTIRE, enabled: a greyed face draws
  // the same texts).
  void OwnerDrawnButton(HWND w) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    GetClientRect(w, &item.rcItem);
    for (const gdi::PlacedText& text : OwnerDraws(w, item)) Placed(w, text, item.rcItem);
  }

  // A drop-down list's field shows the chosen entry: drawn by the owner in the field as the
  // box's paint has it, or by the box between its margin and its arrow.
  void ComboField(HWND w) {
    const DWORD style = StyleOf(w);
    if ((style & 0x3) != CBS_DROPDOWNLIST) return;
    const LRESULT current = SendMessageW(w, CB_GETCURSEL, 0, 0);
    if (current < 0) return;
    RECT client{};
    GetClientRect(w, &client);
    const LONG arrow = GetSystemMetrics(SM_CXVSCROLL);
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_COMBOBOX;
      item.itemID = static_cast<UINT>(current);
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState = ODS_COMBOBOXEDIT;
      item.rcItem = {client.left + 1, client.top + 1, client.right - arrow, client.bottom - 1};
      item.itemData = static_cast<ULONG_PTR>(SendMessageW(w, CB_GETITEMDATA, static_cast<WPARAM>(current), 0));
      for (const gdi::PlacedText& text : OwnerDraws(w, item)) Placed(w, text, item.rcItem);
      return;
    }
    if (!(style & CBS_HASSTRINGS) && (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) return;
    const LRESULT length = SendMessageW(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(current), 0);
    if (length <= 0) return;
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(w, CB_GETLBTEXT, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    ControlDc c(w);
    if (!c.dc) return;
    const int available = std::max<int>(0, client.right - arrow - 3);
    OneLine(w, c.dc, -1, text, DT_SINGLELINE | DT_NOPREFIX, available);
  }

  // The rows of a report view: each cell in its column, or what the owner draws of a row.
  void Rows(HWND w, HDC dc) {
    const int rows = static_cast<int>(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
    RECT client{};
    GetClientRect(w, &client);
    if (StyleOf(w) & LVS_OWNERDRAWFIXED) {
      for (int row = 0; row < rows; ++row) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTVIEW;
        item.itemID = static_cast<UINT>(row);
        item.itemAction = ODA_DRAWENTIRE;
        LVITEMW info{};
        info.mask = LVIF_PARAM;
        info.iItem = row;
        if (!SendMessageW(w, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item.rcItem)) ||
            !SendMessageW(w, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)))
          continue;
        item.itemData = static_cast<ULONG_PTR>(info.lParam);
        // Rows are drawn where they lie; a row scrolled out of view is measured across.
        const LONG dy = item.rcItem.top;
        OffsetRect(&item.rcItem, 0, -dy);
        const RECT across{client.left, 0, client.right, item.rcItem.bottom};
        for (const gdi::PlacedText& text : OwnerDraws(w, item)) Placed(w, text, across);
      }
      return;
    }
    for (int row = 0; row < rows; ++row) {
      int x = 0;
      for (int column = 0;; ++column) {
        LVCOLUMNW heading{};
        heading.mask = LVCF_WIDTH;
        if (!SendMessageW(w, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading))) break;
        WCHAR cell[256] = {};
        LVITEMW info{};
        info.mask = LVIF_TEXT;
        info.iItem = row;
        info.iSubItem = column;
        info.pszText = cell;
        info.cchTextMax = 256;
        SendMessageW(w, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        const int available = std::max(0, std::min<int>(x + heading.cx, client.right) - x - kCellTextLeft);
        OneLine(w, dc, column, cell, DT_SINGLELINE | DT_NOPREFIX, available);
        x += heading.cx;
      }
    }
  }

  // A text drawn in a rectangle: its widest line must fit the part of the rectangle inside
  // the control, and its lines the height there (below the rectangle when DT_NOCLIP).
  void Placed(HWND w, const gdi::PlacedText& text, const RECT& client) {
    if (text.needed.cx <= 0) return;
    const int width = std::min(text.rect.right, client.right) - std::max(text.rect.left, client.left);
    if (text.needed.cx > width) {
      Add(w, -1, false, text.needed.cx, std::max(width, 0), text.text);
      return;
    }
    if (text.format & DT_SINGLELINE) return;
    const int bottom = (text.format & DT_NOCLIP) ? client.bottom : std::min(text.rect.bottom, client.bottom);
    const int height = bottom - std::max(text.rect.top, client.top);
    const int line = text.lineHeight;
    if (line > 0 && text.needed.cy > line && text.needed.cy > height)
      Add(w, -1, true, text.needed.cy, std::max<int>(line, height / line * line), text.text);
  }

  // Each tab's caption within its tab, and the tab within the control.
  void Tabs(HWND w) {
    ControlDc c(w);
    if (!c.dc) return;
    RECT client{};
    GetClientRect(w, &client);
    const int count = static_cast<int>(SendMessageW(w, TCM_GETITEMCOUNT, 0, 0));
    for (int tab = 0; tab < count; ++tab) {
      WCHAR caption[256] = {};
      TCITEMW info{};
      info.mask = TCIF_TEXT;
      info.pszText = caption;
      info.cchTextMax = 256;
      RECT r{};
      if (!SendMessageW(w, TCM_GETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&info)) ||
          !SendMessageW(w, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r)) || !caption[0])
        continue;
      const int available = std::max<int>(0, std::min(r.right, client.right) - r.left - 2 * kTabTextMargin);
      OneLine(w, c.dc, tab, caption, DT_SINGLELINE, available);
    }
  }

  // Every label of the tree, collapsed branches too, at the indent of its depth; the items
  // are numbered depth first.
  void TreeLabels(HWND w) {
    ControlDc c(w);
    if (!c.dc) return;
    RECT client{};
    GetClientRect(w, &client);
    int number = 0;
    auto walk = [&](auto&& self, HTREEITEM item, int depth) -> void {
      for (; item; item = reinterpret_cast<HTREEITEM>(
                       SendMessageW(w, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        WCHAR label[256] = {};
        TVITEMW info{};
        info.mask = TVIF_TEXT | TVIF_HANDLE;
        info.hItem = item;
        info.pszText = label;
        info.cchTextMax = 256;
        const int index = number++;
        if (SendMessageW(w, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)))
          OneLine(w, c.dc, index, label, DT_SINGLELINE | DT_NOPREFIX,
                  std::max(0, static_cast<int>(client.right) - kTreeTextLeft - depth * kTreeIndent));
        self(self, reinterpret_cast<HTREEITEM>(SendMessageW(w, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
             depth + 1);
      }
    };
    walk(walk, reinterpret_cast<HTREEITEM>(SendMessageW(w, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0);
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
      OneLine(w, c.dc, column, heading, DT_SINGLELINE | DT_NOPREFIX, available);
      x += info.cx;
    }
    Rows(w, c.dc);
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
