// Scroll bars: the codes of the arrows (repeated while held), the page areas and the
// thumb; scroll information. Statics: the mouse passes through unless they notify;
// pictures from the module.
#include "control_fixture.h"
#include "support/machine_fixture.h"

#include "modules/modules.h"
#include "resources/winres.h"

namespace zunt::test {
namespace {

std::vector<std::pair<int, int>> Scrolls(HWND parent, HWND bar) {
  std::vector<std::pair<int, int>> codes;
  for (const LoggedMessage& m : MessageLog())
    if (m.window == parent && m.message == WM_HSCROLL && reinterpret_cast<HWND>(m.lParam) == bar)
      codes.emplace_back(LOWORD(m.wParam), static_cast<short>(HIWORD(m.wParam)));
  return codes;
}

using Scroll = std::vector<std::pair<int, int>>;

TEST_F(ControlTest, ScrollBarSendsArrowPageAndThumbCodes) {
  // 200 wide, 17 high: arrows of 17, a track of 166; range 0-100 with a page of 10.
  HWND bar = Control(WC_SCROLLBARW, SBS_HORZ, 50, 10, 10, 200, 17);
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &info, TRUE);
  struct Case {
    int x;
    Scroll codes;
  };
  for (const Case& c : {Case{5, {{SB_LINELEFT, 0}, {SB_ENDSCROLL, 0}}}, Case{195, {{SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0}}},
                        Case{150, {{SB_PAGERIGHT, 0}, {SB_ENDSCROLL, 0}}}}) {
    MessageLog().clear();
    ZuntUserAdvanceClock(1000);
    Click(bar, c.x, 8);
    EXPECT_EQ(Scrolls(parent_, bar), c.codes) << c.x;
  }
  // Held on an arrow: repeated after the first delay, then at the repeat rate.
  MessageLog().clear();
  ZuntUserAdvanceClock(1000);
  POINT p{195, 8};
  ClientToScreen(bar, &p);
  ZuntUserMouseMove(p.x, p.y);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);
  Pump();
  for (int i = 0; i < 3; ++i) {
    ZuntUserAdvanceClock(i == 0 ? 200 : 50);
    Pump();
  }
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  Pump();
  EXPECT_EQ(Scrolls(parent_, bar), (Scroll{{SB_LINERIGHT, 0}, {SB_LINERIGHT, 0}, {SB_LINERIGHT, 0}, {SB_LINERIGHT, 0},
                                          {SB_ENDSCROLL, 0}}));
  // The thumb (at the start, 18 wide) dragged to the far end.
  SetScrollPos(bar, SB_CTL, 0, TRUE);
  MessageLog().clear();
  ZuntUserAdvanceClock(1000);
  p = {20, 8};
  ClientToScreen(bar, &p);
  ZuntUserMouseMove(p.x, p.y);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);
  Pump();
  ZuntUserMouseMove(p.x + 74, p.y);
  Pump();
  ZuntUserMouseMove(p.x + 400, p.y + 30);
  Pump();
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  Pump();
  const Scroll codes = Scrolls(parent_, bar);
  ASSERT_EQ(codes.size(), 4u);
  EXPECT_EQ(codes[0].first, SB_THUMBTRACK);
  EXPECT_GT(codes[0].second, 40);
  EXPECT_LT(codes[0].second, 60);
  EXPECT_EQ(codes[1], (std::pair<int, int>{SB_THUMBTRACK, 91}));  // the last position a page allows
  EXPECT_EQ(codes[2], (std::pair<int, int>{SB_THUMBPOSITION, 91}));
  EXPECT_EQ(codes[3], (std::pair<int, int>{SB_ENDSCROLL, 0}));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);  // the parent moves it, not the bar

  // Keys, disabled arrows, clamped positions.
  MessageLog().clear();
  SendMessageW(bar, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Scrolls(parent_, bar), (Scroll{{SB_BOTTOM, 0}, {SB_ENDSCROLL, 0}}));
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_LEFT);
  MessageLog().clear();
  ZuntUserAdvanceClock(1000);
  Click(bar, 5, 8);
  EXPECT_TRUE(Scrolls(parent_, bar).empty());
  SetScrollPos(bar, SB_CTL, 500, TRUE);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 91);
  int lo = 0, hi = 0;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(hi, 100);
}

TEST_F(ControlTest, StaticsLetTheMouseThroughUnlessTheyNotify) {
  HWND plain = Control(WC_STATICW, SS_LEFT, 60, 10, 10, 100, 20, u"Paper size:");
  HWND notify = Control(WC_STATICW, SS_LEFT | SS_NOTIFY, 61, 10, 40, 100, 20, u"Hint");
  POINT p{20, 20};
  ClientToScreen(parent_, &p);
  EXPECT_EQ(WindowFromPoint(p), parent_);
  MessageLog().clear();
  ZuntUserAdvanceClock(1000);
  Click(notify, 5, 5);
  EXPECT_EQ(Notifications(notify), std::vector<int>{STN_CLICKED});
  EXPECT_TRUE(Notifications(plain).empty());
  EXPECT_EQ(SendMessageW(plain, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(ControlTest, StaticPicturesComeFromTheModuleAndGoWithTheControl) {
  CreateFreshMachine();
  HMODULE module = LoadLibraryW(u"zunttestres.dll");
  ASSERT_NE(module, nullptr);
  const WCHAR ordinal[] = {0xFFFF, 10, 0};
  HWND picture = CreateWindowExW(0, WC_STATICW, ordinal, WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 0, 48, 48, parent_,
                                 nullptr, module, nullptr);
  ASSERT_NE(picture, nullptr);
  HANDLE image = reinterpret_cast<HANDLE>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
  EXPECT_EQ(GetObjectType(image), static_cast<DWORD>(OBJ_BITMAP));
  HBITMAP mine = LoadBitmapW(module, MAKEINTRESOURCEW(12));
  EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(mine)), 0);  // its own freed
  DestroyWindow(picture);
  EXPECT_EQ(GetObjectType(mine), static_cast<DWORD>(OBJ_BITMAP));  // the caller's stays
  DeleteObject(mine);
  FreeLibrary(module);
}

}  // namespace
}  // namespace zunt::test
