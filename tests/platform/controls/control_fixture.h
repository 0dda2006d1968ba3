// Control tests: a parent window that logs what its controls tell it, and the
// notifications of one control read back from the log.
#pragma once

#include "user_fixture.h"

#include "controls/wincontrols.h"

#include <vector>

namespace zunt::test {

class ControlTest : public UserTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A control of `className` on the visible parent window.
  HWND Control(const char16_t* className, DWORD style, int id, int x, int y, int width, int height,
               const char16_t* text = u"");
  // The notification codes (WM_COMMAND) the parent got from `control`, in order.
  std::vector<int> Notifications(HWND control) const;
  // A click at a point of a control's client area through the virtual mouse.
  void Click(HWND control, int x, int y);
  HWND parent_ = nullptr;

 private:
  UINT objects_ = 0;
};

}  // namespace zunt::test
