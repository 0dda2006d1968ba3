// Input: focus order, activation, hit-testing, the virtual mouse and keyboard, capture,
// and the records of help and beeps.
#include "user_fixture.h"

namespace zunt::test {
namespace {

using Messages = std::vector<UINT>;

TEST_F(UserTest, FocusMovesWithKillFocusBeforeSetFocus) {
  HWND top = TopLevel();
  HWND a = Child(top, 1, 0, 0, 10, 10);
  HWND b = Child(top, 2, 20, 0, 10, 10);
  EXPECT_EQ(GetActiveWindow(), top);
  SetFocus(a);
  // Cleared after a has the focus, so that the log begins with the change from a to b.
  MessageLog().clear();
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(LoggedOf({WM_KILLFOCUS, WM_SETFOCUS}), (Messages{WM_KILLFOCUS, WM_SETFOCUS}));
  // The indexes go into the whole log, not the filtered list, so these two messages must also be
  // the first ones logged. Each names the other window in wParam: the loser learns who gains the
  // focus, the gainer who lost it.
  EXPECT_EQ(MessageLog()[0].window, a);
  EXPECT_EQ(MessageLog()[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(MessageLog()[1].window, b);
  EXPECT_EQ(MessageLog()[1].wParam, reinterpret_cast<WPARAM>(a));
  EXPECT_EQ(GetFocus(), b);

  // Hiding the focus window gives the focus to its parent; disabling it drops the focus.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  SetFocus(a);
  EnableWindow(a, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  // Disabling a left no focus window, so the focus is set again before the next case, in which the
  // focus window is destroyed.
  SetFocus(top);
  HWND a2 = Child(top, 3, 0, 0, 5, 5);
  SetFocus(a2);
  DestroyWindow(a2);
  EXPECT_EQ(GetFocus(), top);

  // Focus into another top-level window activates it first.
  HWND other = TopLevel();
  HWND otherChild = Child(other, 1, 0, 0, 10, 10);
  // Creating a top-level window activates it, as the first check of this test shows. top is made
  // active again so that the SetFocus below really has to change the activation.
  SetActiveWindow(top);
  MessageLog().clear();
  SetFocus(otherChild);
  EXPECT_EQ(GetActiveWindow(), other);
  // One WM_ACTIVATE goes to each of the two windows, and the window being left is told first.
  EXPECT_EQ(LoggedOf({WM_ACTIVATE}), (Messages{WM_ACTIVATE, WM_ACTIVATE}));
  EXPECT_EQ(MessageLog().front().window, top);
  DestroyWindow(top);
  DestroyWindow(other);
}

// HTTRANSPARENT tells the hit test to go on to what lies beneath this window. Other messages get
// the default answer and are not logged.
LRESULT CALLBACK Transparent(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return m == WM_NCHITTEST ? HTTRANSPARENT : DefWindowProcW(w, m, wp, lp);
}

TEST_F(UserTest, HitTestingPassesOverHiddenDisabledAndTransparentChildren) {
  HWND top = TopLevel(0, 0, 400, 300, WS_POPUP);
  HWND plain = Child(top, 1, 10, 10, 50, 50);
  HWND inner = Child(plain, 11, 5, 5, 10, 10);
  HWND hidden = Child(top, 2, 100, 10, 50, 50, WS_CHILD);
  HWND disabled = Child(top, 3, 200, 10, 50, 50, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  HWND transparent = Child(top, 4, 300, 10, 50, 50);
  SetWindowLongPtrW(transparent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Transparent));
  (void)hidden;
  (void)disabled;
  struct Case {
    POINT point;
    HWND expected;
  };
  // inner starts at 10 + 5 = 15 in both directions, so (17,17) hits it while (20,40) hits only
  // plain. The points over the hidden, disabled and transparent children fall through to top.
  // Right and bottom edges are exclusive: (399,299) is still inside the 400 by 300 window,
  // (400,300) is not.
  for (const Case c : {Case{{20, 40}, plain}, Case{{17, 17}, inner}, Case{{110, 20}, top}, Case{{210, 20}, top},
                       Case{{310, 20}, top}, Case{{399, 299}, top}, Case{{400, 300}, nullptr}}) {
    EXPECT_EQ(WindowFromPoint(c.point), c.expected) << c.point.x << "," << c.point.y;
  }
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{110, 20}), hidden);  // hidden ones count here
  DestroyWindow(top);
}

TEST_F(UserTest, MouseClicksReachTheWindowUnderThePointOrTheCapture) {
  HWND top = TopLevel(0, 0, 400, 300, WS_POPUP);
  HWND child = Child(top, 1, 100, 100, 50, 50);
  // Takes the messages left from creation, the first paint among them, out of the way before the
  // log is cleared.
  Pump();
  MessageLog().clear();
  ZuntUserMouseMove(110, 120);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  ZuntUserAdvanceClock(100);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);  // within the double-click time
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  ZuntUserAdvanceClock(600);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);  // too late for a double click
  Pump();
  // The second press arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, which needs the
  // CS_DBLCLKS style of the test class. The third press comes 600 later and is a plain one again.
  EXPECT_EQ(LoggedOf({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}, child),
            (Messages{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN}));
  // The parent hears of three presses, so the double click counts as one of them.
  EXPECT_EQ(LoggedOf({WM_PARENTNOTIFY}, top).size(), 3u);
  for (const LoggedMessage& m : MessageLog()) {
    if (m.window == child && m.message == WM_LBUTTONDOWN) {
      // Positions are in the child's client coordinates: (110,120) less its origin (100,100) gives
      // (10,20).
      EXPECT_EQ(m.lParam, MAKELPARAM(10, 20));
      EXPECT_EQ(m.wParam, static_cast<WPARAM>(MK_LBUTTON));
    }
  }
  // With the capture, a move outside still goes to the child, in its coordinates.
  SetCapture(child);
  MessageLog().clear();
  ZuntUserMouseMove(50, 60);
  Pump();
  ASSERT_EQ(LoggedOf({WM_MOUSEMOVE}, child).size(), 1u);
  // (50,60) less (100,100) is negative, so the coordinates packed in lParam have to be read back
  // as signed values.
  EXPECT_EQ(MessageLog().back().lParam, MAKELPARAM(-50, -40));
  ReleaseCapture();
  EXPECT_EQ(LoggedOf({WM_CAPTURECHANGED}, child).size(), 1u);
  // Ends the third press, which was still held, so that the button is up when the test finishes.
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  DestroyWindow(top);
}

TEST_F(UserTest, KeysGoToTheFocusAndTranslateToCharacters) {
  HWND top = TopLevel();
  HWND edit = Child(top, 1, 0, 0, 10, 10);
  SetFocus(edit);
  Pump();
  MessageLog().clear();
  ZuntUserKey(VK_SHIFT, TRUE);
  // GetAsyncKeyState follows the key at once, while GetKeyState changes as the thread takes the
  // key messages from its queue. A negative value means that the key is down.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // the thread has not taken the key yet
  ZuntUserKey('A', TRUE);
  ZuntUserKey('A', FALSE);
  ZuntUserKey(VK_SHIFT, FALSE);
  ZuntUserKey('B', TRUE);
  // Sends a character without a key press, for text that has no key of its own here.
  ZuntUserTypeChar(u'\u00e9');
  Pump();
  std::u16string typed;
  for (const LoggedMessage& m : MessageLog())
    if (m.window == edit && m.message == WM_CHAR) typed += static_cast<char16_t>(m.wParam);
  // Shift was down for the first letter and released before the second, hence a capital A and a
  // small b.
  EXPECT_EQ(typed, u"Ab\u00e9");
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  ZuntUserKey('B', FALSE);
  DestroyWindow(top);
}

TEST_F(UserTest, HelpCallsAndBeepsAreRecorded) {
  // The list holds pairs of control id and help id and ends with a pair of zeros. The count is in
  // DWORDs and leaves out that end, so two pairs give 4 and index 3 is the last help id.
  const DWORD ids[] = {1001, 5001, 1002, 5002, 0, 0};
  WinHelpW(nullptr, u"zunthpus.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(ids));
  WinHelpW(nullptr, u"zunthpus.hlp", HELP_CONTEXT, 77);
  MessageBeep(MB_ICONEXCLAMATION);
  ZUNT_HELP_RECORD record;
  ASSERT_TRUE(ZuntUserHelpRecord(0, &record));
  EXPECT_EQ(record.command, static_cast<UINT>(HELP_WM_HELP));
  EXPECT_EQ(record.idPairCount, 4u);
  EXPECT_EQ(record.idPairs[3], 5002u);
  EXPECT_EQ(std::u16string(record.helpFile), u"zunthpus.hlp");
  ASSERT_TRUE(ZuntUserHelpRecord(1, &record));
  EXPECT_EQ(record.data, 77u);
  // Two help calls were made, so index 2 is one past the last record.
  EXPECT_FALSE(ZuntUserHelpRecord(2, &record));
  UINT type = 0;
  ASSERT_TRUE(ZuntUserBeepRecord(0, &type));
  EXPECT_EQ(type, static_cast<UINT>(MB_ICONEXCLAMATION));
}

}  // namespace
}  // namespace zunt::test
