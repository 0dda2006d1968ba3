// Dialogs: creation from templates, DefDlgProcW, the modal loop, dialog units and the
// dialog item helpers.
#include "base/errors.h"
#include "base/text.h"
#include "dialogs/dialog_template.h"
#include "dialogs/modal_loop.h"
#include "gdi/gdi_objects.h"
#include "resources/winres.h"
#include "user/window_state.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace zunt::win::dlg {
namespace {

// What is kept for one dialog between messages. Create adds the record once the window exists, and
// DefDlgProcW erases it on WM_NCDESTROY, so code that looks a dialog up must also cope with
// finding none. EndDialog only sets ended and result; RunModal reads them on its next turn.
struct DialogInfo {
  HFONT font = nullptr;
  bool ownsFont = false;
  // These defaults stand when the template has no DS_SETFONT: a horizontal unit is a quarter of 8
  // and a vertical unit an eighth of 16, so each dialog unit is 2 pixels both ways.
  int unitX = 8, unitY = 16;  // dialog base units of the font
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND focus = nullptr;  // the control that had the focus when the dialog lost it
  WORD defId = 0;
  bool hasDefId = false;
};

// The lock guards both the map and the modal hook. It is not recursive, so nothing that may send a
// message or call back into this code may run while it is held.
struct Dialogs {
  std::mutex lock;
  std::map<HWND, DialogInfo> info;
  ZUNTMODALPROC modalHook = nullptr;
  LPVOID modalContext = nullptr;
};

// Allocated once and never freed, so dialogs that are still alive while static objects are
// destroyed at exit can go on using it.
Dialogs& State() {
  static auto* dialogs = new Dialogs;
  return *dialogs;
}

// Runs f under the lock with the dialog's record, or with null when there is none. f must handle
// null, must not keep the pointer after it returns, and must not call anything that takes the lock
// again, which would deadlock. Window calls therefore belong after WithInfo, on values copied out.
template <typename F>
auto WithInfo(HWND dialog, F f) -> decltype(f(std::declval<DialogInfo*>())) {
  Dialogs& d = State();
  std::lock_guard guard(d.lock);
  const auto it = d.info.find(dialog);
  return f(it == d.info.end() ? nullptr : &it->second);
}

// The base units of a dialog font. Stand-in (not Windows): taken from the point size as a
// 96-dpi screen gives them for the standard dialog face (6 by 13 at 8 points) until the
// drawing area measures the face itself.
void UnitsOf(WORD points, int& x, int& y) {
  // At 9 points this gives 7 by 15 (6.75 and 14.625 rounded by MulDiv). The floor of 1 keeps a
  // point size of 0 from shrinking every coordinate to nothing.
  x = std::max(1, MulDiv(points, 6, 8));
  y = std::max(1, MulDiv(points, 13, 8));
}

LRESULT CALLBACK DialogClassProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefDlgProcW(w, m, wp, lp); }

// The static initializer registers the class on the first call only, even when several threads
// create dialogs at once.
void RegisterDialogClass() {
  static const bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogClassProc;
    // Reserves the window's extra bytes for the DWLP_ slots, where DefDlgProcW finds the dialog
    // procedure and its message result.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = u"#32770";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    return user::RegisterSystemClass(wc) != 0;
  }();
  (void)done;
}

// Looks at the control's own style bits, not at whether its parents are visible. Create depends on
// this: it searches for the first tab stop while the dialog itself is still hidden.
bool TabStop(HWND w) {
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Builds the whole dialog hidden: window, record, procedure, font, controls, then WM_INITDIALOG,
// and shows it last. Returns null when the template cannot be parsed, a window cannot be created,
// or the dialog is destroyed on the way by one of its own messages.
HWND Create(HINSTANCE instance, const BYTE* data, size_t size, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  RegisterDialogClass();
  DialogTemplate t;
  if (!ParseDialogTemplate(data, size, t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  DialogInfo info;
  info.modal = modal;
  HFONT font = nullptr;
  if (t.style & DS_SETFONT) {
    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading. For 8 points, 8 *
    // 96 / 72 is 10.67, which MulDiv rounds to 11, so lfHeight is -11.
    lf.lfHeight = -MulDiv(t.points, 96, 72);
    lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
    lf.lfItalic = t.italic;
    lf.lfCharSet = t.charset ? t.charset : DEFAULT_CHARSET;
    // The name is cut to leave one character free; lf starts zeroed, so that last one ends the
    // string.
    const size_t n = std::min<size_t>(t.face.size(), LF_FACESIZE - 1);
    std::copy_n(t.face.begin(), n, lf.lfFaceName);
    font = CreateFontIndirectW(&lf);
    info.font = font;
    info.ownsFont = true;
    UnitsOf(t.points, info.unitX, info.unitY);
  }
  RECT rect{t.x, t.y, t.x + t.cx, t.y + t.cy};
  // Both edges are converted and the size is their difference after rounding. With an 8 point font
  // (units 6 by 13), a dialog at 0,0 of 200 by 100 units gets a client area of 300 by 163 pixels,
  // since 162.5 rounds up.
  rect = {MulDiv(rect.left, info.unitX, 4), MulDiv(rect.top, info.unitY, 8), MulDiv(rect.right, info.unitX, 4),
          MulDiv(rect.bottom, info.unitY, 8)};
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  // WS_VISIBLE is held back so that nothing appears before the controls exist and WM_INITDIALOG
  // has run; the template's own flag is looked at again at the end.
  const DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
  OffsetRect(&rect, -rect.left, -rect.top);
  // The template's size is that of the client area; this adds the frame and caption to get the
  // outer size CreateWindowExW expects.
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  POINT at{MulDiv(t.x, info.unitX, 4), MulDiv(t.y, info.unitY, 8)};
  if (!(style & WS_CHILD)) {
    // A dialog that is not a child is placed in screen coordinates, while the template counts from
    // the owner's client area. A child dialog keeps its parent-relative position.
    if (owner) ClientToScreen(owner, &at);
    if (style & DS_CENTER) {
      RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      if (owner) GetWindowRect(GetAncestor(owner, GA_ROOT), &area);
      // Centres on the owner's top-level window, or on the screen without an owner. On a screen
      // 1920 wide, a dialog 300 wide starts at (1920 - 300) / 2 = 810.
      at = {area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
    }
  }
  const std::u16string className = t.className.empty() ? std::u16string(u"#32770") : t.className;
  HWND dialog = CreateWindowExW(exStyle, className.c_str(), t.caption.c_str(), style, at.x, at.y, width, height, owner,
                                nullptr, instance, reinterpret_cast<LPVOID>(param));
  if (!dialog) {
    // No record owns the font yet, so it must be deleted here. Once the record below is stored,
    // WM_NCDESTROY deletes it instead.
    if (font) DeleteObject(font);
    return nullptr;
  }
  {
    Dialogs& d = State();
    std::lock_guard guard(d.lock);
    d.info[dialog] = info;
  }
  // Set only after CreateWindowExW has returned, so the dialog procedure does not see the messages
  // sent during creation. The record is already stored by then, and calls the procedure makes
  // about its dialog can find it.
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  for (const TemplateItem& item : t.items) {
    // Creating a control or setting its font sends messages, and a handler may destroy the dialog
    // in between.
    if (!IsWindow(dialog)) return nullptr;
    const int x = MulDiv(item.x, info.unitX, 4), y = MulDiv(item.y, info.unitY, 8);
    const int cx = MulDiv(item.cx, info.unitX, 4), cy = MulDiv(item.cy, info.unitY, 8);
    HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                                   item.style | WS_CHILD, x, y, cx, cy, dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                   item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
    if (!control) {
      if (t.style & 0x10L) continue;  // DS_NOFAILCREATE
      DestroyWindow(dialog);
      return nullptr;
    }
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // The low four bits hold the button type. The first default push button in template order
    // gives the default id; later ones do not replace it, nor an id already set through
    // DM_SETDEFID.
    if ((item.style & 0xF) == 1 && item.className == u"Button") {  // BS_DEFPUSHBUTTON
      WithInfo(dialog, [&](DialogInfo* i) {
        if (i && !i->hasDefId) i->defId = static_cast<WORD>(item.id), i->hasDefId = true;
        return 0;
      });
    }
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // A nonzero answer asks for the default focus to be set. Zero means the procedure has placed the
  // focus itself, and it is left alone.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dialog)) {
    // The dialog asked for the default focus; its WM_INITDIALOG may have changed the order.
    first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (first) SetFocus(first);
  }
  if (!IsWindow(dialog)) return nullptr;
  // The procedure may already have shown the dialog during WM_INITDIALOG; then there is nothing
  // left to do.
  if ((t.style & WS_VISIBLE) && !(GetWindowLongW(dialog, GWL_STYLE) & WS_VISIBLE)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  return dialog;
}

// Points data at the loaded resource itself, without copying. False when the resource is not found
// or cannot be locked.
bool TemplateOf(HINSTANCE instance, LPCWSTR name, const BYTE*& data, size_t& size) {
  HRSRC found = FindResourceW(instance, name, RT_DIALOG);
  if (!found) return false;
  data = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
  size = SizeofResource(instance, found);
  return data != nullptr;
}

// Runs messages until the dialog has ended, is gone, WM_QUIT arrives or waiting fails, then gives
// the owner back and destroys the dialog. Only a dialog closed through EndDialog yields its own
// result; the other ways out return -1.
INT_PTR RunModal(HWND dialog, HWND owner, UINT kind) {
  // The owner is disabled while the dialog runs.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  // Done only if the owner was enabled, and undone on the same condition, so an owner already
  // disabled by an outer dialog is not switched on by this function.
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  // Shows a dialog whose template lacked WS_VISIBLE, unless its procedure already called EndDialog
  // during WM_INITDIALOG.
  if (!(GetWindowLongW(dialog, GWL_STYLE) & WS_VISIBLE) &&
      !WithInfo(dialog, [](DialogInfo* i) { return i && i->ended; })) {
    ShowWindow(dialog, SW_SHOWNORMAL);
  }
  ZUNTMODALPROC hook = nullptr;
  LPVOID context = nullptr;
  {
    Dialogs& d = State();
    std::lock_guard guard(d.lock);
    // Hook and context are copied as a pair under the lock and called after it is released,
    // because the hook may itself use dialog functions that take the lock.
    hook = d.modalHook;
    context = d.modalContext;
  }
  if (hook && IsWindow(dialog)) hook(kind, dialog, context);
  INT_PTR result = -1;
  bool timedOut = false;
  for (;;) {
    if (!IsWindow(dialog)) break;
    // A missing record counts as ended with -1, so the loop cannot go on for a dialog that has
    // lost its state.
    const auto state = WithInfo(dialog, [](DialogInfo* i) { return i ? std::make_pair(i->ended, i->result) : std::make_pair(true, INT_PTR{-1}); });
    if (state.first) {
      result = state.second;
      break;
    }
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit message has been removed from the queue, so it is posted again with the same
        // exit code; otherwise the enclosing loop would never learn of it.
        PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
        break;
      }
      if (!IsDialogMessageW(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      continue;
    }
    if (owner) SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
    // The owner's WM_ENTERIDLE handler may have queued new messages, so the queue is checked again
    // before waiting.
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) continue;
    if (WaitMessage()) continue;
    timedOut = true;
    break;
  }
  // The owner is enabled before the dialog is destroyed, so that it can take over the activation;
  // a disabled window could not.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (timedOut) {
    SetLastError(ERROR_TIMEOUT);
    return -1;
  }
  return result;
}

}  // namespace

INT_PTR RunModalLoop(HWND dialog, HWND owner, UINT kind) { return RunModal(dialog, owner, kind); }

}  // namespace zunt::win::dlg

using namespace zunt::win;
using namespace zunt::win::dlg;

// Gives each message to the dialog procedure first and applies the default handling only if that
// returned 0 and the window still exists. For most messages a nonzero return means "handled", and
// the actual answer is taken from DWLP_MSGRESULT.
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
  INT_PTR result = 0;
  if (proc) {
    // Cleared before each call so that an answer left by an earlier message is not returned for
    // this one.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    result = proc(dialog, message, wParam, lParam);
  }
  if (!result && IsWindow(dialog)) {
    switch (message) {
      case WM_ERASEBKGND: {
        // The dialog sends this to itself, so its procedure can choose the background brush. The
        // fill needs a brush, a device context and a provider that can fill; the message counts as
        // answered either way.
        HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        const zunt::win::user::WindowDcProvider& provider = zunt::win::user::DcProvider();
        if (brush && wParam && provider.fill) {
          RECT client{};
          GetClientRect(dialog, &client);
          provider.fill(reinterpret_cast<HDC>(wParam), &client, brush);
        }
        return 1;
      }
      case WM_NCDESTROY: {
        HFONT font = nullptr;
        {
          Dialogs& d = State();
          std::lock_guard guard(d.lock);
          const auto it = d.info.find(dialog);
          if (it != d.info.end()) {
            // The font is only picked up under the lock and deleted after it is released. Fonts
            // not created by Create are left alone.
            if (it->second.ownsFont) font = it->second.font;
            d.info.erase(it);
          }
        }
        if (font) DeleteObject(font);
        return DefWindowProcW(dialog, message, wParam, lParam);
      }
      case WM_ACTIVATE:
      case WM_SETFOCUS: {
        if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) {
          // On deactivation the focused control is remembered, so that the next WM_ACTIVATE or
          // WM_SETFOCUS can return to it.
          HWND focus = GetFocus();
          if (focus && IsChild(dialog, focus))
            WithInfo(dialog, [&](DialogInfo* i) { return i ? (i->focus = focus, 0) : 0; });
          return 0;
        }
        HWND saved = WithInfo(dialog, [](DialogInfo* i) { return i ? i->focus : nullptr; });
        // The remembered control may have been destroyed or moved to another parent since; the
        // first tab stop then takes its place.
        if (!saved || !IsWindow(saved) || !IsChild(dialog, saved)) saved = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (saved) SetFocus(saved);
        return 0;
      }
      case WM_SHOWWINDOW:
        if (!wParam) {
          HWND focus = GetFocus();
          if (focus && IsChild(dialog, focus))
            WithInfo(dialog, [&](DialogInfo* i) { return i ? (i->focus = focus, 0) : 0; });
        }
        return DefWindowProcW(dialog, message, wParam, lParam);
      case DM_SETDEFID:
        WithInfo(dialog, [&](DialogInfo* i) { return i ? (i->defId = static_cast<WORD>(wParam), i->hasDefId = true, 0) : 0; });
        return TRUE;
      case DM_GETDEFID: {
        // Uses -1 for "no default id", because 0 could be a real id.
        const auto def = WithInfo(dialog, [](DialogInfo* i) { return i && i->hasDefId ? static_cast<int>(i->defId) : -1; });
        return def < 0 ? 0 : MAKELRESULT(def, DC_HASDEFID);
      }
      case WM_NEXTDLGCTL: {
        // With lParam set, wParam is the window to focus. Without it, wParam only chooses the
        // direction from the current focus: nonzero goes back, zero goes forward.
        HWND next = lParam ? reinterpret_cast<HWND>(wParam)
                           : GetNextDlgTabItem(dialog, GetFocus(), wParam ? TRUE : FALSE);
        if (next && IsChild(dialog, next)) SetFocus(next);
        return 0;
      }
      case WM_GETFONT: return reinterpret_cast<LRESULT>(WithInfo(dialog, [](DialogInfo* i) { return i ? i->font : nullptr; }));
      case WM_CLOSE: {
        // Closing is turned into the Cancel command, so the procedure decides what happens. A
        // disabled Cancel button blocks closing; with no such button the command is still posted,
        // with a null lParam.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
          PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
      }
      // These two leave the switch so that the procedure's own 0 is returned as the answer below.
      case WM_INITDIALOG:
      case 0x0039:
        break;
      default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return DefWindowProcW(dialog, message, wParam, lParam);
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
  }
  // These messages answer with the procedure's own value; the others with DWLP_MSGRESULT.
  if (message == WM_INITDIALOG || message == 0x0039 || message == 0x002E /* WM_VKEYTOITEM */ ||
      message == 0x002F /* WM_CHARTOITEM */ || message == 0x0037 /* WM_QUERYDRAGICON */ ||
      (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC))
    return result;
  // The procedure may have destroyed the dialog while handling the message, and its window slots
  // cannot be read after that.
  return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                       LPARAM param) {
  // The caller's template has no stated size: it is read as far as its fields say.
  return Create(instance, reinterpret_cast<const BYTE*>(dialogTemplate), SIZE_MAX / 2, owner, proc, param, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const BYTE* data = nullptr;
  size_t size = 0;
  if (!TemplateOf(instance, templateName, data, size)) return nullptr;
  return Create(instance, data, size, owner, proc, param, false);
}

// Blocks until the dialog ends. The owner is raised to its top-level window, because that is the
// window to disable: a control passed as owner would leave the rest of its window usable. Returns
// -1 when creation fails.
INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                       LPARAM param) {
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  HWND dialog = Create(instance, reinterpret_cast<const BYTE*>(dialogTemplate), SIZE_MAX / 2, owner, proc, param, true);
  return dialog ? RunModal(dialog, owner, ZUNT_MODAL_DIALOG) : -1;
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const BYTE* data = nullptr;
  size_t size = 0;
  if (!TemplateOf(instance, templateName, data, size)) return -1;
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  HWND dialog = Create(instance, data, size, owner, proc, param, true);
  return dialog ? RunModal(dialog, owner, ZUNT_MODAL_DIALOG) : -1;
}

// Marks the dialog as ended without destroying it, so the calling procedure can still use its
// handle; for a modal dialog RunModal does the destroying. Fails for a window that has no record.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  bool modal = false;
  const bool known = WithInfo(dialog, [&](DialogInfo* i) {
    if (!i) return false;
    i->ended = true;
    i->result = result;
    modal = i->modal;
    return true;
  });
  if (!known) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The owner comes back at once; the dialog hides and the loop wakes to end.
  HWND owner = GetWindow(dialog, GW_OWNER);
  // Enabled before the dialog is hidden, so that the activation can pass to the owner.
  if (modal && owner) EnableWindow(owner, TRUE);
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (GetActiveWindow() == dialog && owner) SetActiveWindow(owner);
  // An empty message that wakes RunModal from WaitMessage; without it the loop might not look at
  // the ended flag until other input arrives.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}

// Converts dialog units to pixels in place with the units of this dialog's font. With units of 6
// by 13, the rectangle 0,0,50,14 becomes 0,0,75,23 (22.75 rounded up).
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return FALSE;
  int x = 0, y = 0;
  if (!WithInfo(dialog, [&](DialogInfo* i) { return i ? (x = i->unitX, y = i->unitY, true) : false; })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  rect->left = MulDiv(rect->left, x, 4);
  rect->right = MulDiv(rect->right, x, 4);
  rect->top = MulDiv(rect->top, y, 8);
  rect->bottom = MulDiv(rect->bottom, y, 8);
  return TRUE;
}

// The same fixed 8 by 16 a DialogInfo starts with. A dialog with a font of its own has other
// units, which MapDialogRect applies.
LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(8, 16); }

// Searches the dialog's direct children in z order, wrapping round; controls nested deeper are not
// visited. The starting control is tried last, so it is returned when it is the only tab stop.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  if (children.empty()) return nullptr;
  if (previous) std::reverse(children.begin(), children.end());
  auto start = std::find(children.begin(), children.end(), control);
  const size_t n = children.size();
  // A control that is null or not a direct child counts as standing at the end, so the search
  // begins with the first entry: the first child, or the last one when going back.
  const size_t from = start == children.end() ? n - 1 : static_cast<size_t>(start - children.begin());
  for (size_t k = 1; k <= n; ++k) {
    HWND candidate = children[(from + k) % n];
    if (TabStop(candidate)) return candidate;
  }
  return control && IsChild(dialog, control) ? control : nullptr;
}

// Moves within the control's group, wrapping at its ends, and skips hidden or disabled members;
// WS_TABSTOP plays no part. A control that is not a direct child yields the dialog's first child.
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  const auto at = std::find(children.begin(), children.end(), control);
  if (at == children.end()) return children.empty() ? nullptr : children.front();
  // The group runs from the last WS_GROUP at or before the control to the next WS_GROUP.
  size_t first = static_cast<size_t>(at - children.begin());
  while (first > 0 && !(GetWindowLongW(children[first], GWL_STYLE) & WS_GROUP)) --first;
  // With five children and WS_GROUP on 1 and 4, control 3 belongs to the group 1 to 3: first is 1,
  // last is 4, n is 3 and index is 2. Next gives (2 + 1) % 3 = 0, child 1; previous gives (2 + 3 -
  // 1) % 3 = 1, child 2.
  size_t last = first + 1;
  while (last < children.size() && !(GetWindowLongW(children[last], GWL_STYLE) & WS_GROUP)) ++last;
  const size_t n = last - first, index = static_cast<size_t>(at - children.begin()) - first;
  for (size_t k = 1; k <= n; ++k) {
    HWND candidate = children[first + (previous ? (index + n - k) : (index + k)) % n];
    const LONG style = GetWindowLongW(candidate, GWL_STYLE);
    if ((style & WS_VISIBLE) && !(style & WS_DISABLED)) return candidate;
  }
  return control;
}

// Returns TRUE for each message meant for the dialog or its children, because it has then either
// used it as a navigation key or dispatched it; the caller must not dispatch it again. Keys used
// here never reach TranslateMessage, so no WM_CHAR follows them.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // Asks the control which keys it wants for itself; the cases below leave those to normal
    // dispatch.
    const LRESULT code = msg->hwnd ? SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (!(code & (DLGC_WANTTAB | DLGC_WANTMESSAGE))) {
          SendMessageW(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
          return TRUE;
        }
        break;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (!(code & DLGC_WANTARROWS)) {
          const BOOL previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, GetFocus(), previous);
          // A null result, as in a dialog without children, is harmless: WM_NEXTDLGCTL moves the
          // focus only to a child of the dialog.
          SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
          return TRUE;
        }
        break;
      case VK_F1:
        // Help on the focus control, whatever it does with its keys.
        if (HWND focus = GetFocus(); focus && (focus == dialog || IsChild(dialog, focus))) {
          HELPINFO help{sizeof help, HELPINFO_WINDOW, GetDlgCtrlID(focus), focus, 0, {}};
          GetCursorPos(&help.MousePos);
          SendMessageW(focus, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
          return TRUE;
        }
        break;
      case VK_ESCAPE:
        if (!(code & DLGC_WANTALLKEYS)) {
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
          return TRUE;
        }
        break;
      case VK_RETURN:
        if (!(code & DLGC_WANTALLKEYS)) {
          const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
          // Without a default id, Enter acts as OK.
          const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
          HWND button = GetDlgItem(dialog, id);
          // A disabled default button swallows the key. If no control has the id, the command is
          // still sent, with a null lParam.
          if (!button || IsWindowEnabled(button))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        break;
      default: break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int textMax) {
  // Emptied first, so the caller gets an empty string when the control does not exist.
  if (text && textMax > 0) text[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, text, textMax)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits read two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when not.
  const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextW(dialog, id, ToUtf16(text).c_str());
}

// Returns 0 for failure as well as for a real 0; only translated tells them apart. Spaces around
// the number are allowed, but any other character that is not a digit, including a plus sign,
// makes it fail.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buffer[64];
  if (!GetDlgItemTextW(dialog, id, buffer, 64) && !GetDlgItem(dialog, id)) return 0;
  std::u16string_view text = WideView(buffer);
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  bool negative = false;
  // A minus sign counts only for signed reading; otherwise it fails the digit check. A lone "-"
  // leaves an empty text and fails too.
  if (isSigned && !text.empty() && text.front() == u'-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
    // Signed reading accepts -2147483648 but refuses 2147483648.
    if (value > (isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull)) return 0;
  }
  if (translated) *translated = TRUE;
  // Negative values come back as their two's complement bits: "-5" gives 0xFFFFFFFB, which the
  // caller casts to int.
  return negative ? static_cast<UINT>(-static_cast<int64_t>(value)) : static_cast<UINT>(value);
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

// A missing control gives 0, the same as an unchecked button.
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Covers the ids from first to last inclusive and skips those without a control. If check lies
// outside the range, every button in it ends up unchecked.
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (HWND item = GetDlgItem(dialog, id)) SendMessageW(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

// Returns the previous hook so the caller can put it back, but not its context, which the caller
// must know itself. RunModal reads the hook once at its start, so a change affects only loops that
// begin later.
ZUNTMODALPROC WINAPI ZuntUserSetModalHook(ZUNTMODALPROC hook, LPVOID context) {
  Dialogs& d = State();
  std::lock_guard guard(d.lock);
  ZUNTMODALPROC old = d.modalHook;
  d.modalHook = hook;
  d.modalContext = context;
  return old;
}
