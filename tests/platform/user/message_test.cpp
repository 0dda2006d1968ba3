// Messages: sending and re-entry, the queue's order, painting from update regions, timers
// on the virtual clock, idle handling.
#include "user_fixture.h"

#include "base/errors.h"
#include "system/system.h"

#include <thread>

namespace zunt::test {
namespace {

using Messages = std::vector<UINT>;

// Answers WM_USER by sending itself the message with wp one lower until it reaches 0. The result
// counts the nested calls: 20 gives 20 levels plus the last one, 21.
LRESULT CALLBACK Recursive(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER) return wp == 0 ? 1 : 1 + SendMessageW(w, WM_USER, wp - 1, 0);
  return DefWindowProcW(w, m, wp, lp);
}

TEST_F(UserTest, SendMessageIsReentrant) {
  HWND w = TopLevel();
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Recursive));
  EXPECT_EQ(SendMessageW(w, WM_USER, 20, 0), 21);
  DestroyWindow(w);
}

TEST_F(UserTest, QueueGivesPostedThenQuitThenPaintThenTimers) {
  HWND w = TopLevel();
  Pump();  // the first paint
  // The timer is made due and the window invalid before anything is posted. The kinds of message
  // are thus all pending at the first peek, and the order comes from the queue's priorities and
  // not from the order of these calls.
  SetTimer(w, 9, 100, nullptr);
  ZuntUserAdvanceClock(100);
  InvalidateRect(w, nullptr, FALSE);
  PostMessageW(w, WM_USER, 1, 0);
  PostMessageW(w, WM_USER + 1, 2, 0);
  PostQuitMessage(3);
  MSG msg;
  Messages order;
  // Five messages are expected. The limit of 6 leaves room to notice one too many and still ends
  // the loop.
  for (int i = 0; i < 6 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    order.push_back(msg.message);
    // PM_REMOVE does not take a paint message away. Without validation WM_PAINT would come again
    // and the timer behind it would not be reached.
    if (msg.message == WM_PAINT) ValidateRect(w, nullptr);
  }
  EXPECT_EQ(order, (Messages{WM_USER, WM_USER + 1, WM_QUIT, WM_PAINT, WM_TIMER}));
  DestroyWindow(w);
}

TEST_F(UserTest, PaintComesOnlyWhenTheQueueIsEmptyAndUntilValidated) {
  HWND w = TopLevel();
  Pump();
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  RECT part{10, 10, 20, 20};
  // TRUE asks for the background to be erased, which is why WM_ERASEBKGND follows WM_PAINT in the
  // log below.
  InvalidateRect(w, &part, TRUE);
  PostMessageW(w, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  // A paint message is not removed: it comes back until the window is validated.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  }
  MessageLog().clear();
  DispatchMessageW(&msg);  // LoggingProc -> DefWindowProcW -> BeginPaint/EndPaint
  EXPECT_EQ(LoggedOf({WM_PAINT, WM_ERASEBKGND}, w), (Messages{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  DestroyWindow(w);
}

TEST_F(UserTest, InvalidationReachesChildrenUnlessClipped) {
  struct Case {
    DWORD parentStyle;
    bool childPainted;
  };
  for (const Case c : {Case{WS_POPUP, true}, Case{WS_POPUP | WS_CLIPCHILDREN, false}}) {
    HWND top = TopLevel(0, 0, 200, 200, c.parentStyle);
    HWND child = Child(top, 1, 50, 50, 20, 20);
    HWND hidden = Child(top, 2, 50, 50, 20, 20, WS_CHILD);
    Pump();
    // The area covers 40 to 60 and the child starts at 50, so they overlap from 50 to 60. In the
    // child's own coordinates that is 0 to 10, hence the right edge of 10 below.
    RECT area{40, 40, 60, 60};
    InvalidateRect(top, &area, FALSE);
    RECT update{};
    EXPECT_EQ(GetUpdateRect(child, &update, FALSE) != FALSE, c.childPainted);
    if (c.childPainted) {
      EXPECT_EQ(update.right, 10);  // client coordinates of the child
    }
    // The hidden child lies at the same place as the visible one but gets no update region in
    // either case.
    EXPECT_FALSE(GetUpdateRect(hidden, &update, FALSE));
    MessageLog().clear();
    Pump();
    EXPECT_EQ(LoggedOf({WM_PAINT}, top).size(), 1u);
    // With WS_CLIPCHILDREN the parent's invalid area leaves the child out, so only the parent
    // paints.
    EXPECT_EQ(LoggedOf({WM_PAINT}, child).size(), c.childPainted ? 1u : 0u);
    DestroyWindow(top);
  }
}

TEST_F(UserTest, TimersRunOnTheVirtualClock) {
  HWND w = TopLevel();
  Pump();
  ASSERT_EQ(SetTimer(w, 5, 250, nullptr), 5u);
  MSG msg;
  // One tick short of the period nothing may come; the next step reaches 250 exactly, and that is
  // also the time stamped on the message.
  ZuntUserAdvanceClock(249);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  ZuntUserAdvanceClock(1);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(msg.time, 250u);
  // A long stretch gives one message, not one per period missed.
  ZuntUserAdvanceClock(10000);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(KillTimer(w, 5));
  EXPECT_FALSE(KillTimer(w, 5));
  ZuntUserAdvanceClock(1000);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  // Static because a lambda without captures is needed to serve as a timer procedure, and such a
  // lambda cannot reach ordinary locals.
  static int procCalls = 0;
  SetTimer(w, 6, 0, [](HWND, UINT, UINT_PTR id, DWORD) { procCalls += static_cast<int>(id); });
  // A period of 0 is raised to the minimum of 10. The procedure adds its id, so a total of 6
  // stands for exactly one call.
  ZuntUserAdvanceClock(10);  // the minimum period
  Pump();
  EXPECT_EQ(procCalls, 6);
  SetTimer(w, 7, 100, nullptr);
  DestroyWindow(w);  // its timers go with it
  ZuntUserAdvanceClock(1000);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserTest, FiltersSelectWindowAndRange) {
  HWND top = TopLevel();
  HWND child = Child(top, 1, 0, 0, 10, 10);
  HWND other = TopLevel();
  Pump();
  PostMessageW(other, WM_USER, 0, 0);
  PostMessageW(child, WM_USER + 5, 0, 0);
  PostMessageW(nullptr, WM_APP, 0, 0);
  MSG msg;
  // The message for other was posted earlier, yet it is passed over and stays in the queue for a
  // later peek.
  ASSERT_TRUE(PeekMessageW(&msg, top, 0, 0, PM_REMOVE));  // children match their parent
  EXPECT_EQ(msg.hwnd, child);
  // A window of -1 selects messages that were posted to the thread without a window.
  ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
  // WM_APP was taken by the previous peek, so the range finds nothing although the message for
  // other is still waiting.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
  // Both ends of the range are included, so the same number twice selects that one message.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, other);
  DestroyWindow(top);
  DestroyWindow(other);
}

TEST_F(UserTest, GetMessageRunsTheIdleHandlerAndNeverBlocksForEver) {
  // Static so that the idle handler, a lambda without captures, can reach the window; the counter
  // reaches it through the pointer argument instead.
  static HWND target;
  static int idleCalls = 0;
  target = TopLevel();
  Pump();
  // The handler runs when the queue is empty. Its first two calls post a message and ask to look
  // again; the third declines. With a wait of 0, GetMessageW then gives up with -1 and
  // ERROR_TIMEOUT, so two messages are counted.
  ZuntUserSetIdleHandler([](LPVOID count) -> BOOL {
    if (++*static_cast<int*>(count) > 2) return FALSE;
    PostMessageW(target, WM_USER, 0, 0);
    return TRUE;
  }, &idleCalls, 0);
  MSG msg;
  int got = 0;
  BOOL result;
  while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) ++got;
  EXPECT_EQ(got, 2);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  ZuntUserSetIdleHandler(nullptr, nullptr, 0);

  PostQuitMessage(4);
  // WM_QUIT makes GetMessageW return 0, which ends the usual loop, and the exit code 4 travels in
  // wParam.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 4u);
  DestroyWindow(target);
}

TEST_F(UserTest, AnotherThreadsPostWakesAWaitingGetMessage) {
  HWND w = TopLevel();
  Pump();
  // No idle handler, but a waiting limit of 5000, so that the call waits for the other thread.
  // With a limit of 0 it could time out before the post arrives.
  ZuntUserSetIdleHandler(nullptr, nullptr, 5000);
  std::thread poster([w] { PostMessageW(w, WM_USER + 3, 0, 0); });
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  // The thread has to finish before the window it posts to is destroyed.
  poster.join();
  ZuntUserSetIdleHandler(nullptr, nullptr, 0);
  DestroyWindow(w);
}

}  // namespace
}  // namespace zunt::test
