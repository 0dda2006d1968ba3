/*
 * Gives each control test a visible parent window, makes child controls on it, clicks them with
 * the virtual mouse and reads their notifications back from the message log.
 */
#include "control_fixture.h"

#include "gdi/wingdi.h"

namespace zunt::test {

void ControlTest::SetUp() {
  UserTest::SetUp();
  // Taken before the parent exists, so that TearDown can expect the same count after it is gone.
  objects_ = ZuntGdiObjectCount(0);
  parent_ = TopLevel(0, 0, 600, 400, WS_POPUP);
  Pump();
  MessageLog().clear();
}

void ControlTest::TearDown() {
  // Destroying the parent destroys its child controls too.
  DestroyWindow(parent_);
  UserTest::TearDown();
  EXPECT_EQ(ZuntGdiObjectCount(0), objects_) << "GDI objects leaked";
}

HWND ControlTest::Control(const char16_t* className, DWORD style, int id, int x, int y, int width, int height,
                          const char16_t* text) {
  HWND w = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  return w;
}

// The code is read as signed because some, such as CBN_ERRSPACE, are negative.
std::vector<int> ControlTest::Notifications(HWND control) const {
  std::vector<int> codes;
  for (const LoggedMessage& m : MessageLog())
    if (m.window == parent_ && m.message == WM_COMMAND && reinterpret_cast<HWND>(m.lParam) == control)
      codes.push_back(static_cast<short>(HIWORD(m.wParam)));
  return codes;
}

void ControlTest::Click(HWND control, int x, int y) {
  POINT p{x, y};
  ClientToScreen(control, &p);
  ZuntUserMouseMove(p.x, p.y);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);
  Pump();
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  Pump();
}

}  // namespace zunt::test
