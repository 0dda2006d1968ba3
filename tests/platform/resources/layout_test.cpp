// The layout check: every page and dialog of the package's language libraries shows its
// texts whole in the template's font, and the check itself finds a planted cut text.
#include "support/machine_fixture.h"

#include "controls/commctrl.h"
#include "controls/wincontrols.h"
#include "resources/winres.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The cut texts of a window, one line each: control id (and column), text, and the
// pixels missing.
std::vector<std::string> CutTexts(HWND window, const std::string& where) {
  std::vector<ZUNT_CUT_TEXT> cuts(ZuntFindCutTexts(window, nullptr, 0));
  ZuntFindCutTexts(window, cuts.data(), static_cast<UINT>(cuts.size()));
  std::vector<std::string> lines;
  for (const ZUNT_CUT_TEXT& cut : cuts) {
    std::string line = where + " control " + std::to_string(GetDlgCtrlID(cut.control) & 0xFFFF);
    if (cut.column >= 0) line += " column " + std::to_string(cut.column);
    line += " \"" + Narrow(cut.text) + "\": " + std::to_string(cut.needed - cut.available) + " px " +
            (cut.byLines ? "of lines " : "") + "missing (needs " + std::to_string(cut.needed) + ", has " +
            std::to_string(cut.available) + ")";
    lines.push_back(line);
  }
  return lines;
}

struct Walk {
  HMODULE module;
  HWND owner;  // the frame a page (a child dialog) lies in
  std::string library;
  std::vector<std::string> cuts;
  int dialogs = 0;
};

BOOL CALLBACK CheckDialog(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto& walk = *reinterpret_cast<Walk*>(param);
  const std::string id = IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : Narrow(name);
  // No dialog procedure: the template as its library lays it out, in its own font.
  HWND dialog = CreateDialogParamW(module, name, walk.owner, nullptr, 0);
  if (!dialog) {
    walk.cuts.push_back(walk.library + " dialog " + id + " cannot be created");
    return TRUE;
  }
  ++walk.dialogs;
  for (std::string& line : CutTexts(dialog, walk.library + " dialog " + id)) walk.cuts.push_back(std::move(line));
  DestroyWindow(dialog);
  return TRUE;
}

class Layout : public zunt::test::MachineTest {};

// Each language library of the package: US English, German, and the language-neutral one.
TEST_F(Layout, EveryTextOfEveryPackageDialogIsWhole) {
  int languages = 0;
  const std::pair<const char16_t*, const char*> libraries[] = {
      {u"zuntrus.dll", "US English"}, {u"zuntrgm.dll", "German"}, {u"zunCrXX.dll", "language-neutral"}};
  for (const auto& [library, language] : libraries) {
    HMODULE module = LoadLibraryW(library);
    ASSERT_NE(module, nullptr) << Narrow(library);
    HWND frame = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    Walk walk{module, frame, Narrow(library) + " (" + language + ")", {}};
    if (EnumResourceNamesW(module, RT_DIALOG, CheckDialog, reinterpret_cast<LONG_PTR>(&walk))) ++languages;
    else EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND)) << walk.library;
    DestroyWindow(frame);
    FreeLibrary(module);
    std::string all;
    for (const std::string& line : walk.cuts) all += line + "\n";
    EXPECT_TRUE(walk.cuts.empty()) << walk.cuts.size() << " cut texts in " << walk.library << " (" << walk.dialogs
                                   << " dialogs):\n" << all;
  }
  EXPECT_GE(languages, 2);
}

// The owner of the planted dialog's owner-drawn buttons draws each one's window text as the
// interface library draws a face: centred in a box one line high, words broken.
INT_PTR CALLBACK DrawOwnerButtons(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_DRAWITEM) return FALSE;
  const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  WCHAR text[128] = {};
  GetWindowTextW(item.hwndItem, text, 128);
  SelectObject(item.hDC, reinterpret_cast<HANDLE>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(item.hDC, &metrics);
  RECT box = item.rcItem;
  box.top += (box.bottom - box.top - metrics.tmHeight) / 2;
  box.bottom = box.top + metrics.tmHeight;
  DrawTextW(item.hDC, text, -1, &box, DT_WORDBREAK | DT_CENTER);
  return TRUE;
}

// A planted template with cut texts: the check names each, and only those.
TEST_F(Layout, TheCheckFindsEveryKindOfCutText) {
  HMODULE module = LoadLibraryW(u"zunttestres.dll");
  ASSERT_NE(module, nullptr);
  // Without an owner, an owner-drawn button shows no text, so none is cut.
  HWND ownerless = CreateDialogParamW(module, MAKEINTRESOURCEW(103), nullptr, nullptr, 0);
  ASSERT_NE(ownerless, nullptr);
  const std::vector<std::string> withoutOwner = CutTexts(ownerless, "planted");
  DestroyWindow(ownerless);
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(103), nullptr, DrawOwnerButtons, 0);
  ASSERT_NE(dialog, nullptr);
  std::vector<std::string> ids;
  for (const std::string& line : CutTexts(dialog, "planted")) ids.push_back(line.substr(0, line.find(" \"")));
  // The short label, the long check box, the group caption, the owner-drawn button whose
  // words break onto a line its face does not show, three lines in a static of two, the
  // narrow push button; not the texts that fit.
  EXPECT_EQ(ids, (std::vector<std::string>{"planted control 1101", "planted control 1103", "planted control 1105",
                                           "planted control 1106", "planted control 1107", "planted control 1110"}))
      << testing::PrintToString(CutTexts(dialog, "planted"));
  EXPECT_EQ(withoutOwner.size() + 1, ids.size()) << testing::PrintToString(withoutOwner);
  const std::vector<std::string> lines = CutTexts(dialog, "planted");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("\"Voreinstellung:\": "), std::string::npos) << lines[0];
  EXPECT_NE(lines[4].find(" px of lines missing"), std::string::npos) << lines[4];

  // A heading wider than its column, and the same heading in a column wide enough.
  HWND list = CreateWindowExW(0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 100, dialog,
                              reinterpret_cast<HMENU>(1200), nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageW(list, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  for (int width : {30, 150}) {
    WCHAR heading[] = u"Papierzufuhr";
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = width;
    column.pszText = heading;
    SendMessageW(list, LVM_INSERTCOLUMNW, 9, reinterpret_cast<LPARAM>(&column));
  }
  const std::vector<std::string> withList = CutTexts(dialog, "planted");
  ASSERT_EQ(withList.size(), lines.size() + 1);
  EXPECT_EQ(withList.back().rfind("planted control 1200 column 0 \"Papierzufuhr\": ", 0), 0u) << withList.back();

  // Tabs as wide as their captions, the row of tabs wider than its control: the tab that runs past
  // the edge and the one wholly past it. A tree's label too wide for its indent, in a
  // collapsed branch too.
  HWND tabs = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 150, 60, dialog,
                              reinterpret_cast<HMENU>(1201), nullptr, nullptr);
  HWND tree = CreateWindowExW(0, u"SysTreeView32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 60, dialog,
                              reinterpret_cast<HMENU>(1202), nullptr, nullptr);
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(tree, nullptr);
  for (HWND w : {tabs, tree}) SendMessageW(w, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  const char16_t* captions[] = {u"Papier", u"Endverarbeitung", u"Qualität"};
  for (int i = 0; i < 3; ++i) {
    std::u16string caption = captions[i];
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = caption.data();
    SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
  }
  auto add = [&](HTREEITEM parent, const char16_t* label) {
    std::u16string text = label;
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = text.data();
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  };
  HTREEITEM paper = add(TVI_ROOT, u"Papier");
  add(paper, u"Benutzerdefiniertes Papierformat");
  add(paper, u"A4");
  const std::vector<std::string> withTabsAndTree = CutTexts(dialog, "planted");
  ASSERT_EQ(withTabsAndTree.size(), withList.size() + 3) << testing::PrintToString(withTabsAndTree);
  EXPECT_EQ(withTabsAndTree[withList.size()].rfind("planted control 1201 column 1 \"Endverarbeitung\": ", 0), 0u);
  EXPECT_NE(withTabsAndTree[withList.size() + 1].find("control 1201 column 2 \"Qualität\": "), std::string::npos);
  EXPECT_EQ(withTabsAndTree[withList.size() + 2].rfind("planted control 1202 column 1 \"Benutzerdefiniertes ", 0), 0u);

  // A row's cell wider than its column, and the entry a drop-down list shows wider than its
  // field (an entry not shown is not measured).
  std::u16string cell = u"Rolle 841 mm (A0)";
  LVITEMW row{};
  row.mask = LVIF_TEXT;
  row.pszText = cell.data();
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 90, 100, dialog,
                               reinterpret_cast<HMENU>(1203), nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  SendMessageW(combo, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  for (const char16_t* entry : {u"A4", u"Automatische Auswahl"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(CutTexts(dialog, "planted").size(), withTabsAndTree.size() + 1);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  const std::vector<std::string> withRowAndCombo = CutTexts(dialog, "planted");
  ASSERT_EQ(withRowAndCombo.size(), withTabsAndTree.size() + 2) << testing::PrintToString(withRowAndCombo);
  EXPECT_NE(withRowAndCombo[withList.size()].find("control 1200 column 0 \"Rolle 841 mm (A0)\": "), std::string::npos)
      << withRowAndCombo[withList.size()];
  EXPECT_EQ(withRowAndCombo.back().rfind("planted control 1203 \"Automatische Auswahl\": ", 0), 0u) << withRowAndCombo.back();
  // The same box folded to a point, as a dialog folds its optional part away, shows nothing.
  MoveWindow(combo, 0, 0, 1, 1, FALSE);
  EXPECT_EQ(CutTexts(dialog, "planted").size(), withRowAndCombo.size() - 1);
  DestroyWindow(dialog);
  FreeLibrary(module);

  EXPECT_EQ(ZuntFindCutTexts(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Named dialogs come before numbered ones; a callback's FALSE stops the walk.
TEST_F(Layout, EnumResourceNamesWalksEveryDialogAndStopsOnRequest) {
  HMODULE module = LoadLibraryW(u"zunttestres.dll");
  ASSERT_NE(module, nullptr);
  std::vector<std::string> names;
  auto collect = [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
    auto& out = *reinterpret_cast<std::vector<std::string>*>(param);
    out.push_back(IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : Narrow(name));
    return TRUE;
  };
  ASSERT_TRUE(EnumResourceNamesW(module, RT_DIALOG, collect, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(names, (std::vector<std::string>{"NAMED", "100", "103"}));
  auto first = [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR) -> BOOL { return FALSE; };
  EXPECT_FALSE(EnumResourceNamesW(module, RT_DIALOG, first, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
  EXPECT_FALSE(EnumResourceNamesW(module, MAKEINTRESOURCEW(99), first, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  FreeLibrary(module);
}

}  // namespace
