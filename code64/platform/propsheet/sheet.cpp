// Property sheets: pages created when first shown, the PSN_ notifications to the pages
// (apply and reset to created pages only), the PSM_ messages and the sheet's buttons.
#include "base/errors.h"
#include "controls/wincontrols.h"
#include "dialogs/dialog_template.h"
#include "dialogs/modal_loop.h"
#include "propsheet/prsht.h"
#include "resources/winres.h"
#include "system/system_words.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// Runs a modal property sheet from a list of page handles. PropertySheetW gathers the pages, sizes
// a dialog around the largest one, shows the start page through Select and stays in the modal loop
// until Press or Cancel ends the dialog. The state of one run is a Sheet on that function's stack,
// which SheetProc finds again through DWLP_USER. Pages get their windows in CreatePage on first
// showing, and NotifyPage carries the PSN_ codes to them. Handles are also listed in a locked
// process-wide set, which is how stale ones are recognised.
struct _PSP {
  std::vector<BYTE> storage;  // the caller's record, as long as its dwSize says
  // Null until CreatePage succeeds, and cleared again before the sheet destroys its pages. Code
  // here takes null to mean that the page has not been shown yet.
  HWND window = nullptr;
  bool changed = false;
  // Storage is at least sizeof(PROPSHEETPAGEW) long, so the cast covers every field even when the
  // caller gave the 72-byte record.
  PROPSHEETPAGEW* Page() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.data()); }
};

namespace zunt::win::sheet {
namespace {

struct Pages {
  // Guards alive. It is not recursive, so it must not be held while a page callback runs, since
  // that callback may create or destroy pages.
  std::mutex lock;
  std::set<HPROPSHEETPAGE> alive;
};
Pages& AllPages() {
  // Allocated once and not freed, so the set stays usable while other static objects are torn down
  // at exit.
  static auto* pages = new Pages;
  return *pages;
}

// Compares the pointer value without following it, so a handle whose page is already deleted can
// be tested. Null gives false.
bool Alive(HPROPSHEETPAGE page) {
  Pages& p = AllPages();
  std::lock_guard guard(p.lock);
  return page && p.alive.count(page);
}

// Dialog units of the sheet and of its pages' area, as the dialog font gives them.
constexpr int kUnitX = 6, kUnitY = 13;
constexpr int kMargin = 7;

struct Sheet {
  DWORD flags = 0;
  std::vector<HPROPSHEETPAGE> pages;
  // Index into pages, or -1 until the first Select succeeds; code that indexes with it checks for
  // that first.
  int current = -1;
  // Set by the first apply that goes through and not reset, so a later Cancel still ends the sheet
  // with 1.
  bool applied = false;
  HWND window = nullptr;
  RECT area{};  // the page area in the sheet's client coordinates
  std::u16string caption;
};

// Null until WM_INITDIALOG has stored the pointer; SheetProc leaves earlier messages to the
// default handling.
Sheet* SheetOf(HWND window) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(window, DWLP_USER)); }

// Sends synchronously, so the record can live on the stack. A page without a window answers 0,
// which callers read as consent.
LRESULT NotifyPage(Sheet& s, HPROPSHEETPAGE page, UINT code, LPARAM lParam) {
  if (!page->window) return 0;
  PSHNOTIFY n{{s.window, 0, code}, lParam};
  return SendMessageW(page->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The page's template, made a child of the sheet (as the sheet does to every page).
bool PageTemplate(HPROPSHEETPAGE page, std::vector<BYTE>& out) {
  PROPSHEETPAGEW* psp = page->Page();
  const BYTE* data = nullptr;
  size_t size = 0;
  if (psp->dwFlags & PSP_DLGINDIRECT) {
    // A template in memory comes without a length, so the parser is asked to report its size, and
    // that many bytes are copied below.
    data = reinterpret_cast<const BYTE*>(psp->pResource);
    dlg::DialogTemplate parsed;
    if (!data || !dlg::ParseDialogTemplate(data, SIZE_MAX / 2, parsed, &size)) return false;
  } else {
    HRSRC found = FindResourceW(psp->hInstance, psp->pszTemplate, RT_DIALOG);
    if (!found) return false;
    data = static_cast<const BYTE*>(LockResource(LoadResource(psp->hInstance, found)));
    size = SizeofResource(psp->hInstance, found);
  }
  if (!data || size < sizeof(DLGTEMPLATE)) return false;
  out.assign(data, data + size);
  WORD version, signature;
  std::memcpy(&version, out.data(), 2);
  std::memcpy(&signature, out.data() + 2, 2);
  // An extended template starts with version 1 and signature 0xFFFF, then a help id and the
  // extended style, which puts the style at byte 2 + 2 + 4 + 4 = 12. A plain template starts with
  // the style itself.
  const size_t at = version == 1 && signature == 0xFFFF ? 12 : 0;
  if (out.size() < at + 4) return false;
  DWORD style;
  std::memcpy(&style, out.data() + at, 4);
  // Frame styles go because the page sits inside the sheet. WS_VISIBLE goes too, so that a new
  // page stays hidden until Select shows it; DS_CONTROL lets the Tab key move between the page's
  // controls and the sheet's.
  style &= ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | WS_THICKFRAME);
  style |= WS_CHILD | DS_CONTROL;
  std::memcpy(out.data() + at, &style, 4);
  return true;
}

bool CreatePage(Sheet& s, HPROPSHEETPAGE page) {
  // A second showing reuses the window, so WM_INITDIALOG and PSPCB_CREATE reach a page once its
  // window exists no more than that one time.
  if (page->window) return true;
  PROPSHEETPAGEW* psp = page->Page();
  // A zero answer refuses the page. The callback gets the page's own copy of the record before the
  // template is read, so changes it makes there take effect.
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp))
    return false;
  std::vector<BYTE> t;
  if (!PageTemplate(page, t)) return false;
  // WM_INITDIALOG gets the page's record, with the caller's lParam inside.
  page->window = CreateDialogIndirectParamW(psp->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), s.window,
                                            psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp));
  if (!page->window) return false;
  // Moves the page without resizing it; s.area must therefore be set before the first Select.
  SetWindowPos(page->window, nullptr, s.area.left, s.area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void UpdateButtons(Sheet& s) {
  const bool anyChanged = std::any_of(s.pages.begin(), s.pages.end(), [](HPROPSHEETPAGE p) { return p->changed; });
  // GetDlgItem gives null for a button the flags left out. Apply is enabled as long as one page,
  // shown or not, is marked changed.
  if (HWND apply = GetDlgItem(s.window, ID_APPLY_NOW)) EnableWindow(apply, anyChanged);
  if (HWND help = GetDlgItem(s.window, IDHELP)) {
    const bool pageHelp = s.current >= 0 && (s.pages[s.current]->Page()->dwFlags & PSP_HASHELP);
    EnableWindow(help, pageHelp);
  }
}

// Shows page `index`; false when the current page refuses to be left or the new one cannot
// be made.
bool Select(Sheet& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
  // Selecting the current page again succeeds without sending any notification.
  if (index == s.current) return true;
  if (s.current >= 0) {
    if (NotifyPage(s, s.pages[s.current], PSN_KILLACTIVE, 0)) return false;
  }
  HPROPSHEETPAGE next = s.pages[index];
  // The new page is made before current changes, so a failure leaves the old page current and
  // visible.
  if (!CreatePage(s, next)) return false;
  const int previous = s.current;
  // Set before PSN_SETACTIVE, so a page that asks for PSM_GETCURRENTPAGEHWND while handling it
  // gets its own window.
  s.current = index;
  NotifyPage(s, next, PSN_SETACTIVE, 0);
  if (previous >= 0 && s.pages[previous]->window) ShowWindow(s.pages[previous]->window, SW_HIDE);
  ShowWindow(next->window, SW_SHOW);
  UpdateButtons(s);
  return true;
}

// PSN_APPLY to every page that was made, in order. False keeps the sheet open.
bool Apply(Sheet& s, bool ok) {
  // The current page may refuse here through PSN_KILLACTIVE, before any page has seen PSN_APPLY.
  if (s.current >= 0 && NotifyPage(s, s.pages[s.current], PSN_KILLACTIVE, 0)) return false;
  for (size_t i = 0; i < s.pages.size(); ++i) {
    HPROPSHEETPAGE page = s.pages[i];
    if (!page->window) continue;
    // Pages are asked one after another and earlier ones are not rolled back. If page 1 of 0 to 2
    // answers PSNRET_INVALID, page 0 has already applied, page 2 is not asked and page 1 is
    // selected.
    const LRESULT result = NotifyPage(s, page, PSN_APPLY, ok ? TRUE : FALSE);
    if (result == PSNRET_INVALID_NOCHANGEPAGE) return false;
    if (result == PSNRET_INVALID) {
      Select(s, static_cast<int>(i));
      return false;
    }
  }
  s.applied = true;
  // The marks are cleared before UpdateButtons, which then finds no changed page and greys the
  // Apply button.
  for (HPROPSHEETPAGE page : s.pages) page->changed = false;
  UpdateButtons(s);
  return true;
}

void Cancel(Sheet& s) {
  // The current page alone can veto the cancel; after that every page with a window gets
  // PSN_RESET.
  if (s.current >= 0 && NotifyPage(s, s.pages[s.current], PSN_QUERYCANCEL, 0)) return;
  for (HPROPSHEETPAGE page : s.pages)
    if (page->window) NotifyPage(s, page, PSN_RESET, FALSE);
  // Apply followed by Cancel gives 1, because changes have already gone through; Cancel alone
  // gives 0.
  EndDialog(s.window, s.applied ? 1 : 0);
}

// Button commands and PSM_PRESSBUTTON both end up here, so they behave alike. Back, Next and
// Finish numbers fall through to no action.
void Press(Sheet& s, int button) {
  switch (button) {
    case PSBTN_OK:
      if (Apply(s, true)) EndDialog(s.window, 1);
      break;
    case PSBTN_APPLYNOW: Apply(s, false); break;
    case PSBTN_CANCEL: Cancel(s); break;
    case PSBTN_HELP:
      if (s.current >= 0) NotifyPage(s, s.pages[s.current], PSN_HELP, 0);
      break;
    default: break;
  }
}

int IndexOf(const Sheet& s, HWND pageWindow) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (s.pages[i]->window == pageWindow) return static_cast<int>(i);
  return -1;
}

// A dialog procedure's return value merely says the message was handled. The sender of a PSM_
// message gets its result from DWLP_MSGRESULT, so an index of -1, for example, has to travel this
// way.
INT_PTR Answer(HWND window, LRESULT result) {
  SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* s = reinterpret_cast<Sheet*>(lParam);
    // Stored before the buttons are created, so that messages they cause already find the Sheet.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    s->window = window;
    RECT client;
    GetClientRect(window, &client);
    // The buttons along the bottom, right-aligned: OK, Cancel, Apply, Help.
    struct ButtonSpec {
      int id;
      const char16_t* text;
      bool shown;
    };
    const ButtonSpec buttons[] = {{IDOK, SystemWordText(SystemWord::Ok), true},
                                  {IDCANCEL, SystemWordText(SystemWord::Cancel), true},
                                  {ID_APPLY_NOW, SystemWordText(SystemWord::Apply), !(s->flags & PSH_NOAPPLYNOW)},
                                  {IDHELP, SystemWordText(SystemWord::Help), (s->flags & PSH_HASHELP) != 0}};
    // Dialog units turned into pixels with 6 by 13 base units: width 50 * 6 / 4 = 75, height 14 *
    // 13 / 8 = 22, gap 6.
    const int width = 50 * kUnitX / 4, height = 14 * kUnitY / 8, gap = 4 * kUnitX / 4;
    int count = 0;
    for (const ButtonSpec& b : buttons) count += b.shown;
    // The left edge depends on how many buttons are shown: three take 3 * 75 + 2 * 6 = 237 pixels
    // and end 7 pixels short of the right edge.
    int x = client.right - kMargin - count * width - (count - 1) * gap;
    const int y = client.bottom - kMargin - height;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    for (const ButtonSpec& b : buttons) {
      if (!b.shown) continue;
      HWND button = CreateWindowExW(0, WC_BUTTONW, b.text,
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                    x, y, width, height, window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), nullptr, nullptr);
      if (button && font) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      x += width + gap;
    }
    return FALSE;
  }
  Sheet* s = SheetOf(window);
  if (!s) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // The dialog manager also sends IDOK for Enter and IDCANCEL for Esc, so the keyboard takes
      // the same path as the buttons.
      switch (LOWORD(wParam)) {
        case IDOK: Press(*s, PSBTN_OK); return TRUE;
        case IDCANCEL: Press(*s, PSBTN_CANCEL); return TRUE;
        case ID_APPLY_NOW: Press(*s, PSBTN_APPLYNOW); return TRUE;
        case IDHELP: Press(*s, PSBTN_HELP); return TRUE;
        default: return FALSE;
      }
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wParam);
      // A page handle in lParam wins over the index in wParam; a handle that is not in this sheet
      // falls back to the index.
      if (lParam) {
        const auto it = std::find(s->pages.begin(), s->pages.end(), reinterpret_cast<HPROPSHEETPAGE>(lParam));
        if (it != s->pages.end()) index = static_cast<int>(it - s->pages.begin());
      }
      return Answer(window, Select(*s, index));
    }
    case PSM_SETCURSELID:
      for (size_t i = 0; i < s->pages.size(); ++i) {
        PROPSHEETPAGEW* psp = s->pages[i]->Page();
        // Compares the pointer value, not the text, which suits integer resource ids. Pages with a
        // template in memory have no id and are passed over.
        if (!(psp->dwFlags & PSP_DLGINDIRECT) && psp->pszTemplate == reinterpret_cast<LPCWSTR>(lParam))
          return Answer(window, Select(*s, static_cast<int>(i)));
      }
      return Answer(window, FALSE);
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      const int index = IndexOf(*s, reinterpret_cast<HWND>(wParam));
      if (index >= 0) s->pages[index]->changed = message == PSM_CHANGED;
      UpdateButtons(*s);
      return Answer(window, 0);
    }
    case PSM_PRESSBUTTON: Press(*s, static_cast<int>(wParam)); return Answer(window, 0);
    case PSM_APPLY: return Answer(window, Apply(*s, false));
    case PSM_GETCURRENTPAGEHWND:
      return Answer(window, reinterpret_cast<LRESULT>(s->current >= 0 ? s->pages[s->current]->window : nullptr));
    case PSM_GETTABCONTROL: return Answer(window, 0);
    case PSM_ISDIALOGMESSAGE: return Answer(window, IsDialogMessageW(window, reinterpret_cast<LPMSG>(lParam)));
    case PSM_QUERYSIBLINGS:
      for (HPROPSHEETPAGE page : s->pages) {
        if (!page->window) continue;
        // The first nonzero answer ends the round and goes back to the asker; pages not yet shown
        // are not asked.
        if (const LRESULT r = SendMessageW(page->window, PSM_QUERYSIBLINGS, wParam, lParam)) return Answer(window, r);
      }
      return Answer(window, 0);
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = GetDlgItem(window, IDCANCEL)) SetWindowTextW(cancel, SystemWordText(SystemWord::Close));
      if (HWND ok = GetDlgItem(window, IDOK)) EnableWindow(ok, FALSE);
      return Answer(window, 0);
    case PSM_SETTITLEW: {
      std::u16string title = IS_INTRESOURCE(lParam) ? std::u16string() : std::u16string(reinterpret_cast<LPCWSTR>(lParam));
      if (wParam & PSH_PROPTITLE) title = PropertiesTitle(title);
      SetWindowTextW(window, title.c_str());
      return Answer(window, 0);
    }
    case PSM_INDEXTOPAGE:
      return Answer(window, static_cast<int>(wParam) < static_cast<int>(s->pages.size())
                                ? reinterpret_cast<LRESULT>(s->pages[wParam])
                                : 0);
    case PSM_HWNDTOINDEX: return Answer(window, IndexOf(*s, reinterpret_cast<HWND>(wParam)));
    case PSM_INDEXTOHWND:
      // The comparison is unsigned, so -1 becomes a huge number and gives 0, as does a page
      // without a window yet.
      return Answer(window, wParam < s->pages.size() ? reinterpret_cast<LRESULT>(s->pages[wParam]->window) : 0);
    case PSM_INDEXTOID: {
      // The page's template as its record names it; 0 for a template in memory.
      if (wParam >= s->pages.size()) return Answer(window, 0);
      const PROPSHEETPAGEW* psp = s->pages[wParam]->Page();
      return Answer(window, (psp->dwFlags & PSP_DLGINDIRECT) ? 0 : reinterpret_cast<LRESULT>(psp->pszTemplate));
    }
    case PSM_IDTOINDEX:
      for (size_t i = 0; i < s->pages.size(); ++i) {
        const PROPSHEETPAGEW* psp = s->pages[i]->Page();
        if (!(psp->dwFlags & PSP_DLGINDIRECT) && psp->pszTemplate == reinterpret_cast<LPCWSTR>(lParam))
          return Answer(window, static_cast<LRESULT>(i));
      }
      return Answer(window, -1);
    case PSM_PAGETOINDEX: {
      const auto it = std::find(s->pages.begin(), s->pages.end(), reinterpret_cast<HPROPSHEETPAGE>(lParam));
      return Answer(window, it == s->pages.end() ? -1 : it - s->pages.begin());
    }
    default: return FALSE;
  }
}

// The sheet's own template: a captioned dialog around the largest page and the buttons.
std::vector<BYTE> SheetTemplate(const std::vector<HPROPSHEETPAGE>& pages, const std::u16string& caption, SIZE& area) {
  // The least page area in dialog units; larger page templates stretch it, each direction on its
  // own. The caller turns the result into pixels.
  area = {212, 188};
  for (HPROPSHEETPAGE page : pages) {
    std::vector<BYTE> t;
    dlg::DialogTemplate parsed;
    // A page whose template cannot be read does not count for the size; it fails later, in
    // CreatePage.
    if (PageTemplate(page, t) && dlg::ParseDialogTemplate(t.data(), t.size(), parsed)) {
      area.cx = std::max<LONG>(area.cx, parsed.cx);
      area.cy = std::max<LONG>(area.cy, parsed.cy);
    }
  }
  std::vector<BYTE> out;
  auto put = [&](const void* p, size_t n) { out.insert(out.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); };
  auto word = [&](WORD v) { put(&v, 2); };
  // Margins are pixels and are converted back to dialog units. For the least area the width is 212
  // + 56 / 6 = 221 and the height 188 + 14 + 168 / 13 + 4 = 218. The item count stays 0 because
  // SheetProc creates the buttons.
  DLGTEMPLATE t{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, 0, 0, 0,
                static_cast<short>(area.cx + 2 * kMargin * 4 / kUnitX),
                static_cast<short>(area.cy + 14 + 3 * kMargin * 8 / kUnitY + 4)};
  put(&t, sizeof t);
  word(0);  // menu
  word(0);  // class
  for (char16_t c : caption) word(c);
  word(0);
  // DS_SETFONT requires the point size and the face name right after the caption.
  word(8);
  for (char16_t c : std::u16string(u"MS Shell Dlg")) word(c);
  word(0);
  return out;
}

}  // namespace
}  // namespace zunt::win::sheet

using namespace zunt::win;
using namespace zunt::win::sheet;

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new _PSP;
  // The caller's record is copied as long as it says it is: data after the record comes too.
  p->storage.assign(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  // Copies dwSize bytes over zeroed storage: a 72-byte record leaves the last 24 bytes zero, so
  // its later fields read as null.
  std::memcpy(p->storage.data(), page, page->dwSize);
  {
    Pages& all = AllPages();
    std::lock_guard guard(all.lock);
    all.alive.insert(p);
  }
  PROPSHEETPAGEW* psp = p->Page();
  if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent) ++*psp->pcRefParent;
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_ADDREF, psp);
  return p;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  {
    Pages& all = AllPages();
    std::lock_guard guard(all.lock);
    // Erasing is also the validity test. A second destroy of the same handle finds nothing and
    // fails before the pointer is followed.
    if (!page || !all.alive.erase(page)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (page->window && IsWindow(page->window)) DestroyWindow(page->window);
  PROPSHEETPAGEW* psp = page->Page();
  // Runs after the lock is released and before the delete, so the callback can still use the
  // record.
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_RELEASE, psp);
  if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent) --*psp->pcRefParent;
  delete page;
  return TRUE;
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE || header->dwSize > sizeof(PROPSHEETHEADERW) ||
      header->nPages > 100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (header->dwFlags & PSH_MODELESS) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  Sheet s;
  s.flags = header->dwFlags;
  // The sheet takes the pages it is given, and destroys them when it closes.
  if (header->dwFlags & PSH_PROPSHEETPAGE) {
    const BYTE* at = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; at && i < header->nPages; ++i) {
      const auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
      if (HPROPSHEETPAGE page = CreatePropertySheetPageW(psp)) s.pages.push_back(page);
      // Steps by the record's own size, so records with extra data behind them work. A record that
      // was refused is skipped, and the pages after it move down one index.
      at += std::max<DWORD>(psp->dwSize, PROPSHEETPAGEW_V1_SIZE);
    }
  } else {
    for (UINT i = 0; header->phpage && i < header->nPages; ++i)
      if (Alive(header->phpage[i])) s.pages.push_back(header->phpage[i]);
  }
  auto destroyPages = [&] {
    for (HPROPSHEETPAGE page : s.pages) DestroyPropertySheetPage(page);
  };
  if (s.pages.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::u16string caption = header->pszCaption && !IS_INTRESOURCE(header->pszCaption) ? header->pszCaption : u"";
  if (header->dwFlags & PSH_PROPTITLE) caption = PropertiesTitle(caption);
  SIZE area{};
  const std::vector<BYTE> t = SheetTemplate(s.pages, caption, area);
  HWND owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
  // Known once SheetTemplate has measured the pages. An area of 212 by 188 units gives 318 by 305
  // pixels, so the rectangle runs from 7, 7 to 325, 312.
  s.area = {kMargin, kMargin, kMargin + area.cx * kUnitX / 4, kMargin + area.cy * kUnitY / 8};
  HWND window = CreateDialogIndirectParamW(header->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner,
                                           SheetProc, reinterpret_cast<LPARAM>(&s));
  if (!window) {
    destroyPages();
    return -1;
  }
  // Comes before the first Select, so the callback sees the sheet window while no page window
  // exists.
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) header->pfnCallback(window, PSCB_INITIALIZED, 0);
  const UINT start = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : header->nStartPage;
  // Too large a start index is cut to the last page: 9 with three pages opens page 2. If that page
  // cannot be made, the first one is tried.
  if (!Select(s, static_cast<int>(std::min<size_t>(start, s.pages.size() - 1)))) Select(s, 0);
  const INT_PTR result = dlg::RunModalLoop(window, owner, ZUNT_MODAL_PROPSHEET);
  // The page windows went with the sheet; the pages themselves go now.
  for (HPROPSHEETPAGE page : s.pages) page->window = nullptr;
  // With the window fields cleared, DestroyPropertySheetPage does not touch old window handles; it
  // still runs PSPCB_RELEASE and lowers the parent counts.
  destroyPages();
  return result;
}

UINT WINAPI ZuntPropSheetPageCount(void) {
  Pages& p = AllPages();
  std::lock_guard guard(p.lock);
  return static_cast<UINT>(p.alive.size());
}
