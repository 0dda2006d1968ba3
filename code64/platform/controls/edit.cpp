// EDIT: text with a limit the user cannot type past (WM_SETTEXT is not limited), the
// selection, the password character, EN_UPDATE and EN_CHANGE also on WM_SETTEXT (single
// line, as Windows does), paste from the clipboard.
#include "base/text.h"
#include "controls/control_common.h"
#include "controls/control_paint.h"

#include <algorithm>

namespace zunt::win::ctl {
namespace {

// One per window, created and deleted by WithState. Both anchor and caret stay within 0 and
// text.size(); every place that sets them clamps or resets them, and ReplaceSelection relies on
// it.
struct Edit {
  std::u16string text;
  // Counted in UTF-16 units, and checked only in ReplaceSelection, so the text can already be
  // longer than this.
  size_t limit = 30000;
  size_t anchor = 0, caret = 0;  // the selection runs between them
  WCHAR password = 0;
  bool modified = false;
  bool inCombo = false;
};

size_t SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
size_t SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

bool Multiline(HWND w) { return (StyleOf(w) & ES_MULTILINE) != 0; }

// The parent handles both notifications before this returns and may query or change the control
// meanwhile. The text, the selection and the modified flag must therefore be up to date before the
// first one.
void Changed(Edit& e, HWND w) {
  e.modified = true;
  InvalidateRect(w, nullptr, TRUE);
  Notify(w, EN_UPDATE);
  Notify(w, EN_CHANGE);
}

// Replaces the selection with `insert` as far as the limit allows; true when all of it went in.
bool ReplaceSelection(Edit& e, HWND w, std::u16string insert, bool user) {
  const DWORD style = StyleOf(w);
  if (style & ES_UPPERCASE) insert = Upcase(insert);
  if (!Multiline(w)) {
    // A single line takes the text up to its first line break.
    const size_t br = insert.find_first_of(u"\r\n");
    // Pasting "ab\r\ncd" inserts "ab". This cut does not count as hitting the limit, so the result
    // stays true and no EN_MAXTEXT follows.
    if (br != std::u16string::npos) insert.resize(br);
  }
  const size_t start = SelStart(e), end = SelEnd(e);
  // What remains once the selection is gone. With 8 characters, 3 of them selected, and a limit of
  // 10, kept is 5, so an insert of 7 is cut to 5.
  const size_t kept = e.text.size() - (end - start);
  bool whole = true;
  if (user && kept + insert.size() > e.limit) {
    // When the kept text alone reaches or exceeds the limit, nothing is inserted; the subtraction
    // would wrap otherwise. A selection is still removed.
    insert.resize(e.limit > kept ? e.limit - kept : 0);
    whole = false;
  }
  // Nothing goes in and nothing comes out, so the modified flag stays as it is and no change is
  // announced.
  if (insert.empty() && start == end) {
    if (!whole) Notify(w, EN_MAXTEXT);
    return whole;
  }
  e.text.replace(start, end - start, insert);
  e.anchor = e.caret = start + insert.size();
  Changed(e, w);
  if (!whole) Notify(w, EN_MAXTEXT);
  return whole;
}

// Leaving the anchor behind is what extends the selection. Clamping here lets the right arrow pass
// caret + 1 even at the end of the text.
void MoveCaret(Edit& e, size_t to, bool extend) {
  e.caret = std::min(to, e.text.size());
  if (!extend) e.anchor = e.caret;
}

LRESULT Handle(Edit& e, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The name may be a small integer carried in the pointer, which must not be read as a
      // string.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e.text = WideString(cs->lpszName);
      if (cs && (cs->style & ES_PASSWORD)) e.password = u'*';
      if (cs && (cs->style & ES_MULTILINE)) e.limit = 0xFFFFFFFF;
      return TRUE;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Claims Enter as well, which a dialog would otherwise use for its default button.
      if (Multiline(w) && (StyleOf(w) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    // Stores the text directly, past ReplaceSelection, so its upper-casing and line break cut
    // don't apply either. The modified flag is cleared before the notifications, so a parent that
    // asks then sees an unmodified control.
    case WM_SETTEXT:
      e.text = lParam ? WideString(reinterpret_cast<LPCWSTR>(lParam)) : u"";
      e.anchor = e.caret = 0;
      e.modified = false;
      InvalidateRect(w, nullptr, TRUE);
      if (!Multiline(w) && !e.inCombo) {
        Notify(w, EN_UPDATE);
        Notify(w, EN_CHANGE);
      }
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the terminator: a buffer of 5 receives 4 characters and the zero, and 4 is
      // returned. The test for 0 above keeps wParam - 1 from wrapping.
      const size_t n = std::min<size_t>(e.text.size(), wParam - 1);
      std::copy_n(e.text.begin(), n, buffer);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case WM_CHAR: {
      if (StyleOf(w) & ES_READONLY) return 0;
      const WCHAR c = static_cast<WCHAR>(wParam);
      if (c == 0x08) {  // backspace
        // Without a selection, the character before the caret is selected first and then replaced
        // with nothing. At the start of the text both stay equal, and ReplaceSelection does
        // nothing.
        if (SelStart(e) == SelEnd(e) && e.caret > 0) e.anchor = e.caret - 1;
        ReplaceSelection(e, w, u"", true);
        return 0;
      }
      if (c == 0x16) return SendMessageW(w, WM_PASTE, 0, 0);  // Ctrl+V
      if (c == 0x0D && !Multiline(w)) return 0;
      // Drops the remaining control characters; Enter in a multiline control and tab go on as
      // text.
      if (c < 0x20 && c != 0x0D && c != 0x09) return 0;
      if ((StyleOf(w) & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0xFFFFFFFF);
        return 0;
      }
      std::u16string insert(1, c);
      if (c == 0x0D) insert = u"\r\n";
      if (StyleOf(w) & ES_LOWERCASE) {
        if (c >= u'A' && c <= u'Z') insert[0] = static_cast<char16_t>(c + 32);
      }
      if (!ReplaceSelection(e, w, insert, true)) MessageBeep(0xFFFFFFFF);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      switch (wParam) {
        case VK_LEFT: MoveCaret(e, e.caret > 0 ? e.caret - 1 : 0, shift); break;
        case VK_RIGHT: MoveCaret(e, e.caret + 1, shift); break;
        case VK_HOME: MoveCaret(e, 0, shift); break;
        case VK_END: MoveCaret(e, e.text.size(), shift); break;
        case VK_DELETE:
          if (StyleOf(w) & ES_READONLY) break;
          // The mirror of backspace: selects the character after the caret, unless the caret is at
          // the end.
          if (SelStart(e) == SelEnd(e) && e.caret < e.text.size()) e.anchor = e.caret + 1;
          ReplaceSelection(e, w, u"", true);
          break;
        default: break;
      }
      return 0;
    }
    case WM_PASTE:
      if (!(StyleOf(w) & ES_READONLY)) ReplaceSelection(e, w, ClipboardText(), true);
      return 0;
    case WM_CLEAR:
      if (!(StyleOf(w) & ES_READONLY) && SelStart(e) != SelEnd(e)) ReplaceSelection(e, w, u"", true);
      return 0;
    case EM_REPLACESEL:
      ReplaceSelection(e, w, lParam ? WideString(reinterpret_cast<LPCWSTR>(lParam)) : u"", true);
      return 0;
    case EM_GETSEL: {
      const DWORD start = static_cast<DWORD>(SelStart(e)), end = static_cast<DWORD>(SelEnd(e));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // Each half of the result holds 16 bits, so larger positions are reported as 0xFFFF; the
      // pointers above receive the full values.
      return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
      // Going through int makes -1 recognisable whether the caller passed it as 32 or 64 bits.
      const auto start = static_cast<INT_PTR>(static_cast<int>(wParam));
      const auto end = static_cast<INT_PTR>(static_cast<int>(lParam));
      if (start == -1) {
        e.anchor = e.caret;  // no selection, the caret stays
      } else {
        const size_t size = e.text.size();
        e.anchor = std::min<size_t>(static_cast<size_t>(start < 0 ? 0 : start), size);
        // A negative end means the end of the text, so 0 and -1 select everything. A start beyond
        // the end is kept as given: 5 and 2 put the anchor at 5 and the caret at 2.
        e.caret = end < 0 ? size : std::min<size_t>(static_cast<size_t>(end), size);
      }
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit, which depends on the style. Text already longer than a
      // new limit is not cut.
      e.limit = wParam ? static_cast<size_t>(static_cast<DWORD>(wParam)) : (Multiline(w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    case EM_SETPASSWORDCHAR:
      e.password = static_cast<WCHAR>(wParam);
      // Keeps the style bit in step with the character, while painting goes by the character
      // alone; 0 shows the text again.
      SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(e.password ? StyleOf(w) | ES_PASSWORD : StyleOf(w) & ~ES_PASSWORD));
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR: return e.password;
    case EM_SETREADONLY:
      SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(wParam ? StyleOf(w) | ES_READONLY : StyleOf(w) & ~ES_READONLY));
      return TRUE;
    case EM_GETMODIFY: return e.modified;
    case EM_SETMODIFY: e.modified = wParam != 0; return 0;
    case WM_LBUTTONDOWN:
      SetFocus(w);
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(w, nullptr, FALSE);
      Notify(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(w, nullptr, FALSE);
      Notify(w, EN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(w, &ps);
      if (ps.hdc) {
        RECT r;
        GetClientRect(w, &r);
        // A disabled or read-only control asks for the static colour message instead, so the
        // parent can give it a different background.
        const bool plain = IsWindowEnabled(w) && !(StyleOf(w) & ES_READONLY);
        HBRUSH brush = ControlBrush(w, ps.hdc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
        FillRect(ps.hdc, &r, brush);
        SelectControlFont(w, ps.hdc);
        const std::u16string shown = e.password ? std::u16string(e.text.size(), e.password) : e.text;
        // Moved only after the fill, so the background also covers this margin.
        r.left += 2;
        // The two lowest style bits choose the alignment: 1 centres, 2 aligns right, anything else
        // left.
        Text(ps.hdc, shown, r,
             (Multiline(w) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER) | DT_NOPREFIX |
                 ((StyleOf(w) & 3) == 1 ? DT_CENTER : (StyleOf(w) & 3) == 2 ? DT_RIGHT : DT_LEFT),
             GetSysColor(IsWindowEnabled(w) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      }
      EndPaint(w, &ps);
      return 0;
    }
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<Edit>(w, m, wp, lp, Handle); }

// The text an edit control shows: its password characters when it hides its text.
std::u16string EditDisplayText(HWND w) {
  // The window's extra bytes are taken as an Edit without a check of its class, so pass only edit
  // controls. The state is null once WM_NCDESTROY has been handled.
  const Edit* e = StateOf<Edit>(w);
  if (!e) return {};
  return e->password ? std::u16string(e->text.size(), e->password) : e->text;
}

// Silences only the notifications of WM_SETTEXT; typing and pasting still announce changes. Call
// it before setting text that the parent should not hear about.
void EditSetInCombo(HWND w) {
  if (Edit* e = StateOf<Edit>(w)) e->inCombo = true;
}

}  // namespace zunt::win::ctl
