// MessageBoxW: a modal dialog with the text (static 0xFFFF), the icon (static 20) and the
// buttons of its type; recorded with its answer, and answered through the modal hook.
#include "base/errors.h"
#include "base/text.h"
#include "controls/wincontrols.h"
#include "dialogs/dialog_template.h"
#include "dialogs/modal_loop.h"
#include "dialogs/msgbox.h"
#include "resources/winres.h"
#include "system/system_words.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace zunt::win::dlg {
namespace {

// Shows a message box by building a dialog template in memory, running it modally and keeping a
// record of the outcome. MessageBoxW picks the buttons, Template lays them out with the text and
// icon, and BoxProc ends the dialog with the id of the chosen button. The Box on MessageBoxW's
// stack links them: its address reaches BoxProc through WM_INITDIALOG and must stay valid until
// the modal loop returns. The list of records is shared by all callers, and its lock is held for
// each access.
struct Records {
  std::mutex lock;
  std::vector<ZUNT_MESSAGEBOX_RECORD> list;
};
// Allocated once and never freed, so the list and its lock stay usable while static objects are
// being destroyed at exit.
Records& AllRecords() {
  static auto* records = new Records;
  return *records;
}

// Holds a bare pointer to the text, which must stay valid until the template has been written.
struct ButtonSpec {
  int id;
  const char16_t* text;
};

// The order is both the order on screen, left to right, and the one the default-button bits count
// in. The list is never empty, as unlisted types get OK; BoxProc relies on that when it subtracts
// one from the size.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
  using W = SystemWord;
  auto b = [](int id, W word) { return ButtonSpec{id, SystemWordText(word)}; };
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {b(IDOK, W::Ok), b(IDCANCEL, W::Cancel)};
    case MB_ABORTRETRYIGNORE: return {b(IDABORT, W::Abort), b(IDRETRY, W::Retry), b(IDIGNORE, W::Ignore)};
    case MB_YESNOCANCEL: return {b(IDYES, W::Yes), b(IDNO, W::No), b(IDCANCEL, W::Cancel)};
    case MB_YESNO: return {b(IDYES, W::Yes), b(IDNO, W::No)};
    case MB_RETRYCANCEL: return {b(IDRETRY, W::Retry), b(IDCANCEL, W::Cancel)};
    case MB_CANCELTRYCONTINUE: return {b(IDCANCEL, W::Cancel), b(IDTRYAGAIN, W::TryAgain), b(IDCONTINUE, W::Continue)};
    default: return {b(IDOK, W::Ok)};
  }
}

struct Box {
  UINT type;
  std::vector<ButtonSpec> buttons;
};

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* b = reinterpret_cast<const Box*>(lParam);
    SetWindowLongPtrW(box, DWLP_USER, lParam);
    // MB_DEFBUTTON2 is 0x100, which gives index 1; a box with OK alone limits that to 0.
    const size_t index = std::min<size_t>((b->type & MB_DEFMASK) >> 8, b->buttons.size() - 1);
    HWND def = GetDlgItem(box, b->buttons[index].id);
    SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(b->buttons[index].id), 0);
    // The icon of the type: the system's shared one, so nothing is freed with the box.
    static constexpr WORD kIcons[] = {0, 32513, 32514, 32515, 32516};
    // The icon bits become a table index: 0x30 gives 3 and so 32515. Values above 4 set no icon,
    // though Template still reserves the space.
    const UINT icon = (b->type & MB_ICONMASK) >> 4;
    if (icon >= 1 && icon <= 4)
      SendMessageW(GetDlgItem(box, 20), STM_SETICON,
                   reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(kIcons[icon]))), 0);
    SetFocus(def);
    // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
    // first tab stop instead of the default button.
    return FALSE;
  }
  if (message == WM_COMMAND) {
    const auto* b = reinterpret_cast<const Box*>(GetWindowLongPtrW(box, DWLP_USER));
    const int id = LOWORD(wParam);
    // Handled before the lookup below, because Help is in the button list too and would otherwise
    // end the box.
    if (id == IDHELP) {
      HELPINFO help{sizeof help, HELPINFO_WINDOW, IDHELP, box, 0, {}};
      SendMessageW(GetWindow(box, GW_OWNER), WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
      return TRUE;
    }
    const bool known = b && std::any_of(b->buttons.begin(), b->buttons.end(), [&](const ButtonSpec& s) { return s.id == id; });
    // Escape or closing answers Cancel where there is one, and OK for a box with OK alone.
    if (id == IDCANCEL && !known && b && b->buttons.size() == 1 && b->buttons[0].id == IDOK) {
      EndDialog(box, IDOK);
      return TRUE;
    }
    // Other ids are swallowed, so Escape on a Yes/No box leaves it open.
    if (known) EndDialog(box, id);
    return TRUE;
  }
  return FALSE;
}

// The box's template: caption, the text and icon statics, the buttons in a row.
std::vector<BYTE> Template(const std::u16string& caption, const std::u16string& text, const Box& b) {
  // The text's size in dialog units: about four units a character, lines at most 60 wide.
  int lines = 0, longest = 0;
  // The `<=` gives an empty text one line and counts the empty line after a final newline: "ab\n"
  // makes two.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const int length = static_cast<int>(end - start);
    // Rounds up to whole lines: 130 characters take (130 + 59) / 60 = 3, and an empty line still
    // counts as one.
    lines += std::max(1, (length + 59) / 60);
    longest = std::max(longest, std::min(length, 60));
    start = end + 1;
  }
  const short textWidth = static_cast<short>(std::max(60, longest * 4));
  const short textHeight = static_cast<short>(std::max(1, lines) * 8);
  // Each button is 50 wide with a gap of 4, and the last has no gap: three take 3 * 54 - 4 = 158.
  const short buttonsWidth = static_cast<short>(b.buttons.size() * 54 - 4);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  // The wider of the two rows decides. A text width of 60 needs 100, but three buttons need 158 +
  // 14 = 172.
  t.cx = static_cast<short>(std::max<int>(textWidth + 40, buttonsWidth + 14));
  // Margins of 7 above and below, a gap of 14 under the text and the button row of 14. With one
  // line the buttons start at 50 - 21 = 29, just below the icon's end at 27.
  t.cy = static_cast<short>(textHeight + 14 + 14 + 14);
  t.caption = caption;
  t.points = 8;
  t.face = u"MS Shell Dlg";
  auto item = [&](DWORD style, short x, short y, short cx, short cy, WORD id, const char16_t* cls, const std::u16string& s) {
    t.AddChild(style, x, y, cx, cy, id, cls, s);
  };
  if (b.type & MB_ICONMASK) item(SS_ICON, 7, 7, 21, 20, 20, u"Static", u"");
  // SS_NOPREFIX shows an & in the message as it is instead of underlining the next character.
  item(SS_LEFT | SS_NOPREFIX, (b.type & MB_ICONMASK) ? 34 : 7, 7, textWidth, textHeight, 0xFFFF, u"Static", text);
  // Aligns the row to the right with a margin of 7.
  short x = static_cast<short>(t.cx - 7 - buttonsWidth);
  for (const ButtonSpec& s : b.buttons) {
    item(BS_PUSHBUTTON | WS_TABSTOP, x, static_cast<short>(t.cy - 7 - 14), 50, 14, static_cast<WORD>(s.id), u"Button", s.text);
    x = static_cast<short>(x + 54);
  }
  return WriteDialogTemplate(t);
}

}  // namespace
}  // namespace zunt::win::dlg

using namespace zunt::win;
using namespace zunt::win::dlg;

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  Box box{type, ButtonsOf(type)};
  // Added last, so the default-button indexes of the other buttons do not shift.
  if (type & MB_HELP) box.buttons.push_back({IDHELP, u"Help"});
  const std::u16string message = WideString(text);
  const std::u16string title = caption ? WideString(caption) : std::u16string(u"Error");
  // The sound of the icon, as Windows plays it.
  MessageBeep(type & MB_ICONMASK);
  // The modal loop disables the owner, so a child window is replaced by its top-level window; the
  // record holds that one too.
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  const std::vector<BYTE> t = Template(title, message, box);
  HWND window = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner, BoxProc,
                                           reinterpret_cast<LPARAM>(&box));
  INT_PTR answer = window ? RunModalLoop(window, owner, ZUNT_MODAL_MESSAGEBOX) : -1;
  // A box that could not be created and a negative loop result both answer 0, and are still
  // recorded.
  if (answer < 0) answer = 0;
  ZUNT_MESSAGEBOX_RECORD record{};
  record.owner = owner;
  record.type = type;
  record.answer = static_cast<int>(answer);
  // The record starts zeroed and at most size - 1 characters are copied, so longer texts are cut
  // and stay terminated.
  std::copy_n(message.begin(), std::min<size_t>(message.size(), std::size(record.text) - 1), record.text);
  std::copy_n(title.begin(), std::min<size_t>(title.size(), std::size(record.caption) - 1), record.caption);
  {
    // Locked only after the modal loop has ended, so code running during the box can read records
    // or show another box without deadlock.
    Records& r = AllRecords();
    std::lock_guard guard(r.lock);
    r.list.push_back(record);
  }
  return static_cast<int>(answer);
}

// Index 0 is the oldest record since the last clear. The copy is made under the lock; a null
// `record` or an index past the end gives FALSE.
BOOL WINAPI ZuntUserMessageBoxRecord(UINT index, ZUNT_MESSAGEBOX_RECORD* record) {
  Records& r = AllRecords();
  std::lock_guard guard(r.lock);
  if (!record || index >= r.list.size()) return FALSE;
  *record = r.list[index];
  return TRUE;
}

void WINAPI ZuntUserClearMessageBoxRecords(void) {
  Records& r = AllRecords();
  std::lock_guard guard(r.lock);
  r.list.clear();
}
