// `zunthost sheet`: opens a printer's printing-preferences sheet as an application does
// (DocumentPropertiesW with DM_IN_PROMPT), or its printer-properties sheet (PrinterProperties),
// plays a person's script in it, draws every page as a PNG picture and reports what the
// sheet changed in the application's device mode.
//
// The script runs from the window system's idle handler: each line starts when the input
// of the one before has been carried out and nothing is pending, in whichever window is in
// front (the sheet, a dialog a button opened, a message box).
#include "commands.h"
#include "core/handle_owners.h"
#include "devmode_changes.h"
#include "host_common.h"
#include "sheet_script.h"
#include "spooler_records.h"

#include "base/text.h"
#include "controls/wincontrols.h"
#include "controls/zuntscript.h"
#include "dialogs/windlg.h"
#include "dialogs/winmenu.h"
#include "gdi/wingdi.h"
#include "host/host_paths.h"
#include "propsheet/prsht.h"
#include "spooler/winddiui.h"
#include "winspool.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace zunthost {
namespace {

std::string WindowText(HWND window) {
  WCHAR text[256] = {};
  GetWindowTextW(window, text, 256);
  return Narrow(text);
}

// A page's picture name: the letters and digits of its title in lower case, the rest as
// single dashes ("Paper & Quality" -> "paper-quality", "Deckblätter" -> "deckblätter");
// "page" when nothing is left. Letters outside ASCII stay as they are, in UTF-8.
bool IsNameLetter(char32_t c) {
  if (c < 0x80) return std::isalnum(static_cast<unsigned char>(c)) != 0;
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;  // Latin-1 signs, times, divide
  if (c >= 0x2000 && c < 0x2C00) return false;            // punctuation, symbols, arrows, shapes
  if (c >= 0x3000 && c < 0x3040) return false;            // CJK punctuation
  if (c >= 0xD800 && c < 0xE000) return false;            // surrogates (pictographs and the like)
  return c < 0xFE00;                                       // not the specials and variation selectors
}

char32_t NameLower(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(std::tolower(static_cast<int>(c)));
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals
  return c;
}

std::string FileNamePart(const std::string& title) {
  const std::u16string wide = zunt::win::ToUtf16(title);
  std::u16string out;
  for (char16_t unit : wide) {
    if (IsNameLetter(unit)) {
      out.push_back(static_cast<char16_t>(NameLower(unit)));
    } else if (!out.empty() && out.back() != u'-') {
      out.push_back(u'-');
    }
  }
  while (!out.empty() && out.back() == u'-') out.pop_back();
  return out.empty() ? "page" : zunt::win::ToUtf8(out);
}

// A control of the window in front, or of any window below it (group boxes and pages hold
// their controls as children).
HWND FindControl(HWND parent, int id) {
  if (HWND direct = GetDlgItem(parent, id)) return direct;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (HWND found = FindControl(child, id)) return found;
  return nullptr;
}

// A control whose face the driver draws (an owner-drawn button, list or combo box, a list
// box or list view): its window text is not what it shows.
bool DrawnByItsOwner(HWND control) {
  WCHAR name[64] = {};
  GetClassNameW(control, name, 64);
  std::string cls = Narrow(name);
  for (char& c : cls) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  if (cls == "button") return (style & 0xF) == BS_OWNERDRAW;
  if (cls == "combobox") return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  return cls == "listbox" || cls == "syslistview32";
}

class SheetRun {
 public:
  SheetRun(const SheetScript& script, std::string outDir) : steps_(script.steps), outDir_(std::move(outDir)) {}

  static void CALLBACK OnModal(UINT kind, HWND window, LPVOID context) {
    auto* run = static_cast<SheetRun*>(context);
    run->modals_.push_back(window);
    if (kind != ZUNT_MODAL_PROPSHEET) run->uncaptured_.push_back({window, kind == ZUNT_MODAL_MESSAGEBOX});
    if (kind == ZUNT_MODAL_MESSAGEBOX) run->boxes_.push_back(window);
    if (kind == ZUNT_MODAL_PROPSHEET && !run->sheet_) run->sheet_ = window;
    if (kind == ZUNT_MODAL_MENU) run->menus_.push_back(window);
  }
  static BOOL CALLBACK OnIdle(LPVOID context) { return static_cast<SheetRun*>(context)->Next() ? TRUE : FALSE; }

  bool Opened() const { return sheet_ != nullptr; }
  const std::string& Error() const { return error_; }

  // After the sheet's loop: lines left over mean the sheet closed under the script (a
  // button meant to open a dialog closed it, or an ok meant for a dialog reached the sheet).
  void CheckEveryLineRan() {
    if (!error_.empty() || next_ >= steps_.size()) return;
    const std::size_t left = steps_.size() - next_;
    error_ = "script line " + std::to_string(steps_[next_].line) + ": the sheet closed before this line, after line " +
             std::to_string(lastLine_) + " ran in " + lastWhere_ + "; " + std::to_string(left) + " line" +
             (left == 1 ? " was" : "s were") + " not run";
  }
  const std::vector<std::string>& Pictures() const { return pictures_; }

 private:
  enum class Phase { Script, Pictures };

  // The modal window in front: the last one opened that is still there.
  HWND Front() {
    while (!modals_.empty() && !IsWindow(modals_.back())) modals_.pop_back();
    return modals_.empty() ? nullptr : modals_.back();
  }

  void Fail(const SheetStep& step, const std::string& why) {
    if (error_.empty()) error_ = "script line " + std::to_string(step.line) + ": " + why;
  }

  std::string Where(HWND front) {
    if (std::find(menus_.begin(), menus_.end(), front) != menus_.end()) return "in a shortcut menu";
    if (front != sheet_) return "in \"" + WindowText(front) + "\"";
    const LRESULT index = SendMessageW(sheet_, PSM_HWNDTOINDEX,
                                       static_cast<WPARAM>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)), 0);
    return "on page " + std::to_string(SendMessageW(sheet_, PSM_INDEXTOID, static_cast<WPARAM>(index), 0));
  }

  // The window in front as a person names it: the sheet with its page, a dialog by its
  // title, a message box by its text.
  std::string Describe(HWND front) {
    if (!front) return "nothing";
    if (front == sheet_) return "the sheet " + Where(front);
    if (std::find(menus_.begin(), menus_.end(), front) != menus_.end()) return "a shortcut menu";
    if (std::find(boxes_.begin(), boxes_.end(), front) == boxes_.end()) return "dialog \"" + WindowText(front) + "\"";
    WCHAR text[512] = {};
    GetDlgItemTextW(front, 0xFFFF, text, 512);
    return "message box \"" + Narrow(text) + "\"";
  }

  // The windows open in front of the sheet, the topmost first.
  std::string OpenAboveSheet() {
    std::string out;
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
      if (!IsWindow(*it) || *it == sheet_) continue;
      out += (out.empty() ? "" : " over ") + Describe(*it);
    }
    return out;
  }

  // A control of the page shown (then of the sheet itself), or of the dialog in front.
  // `greyedToo`: a greyed control is found as well (a person's mouse reaches its place).
  HWND Control(HWND front, const SheetStep& step, bool greyedToo = false) {
    HWND found = nullptr;
    if (front == sheet_) {
      if (HWND page = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)))
        found = FindControl(page, step.control);
      if (!found) found = GetDlgItem(sheet_, step.control);
    } else {
      found = FindControl(front, step.control);
    }
    if (!found) Fail(step, "no control " + std::to_string(step.control) + " " + Where(front));
    else if (!IsWindowVisible(found) || (!greyedToo && !IsWindowEnabled(found)))
      Fail(step, "control " + std::to_string(step.control) + " " + Where(front) + " is hidden or greyed");
    else return found;
    return nullptr;
  }

  void PressKeys(const std::vector<int>& keys) {
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) ZuntUserKey(keys[i], TRUE);
    ZuntScriptPressKey(keys.back());
    for (std::size_t i = keys.size() - 1; i-- > 0;) ZuntUserKey(keys[i], FALSE);
  }

  // The service gesture: Ctrl and Shift held, two presses of the right button on the
  // control's middle within the double-click time.
  static void ServiceClick(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    POINT p{r.right / 2, r.bottom / 2};
    ClientToScreen(control, &p);
    ZuntUserKey(VK_CONTROL, TRUE);
    ZuntUserKey(VK_SHIFT, TRUE);
    ZuntUserAdvanceClock(GetDoubleClickTime() + 1);
    ZuntUserMouseMove(p.x, p.y);
    for (int i = 0; i < 2; ++i) {
      ZuntUserMouseButton(VK_RBUTTON, TRUE);
      ZuntUserMouseButton(VK_RBUTTON, FALSE);
    }
    ZuntUserKey(VK_SHIFT, FALSE);
    ZuntUserKey(VK_CONTROL, FALSE);
  }

  // The right button pressed and released on the control's middle, or on the middle of
  // entry N of a list box, as a person opens a shortcut menu.
  void RightClick(HWND front, const SheetStep& step) {
    HWND control = Control(front, step);
    if (!control) return;
    RECT r{};
    if (step.entry >= 0) {
      WCHAR cls[32] = {};
      GetClassNameW(control, cls, 32);
      if (std::u16string(cls) != WC_LISTBOXW ||
          SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(step.entry), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
        return Fail(step, "control " + std::to_string(step.control) + " is no list box with an entry " +
                              std::to_string(step.entry));
    } else {
      GetClientRect(control, &r);
    }
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    RECT client{};
    GetClientRect(control, &client);
    if (!PtInRect(&client, p))
      return Fail(step, "entry " + std::to_string(step.entry) + " of control " + std::to_string(step.control) +
                            " is out of view");
    ClientToScreen(control, &p);
    ZuntUserMouseMove(p.x, p.y);
    ZuntUserMouseButton(VK_RBUTTON, TRUE);
    ZuntUserMouseButton(VK_RBUTTON, FALSE);
  }

  // An entry of the shortcut menu in front chosen with a click, by its text (the & marks
  // left out on both sides) or its place.
  void ChooseMenuEntry(HWND front, const SheetStep& step) {
    if (std::find(menus_.begin(), menus_.end(), front) == menus_.end())
      return Fail(step, "menu: no shortcut menu in front (" + Describe(front) + ")");
    auto plain = [](std::u16string text) {
      text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
      const std::size_t first = text.find_first_not_of(u' ');
      return first == std::u16string::npos ? std::u16string() : text.substr(first);
    };
    const std::u16string wanted = plain(Wide(step.text));
    int index = 0;
    for (HWND entry = GetWindow(front, GW_CHILD); entry; entry = GetWindow(entry, GW_HWNDNEXT), ++index) {
      WCHAR text[256] = {};
      GetWindowTextW(entry, text, 256);
      if (step.entry >= 0 ? index != step.entry : plain(text) != wanted) continue;
      if (!IsWindowEnabled(entry)) return Fail(step, "menu entry \"" + Narrow(plain(text).c_str()) + "\" is greyed");
      ZuntScriptClick(entry);
      return;
    }
    Fail(step, step.entry >= 0 ? "the menu has no entry " + std::to_string(step.entry)
                               : "the menu has no entry \"" + step.text + "\"");
  }

  void ShowPage(HWND front, const SheetStep& step) {
    if (front != sheet_) return Fail(step, "page: \"" + WindowText(front) + "\" is in front of the sheet");
    LRESULT index = -1;
    if (step.pageMove) {
      const LRESULT current = SendMessageW(
          sheet_, PSM_HWNDTOINDEX, static_cast<WPARAM>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)), 0);
      index = current + step.pageMove;
      if (current < 0 || index < 0 || !SendMessageW(sheet_, PSM_INDEXTOPAGE, static_cast<WPARAM>(index), 0))
        return Fail(step, step.pageMove > 0 ? "no page after this one" : "no page before this one");
    } else {
      index = SendMessageW(sheet_, PSM_IDTOINDEX, 0, static_cast<LPARAM>(step.control));
      if (index < 0) return Fail(step, "the sheet has no page " + std::to_string(step.control));
    }
    // As a tab is clicked: the page shown refuses when its values are not valid.
    if (!SendMessageW(sheet_, PSM_SETCURSEL, static_cast<WPARAM>(index), 0))
      Fail(step, "the page shown refused to be left");
  }

  void Choose(HWND front, const SheetStep& step) {
    HWND list = Control(front, step);
    if (!list) return;
    WCHAR cls[32] = {};
    GetClassNameW(list, cls, 32);
    const bool combo = std::u16string(cls) == WC_COMBOBOXW;
    LRESULT entry = step.entry;
    if (!step.text.empty()) {
      const std::u16string text = Wide(step.text);
      entry = SendMessageW(list, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(text.c_str()));
      if (entry < 0) return Fail(step, "control " + std::to_string(step.control) + " has no entry \"" + step.text + "\"");
    }
    const BOOL done = step.kind == SheetStepKind::Hover
                          ? (combo ? ZuntScriptHover(list, static_cast<int>(entry)) : FALSE)
                          : ZuntScriptChoose(list, static_cast<int>(entry));
    if (!done)
      Fail(step, "control " + std::to_string(step.control) + " is no " + (step.kind == SheetStepKind::Hover ? "combo box" : "list") +
                     " with an entry " + std::to_string(entry));
  }

  void Run(HWND front, const SheetStep& step) {
    switch (step.kind) {
      case SheetStepKind::Page: ShowPage(front, step); break;
      case SheetStepKind::Click:
        if (HWND control = Control(front, step)) ZuntScriptClick(control);
        break;
      case SheetStepKind::Type:
        if (HWND edit = Control(front, step)) {
          ZuntScriptClick(edit);
          PressKeys({VK_HOME});
          PressKeys({VK_SHIFT, VK_END});
          ZuntScriptType(Wide(step.text).c_str());
        }
        break;
      case SheetStepKind::Choose: Choose(front, step); break;
      case SheetStepKind::Hover:
        if (step.entry < 0 && step.text.empty()) Rest(front, step);
        else Choose(front, step);
        break;
      case SheetStepKind::Scroll:
        if (HWND bar = Control(front, step); bar && !ZuntScriptScroll(bar, step.code))
          Fail(step, "control " + std::to_string(step.control) + " is no scroll bar");
        break;
      case SheetStepKind::Drag:
        if (HWND bar = Control(front, step); bar && !ZuntScriptDrag(bar, step.code))
          Fail(step, "control " + std::to_string(step.control) + " is no track bar");
        break;
      case SheetStepKind::Answer: Answer(front, step); break;
      case SheetStepKind::Key: PressKeys(step.keys); break;
      case SheetStepKind::Picture: Picture(front, step); break;
      case SheetStepKind::Look: Look(front, step); break;
      case SheetStepKind::Service:
        if (HWND control = Control(front, step, true)) ServiceClick(control);
        break;
      case SheetStepKind::RightClick: RightClick(front, step); break;
      case SheetStepKind::Menu: ChooseMenuEntry(front, step); break;
      case SheetStepKind::Ok:
      case SheetStepKind::Cancel: {
        HWND button = GetDlgItem(front, step.kind == SheetStepKind::Ok ? IDOK : IDCANCEL);
        if (!button || !IsWindowEnabled(button)) {
          Fail(step, std::string("\"") + WindowText(front) + "\" has no " +
                         (step.kind == SheetStepKind::Ok ? "OK" : "Cancel") + " button to press");
          break;
        }
        ZuntScriptClick(button);
        break;
      }
    }
  }

  // One step of the pictures: show page `picture_`, then draw it, page by page; at the end
  // the page that was shown before comes back.
  void NextPicture() {
    const auto count = [this] {
      int n = 0;
      while (SendMessageW(sheet_, PSM_INDEXTOPAGE, static_cast<WPARAM>(n), 0)) ++n;
      return n;
    }();
    if (picture_ < 0) {
      shownBefore_ = static_cast<int>(SendMessageW(
          sheet_, PSM_HWNDTOINDEX, static_cast<WPARAM>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)), 0));
      picture_ = 0;
      selected_ = false;
    }
    if (picture_ >= count) {
      if (shownBefore_ >= 0) SendMessageW(sheet_, PSM_SETCURSEL, static_cast<WPARAM>(shownBefore_), 0);
      picturesTaken_ = true;
      phase_ = Phase::Script;
      return;
    }
    if (!selected_) {
      selected_ = true;
      if (SendMessageW(sheet_, PSM_SETCURSEL, static_cast<WPARAM>(picture_), 0)) return;  // drawn when idle
      if (error_.empty()) error_ = "a page refused to be left, so page " + std::to_string(picture_ + 1) + " was not drawn";
      picture_ = count;
      return;
    }
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_INDEXTOHWND, static_cast<WPARAM>(picture_), 0));
    LRESULT id = SendMessageW(sheet_, PSM_INDEXTOID, static_cast<WPARAM>(picture_), 0);
    if (id <= 0 || id > 0xFFFF) id = picture_ + 1;
    const std::string title = page ? WindowText(page) : std::string();
    const std::string path =
        (std::filesystem::path(outDir_) / (std::to_string(id) + "-" + FileNamePart(title) + ".png")).string();
    if (ZuntCaptureWindow(sheet_, Wide(path).c_str())) {
      pictures_.push_back("page " + std::to_string(id) + " \"" + title + "\": " + path);
      NoteCutTexts(page, "page " + std::to_string(id));
    } else if (error_.empty()) {
      error_ = "cannot write " + path + ": " + ErrorText(GetLastError());
    }
    ++picture_;
    selected_ = false;
  }

  // The texts a drawn page or dialog shows cut (a label, a button's words, a column
  // heading the driver set), each a line after its picture's.
  void NoteCutTexts(HWND window, const std::string& where) {
    if (!window) return;
    std::vector<ZUNT_CUT_TEXT> cuts(ZuntFindCutTexts(window, nullptr, 0));
    ZuntFindCutTexts(window, cuts.data(), static_cast<UINT>(cuts.size()));
    for (const ZUNT_CUT_TEXT& cut : cuts) {
      std::string line = "  cut text on " + where + ": control " + std::to_string(GetDlgCtrlID(cut.control) & 0xFFFF);
      if (cut.column >= 0) line += " column " + std::to_string(cut.column);
      line += " \"" + Narrow(cut.text) + "\", " + std::to_string(cut.needed - cut.available) + " px " +
              (cut.byLines ? "of lines " : "") + "missing";
      pictures_.push_back(line);
    }
  }

  // A message box or dialog the script meets is drawn once, as it first stands in front.
  bool CaptureNewWindow(HWND front) {
    for (auto it = uncaptured_.begin(); it != uncaptured_.end(); ++it) {
      if (it->window != front) continue;
      const bool box = it->box;
      uncaptured_.erase(it);
      const bool menu = std::find(menus_.begin(), menus_.end(), front) != menus_.end();
      const std::string title = menu ? std::string("shortcut menu") : WindowText(front);
      const std::string name = (box ? "box-" : menu ? "menu-" : "dialog-") + std::to_string(++windowsDrawn_) + "-" + FileNamePart(title) + ".png";
      const std::string path = (std::filesystem::path(outDir_) / name).string();
      if (ZuntCaptureWindow(front, Wide(path).c_str())) {
        std::string what = box ? "message box" : menu ? "shortcut menu" : "dialog";
        if (menu) {
          for (HWND entry = GetWindow(front, GW_CHILD); entry; entry = GetWindow(entry, GW_HWNDNEXT)) {
            WCHAR text[256] = {};
            GetWindowTextW(entry, text, 256);
            std::u16string shown = text;
            shown.erase(0, shown.find_first_not_of(u' '));
            shown.erase(std::remove(shown.begin(), shown.end(), u'&'), shown.end());
            what += std::string(entry == GetWindow(front, GW_CHILD) ? " " : ", ") + (IsWindowEnabled(entry) ? "" : "(greyed) ") +
                    "\"" + Narrow(shown.c_str()) + "\"";
          }
        } else if (box) {
          WCHAR text[512] = {};
          GetDlgItemTextW(front, 0xFFFF, text, 512);
          what += " \"" + Narrow(text) + "\"";
        } else {
          what += " \"" + title + "\"";
        }
        pictures_.push_back(what + ": " + path);
        if (!box && !menu) NoteCutTexts(front, "dialog \"" + title + "\"");
      } else if (error_.empty()) {
        error_ = "cannot write " + path + ": " + ErrorText(GetLastError());
      }
      return true;
    }
    return false;
  }

  // The mouse comes to rest on a control; a second later its hint shows and is drawn.
  void Rest(HWND front, const SheetStep& step) {
    HWND control = Control(front, step);
    if (!control) return;
    RECT box{};
    GetWindowRect(control, &box);
    ZuntUserMouseMove((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    resting_ = step;
    restPhase_ = RestPhase::Moved;
  }

  // The hint window shown for the resting mouse: a visible top-level text window owned by
  // the window in front or one of its pages.
  static HWND ShownHint(HWND front) {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      WCHAR cls[16] = {};
      GetClassNameW(w, cls, 16);
      const std::string name = Narrow(cls);
      if (!IsWindowVisible(w) || (name != "Static" && name != "STATIC")) continue;
      for (HWND owner = GetWindow(w, GW_OWNER); owner; owner = GetParent(owner))
        if (owner == front) return w;
    }
    return nullptr;
  }

  void NextRestPhase(HWND front) {
    if (restPhase_ == RestPhase::Moved) {
      ZuntUserAdvanceClock(kHintDelayMs);
      restPhase_ = RestPhase::Waited;
      return;
    }
    restPhase_ = RestPhase::None;
    HWND hint = ShownHint(front);
    if (!hint) return Fail(resting_, "no hint shows over control " + std::to_string(resting_.control));
    const std::string path = (std::filesystem::path(outDir_) /
                              ("hint-" + std::to_string(++windowsDrawn_) + "-" + std::to_string(resting_.control) + ".png"))
                                 .string();
    if (ZuntCaptureWindow(hint, Wide(path).c_str())) {
      std::string text = WindowText(hint);
      for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
      pictures_.push_back("hint \"" + text + "\": " + path);
    } else if (error_.empty()) {
      error_ = "cannot write " + path + ": " + ErrorText(GetLastError());
    }
  }

  // The window in front drawn as it stands between two actions: the sheet with the page
  // shown, or the dialog or box in front.
  void Picture(HWND front, const SheetStep& step) {
    const std::string path = (std::filesystem::path(outDir_) / (step.text + ".png")).string();
    if (!ZuntCaptureWindow(front, Wide(path).c_str()))
      return Fail(step, "cannot write " + path + ": " + ErrorText(GetLastError()));
    pictures_.push_back("picture \"" + step.text + "\" " + Where(front) + ": " + path);
    // A dialog drawn again after its layout changed (a part unfolded) is measured again.
    const auto met = [front](const std::vector<HWND>& windows) {
      return std::find(windows.begin(), windows.end(), front) != windows.end();
    };
    if (front != sheet_ && !met(boxes_) && !met(menus_)) NoteCutTexts(front, "picture \"" + step.text + "\"");
  }

  // The text a control shows, reported a line at a time as a person reads it (a greyed
  // control is read too; a hidden one is not seen).
  void Look(HWND front, const SheetStep& step) {
    HWND found = front == sheet_ ? nullptr : FindControl(front, step.control);
    if (front == sheet_) {
      if (HWND page = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)))
        found = FindControl(page, step.control);
      if (!found) found = GetDlgItem(sheet_, step.control);
    }
    if (!found) return Fail(step, "no control " + std::to_string(step.control) + " " + Where(front));
    if (!IsWindowVisible(found)) return Fail(step, "control " + std::to_string(step.control) + " " + Where(front) + " is hidden");
    std::u16string text;
    if (DrawnByItsOwner(found)) {
      // What the driver draws is what a person reads: its runs, one a line.
      const int length = ZuntReadDrawnText(found, nullptr, 0);
      text.assign(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
      ZuntReadDrawnText(found, text.data(), static_cast<int>(text.size()));
      text.resize(static_cast<std::size_t>(std::max(length, 0)));
      if (!text.empty() && text.back() == u'\n') text.pop_back();
    } else {
      const int length = GetWindowTextLengthW(found);
      text.assign(static_cast<std::size_t>(length > 0 ? length : 0) + 1, u'\0');
      text.resize(static_cast<std::size_t>(std::max(GetWindowTextW(found, text.data(), length + 1), 0)));
      // A password field shows its mask: the script's report never carries the secret.
      if (const auto mask = static_cast<char16_t>(SendMessageW(found, EM_GETPASSWORDCHAR, 0, 0));
          mask && (GetWindowLongW(found, GWL_STYLE) & ES_PASSWORD))
        text.assign(text.size(), mask);
    }
    std::string report = "control " + std::to_string(step.control) + " " + Where(front) + (text.empty() ? " shows no text" : " shows:");
    const std::string shown = Narrow(text.c_str());
    for (std::size_t at = 0; at < shown.size();) {
      std::size_t end = shown.find('\n', at);
      if (end == std::string::npos) end = shown.size();
      std::string line = shown.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      report += "\n    " + line;
      at = end + 1;
    }
    pictures_.push_back(report);
  }

  void Answer(HWND front, const SheetStep& step) {
    static constexpr const char* kNames[] = {"", "OK", "Cancel", "", "", "", "Yes", "No"};
    HWND button = front != sheet_ ? GetDlgItem(front, step.answer) : nullptr;
    if (!button || !IsWindowEnabled(button))
      return Fail(step, std::string("no message box with a ") + kNames[step.answer] + " button to answer " + Where(front));
    ZuntScriptClick(button);
  }

  // The next thing a person does; false when nothing is left (the modal loop then ends).
  bool Next() {
    HWND front = Front();
    if (!front || !sheet_) return false;
    if (front != sheet_ && CaptureNewWindow(front)) return true;
    if (restPhase_ != RestPhase::None) {
      NextRestPhase(front);
      return true;
    }
    if (phase_ == Phase::Pictures) {
      if (front != sheet_) {
        // A box or dialog came up while the pages were drawn for a closing line, or is still
        // open when the script ended: it is closed as a person would.
        if (error_.empty()) {
          error_ = closingLine_ ? "script line " + std::to_string(closingLine_) + " (" +
                                      (closing_ == SheetStepKind::Ok ? "ok" : "cancel") + "): " + OpenAboveSheet() +
                                      " came up before the sheet closed"
                                : "script line " + std::to_string(lastLine_) + ": the script ended with " +
                                      OpenAboveSheet() + " open";
        }
        if (++closeTries_ > 8) return false;
        PressKeys({VK_ESCAPE});
        return true;
      }
      NextPicture();
      return true;
    }
    if (!error_.empty()) {
      // After a failed line: the pictures, then Cancel.
      steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(next_), steps_.end());
    }
    if (next_ == steps_.size()) {
      if (!picturesTaken_) {
        closing_ = SheetStepKind::Cancel;
        phase_ = Phase::Pictures;
        return true;
      }
      if (!closingPressed_) {
        closingPressed_ = true;
        SheetStep close;
        close.kind = closing_;
        Run(front, close);
        return true;
      }
      // Still open after the sheet's OK or Cancel: a box it showed, or a page that refused.
      if (++closeTries_ > 8) return false;
      if (error_.empty()) {
        const std::string line = "script line " + std::to_string(closingLine_ ? closingLine_ : lastLine_) + ": ";
        error_ = front == sheet_ ? line + "the sheet stayed open after " + (closing_ == SheetStepKind::Ok ? "OK" : "Cancel")
                                 : line + OpenAboveSheet() + " was left open";
      }
      if (front == sheet_) SendMessageW(sheet_, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      else PressKeys({VK_ESCAPE});
      return true;
    }
    const SheetStep& step = steps_[next_];
    if ((step.kind == SheetStepKind::Ok || step.kind == SheetStepKind::Cancel) && front == sheet_ && !picturesTaken_) {
      // The sheet closes: its pages are drawn first, as they stand now.
      closing_ = step.kind;
      closingLine_ = step.line;
      closingPressed_ = true;
      phase_ = Phase::Pictures;
      return true;
    }
    ++next_;
    lastLine_ = step.line;
    lastWhere_ = Describe(front);
    Run(front, step);
    return true;
  }

  enum class RestPhase { None, Moved, Waited };
  static constexpr DWORD kHintDelayMs = 1000;  // a hint shows after the mouse rested this long

  std::vector<SheetStep> steps_;
  std::string outDir_;
  RestPhase restPhase_ = RestPhase::None;
  SheetStep resting_;
  std::vector<HWND> modals_;
  std::vector<HWND> menus_;
  struct Uncaptured {
    HWND window;
    bool box;
  };
  std::vector<Uncaptured> uncaptured_;  // message boxes and dialogs not drawn yet
  int windowsDrawn_ = 0;
  HWND sheet_ = nullptr;
  std::size_t next_ = 0;
  Phase phase_ = Phase::Script;
  SheetStepKind closing_ = SheetStepKind::Cancel;
  bool closingPressed_ = false;  // the closing line is the next one to run (or ran)
  bool picturesTaken_ = false;
  int picture_ = -1, shownBefore_ = -1;
  bool selected_ = false;
  int closeTries_ = 0;
  std::vector<std::string> pictures_;
  std::string error_;
  std::vector<HWND> boxes_;  // the message boxes the run met
  int lastLine_ = 0;         // the line that ran last, and what was in front when it ran
  std::string lastWhere_;
  int closingLine_ = 0;      // the ok or cancel line whose pictures are being drawn
};

// The script and its hooks, set for the sheet's modal loop and taken away after it.
class ScriptHooks {
 public:
  explicit ScriptHooks(SheetRun& run) {
    ZuntUserSetModalHook(SheetRun::OnModal, &run);
    ZuntUserSetIdleHandler(SheetRun::OnIdle, &run, 0);
  }
  ~ScriptHooks() {
    ZuntUserSetIdleHandler(nullptr, nullptr, 0);
    ZuntUserSetModalHook(nullptr, nullptr);
  }
  ScriptHooks(const ScriptHooks&) = delete;
  ScriptHooks& operator=(const ScriptHooks&) = delete;
};

SheetScript ReadScript(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError("sheet: cannot read the script " + path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  SheetScript script = ParseSheetScript(text);
  if (!script.error.empty()) throw HostError("sheet: " + path + ": " + script.error);
  return script;
}

// The device mode an application starts from when it keeps none of its own: the printer's,
// as the spooler keeps it (the driver's answer when the printer keeps none). It is handed
// in, so OK without a change gives it back unchanged. The printers folder's preferences
// start from the user's own default settings when the printer keeps them.
std::vector<BYTE> StartingDevmode(HANDLE printer, const std::u16string& name, LONG size, bool userDefaults) {
  // The device mode a spooler record holds, whole, or nothing.
  const auto kept = [&](const char* what, DWORD level, DWORD least) -> std::vector<BYTE> {
    const std::vector<BYTE> record = FetchSpoolerRecord(
        what, least, [&](BYTE* b, DWORD cb, DWORD* n) { return GetPrinterW(printer, level, b, cb, n); });
    const DEVMODEW* devmode = level == 9 ? reinterpret_cast<const PRINTER_INFO_9W*>(record.data())->pDevMode
                                         : reinterpret_cast<const PRINTER_INFO_2W*>(record.data())->pDevMode;
    if (!devmode) return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
    return std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  };
  if (userDefaults) {
    if (std::vector<BYTE> mine = kept("the user's settings", 9, sizeof(PRINTER_INFO_9W)); !mine.empty()) return mine;
  }
  if (std::vector<BYTE> printers = kept("the printer", 2, sizeof(PRINTER_INFO_2W)); !printers.empty()) return printers;
  std::vector<BYTE> devmode(static_cast<std::size_t>(size));
  if (DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name.c_str()), reinterpret_cast<DEVMODEW*>(devmode.data()),
                          nullptr, DM_OUT_BUFFER) != IDOK)
    throw HostError("sheet: the driver gives no device mode: " + ErrorText(GetLastError()));
  return devmode;
}

// The application keeps the sheet's answer: written beside the file, then put in its place,
// so an earlier device mode stays whole when the write fails.
void KeepDevmode(const std::vector<BYTE>& devmode, const std::string& path) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw HostError("sheet: cannot write " + path);
    }
  }
  std::error_code moved;
  std::filesystem::rename(temporary, path, moved);
  if (moved) throw HostError("sheet: cannot write " + path + ": " + moved.message());
}

}  // namespace

void ShowSheet(const SheetOptions& options) {
  RequireMachine();
  FindBuiltModulesByName();
  if (!PrinterExists(options.printer)) throw HostError("no printer \"" + options.printer + "\"");
  const SheetScript script = ReadScript(options.scriptFile);
  // The device mode the application kept from an earlier OK, which the sheet starts from.
  std::vector<BYTE> kept;
  if (!options.devmodeFile.empty() && std::filesystem::exists(options.devmodeFile))
    kept = ReadDevmodeFile(options.devmodeFile, "sheet");
  if (!zunt::win::MakeHostFolders(options.outDir) || !zunt::win::IsHostFolder(options.outDir))
    throw HostError("sheet: cannot make the folder " + options.outDir);

  const std::u16string name = Wide(options.printer);
  ScopedPrinter printer;
  // The printer's properties, and its own preferences, are changed through a handle that may
  // manage the printer, as the printers folder opens it for a user allowed to; an
  // application's preferences need only use.
  PRINTER_DEFAULTSW manage{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), printer.receive(),
                    options.device || options.defaults || options.printerDefaults ? &manage : nullptr))
    throw HostError("cannot open printer \"" + options.printer + "\": " + ErrorText(GetLastError()));

  SheetRun run(script, options.outDir);
  std::vector<BYTE> before, after;
  LONG answer = 0;
  DWORD failure = 0;
  if (options.device) {
    ScriptHooks hooks(run);
    answer = PrinterProperties(nullptr, printer.get());
    failure = GetLastError();
  } else {
    const LONG size = DocumentPropertiesW(nullptr, printer.get(), const_cast<LPWSTR>(name.c_str()), nullptr, nullptr, 0);
    if (size <= 0) throw HostError("sheet: the driver gives no device-mode size: " + ErrorText(GetLastError()));
    before = kept.empty() ? StartingDevmode(printer.get(), name, size, options.defaults) : kept;
    std::vector<BYTE> input = before;  // the driver may not write into what it is handed
    after.assign(static_cast<std::size_t>(size), 0);
    ScriptHooks hooks(run);
    answer = DocumentPropertiesW(nullptr, printer.get(), const_cast<LPWSTR>(name.c_str()),
                                 reinterpret_cast<DEVMODEW*>(after.data()), reinterpret_cast<DEVMODEW*>(input.data()),
                                 DM_IN_PROMPT | DM_OUT_BUFFER | DM_IN_BUFFER | (options.defaults ? DM_USER_DEFAULT : 0));
    failure = GetLastError();
  }

  run.CheckEveryLineRan();
  const char* what = options.device            ? "Printer properties"
                     : options.printerDefaults ? "Printing defaults"
                                               : "Printing preferences";
  if (!run.Opened())
    throw HostError(std::string("sheet: the ") + (options.device ? "printer-properties" : "printing-preferences") +
                    " sheet did not open: " + ErrorText(failure));
  std::printf("%s of \"%s\"\n", what, options.printer.c_str());
  for (const std::string& picture : run.Pictures()) std::printf("  %s\n", picture.c_str());
  if (!run.Error().empty()) throw HostError("sheet: " + run.Error());
  if (options.device) {
    std::printf(answer ? "OK: the printer's settings are stored\n" : "Cancel: nothing stored\n");
    return;
  }
  if (answer == IDCANCEL) {
    std::printf("Cancel: the application keeps its device mode, no change\n");
    return;
  }
  if (answer != IDOK) throw HostError("sheet: DocumentPropertiesW failed: " + ErrorText(failure));
  const std::vector<std::string> changes = DevmodeChanges(before, after);
  std::printf("OK: %zu changed member%s of the output device mode\n", changes.size(), changes.size() == 1 ? "" : "s");
  for (const std::string& line : changes) std::printf("  %s\n", line.c_str());
  if (options.defaults) {
    PRINTER_INFO_9W mine{reinterpret_cast<DEVMODEW*>(after.data())};
    if (!SetPrinterW(printer.get(), 9, reinterpret_cast<LPBYTE>(&mine), 0))
      throw HostError("sheet: the user's default settings are not kept: " + ErrorText(GetLastError()));
    std::printf("The user's default settings of the printer are kept\n");
  }
  if (options.printerDefaults) {
    // The printer's own device mode: where every user without settings of their own starts.
    PRINTER_INFO_8W all{reinterpret_cast<DEVMODEW*>(after.data())};
    if (!SetPrinterW(printer.get(), 8, reinterpret_cast<LPBYTE>(&all), 0))
      throw HostError("sheet: the printer's default settings are not kept: " + ErrorText(GetLastError()));
    std::printf("The printer's default settings are kept for every user\n");
  }
  if (!options.devmodeFile.empty()) {
    KeepDevmode(after, options.devmodeFile);
    std::printf("The device mode (%zu bytes) is kept in %s\n", after.size(), options.devmodeFile.c_str());
  }
}

}  // namespace zunthost
