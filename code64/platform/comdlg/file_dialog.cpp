// The classic open and save dialogs over the machine's files.
#include "base/errors.h"
#include "base/text.h"
#include "comdlg/commdlg.h"
#include "controls/wincontrols.h"
#include "dialogs/dialog_template.h"
#include "dialogs/modal_loop.h"
#include "dialogs/msgbox.h"
#include "files/files.h"
#include "resources/winres.h"
#include "system/system_words.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zunt::win::comdlg {
namespace {

// Runs the modal open and save dialogs, from checking the caller's record to writing back the
// chosen path. Run keeps a FileDialog on its stack and registers it in g_open, where DialogProc
// finds it once WM_INITDIALOG has stored the window. After that the caller's hook gets a message
// before the dialog acts on it. A new folder or pattern is stored in the FileDialog, and Fill
// rebuilds the lists from it. Accept checks the typed name and Deliver writes the answer. The
// error code is kept per thread, so it must be asked for on the thread that ran the dialog.
thread_local DWORD g_lastError = 0;

// Lives on Run's stack while the dialog runs. ofn points at the caller's own record, so whatever
// is written through it reaches the caller at once.
struct FileDialog {
  // Null until WM_INITDIALOG, so messages that arrive during creation match no entry in g_open and
  // get the default handling.
  HWND window = nullptr;
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  std::u16string folder;  // ends without a backslash, e.g. C:\Users\u
  // A file is listed when it matches at least one of these; subfolders are listed whatever the
  // patterns say.
  std::vector<std::u16string> patterns;
  // The message number registered for FILEOKSTRINGW, which the hook receives when a name is about
  // to be accepted.
  UINT fileOk = 0;
};

// The dialogs open on this thread, by window: the dialog's user data stays the hook's.
thread_local std::vector<FileDialog*> g_open;

FileDialog* DialogOf(HWND window) {
  for (FileDialog* f : g_open)
    if (f->window == window) return f;
  return nullptr;
}

bool Matches(std::u16string_view name, std::u16string_view pattern) {
  // '*' and '?' as the dialogs match them, in any case.
  if (pattern.empty()) return name.empty();
  // The star is tried against every length, from nothing to the whole rest of the name. For *.zst
  // and A.ZST it succeeds at i = 1, where .ZST meets .zst. The bound includes name.size(), so a
  // star at the end also matches an empty rest.
  if (pattern[0] == u'*') {
    for (size_t i = 0; i <= name.size(); ++i)
      if (Matches(name.substr(i), pattern.substr(1))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] != u'?' && UpcaseChar(pattern[0]) != UpcaseChar(name[0])) return false;
  return Matches(name.substr(1), pattern.substr(1));
}

// The patterns of filter pair `index` (1-based): "Settings (*.zst)\0*.zst;*.txt\0...".
std::vector<std::u16string> PatternsOf(LPCWSTR filter, DWORD index) {
  std::vector<std::u16string> out;
  // No filter at all means that every file is shown.
  if (!filter) return {u"*"};
  DWORD n = 1;
  // The filter is a run of pairs, description then patterns, each ended by a zero; an empty
  // description ends the whole list.
  for (const WCHAR* p = filter; *p;) {
    const std::u16string_view description = WideView(p);
    p += description.size() + 1;
    const std::u16string_view spec = WideView(p);
    p += spec.size() + 1;
    // An index of 0 counts as 1, so a caller that leaves nFilterIndex unset gets the first pair.
    if (n++ != std::max<DWORD>(index, 1)) continue;
    size_t start = 0;
    while (start <= spec.size()) {
      size_t end = spec.find(u';', start);
      if (end == std::u16string_view::npos) end = spec.size();
      // Empty pieces are dropped, so "*.zst;;*.txt" gives two patterns and not three.
      if (end > start) out.emplace_back(spec.substr(start, end - start));
      start = end + 1;
    }
    break;
  }
  // An index past the last pair, or a pair without patterns, falls back to showing every file.
  if (out.empty()) out.push_back(u"*");
  return out;
}

// The folder list in the classic form: the current folder's path, one entry a component
// from the drive ("C:\\") down, the last one selected, then its subfolders.
void Fill(FileDialog& f, HWND dialog) {
  // A caller's template may lack either list, so both handles are checked before use.
  HWND files = GetDlgItem(dialog, lst1), folders = GetDlgItem(dialog, lst2);
  if (files) SendMessageW(files, LB_RESETCONTENT, 0, 0);
  std::vector<std::u16string> subfolders;
  WIN32_FIND_DATAW data;
  const std::u16string search = f.folder + u"\\*";
  HANDLE find = FindFirstFileW(search.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string_view name = WideView(data.cFileName);
      if (name == u"." || name == u"..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Held back for now, because the path entries must go into the folder list ahead of the
        // subfolders.
        subfolders.emplace_back(name);
      } else if (files && std::any_of(f.patterns.begin(), f.patterns.end(),
                                      [&](const std::u16string& p) { return Matches(name, p); })) {
        SendMessageW(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(data.cFileName));
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  if (!folders) return;
  SendMessageW(folders, LB_RESETCONTENT, 0, 0);
  // Inserted, not added: the path keeps its order whatever the list's style.
  int at = 0;
  const auto insert = [&](const std::u16string& text) {
    SendMessageW(folders, LB_INSERTSTRING, static_cast<WPARAM>(at++), reinterpret_cast<LPARAM>(text.c_str()));
  };
  insert(f.folder.substr(0, 2) + u"\\");
  for (size_t start = 3; start < f.folder.size();) {
    size_t end = f.folder.find(u'\\', start);
    if (end == std::u16string::npos) end = f.folder.size();
    insert(f.folder.substr(start, end - start));
    start = end + 1;
  }
  const int current = at - 1;
  // Sorted here, ignoring case, since inserted entries stay where they are put.
  std::sort(subfolders.begin(), subfolders.end(), [](const std::u16string& a, const std::u16string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return UpcaseChar(x) < UpcaseChar(y); });
  });
  for (const std::u16string& name : subfolders) insert(name);
  SendMessageW(folders, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

// Entry `index` of the folder list: a component of the current folder's path (that
// folder) or one of its subfolders.
std::u16string FolderAt(const FileDialog& f, HWND folders, int index) {
  const int components = 1 + static_cast<int>(std::count(f.folder.begin() + std::min<size_t>(f.folder.size(), 3),
                                                          f.folder.end(), u'\\')) + (f.folder.size() > 3 ? 1 : 0);
  std::u16string path = f.folder.substr(0, 2);
  for (int i = 1; i <= index; ++i) {
    if (i >= components && i != index) continue;
    WCHAR text[MAX_PATH] = {};
    SendMessageW(folders, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    path += u"\\" + std::u16string(text);
  }
  return path;
}

bool IsFolder(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A path that doesn't exist reports INVALID_FILE_ATTRIBUTES, which has the directory bit set, so
  // it must be ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  if (name.size() > 1 && name[1] == u':') return name;  // already whole
  return folder + u"\\" + name;
}

// The answer: the path into lpstrFile with its offsets, the name into lpstrFileTitle.
bool Deliver(FileDialog& f, const std::u16string& result, size_t nameOffset) {
  OPENFILENAMEW& ofn = *f.ofn;
  // The 2 leaves room for a double zero at the end. A path of 16 characters needs nMaxFile to be
  // at least 18.
  if (!ofn.lpstrFile || result.size() + 2 > ofn.nMaxFile) {
    // Too small: the size needed goes into the first two characters, as Windows does.
    if (ofn.lpstrFile && ofn.nMaxFile >= 2) ofn.lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(result.size() + 2, 0xFFFF));
    g_lastError = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::copy(result.begin(), result.end(), ofn.lpstrFile);
  ofn.lpstrFile[result.size()] = 0;
  ofn.lpstrFile[result.size() + 1] = 0;
  ofn.nFileOffset = static_cast<WORD>(nameOffset);
  const size_t dot = result.rfind(u'.');
  // The dot must come after the first character of the name: a dot in a folder's name, or one that
  // begins the file name, gives 0 for no extension.
  ofn.nFileExtension = dot != std::u16string::npos && dot > nameOffset ? static_cast<WORD>(dot + 1) : 0;
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
    const std::u16string title = result.substr(nameOffset);
    // A title too long for its buffer is cut and still ended with a zero; unlike a long path, that
    // isn't an error.
    const size_t n = std::min<size_t>(title.size(), ofn.nMaxFileTitle - 1);
    std::copy_n(title.begin(), n, ofn.lpstrFileTitle);
    ofn.lpstrFileTitle[n] = 0;
  }
  return true;
}

// The hook first; its TRUE keeps the dialog's own work from running.
UINT_PTR Hook(FileDialog& f, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without the flag or the function the answer is 0, so callers go on with their own work.
  if (!(f.ofn->Flags & OFN_ENABLEHOOK) || !f.ofn->lpfnHook) return 0;
  return f.ofn->lpfnHook(dialog, message, wParam, lParam);
}

// Acts on the name field in a fixed order: a pattern, several names, a folder, then a single file.
// The first two tests need the raw text, and a folder must be recognized before an extension is
// added. Paths that return without EndDialog leave the dialog open for another try.
void Accept(FileDialog& f, HWND dialog) {
  OPENFILENAMEW& ofn = *f.ofn;
  WCHAR typed[MAX_PATH] = {};
  GetDlgItemTextW(dialog, edt1, typed, MAX_PATH);
  std::u16string name = typed;
  while (!name.empty() && name.front() == u' ') name.erase(0, 1);
  if (name.find_first_of(u"*?") != std::u16string::npos) {
    // A pattern typed: the list shows what fits it.
    f.patterns = {name};
    // The typed pattern replaces those of the chosen type until a type is picked again.
    Fill(f, dialog);
    return;
  }
  if ((ofn.Flags & OFN_ALLOWMULTISELECT) && name.find(u' ') != std::u16string::npos) {
    // The classic form: the folder, then each name of the field after a blank.
    std::u16string result = f.folder;
    const size_t first = result.size() + 1;
    for (size_t start = 0; start < name.size();) {
      size_t end = name.find(u' ', start);
      if (end == std::u16string::npos) end = name.size();
      // Runs of blanks add nothing, so "a.txt  b.txt" still gives two names with one blank between
      // them.
      if (end > start) result += u" " + name.substr(start, end - start);
      start = end + 1;
    }
    if (!Hook(f, dialog, f.fileOk, 0, reinterpret_cast<LPARAM>(&ofn)) && Deliver(f, result, first)) EndDialog(dialog, TRUE);
    else if (g_lastError) EndDialog(dialog, FALSE);
    return;
  }
  while (!name.empty() && name.back() == u' ') name.pop_back();
  if (name.empty()) return;
  std::u16string path = Join(f.folder, name);
  if (name == u".." || IsFolder(path)) {
    // A folder typed or chosen: the dialog goes there.
    if (name == u"..") path = f.folder.substr(0, std::max<size_t>(f.folder.rfind(u'\\'), 2));
    f.folder = path;
    // The field is emptied so that the next OK doesn't take the folder's name as a file in the new
    // folder.
    SetDlgItemTextW(dialog, edt1, u"");
    Fill(f, dialog);
    return;
  }
  // Added before the existence checks so that they test the path which will be returned. With the
  // default "zst", report becomes report.zst, while report.txt stays as typed.
  if (ofn.lpstrDefExt && *ofn.lpstrDefExt && name.find(u'.') == std::u16string::npos) path += u"." + WideString(ofn.lpstrDefExt);
  const bool exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!f.save && (ofn.Flags & OFN_FILEMUSTEXIST) && !exists) {
    MessageBoxW(dialog, (path + u"\nFile not found.\nCheck the file name and try again.").c_str(), nullptr, MB_OK | MB_ICONWARNING);
    return;
  }
  if (f.save && (ofn.Flags & OFN_OVERWRITEPROMPT) && exists &&
      MessageBoxW(dialog, (path + u" already exists.\nDo you want to replace it?").c_str(), nullptr,
                  MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  // Deliver overwrites the caller's buffer before the hook is asked, so the old text is kept here
  // to be put back if the hook refuses.
  const std::u16string saved = ofn.lpstrFile && ofn.nMaxFile ? std::u16string(ofn.lpstrFile, WideLength(ofn.lpstrFile)) : u"";
  if (!Deliver(f, path, path.rfind(u'\\') + 1)) {
    // The dialog closes as failed, with the error code from Deliver left for CommDlgExtendedError.
    EndDialog(dialog, FALSE);
    return;
  }
  // The hook may refuse the name (it answers FILEOKSTRING with non-zero).
  if (Hook(f, dialog, f.fileOk, 0, reinterpret_cast<LPARAM>(&ofn))) {
    if (ofn.lpstrFile) std::copy(saved.c_str(), saved.c_str() + saved.size() + 1, ofn.lpstrFile);
    return;
  }
  EndDialog(dialog, TRUE);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Here lParam is the FileDialog that Run passed at creation. Storing the window in it is what
    // lets DialogOf find it for later messages.
    auto* f = reinterpret_cast<FileDialog*>(lParam);
    f->window = dialog;
    OPENFILENAMEW& ofn = *f->ofn;
    if (ofn.lpstrTitle) SetWindowTextW(dialog, ofn.lpstrTitle);
    if (HWND types = GetDlgItem(dialog, cmb1); types && ofn.lpstrFilter) {
      for (const WCHAR* p = ofn.lpstrFilter; *p;) {
        SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
        // Two steps for each pair: past the description, which was just added, then past its
        // patterns, which aren't shown. The entries must keep the order of the pairs, since the
        // selected index plus 1 becomes nFilterIndex.
        p += WideLength(p) + 1;
        p += WideLength(p) + 1;
      }
      SendMessageW(types, CB_SETCURSEL, std::max<DWORD>(ofn.nFilterIndex, 1) - 1, 0);
    }
    if (HWND files = GetDlgItem(dialog, lst1); files && (ofn.Flags & OFN_ALLOWMULTISELECT))
      SetWindowLongW(files, GWL_STYLE, GetWindowLongW(files, GWL_STYLE) | LBS_MULTIPLESEL);
    if (ofn.lpstrFile && *ofn.lpstrFile) {
      const std::u16string initial = ofn.lpstrFile;
      // Shows the name without its folder. When there is no backslash, rfind gives npos, and npos
      // + 1 wraps to 0, which keeps the whole text.
      SetDlgItemTextW(dialog, edt1, initial.substr(initial.rfind(u'\\') + 1).c_str());
    }
    Fill(*f, dialog);
    // The hook's WM_INITDIALOG comes after the dialog's own, with the record as lParam.
    Hook(*f, dialog, message, wParam, reinterpret_cast<LPARAM>(f->ofn));
    return TRUE;
  }
  FileDialog* f = DialogOf(dialog);
  if (!f) return FALSE;
  // A non-zero answer from the hook ends the message here, so a hook can take over even OK and
  // Cancel.
  if (Hook(*f, dialog, message, wParam, lParam)) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDOK: Accept(*f, dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, FALSE); return TRUE;
    case lst1:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
        HWND files = reinterpret_cast<HWND>(lParam);
        std::u16string chosen;
        if (GetWindowLongW(files, GWL_STYLE) & LBS_MULTIPLESEL) {
          // Every name chosen, each after a blank.
          const int count = static_cast<int>(SendMessageW(files, LB_GETCOUNT, 0, 0));
          for (int i = 0; i < count; ++i) {
            WCHAR item[MAX_PATH];
            // Entries that aren't selected, and those whose text is empty or can't be read, are
            // left out.
            if (SendMessageW(files, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0 ||
                SendMessageW(files, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)) <= 0)
              continue;
            chosen += (chosen.empty() ? u"" : u" ") + std::u16string(item);
          }
        } else {
          const int index = static_cast<int>(SendMessageW(files, LB_GETCURSEL, 0, 0));
          WCHAR item[MAX_PATH];
          if (index >= 0 && SendMessageW(files, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)) > 0)
            chosen = item;
        }
        // With nothing chosen, the field keeps what the user typed.
        if (!chosen.empty()) SetDlgItemTextW(dialog, edt1, chosen.c_str());
        // A double click is OK, which the hook sees first.
        if (code == LBN_DBLCLK) SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      }
      return TRUE;
    case lst2:
      // A single click just moves the selection; the dialog changes folder on a double click.
      if (code == LBN_DBLCLK) {
        HWND folders = reinterpret_cast<HWND>(lParam);
        const int index = static_cast<int>(SendMessageW(folders, LB_GETCURSEL, 0, 0));
        if (index >= 0) {
          f->folder = FolderAt(*f, folders, index);
          Fill(*f, dialog);
        }
      }
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        // The choice goes straight into the caller's record, counted from 1 as PatternsOf expects.
        f->ofn->nFilterIndex = static_cast<DWORD>(SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0)) + 1;
        f->patterns = PatternsOf(f->ofn->lpstrFilter, f->ofn->nFilterIndex);
        Fill(*f, dialog);
      }
      return TRUE;
    default: return FALSE;
  }
}

// The built-in template: the name, the files, the folders, the types, OK and Cancel.
std::vector<BYTE> BuiltInTemplate() {
  dlg::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.cx = 264;
  t.cy = 134;
  t.caption = u"Open";
  t.points = 8;
  t.face = u"MS Shell Dlg";
  const auto item = [&t](DWORD style, short x, short y, short cx, short cy, WORD id, const char16_t* cls,
                         const char16_t* text) { t.AddChild(style, x, y, cx, cy, id, cls, text); };
  item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 16, 90, 12, edt1, u"Edit", u"");
  item(LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 32, 90, 68, lst1, u"ListBox", u"");
  item(LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 110, 32, 92, 68, lst2, u"ListBox", u"");
  // The file types under both lists, as wide as they are: a type's name is long.
  item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 114, 196, 60, cmb1, u"ComboBox", u"");
  item(BS_DEFPUSHBUTTON | WS_TABSTOP, 208, 6, 50, 14, IDOK, u"Button", SystemWordText(SystemWord::Ok));
  item(BS_PUSHBUTTON | WS_TABSTOP, 208, 24, 50, 14, IDCANCEL, u"Button", SystemWordText(SystemWord::Cancel));
  // The controls keep the order they were added in, which is also the order of the Tab key.
  return dlg::WriteDialogTemplate(t);
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
  g_lastError = 0;
  // Both the present size and the older, shorter one are accepted. With the shorter record the
  // fields from pvReserved on may not exist, so nothing here may read them.
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
    g_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialog f;
  f.ofn = ofn;
  f.save = save;
  f.fileOk = RegisterWindowMessageW(FILEOKSTRINGW);
  f.patterns = PatternsOf(ofn->lpstrFilter, ofn->nFilterIndex);
  // The starting folder is lpstrInitialDir, else the folder part of lpstrFile, else C: when
  // neither names an existing folder.
  std::u16string start = ofn->lpstrInitialDir ? WideString(ofn->lpstrInitialDir) : u"";
  if (start.empty() && ofn->lpstrFile) {
    const std::u16string file = ofn->lpstrFile;
    const size_t slash = file.rfind(u'\\');
    if (slash != std::u16string::npos) start = file.substr(0, slash);
  }
  if (start.empty() || !IsFolder(start)) start = u"C:";
  while (start.size() > 2 && start.back() == u'\\') start.pop_back();
  f.folder = start;
  // Declared outside the branch because t may point into it, and the bytes must last until the
  // dialog is created.
  std::vector<BYTE> builtIn;
  const void* t = nullptr;
  if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
    // With this flag hInstance is not a module: it is used as the address of the template itself.
    t = ofn->hInstance;
  } else if (ofn->Flags & OFN_ENABLETEMPLATE) {
    if (!ofn->hInstance) {
      g_lastError = CDERR_NOHINSTANCE;
      return FALSE;
    }
    HRSRC found = FindResourceW(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG);
    if (!found) {
      g_lastError = CDERR_FINDRESFAILURE;
      return FALSE;
    }
    t = LockResource(LoadResource(ofn->hInstance, found));
  } else {
    builtIn = BuiltInTemplate();
    t = builtIn.data();
  }
  // A child window given as owner is replaced by its top-level window.
  HWND owner = ofn->hwndOwner ? GetAncestor(ofn->hwndOwner, GA_ROOT) : nullptr;
  // Must come before creation, because DialogProc looks the dialog up while its window is still
  // being set up.
  g_open.push_back(&f);
  struct Unregister {
    FileDialog* f;
    // Runs on every return from here on, a failed creation included, so g_open isn't left pointing
    // at a dead stack frame. It searches for the entry by address, so it doesn't depend on the
    // order in which dialogs close.
    ~Unregister() { g_open.erase(std::find(g_open.begin(), g_open.end(), f)); }
  } unregister{&f};
  HWND dialog = CreateDialogIndirectParamW(ofn->hInstance, static_cast<LPCDLGTEMPLATEW>(t), owner, DialogProc,
                                           reinterpret_cast<LPARAM>(&f));
  if (!dialog) {
    g_lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  const INT_PTR result = dlg::RunModalLoop(dialog, owner, ZUNT_MODAL_FILEDIALOG);
  // Cancel ends the dialog with 0 and sets no error code itself, which is how a caller tells it
  // from a failure.
  return result > 0 ? TRUE : FALSE;
}

}  // namespace
}  // namespace zunt::win::comdlg

using namespace zunt::win;

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return comdlg::Run(ofn, false); }
// The flag changes two checks in Accept: opening may require that the file exists, and saving may
// ask before replacing it.
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return comdlg::Run(ofn, true); }
DWORD WINAPI CommDlgExtendedError(void) { return comdlg::g_lastError; }
