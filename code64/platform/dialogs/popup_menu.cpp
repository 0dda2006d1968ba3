// Menus from menu templates (RT_MENU), their queries, and shortcut menus tracked at a
// point. A tracked menu is shown as a modal popup window: one notifying static a menu
// entry, with the entry's command id (greyed entries disabled, separators blank lines),
// so that a click on an entry chooses it and Escape closes the menu with nothing chosen.
// The keys work as in a menu: the arrows move the highlight over the entries that can be
// chosen, Enter chooses the highlighted one, and the letter an entry's & marks chooses it
// (several entries marked with one letter: the highlight goes to the next of them).
#include "base/errors.h"
#include "controls/wincontrols.h"
#include "dialogs/dialog_template.h"
#include "dialogs/modal_loop.h"
#include "dialogs/windlg.h"
#include "dialogs/winmenu.h"
#include "resources/winres.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zunt::win::dlg {
namespace {

struct Menu;
struct MenuEntry {
  UINT flags = 0;  // MF_POPUP, MF_GRAYED, MF_DISABLED, MF_SEPARATOR
  UINT id = 0;
  std::u16string text;
  std::unique_ptr<Menu> popup;
};
struct Menu {
  std::vector<MenuEntry> entries;
};

// Every menu handed out (top menus and their popups), so that a stale or foreign handle
// is refused rather than followed.
struct Menus {
  std::mutex lock;
  std::set<const Menu*> live;
};
Menus& AllMenus() {
  static auto* menus = new Menus;
  return *menus;
}
void Register(Menu* menu, bool add) {
  Menus& m = AllMenus();
  std::lock_guard guard(m.lock);
  if (add) m.live.insert(menu);
  else m.live.erase(menu);
}
Menu* Find(HMENU handle) {
  Menus& m = AllMenus();
  std::lock_guard guard(m.lock);
  auto* menu = static_cast<Menu*>(handle);
  return m.live.count(menu) ? menu : nullptr;
}

// One level of a menu template, up to its entry with MF_END; false when the template ends
// before it or nests too deep.
bool ReadLevel(const BYTE*& at, const BYTE* end, Menu& menu, int depth) {
  if (depth > 8) return false;
  auto word = [&](WORD& out) {
    if (end - at < 2) return false;
    std::memcpy(&out, at, 2);
    at += 2;
    return true;
  };
  for (;;) {
    MenuEntry entry;
    WORD flags = 0, id = 0;
    if (!word(flags)) return false;
    if (!(flags & MF_POPUP) && !word(id)) return false;
    for (WORD c = 0;;) {
      if (!word(c)) return false;
      if (!c) break;
      entry.text.push_back(static_cast<char16_t>(c));
    }
    entry.flags = flags & (MF_POPUP | MF_GRAYED | MF_DISABLED);
    entry.id = id;
    // An entry without text or id is the template's separator.
    if (!(flags & MF_POPUP) && id == 0 && entry.text.empty()) entry.flags |= MF_SEPARATOR;
    if (flags & MF_POPUP) {
      entry.popup = std::make_unique<Menu>();
      if (!ReadLevel(at, end, *entry.popup, depth + 1)) return false;
    }
    menu.entries.push_back(std::move(entry));
    if (flags & MF_END) return true;
  }
}

void RegisterTree(Menu* menu, bool add) {
  Register(menu, add);
  for (MenuEntry& e : menu->entries)
    if (e.popup) RegisterTree(e.popup.get(), add);
}

HMENU FromTemplate(const BYTE* data, size_t size) {
  if (!data || size < sizeof(MENUITEMTEMPLATEHEADER)) return nullptr;
  MENUITEMTEMPLATEHEADER header;
  std::memcpy(&header, data, sizeof header);
  if (header.versionNumber != 0 || header.offset > size - sizeof header) return nullptr;
  const BYTE* at = data + sizeof header + header.offset;
  auto menu = std::make_unique<Menu>();
  if (!ReadLevel(at, data + size, *menu, 0)) return nullptr;
  Menu* made = menu.release();
  RegisterTree(made, true);
  return made;
}

MenuEntry* EntryOf(Menu* menu, UINT item, UINT flags) {
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) return item < menu->entries.size() ? &menu->entries[item] : nullptr;
  for (MenuEntry& e : menu->entries) {
    if (!(e.flags & MF_POPUP) && e.id == item) return &e;
    if (e.popup)
      if (MenuEntry* found = EntryOf(e.popup.get(), item, flags)) return found;
  }
  return nullptr;
}

// The tracked menu's window: a borderless popup, its entries one line of 12 units each.
std::vector<BYTE> TrackTemplate(const Menu& menu) {
  size_t longest = 0;
  for (const MenuEntry& e : menu.entries) longest = std::max(longest, e.text.size());
  DialogTemplate t;
  t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
  t.cx = static_cast<short>(std::clamp<size_t>(longest * 4 + 20, 60, 240));
  t.points = 8;
  t.face = u"MS Shell Dlg";
  short y = 2;
  for (const MenuEntry& e : menu.entries) {
    const bool separator = (e.flags & MF_SEPARATOR) != 0;
    TemplateItem item;
    // The entries draw themselves, so that the highlighted one shows in the menu's colours.
    item.style = WS_CHILD | WS_VISIBLE | (separator ? SS_LEFT : SS_OWNERDRAW | SS_NOTIFY) |
                 ((e.flags & (MF_GRAYED | MF_DISABLED)) ? WS_DISABLED : 0);
    item.x = 2;
    item.y = y;
    item.cx = static_cast<short>(t.cx - 4);
    item.cy = separator ? 2 : 12;
    item.id = separator || (e.flags & MF_POPUP) ? 0xFFFF : e.id;
    item.className = u"Static";
    item.text = u"  " + e.text;
    t.items.push_back(std::move(item));
    y = static_cast<short>(y + (separator ? 4 : 12));
  }
  t.cy = static_cast<short>(y + 2);
  return WriteDialogTemplate(t);
}

// The tracked menu's state: its entries and the one highlighted (-1 none).
struct Tracking {
  const Menu* menu = nullptr;
  int highlighted = -1;
};

bool Choosable(const MenuEntry& e) { return !(e.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)); }

// The letter an entry's text marks with '&' ("&&" is an ampersand), upper-cased; 0 none.
char16_t Mnemonic(const std::u16string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    const char16_t c = text[i + 1];
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
  }
  return 0;
}

void Highlight(HWND window, Tracking& t, int index) {
  if (index == t.highlighted) return;
  const int previous = t.highlighted;
  t.highlighted = index;
  for (int i : {previous, index})
    if (i >= 0) InvalidateRect(GetDlgItem(window, static_cast<int>(t.menu->entries[static_cast<size_t>(i)].id)), nullptr, TRUE);
}

// The next entry that can be chosen after `from` going `step` (1 or -1), round the menu.
int NextChoosable(const Tracking& t, int from, int step) {
  const int n = static_cast<int>(t.menu->entries.size());
  const int start = from >= 0 ? from : step > 0 ? -1 : n;
  for (int k = 1; k <= n; ++k) {
    const int i = ((start + step * k) % n + n) % n;
    if (Choosable(t.menu->entries[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

void Choose(HWND window, const MenuEntry& e) {
  if (Choosable(e)) EndDialog(window, static_cast<INT_PTR>(e.id));
}

void DrawEntry(const Tracking& t, const DRAWITEMSTRUCT& d) {
  const MenuEntry* e = nullptr;
  int index = 0;
  for (const MenuEntry& candidate : t.menu->entries) {
    if (!(candidate.flags & (MF_SEPARATOR | MF_POPUP)) && candidate.id == d.CtlID) {
      e = &candidate;
      break;
    }
    ++index;
  }
  if (!e) return;
  const bool lit = index == t.highlighted;
  FillRect(d.hDC, &d.rcItem, GetSysColorBrush(lit ? COLOR_HIGHLIGHT : COLOR_MENU));
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, GetSysColor(!Choosable(*e) ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  HANDLE old = SelectObject(d.hDC, reinterpret_cast<HANDLE>(SendMessageW(d.hwndItem, WM_GETFONT, 0, 0)));
  RECT r = d.rcItem;
  const std::u16string text = u"  " + e->text;
  DrawTextW(d.hDC, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SelectObject(d.hDC, old);
}

INT_PTR CALLBACK TrackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* t = reinterpret_cast<Tracking*>(GetWindowLongPtrW(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      // The menu holds the keys: no entry takes the focus.
      SetFocus(window);
      return FALSE;
    case WM_GETDLGCODE:
      SetWindowLongPtrW(window, DWLP_MSGRESULT, DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS);
      return TRUE;
    case WM_DRAWITEM:
      if (t) DrawEntry(*t, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_KEYDOWN:
      if (!t) return FALSE;
      switch (wParam) {
        case VK_ESCAPE: EndDialog(window, 0); return TRUE;
        case VK_DOWN:
        case VK_UP: Highlight(window, *t, NextChoosable(*t, t->highlighted, wParam == VK_DOWN ? 1 : -1)); return TRUE;
        case VK_HOME: Highlight(window, *t, NextChoosable(*t, -1, 1)); return TRUE;
        case VK_END: Highlight(window, *t, NextChoosable(*t, -1, -1)); return TRUE;
        case VK_RETURN:
          if (t->highlighted >= 0) Choose(window, t->menu->entries[static_cast<size_t>(t->highlighted)]);
          return TRUE;
        default: return FALSE;
      }
    case WM_CHAR: {
      if (!t || wParam < 0x20) return FALSE;
      const char16_t key = static_cast<char16_t>(wParam >= 'a' && wParam <= 'z' ? wParam - 'a' + 'A' : wParam);
      std::vector<int> marked;
      for (size_t i = 0; i < t->menu->entries.size(); ++i)
        if (Choosable(t->menu->entries[i]) && Mnemonic(t->menu->entries[i].text) == key) marked.push_back(static_cast<int>(i));
      if (marked.size() == 1) Choose(window, t->menu->entries[static_cast<size_t>(marked.front())]);
      else if (!marked.empty()) {
        const auto after = std::upper_bound(marked.begin(), marked.end(), t->highlighted);
        Highlight(window, *t, after == marked.end() ? marked.front() : *after);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      if (id == IDCANCEL && HIWORD(wParam) == 0) {
        EndDialog(window, 0);
        return TRUE;
      }
      if (HIWORD(wParam) != STN_CLICKED || !t) return TRUE;
      for (const MenuEntry& e : t->menu->entries)
        if (e.id == id && Choosable(e)) {
          Choose(window, e);
          break;
        }
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace
}  // namespace zunt::win::dlg

using namespace zunt::win;
using namespace zunt::win::dlg;

HMENU WINAPI LoadMenuIndirectW(const void* menuTemplate) {
  // Without a size the template is read up to its last entry (as Windows reads it); the
  // reader never goes past 64 KB.
  HMENU menu = FromTemplate(static_cast<const BYTE*>(menuTemplate), menuTemplate ? 0x10000 : 0);
  if (!menu) SetLastError(ERROR_INVALID_PARAMETER);
  return menu;
}

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC found = FindResourceW(instance, name, RT_MENU);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  const auto* data = static_cast<const BYTE*>(LockResource(loaded));
  const DWORD size = SizeofResource(instance, found);
  HMENU menu = FromTemplate(data, size);
  if (!menu) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return menu;
}

BOOL WINAPI DestroyMenu(HMENU handle) {
  Menu* menu = Find(handle);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  RegisterTree(menu, false);
  delete menu;
  return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU handle, int position) {
  Menu* menu = Find(handle);
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->entries.size()) return nullptr;
  return menu->entries[static_cast<size_t>(position)].popup.get();
}

int WINAPI GetMenuItemCount(HMENU handle) {
  const Menu* menu = Find(handle);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(menu->entries.size());
}

UINT WINAPI GetMenuItemID(HMENU handle, int position) {
  Menu* menu = Find(handle);
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->entries.size()) return static_cast<UINT>(-1);
  const MenuEntry& e = menu->entries[static_cast<size_t>(position)];
  return (e.flags & MF_POPUP) ? static_cast<UINT>(-1) : e.id;
}

UINT WINAPI GetMenuState(HMENU handle, UINT item, UINT flags) {
  const MenuEntry* e = EntryOf(Find(handle), item, flags);
  if (!e) return static_cast<UINT>(-1);
  if (e->popup) return (e->flags & ~MF_POPUP) | MF_POPUP | (static_cast<UINT>(e->popup->entries.size()) << 8);
  return e->flags;
}

int WINAPI GetMenuStringW(HMENU handle, UINT item, LPWSTR text, int textMax, UINT flags) {
  const MenuEntry* e = EntryOf(Find(handle), item, flags);
  if (!e) return 0;
  const int length = static_cast<int>(e->text.size());
  if (!text || textMax <= 0) return length;
  const int n = std::min(length, textMax - 1);
  std::copy_n(e->text.data(), n, text);
  text[n] = 0;
  return n;
}

BOOL WINAPI EnableMenuItem(HMENU handle, UINT item, UINT enable) {
  MenuEntry* e = EntryOf(Find(handle), item, enable);
  if (!e) return static_cast<BOOL>(-1);
  const BOOL previous = static_cast<BOOL>(e->flags & (MF_GRAYED | MF_DISABLED));
  e->flags = (e->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

BOOL WINAPI TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  Menu* menu = Find(handle);
  if (!menu || !owner || !IsWindow(owner)) {
    SetLastError(menu ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  const std::vector<BYTE> t = TrackTemplate(*menu);
  Tracking tracking{menu, -1};
  HWND window = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner, TrackProc,
                                           reinterpret_cast<LPARAM>(&tracking));
  if (!window) return FALSE;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The menu is modal to its owner's top window, as a tracked menu holds the input.
  const INT_PTR chosen = RunModalLoop(window, GetAncestor(owner, GA_ROOT), ZUNT_MODAL_MENU);
  if (chosen <= 0) return FALSE;
  const UINT id = static_cast<UINT>(chosen);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  if (!(flags & TPM_NONOTIFY)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}
