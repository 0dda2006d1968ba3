// Menus: a template read into its popups and entries, the queries and the greying by
// position or command, and a shortcut menu tracked at a point: a click on an entry is
// its command (posted to the owner, or returned), a greyed entry cannot be clicked, and
// Escape chooses nothing; the arrows, Enter and the entries' letters choose as in a menu.
#include "support/machine_fixture.h"
#include "user_fixture.h"

#include "base/errors.h"
#include "controls/zuntscript.h"
#include "dialogs/windlg.h"
#include "dialogs/winmenu.h"

#include <cstring>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// A menu template: one popup "Preset" with "Manage..." (20003), a separator and
// "Change..." (20002).
std::vector<WORD> PresetMenu() {
  std::vector<WORD> t = {0, 0, MF_POPUP | MF_END};
  auto text = [&](const std::u16string& s) {
    t.insert(t.end(), s.begin(), s.end());
    t.push_back(0);
  };
  text(u"Preset");
  t.insert(t.end(), {0, 20003});
  text(u"&Manage...");
  t.insert(t.end(), {0, 0, 0});
  t.insert(t.end(), {MF_END, 20002});
  text(u"&Change...");
  return t;
}

class PopupMenus : public UserTest {
 protected:
  void TearDown() override {
    ZuntUserSetModalHook(nullptr, nullptr);
    UserTest::TearDown();
  }
};

TEST_F(PopupMenus, ATemplateGivesItsPopupEntriesAndStates) {
  const std::vector<WORD> t = PresetMenu();
  HMENU menu = LoadMenuIndirectW(t.data());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1));  // a popup has no command
  HMENU entries = GetSubMenu(menu, 0);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(GetMenuItemCount(entries), 3);
  EXPECT_EQ(GetMenuItemID(entries, 0), 20003u);
  EXPECT_EQ(GetMenuItemID(entries, 2), 20002u);
  EXPECT_EQ(GetMenuState(entries, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  WCHAR text[32] = {};
  EXPECT_EQ(GetMenuStringW(menu, 20002, text, 32, MF_BYCOMMAND), 10);  // found below the popup
  EXPECT_EQ(std::u16string(text), u"&Change...");
  EXPECT_EQ(GetMenuStringW(entries, 0, text, 4, MF_BYPOSITION), 3);    // cut to the buffer
  EXPECT_EQ(std::u16string(text), u"&Ma");

  // Greying answers the state before; by command or by position alike.
  EXPECT_EQ(EnableMenuItem(entries, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(entries, 20003, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 20003, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(entries, 7, MF_BYPOSITION | MF_GRAYED), -1);
  EXPECT_EQ(GetMenuState(entries, 7, MF_BYPOSITION), static_cast<UINT>(-1));

  // Destroyed, the menu and its popups are handles no more.
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(entries), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(DestroyMenu(menu));
  // A template that ends before its last entry is refused.
  const std::vector<WORD> cut(t.begin(), t.begin() + 8);
  std::vector<BYTE> bytes(cut.size() * 2);
  std::memcpy(bytes.data(), cut.data(), bytes.size());
  bytes.resize(0x10000);  // the rest of the reader's reach is zeros: no end mark
  EXPECT_EQ(LoadMenuIndirectW(bytes.data()), nullptr);
}

struct Pick {
  int entry;        // position of the entry clicked; -1: Escape
  bool greyedSeen;  // the greyed entry's window is disabled
  RECT where;
};

void CALLBACK ClickEntry(UINT kind, HWND window, LPVOID context) {
  auto* pick = static_cast<Pick*>(context);
  EXPECT_EQ(kind, static_cast<UINT>(ZUNT_MODAL_MENU));
  GetWindowRect(window, &pick->where);
  std::vector<HWND> entries;
  for (HWND e = GetWindow(window, GW_CHILD); e; e = GetWindow(e, GW_HWNDNEXT)) entries.push_back(e);
  ASSERT_EQ(entries.size(), 3u);
  pick->greyedSeen = !IsWindowEnabled(entries[2]);
  if (pick->entry < 0) {
    ZuntUserKey(VK_ESCAPE, TRUE);
    ZuntUserKey(VK_ESCAPE, FALSE);
    return;
  }
  ZuntScriptClick(entries[static_cast<size_t>(pick->entry)]);
}

TEST_F(PopupMenus, ATrackedMenuGivesTheClickedEntrysCommand) {
  const std::vector<WORD> t = PresetMenu();
  HMENU menu = LoadMenuIndirectW(t.data());
  HMENU entries = GetSubMenu(menu, 0);
  HWND owner = TopLevel();
  EnableMenuItem(entries, 2, MF_BYPOSITION | MF_GRAYED);

  // Posted to the owner, the menu opening at the point given.
  Pick pick{0, false, {}};
  ZuntUserSetModalHook(ClickEntry, &pick);
  EXPECT_TRUE(TrackPopupMenu(entries, TPM_LEFTBUTTON, 150, 120, 0, owner, nullptr));
  EXPECT_TRUE(pick.greyedSeen);
  EXPECT_EQ(pick.where.left, 150);
  EXPECT_EQ(pick.where.top, 120);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), 20003);
  EXPECT_TRUE(IsWindowEnabled(owner));

  // Returned instead of posted.
  EXPECT_EQ(TrackPopupMenu(entries, TPM_RETURNCMD, 150, 120, 0, owner, nullptr), 20003);
  EXPECT_FALSE(PeekMessageW(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));

  // A click on the greyed entry chooses nothing; nor does Escape.
  for (int entry : {2, -1}) {
    pick.entry = entry;
    EXPECT_FALSE(TrackPopupMenu(entries, TPM_LEFTBUTTON, 150, 120, 0, owner, nullptr)) << entry;
    EXPECT_FALSE(PeekMessageW(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << entry;
  }
  ZuntUserSetModalHook(nullptr, nullptr);
  EXPECT_FALSE(TrackPopupMenu(menu, TPM_LEFTBUTTON, 0, 0, 0, nullptr, nullptr));
  DestroyMenu(menu);
  DestroyWindow(owner);
}

void CALLBACK PressKeys(UINT, HWND, LPVOID context) {
  for (int key : *static_cast<const std::vector<int>*>(context)) {
    ZuntUserKey(key, TRUE);
    ZuntUserKey(key, FALSE);
  }
}

// The keys of a tracked menu: the arrows move the highlight over the entries that can be
// chosen (round the menu, past the separator and greyed entries), Enter takes the
// highlighted entry and nothing while none is; the letter an entry marks with & takes it
// at once, in either case, and a greyed entry's letter nothing.
TEST_F(PopupMenus, ATrackedMenuTakesItsKeys) {
  const std::vector<WORD> t = PresetMenu();
  HMENU menu = LoadMenuIndirectW(t.data());
  HMENU entries = GetSubMenu(menu, 0);
  HWND owner = TopLevel();
  const struct {
    std::vector<int> keys;
    bool changeGreyed;
    BOOL command;  // 0: nothing chosen
  } rows[] = {
      {{VK_DOWN, VK_RETURN}, false, 20003},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, false, 20002},
      {{VK_UP, VK_RETURN}, false, 20002},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, false, 20003},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, true, 20003},
      {{'C'}, false, 20002},
      {{'M'}, false, 20003},
      {{'C', VK_ESCAPE}, true, 0},
      {{VK_RETURN, 'X', VK_ESCAPE}, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keys.size());
    EnableMenuItem(entries, 2, MF_BYPOSITION | (row.changeGreyed ? MF_GRAYED : MF_ENABLED));
    std::vector<int> keys = row.keys;
    ZuntUserSetModalHook(PressKeys, &keys);
    EXPECT_EQ(TrackPopupMenu(entries, TPM_RETURNCMD, 150, 120, 0, owner, nullptr), row.command);
  }
  DestroyMenu(menu);
  DestroyWindow(owner);
}

}  // namespace
}  // namespace zunt::test
