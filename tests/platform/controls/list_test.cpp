// List boxes and combo boxes: the program's selection tells nobody, a person's does;
// owner-drawn lists are measured before the dialog starts; items and their data.
#include "control_fixture.h"

#include "resources/resource_script.h"

#include <algorithm>

namespace zunt::test {
namespace {

using Codes = std::vector<int>;

void Fill(HWND control, UINT add, std::initializer_list<const char16_t*> items) {
  for (const char16_t* item : items) SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(item));
}

TEST_F(ControlTest, ComboSelectionByTheProgramIsSilentAndByAPersonIsNot) {
  HWND combo = Control(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL, 30, 10, 10, 150, 200);
  Fill(combo, CB_ADDSTRING, {u"A4", u"A3", u"Letter"});
  RECT rect;
  GetWindowRect(combo, &rect);
  EXPECT_LT(rect.bottom - rect.top, 40);  // the box keeps its field; the list drops below
  MessageLog().clear();
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  EXPECT_TRUE(Notifications(combo).empty());

  // Click to drop the list, click the second entry.
  Click(combo, 5, 5);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  RECT list;
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
  const LRESULT height = SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0);
  ZuntUserAdvanceClock(1000);
  ZuntUserMouseMove(list.left + 5, list.top + 1 + static_cast<int>(height) + 2);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  Pump();
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Notifications(combo), (Codes{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  WCHAR text[16];
  EXPECT_EQ(GetWindowTextW(combo, text, 16), 2);
  EXPECT_EQ(std::u16string(text), u"A3");

  // The arrow keys on the closed list choose too.
  MessageLog().clear();
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Notifications(combo), Codes{CBN_SELCHANGE});
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);  // already the last: nothing
  EXPECT_EQ(Notifications(combo), Codes{CBN_SELCHANGE});

  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"letter")), 2);
  SendMessageW(combo, CB_SETITEMDATA, 1, 0x1234);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 0x1234);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 2, 0), 6);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(text)), CB_ERR);
}

TEST_F(ControlTest, ListBoxNotifiesOnlyWithLbsNotify) {
  for (const bool notify : {true, false}) {
    HWND list = Control(WC_LISTBOXW, (notify ? LBS_NOTIFY : 0) | WS_VSCROLL, 40, 10, 10, 150, 100);
    Fill(list, LB_ADDSTRING, {u"Tray 1", u"Tray 2", u"Tray 3", u"Bypass"});
    MessageLog().clear();
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    EXPECT_TRUE(Notifications(list).empty());
    const int itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ZuntUserAdvanceClock(1000);
    Click(list, 5, itemHeight * 2 + 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    const Codes expected = notify ? Codes{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE} : Codes{};
    EXPECT_EQ(Notifications(list), expected);
    DestroyWindow(list);
  }
}

TEST_F(ControlTest, ListBoxItemsDataSortingAndColumns) {
  HWND sorted = Control(WC_LISTBOXW, LBS_SORT, 41, 10, 10, 150, 100);
  Fill(sorted, LB_ADDSTRING, {u"letter", u"A4", u"a3", u"Tabloid"});
  WCHAR text[16];
  const char16_t* order[] = {u"a3", u"A4", u"letter", u"Tabloid"};
  for (int i = 0; i < 4; ++i) {
    SendMessageW(sorted, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), order[i]);
  }
  EXPECT_EQ(SendMessageW(sorted, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
  EXPECT_EQ(SendMessageW(sorted, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageW(sorted, LB_GETTEXTLEN, 5, 0), LB_ERR);

  HWND columns = Control(WC_LISTBOXW, LBS_MULTICOLUMN, 42, 10, 120, 300, 39);
  SendMessageW(columns, LB_SETCOLUMNWIDTH, 100, 0);
  for (int i = 0; i < 7; ++i) SendMessageW(columns, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  RECT r;
  SendMessageW(columns, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r));  // three to a column
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 13);
  EXPECT_EQ(LOWORD(SendMessageW(columns, LB_ITEMFROMPOINT, 0, MAKELPARAM(205, 3))), 6);

  HWND multi = Control(WC_LISTBOXW, LBS_MULTIPLESEL, 43, 320, 10, 150, 100);
  Fill(multi, LB_ADDSTRING, {u"Staple", u"Punch", u"Fold"});
  SendMessageW(multi, LB_SETSEL, TRUE, 0);
  SendMessageW(multi, LB_SETSEL, TRUE, 2);
  int selected[4] = {};
  EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
  EXPECT_EQ(selected[1], 2);
  EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR);
}

// Choosing an item, by the program or by the keys, scrolls it into view and no further.
TEST_F(ControlTest, ListBoxScrollsTheChosenItemIntoView) {
  HWND rows = Control(WC_LISTBOXW, 0, 44, 10, 10, 150, 39);  // three rows in view
  for (int i = 0; i < 10; ++i) SendMessageW(rows, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  const auto top = [](HWND list) { return SendMessageW(list, LB_GETTOPINDEX, 0, 0); };
  EXPECT_EQ(SendMessageW(rows, LB_SETCURSEL, 7, 0), 7);
  EXPECT_EQ(top(rows), 5);
  SendMessageW(rows, LB_SETCURSEL, 6, 0);
  EXPECT_EQ(top(rows), 5);
  SendMessageW(rows, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(top(rows), 2);
  SendMessageW(rows, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(top(rows), 7);
  SendMessageW(rows, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(top(rows), 7);

  HWND columns = Control(WC_LISTBOXW, LBS_MULTICOLUMN, 45, 10, 120, 300, 39);  // three columns of three
  SendMessageW(columns, LB_SETCOLUMNWIDTH, 100, 0);
  for (int i = 0; i < 12; ++i) SendMessageW(columns, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  SendMessageW(columns, LB_SETCURSEL, 10, 0);
  EXPECT_EQ(top(columns), 3);
  SendMessageW(columns, LB_SETCURSEL, 4, 0);
  EXPECT_EQ(top(columns), 3);
  SendMessageW(columns, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(top(columns), 0);
}

const char* kOwnerDrawnDialog =
    "[Dialog 1]\nStyle=WS_POPUP|DS_SETFONT\nRect=0,0,200,120\nFont=8,MS Shell Dlg\n"
    "Control=\"\",10,LISTBOX,LBS_OWNERDRAWFIXED|LBS_HASSTRINGS,5,5,90,60\n"
    "Control=\"\",11,COMBOBOX,CBS_DROPDOWNLIST|CBS_OWNERDRAWFIXED|CBS_HASSTRINGS,100,5,90,80\n"
    "Control=\"\",12,LISTBOX,LBS_OWNERDRAWVARIABLE,5,70,90,40\n";

std::vector<std::pair<UINT, int>> g_measured;  // control id, item id
bool g_initSeen = false;
INT_PTR CALLBACK MeasuringProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    EXPECT_FALSE(g_initSeen) << "WM_MEASUREITEM after WM_INITDIALOG";
    g_measured.emplace_back(mis->CtlID, static_cast<int>(mis->itemID));
    mis->itemHeight = mis->itemID == static_cast<UINT>(-1) ? 20 : 18;
    return TRUE;
  }
  if (message == WM_INITDIALOG) g_initSeen = true;
  return FALSE;
}

TEST_F(ControlTest, OwnerDrawnListsAreMeasuredBeforeInitDialog) {
  const auto set = win::res::CompileResourceScript(kOwnerDrawnDialog, {});
  const auto* t = set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}});
  ASSERT_NE(t, nullptr);
  g_measured.clear();
  g_initSeen = false;
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t->data.data()), parent_,
                                           MeasuringProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(g_initSeen);
  // The fixed list once; the combo box its field (-1) then its items; the variable list
  // nothing until it has items.
  EXPECT_EQ(g_measured, (std::vector<std::pair<UINT, int>>{{10, 0}, {11, -1}, {11, 0}}));
  HWND list = GetDlgItem(dialog, 10);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 18);
  EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 11), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
  g_initSeen = false;  // measuring as items come is right from here on
  SendMessageW(GetDlgItem(dialog, 12), LB_ADDSTRING, 0, 0x77);
  EXPECT_EQ(g_measured.back(), (std::pair<UINT, int>{12, 0}));
  EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 12), LB_GETITEMDATA, 0, 0), 0x77);  // no strings: the data
  DestroyWindow(dialog);
}

// A dropped combo list takes Enter and Escape itself, as the dialog asks it: Enter chooses
// the entry highlighted (moved by the arrows), Escape closes the list; neither presses the
// dialog's OK or Cancel. Closed, Enter is the dialog's again.
int g_command = 0;
INT_PTR CALLBACK CommandProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) g_command = LOWORD(wParam);
  return message == WM_INITDIALOG;
}

TEST_F(ControlTest, ADroppedComboListTakesEnterAndEscape) {
  const auto set = win::res::CompileResourceScript(
      "[Dialog 1]\nStyle=WS_POPUP|DS_SETFONT\nRect=0,0,200,120\nFont=8,MS Shell Dlg\n"
      "Control=\"\",11,COMBOBOX,CBS_DROPDOWNLIST|WS_TABSTOP,100,5,90,80\n"
      "Control=\"OK\",1,BUTTON,BS_DEFPUSHBUTTON|WS_TABSTOP,5,90,40,14\n",
      {});
  const auto* t = set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}});
  ASSERT_NE(t, nullptr);
  HWND dialog =
      CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t->data.data()), parent_, CommandProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND combo = GetDlgItem(dialog, 11);
  for (const char16_t* entry : {u"one", u"two", u"three"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SetFocus(combo);
  auto press = [&](WPARAM key) {
    MSG msg{GetFocus(), WM_KEYDOWN, key, 1, 0, {}, 0};
    if (!IsDialogMessageW(dialog, &msg)) DispatchMessageW(&msg);
  };
  g_command = 0;
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_RETURN);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  press(VK_ESCAPE);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(g_command, 0);
  press(VK_RETURN);
  EXPECT_EQ(g_command, IDOK);
  DestroyWindow(dialog);
}

// An owner-drawn drop-down list: the box draws its frame and drop button, the owner only
// the entry, in a rectangle inside the frame.
RECT g_drawnField{};
INT_PTR CALLBACK FieldOwnerProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_MEASUREITEM) return TRUE;
  if (message != WM_DRAWITEM) return FALSE;
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (dis->CtlID == 11 && (dis->itemState & ODS_COMBOBOXEDIT)) g_drawnField = dis->rcItem;
  return TRUE;
}

TEST_F(ControlTest, AnOwnerDrawnComboFieldIsFramedByTheBox) {
  const auto set = win::res::CompileResourceScript(kOwnerDrawnDialog, {});
  const auto* t = set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}});
  ASSERT_NE(t, nullptr);
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t->data.data()), parent_,
                                           FieldOwnerProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND combo = GetDlgItem(dialog, 11);
  g_drawnField = {};
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  UpdateWindow(combo);
  RECT client{};
  GetClientRect(combo, &client);
  EXPECT_EQ(g_drawnField.left, 1);
  EXPECT_EQ(g_drawnField.top, 1);
  EXPECT_EQ(g_drawnField.bottom, client.bottom - 1);
  EXPECT_EQ(g_drawnField.right, client.right - GetSystemMetrics(SM_CXVSCROLL));
  HDC dc = GetDC(combo);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(GetPixel(dc, 0, client.bottom / 2), shadow);                 // left edge
  EXPECT_EQ(GetPixel(dc, client.right / 3, 0), shadow);                  // top edge
  EXPECT_EQ(GetPixel(dc, client.right / 3, client.bottom - 1), shadow);  // bottom edge
  EXPECT_EQ(GetPixel(dc, client.right / 3, client.bottom / 2), GetSysColor(COLOR_WINDOW));  // the field
  ReleaseDC(combo, dc);
  DestroyWindow(dialog);
}

// What the vertical bar of a window shows, read from its window DC: at the middle of the
// up arrow, just below it (the thumb's face or the track), at the middle of the bar, and
// just above the down arrow.
struct BarPixels {
  COLORREF arrow, top, middle, bottom;
};

BarPixels ReadBar(HWND window) {
  SendMessageW(window, WM_NCPAINT, 1, 0);  // as the screen draws the window's frame
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int x0 = origin.x - outer.left + client.right, y0 = origin.y - outer.top;
  const int width = GetSystemMetrics(SM_CXVSCROLL), height = client.bottom;
  HDC dc = GetWindowDC(window);
  const int cx = x0 + width / 2;
  // The arrow's glyph lies at the middle of its square button.
  const BarPixels pixels{GetPixel(dc, cx, y0 + width / 2), GetPixel(dc, cx + 2, y0 + width + 3),
                         GetPixel(dc, cx + 2, y0 + height / 2), GetPixel(dc, cx + 2, y0 + height - width - 3)};
  ReleaseDC(window, dc);
  return pixels;
}

// A combo box's scroll styles are its dropped list's: the closed box's frame takes no bar,
// so its client area (field and drop button) is as wide as without them.
TEST_F(ControlTest, AComboBoxFrameHasNoScrollBarOfItsOwn) {
  HWND plain = Control(WC_COMBOBOXW, CBS_DROPDOWNLIST, 42, 10, 10, 120, 100);
  HWND scrolled = Control(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL, 43, 140, 10, 120, 100);
  RECT plainClient{}, scrolledClient{};
  GetClientRect(plain, &plainClient);
  GetClientRect(scrolled, &scrolledClient);
  EXPECT_EQ(scrolledClient.right, plainClient.right);
  EXPECT_EQ(scrolledClient.bottom, plainClient.bottom);
  EXPECT_EQ(GetWindowLongW(scrolled, GWL_STYLE) & WS_VSCROLL, 0);
}

TEST_F(ControlTest, AWindowsOwnScrollBarIsDrawnBesideItsClientArea) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE), track = GetSysColor(COLOR_SCROLLBAR);
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
  ASSERT_NE(face, track);
  HWND list = Control(WC_LISTBOXW, WS_VSCROLL | WS_BORDER, 40, 10, 10, 120, 100);
  HWND edit = Control(WC_EDITW, ES_MULTILINE | WS_VSCROLL | WS_BORDER, 41, 140, 10, 120, 100);
  for (int i = 0; i < 40; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Entry"));
  const struct {
    const char* what;
    HWND window;
    int top;  // the list's first row in view
    BarPixels wanted;
  } rows[] = {
      {"a long list at its start: the thumb at the top", list, 0, {ink, face, track, track}},
      {"scrolled to its end: the thumb at the bottom", list, 39, {ink, track, track, face}},
      {"an edit with nothing to scroll: greyed arrows, no thumb", edit, -1, {grey, track, track, track}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.top >= 0) SendMessageW(row.window, LB_SETTOPINDEX, static_cast<WPARAM>(row.top), 0);
    const BarPixels seen = ReadBar(row.window);
    EXPECT_EQ(seen.arrow, row.wanted.arrow);
    EXPECT_EQ(seen.top, row.wanted.top);
    EXPECT_EQ(seen.middle, row.wanted.middle);
    EXPECT_EQ(seen.bottom, row.wanted.bottom);
  }
}

}  // namespace
}  // namespace zunt::test
