// A dialog with one control of each standard kind painted in the flat look and written as
// a PNG picture; the pixels show a checked box, a selected list entry and drawn text.
#include "user_fixture.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "resources/resource_script.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace zunt::test {
namespace {

const char* kEveryControl =
    "[Dialog 1]\nStyle=WS_POPUP|WS_CAPTION|DS_MODALFRAME\nRect=0,0,200,120\nCaption=Every control\n"
    "Font=8,MS Shell Dlg\n"
    "Control=\"Copies:\",10,STATIC,SS_LEFT,7,9,40,8\n"
    "Control=\"\",11,EDIT,WS_BORDER|WS_TABSTOP,50,7,40,12\n"
    "Control=\"Collate\",12,BUTTON,BS_AUTOCHECKBOX|WS_TABSTOP,100,8,60,10\n"
    "Control=\"Portrait\",13,BUTTON,BS_AUTORADIOBUTTON|WS_GROUP,7,26,60,10\n"
    "Control=\"\",14,COMBOBOX,CBS_DROPDOWNLIST|WS_VSCROLL,100,24,90,60\n"
    "Control=\"\",15,LISTBOX,WS_BORDER|LBS_NOTIFY,7,44,80,40\n"
    "Control=\"\",16,SCROLLBAR,SBS_HORZ,100,44,90,10\n"
    "Control=\"OK\",1,BUTTON,BS_DEFPUSHBUTTON|WS_TABSTOP,140,100,50,14\n";

class Capture : public UserTest {};

TEST_F(Capture, EveryControlPaintsAndTheWindowBecomesAPicture) {
  const UINT objects = ZuntGdiObjectCount(0);
  const auto set = win::res::CompileResourceScript(kEveryControl, {});
  const auto* t = set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}});
  ASSERT_NE(t, nullptr);
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t->data.data()), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  MoveWindow(dialog, 40, 40, 320, 220, FALSE);
  CheckDlgButton(dialog, 12, BST_CHECKED);
  SetDlgItemTextW(dialog, 11, u"2");
  HWND list = GetDlgItem(dialog, 15);
  for (const char16_t* s : {u"Tray 1", u"Tray 2", u"Bypass"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  HWND combo = GetDlgItem(dialog, 14);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  ShowWindow(dialog, SW_SHOW);

  const std::string path = (std::filesystem::temp_directory_path() / "zunt_capture_test.png").string();
  std::u16string widePath(path.begin(), path.end());
  ASSERT_TRUE(ZuntCaptureWindow(dialog, widePath.c_str()));
  // A PNG of the window's size.
  std::ifstream png(path, std::ios::binary);
  unsigned char head[24] = {};
  png.read(reinterpret_cast<char*>(head), sizeof head);
  EXPECT_EQ(head[1], 'P');
  EXPECT_EQ(head[2], 'N');
  EXPECT_EQ((head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19]), 320);
  EXPECT_EQ((head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23]), 220);
  std::remove(path.c_str());

  // The same pixels, read back on the controls' own DCs.
  auto countOf = [](HWND w, COLORREF color, RECT area) {
    HDC dc = GetDC(w);
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) n += GetPixel(dc, x, y) == color;
    ReleaseDC(w, dc);
    return n;
  };
  RECT check{0, 0, 13, 20};
  EXPECT_GT(countOf(GetDlgItem(dialog, 12), GetSysColor(COLOR_BTNTEXT), check), 8);  // the tick
  RECT unchecked{0, 0, 13, 20};
  EXPECT_EQ(countOf(GetDlgItem(dialog, 13), GetSysColor(COLOR_BTNTEXT), unchecked), 0);  // no dot
  const LRESULT itemHeight = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
  RECT second{0, static_cast<LONG>(itemHeight), 60, static_cast<LONG>(2 * itemHeight)};
  EXPECT_GT(countOf(list, GetSysColor(COLOR_HIGHLIGHT), second), 100);  // the selected entry
  RECT first{0, 0, 60, static_cast<LONG>(itemHeight)};
  EXPECT_EQ(countOf(list, GetSysColor(COLOR_HIGHLIGHT), first), 0);
  RECT label{0, 0, 50, 13};
  EXPECT_GT(countOf(GetDlgItem(dialog, 10), GetSysColor(COLOR_BTNTEXT), label), 10);  // "Copies:" drawn
  HDC screen = GetDC(nullptr);
  RECT frame;
  GetWindowRect(dialog, &frame);
  EXPECT_EQ(GetPixel(screen, frame.right - 10, frame.top + 10), GetSysColor(COLOR_ACTIVECAPTION));  // past the title
  ReleaseDC(nullptr, screen);
  DestroyWindow(dialog);
  EXPECT_EQ(ZuntGdiObjectCount(0), objects);
}

// The texts drawn into a window and its children as it repaints, in drawing order: what a
// person reads off a list box, and nothing of a window that draws no text.
TEST_F(Capture, TheTextsDrawnIntoAWindowAreRead) {
  const auto set = win::res::CompileResourceScript(kEveryControl, {});
  const auto* t = set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}});
  ASSERT_NE(t, nullptr);
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t->data.data()), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND list = GetDlgItem(dialog, 15);
  for (const char16_t* s : {u"Tray 1", u"Bypass"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  const int length = ZuntReadDrawnText(list, nullptr, 0);
  ASSERT_GT(length, 0);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  EXPECT_EQ(ZuntReadDrawnText(list, text.data(), length + 1), length);
  text.resize(static_cast<size_t>(length));
  EXPECT_EQ(text, u"Tray 1\nBypass\n");
  // A short buffer takes what fits; a window that draws no text gives none.
  char16_t small[5] = {};
  EXPECT_EQ(ZuntReadDrawnText(list, small, 5), length);
  EXPECT_EQ(std::u16string(small), u"Tray");
  EXPECT_EQ(ZuntReadDrawnText(GetDlgItem(dialog, 16), nullptr, 0), 0);
  EXPECT_EQ(ZuntReadDrawnText(nullptr, nullptr, 0), -1);
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace zunt::test
