// Windows: creation and destruction order, slots and subclassing, classes, tree walks,
// geometry and text.
#include "user_fixture.h"

#include "base/errors.h"

#include <algorithm>

namespace zunt::test {
namespace {

using Messages = std::vector<UINT>;

TEST_F(UserTest, CreationAndDestructionFollowWindowsOrder) {
  HWND top = TopLevel();
  // Drops the messages of top's own creation, so that the WM_PARENTNOTIFY checked below can only
  // come from the child.
  MessageLog().clear();
  HWND child = Child(top, 7, 10, 10, 50, 20);
  // The sequence is compared as a whole, so a missing, repeated or misplaced message among these
  // six fails the test.
  EXPECT_EQ(LoggedOf({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}, child),
            (Messages{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
  EXPECT_EQ(LoggedOf({WM_PARENTNOTIFY}, top), Messages{WM_PARENTNOTIFY});
  HWND grandChild = Child(child, 8, 0, 0, 5, 5);

  MessageLog().clear();
  ASSERT_TRUE(DestroyWindow(top));
  // WM_DESTROY goes down the tree, WM_NCDESTROY comes back up.
  std::vector<std::pair<HWND, UINT>> order;
  // Collects window and message together, because the order across the three windows matters and
  // LoggedOf would return the numbers alone.
  for (const LoggedMessage& m : MessageLog())
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.window, m.message);
  const std::vector<std::pair<HWND, UINT>> expected{{top, WM_DESTROY},          {child, WM_DESTROY},
                                                    {grandChild, WM_DESTROY},   {grandChild, WM_NCDESTROY},
                                                    {child, WM_NCDESTROY},      {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(ZuntUserWindowCount(), 0u);
}

// Refuses at the first of the two creation steps: FALSE from WM_NCCREATE stops the creation.
LRESULT CALLBACK RefuseNcCreate(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return m == WM_NCCREATE ? FALSE : DefWindowProcW(w, m, wp, lp);
}
// Refuses at the second step, when WM_NCCREATE has already succeeded. Here the refusal is -1,
// since 0 from WM_CREATE means go on.
LRESULT CALLBACK RefuseCreate(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return m == WM_CREATE ? -1 : DefWindowProcW(w, m, wp, lp);
}

TEST_F(UserTest, RefusedCreationLeavesNoWindow) {
  for (WNDPROC proc : {RefuseNcCreate, RefuseCreate}) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = u"ZuntRefusing";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // The name differs in case from the registered one, so the null result has to come from the
    // refusal and not from a failed lookup; the unknown class is tested further down.
    EXPECT_EQ(CreateWindowExW(0, u"zuntrefusing", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(ZuntUserWindowCount(), 0u);
    // Frees the name for the next pass, which registers it again with the other procedure. It also
    // confirms that no window of the class is left, as a class with windows cannot be
    // unregistered.
    EXPECT_TRUE(UnregisterClassW(u"ZuntRefusing", nullptr));
  }
  // A child without a parent, and an unknown class.
  EXPECT_EQ(CreateWindowExW(0, TestClass(), u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(UserTest, ClassesAreFoundByNameInAnyCaseAndKeptWhileTheyHaveWindows) {
  HWND w = TopLevel();
  WNDCLASSEXW info{};
  ASSERT_NE(GetClassInfoExW(nullptr, u"zunttestwindow", &info), 0);
  EXPECT_EQ(info.lpfnWndProc, &LoggingProc);
  EXPECT_EQ(info.cbWndExtra, 16);
  WCHAR name[8];
  // The buffer of 8 takes seven characters and the terminator, and the result counts the seven.
  EXPECT_EQ(GetClassNameW(w, name, 8), 7);  // cut to the buffer
  EXPECT_EQ(std::u16string(name), u"ZuntTes");
  EXPECT_EQ(FindWindowW(u"ZUNTTESTWINDOW", u"top"), w);
  EXPECT_EQ(FindWindowW(nullptr, u"Other"), nullptr);
  // The window w must still be alive here, because it is what keeps the class registered. Later
  // tests depend on the class too, since TestClass registers it just once in the process.
  EXPECT_FALSE(UnregisterClassW(TestClass(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  WNDCLASSEXW again{};
  again.cbSize = sizeof again;
  again.lpfnWndProc = DefWindowProcW;
  // The same name in capitals has to collide with the existing class, so nothing is registered and
  // nothing needs undoing.
  again.lpszClassName = u"ZUNTTESTWINDOW";
  EXPECT_EQ(RegisterClassExW(&again), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  DestroyWindow(w);
}

TEST_F(UserTest, SlotsAndExtraBytesAreBoundsChecked) {
  HWND w = TopLevel();
  struct Case {
    int index;
    LONG_PTR value;
  };
  // Negative indexes name fixed slots, while 0 and 8 are byte offsets that split the 16 extra
  // bytes into two pointer-sized halves. Slot 0 is filled with -1, that is with all its bits set.
  for (const Case c : {Case{GWLP_USERDATA, 0x1234}, Case{GWLP_ID, 55}, Case{0, -1}, Case{8, 0x7777}}) {
    SetWindowLongPtrW(w, c.index, c.value);
    EXPECT_EQ(GetWindowLongPtrW(w, c.index), c.value) << c.index;
  }
  // 12 + 4 = 16 just fits for a 4-byte read. Slot 8 holds 0x7777, whose upper half is 0, so this 0
  // is a value read and not an error.
  EXPECT_EQ(GetWindowLongW(w, 12), 0);  // the last 4 of 16 bytes: the top half of slot 8
  // Cleared because 0 is also a valid value, and only the last error tells the two apart.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(w, 9), 0);  // 9 + 8 > 16
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(SetWindowLongPtrW(w, -100, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  MessageLog().clear();
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  // Returns the previous style. The window is told before and after the change.
  EXPECT_EQ(SetWindowLongW(w, GWL_STYLE, style | WS_THICKFRAME), style);
  EXPECT_EQ(LoggedOf({WM_STYLECHANGING, WM_STYLECHANGED}, w), (Messages{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(GetWindowLongW(w, GWL_STYLE), style | static_cast<LONG>(WS_THICKFRAME));
  DestroyWindow(w);
}

// Kept at file scope because a window procedure has a fixed signature with no place for them.
WNDPROC g_previous = nullptr;
int g_subclassCalls = 0;
// Answers WM_USER + 1 itself and hands the rest to the procedure it replaced. g_previous has to be
// set by then; in the test it is assigned from the very call that installs this procedure, before
// a message is sent.
LRESULT CALLBACK Subclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) {
    ++g_subclassCalls;
    return 42;
  }
  return CallWindowProcW(g_previous, w, m, wp, lp);
}

TEST_F(UserTest, SubclassingChainsToThePreviousProcedure) {
  HWND w = TopLevel();
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(g_previous, &LoggingProc);
  MessageLog().clear();
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 42);
  EXPECT_EQ(SendMessageW(w, WM_USER + 2, 0, 0), 0);
  EXPECT_EQ(g_subclassCalls, 1);
  // WM_USER + 1 is missing from the log because the subclass answered it before LoggingProc could
  // see it.
  EXPECT_EQ(LoggedOf({WM_USER + 1, WM_USER + 2}), Messages{WM_USER + 2});  // passed on
  // Puts the old procedure back first, so the messages of destruction go straight to LoggingProc.
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
  DestroyWindow(w);
}

TEST_F(UserTest, TreeWalksFollowCreationOrderAndOwnership) {
  HWND top = TopLevel();
  HWND a = Child(top, 1, 0, 0, 10, 10);
  HWND b = Child(top, 2, 20, 0, 10, 10);
  HWND a1 = Child(a, 3, 0, 0, 5, 5);
  // The owner passed is a, which is a child. The owner recorded is its top-level window, top, as
  // the checks on GetParent and GW_OWNER show.
  HWND popup = CreateWindowExW(0, TestClass(), u"Popup", WS_POPUP, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);  // the first created is the first in z-order
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetDlgItem(top, 2), b);
  EXPECT_EQ(GetDlgItem(top, 3), nullptr);  // direct children only
  EXPECT_EQ(GetDlgCtrlID(a1), 3);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_EQ(GetParent(popup), top);  // the owner, always a top-level window
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  // GA_ROOTOWNER follows owners as well as parents, so it goes from the popup to top.
  EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), top);
  EXPECT_TRUE(IsChild(top, a1));
  // Being owned does not make the popup a child, which also keeps it out of the enumeration below.
  EXPECT_FALSE(IsChild(top, popup));
  std::vector<HWND> seen;
  // The lambda has no captures, so the list travels through the LPARAM. Children come depth first,
  // with a1 straight after its parent a and before b.
  EnumChildWindows(top, [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
                   reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b}));
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(popup));  // owned windows go with their owner
}

TEST_F(UserTest, GeometryMapsClientAndScreenCoordinates) {
  HWND top = TopLevel(100, 50, 300, 200, WS_POPUP | WS_BORDER);
  HWND child = Child(top, 1, 10, 20, 100, 60, WS_CHILD | WS_VISIBLE | WS_BORDER);
  RECT rect{};
  ASSERT_TRUE(GetClientRect(top, &rect));
  // The one-pixel border takes 1 from each side: 300 - 2 = 298 and 200 - 2 = 198.
  EXPECT_EQ(rect.right, 298);
  EXPECT_EQ(rect.bottom, 198);
  ASSERT_TRUE(GetWindowRect(child, &rect));
  EXPECT_EQ(rect.left, 111);  // 100 + border 1 + 10
  EXPECT_EQ(rect.top, 71);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The client area starts inside the child's own border, one further than its window edge at 111.
  EXPECT_EQ(p.x, 112);
  EXPECT_EQ(p.y, 72);
  POINT q{5, 5};
  MapWindowPoints(child, top, &q, 1);
  // From child to top the offset is position plus border: 5 + 10 + 1 = 16 across and 5 + 20 + 1 =
  // 26 down.
  EXPECT_EQ(q.x, 16);
  EXPECT_EQ(q.y, 26);

  // AdjustWindowRectEx is the inverse of the frame the default WM_NCCALCSIZE takes.
  struct Style {
    DWORD style, exStyle;
  };
  for (const Style s : {Style{WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME}, Style{WS_POPUP | WS_THICKFRAME, 0},
                        Style{WS_POPUP, WS_EX_CLIENTEDGE}}) {
    RECT wanted{0, 0, 200, 100};
    // Turns the wanted client rectangle into a window rectangle, so its left and top can become
    // negative. The window size must therefore be taken as a difference of edges. The styles have
    // to match those given to CreateWindowExW, or the frames differ and the client area is not 200
    // by 100.
    AdjustWindowRectEx(&wanted, s.style, FALSE, s.exStyle);
    HWND w = CreateWindowExW(s.exStyle, TestClass(), u"", s.style, 0, 0, wanted.right - wanted.left,
                             wanted.bottom - wanted.top, nullptr, nullptr, nullptr, nullptr);
    GetClientRect(w, &rect);
    EXPECT_EQ(rect.right, 200);
    EXPECT_EQ(rect.bottom, 100);
    DestroyWindow(w);
  }

  MessageLog().clear();
  // Changes both position and size, so that WM_MOVE and WM_SIZE are both due.
  MoveWindow(child, 0, 0, 50, 30, TRUE);
  EXPECT_EQ(LoggedOf({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}, child),
            (Messages{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  GetClientRect(child, &rect);
  // The window is now 50 wide and the border takes 2.
  EXPECT_EQ(rect.right, 48);
  DestroyWindow(top);
}

TEST_F(UserTest, TextIsCutToTheBufferAndVisibilityFollowsAncestors) {
  HWND top = TopLevel();
  HWND child = Child(top, 1, 0, 0, 10, 10);
  ASSERT_TRUE(SetWindowTextW(child, u"Duplex printing"));
  EXPECT_EQ(GetWindowTextLengthW(child), 15);
  WCHAR buffer[7];
  // The result counts the six characters copied, without the terminator that fills the seventh
  // place.
  EXPECT_EQ(GetWindowTextW(child, buffer, 7), 6);
  EXPECT_EQ(std::u16string(buffer), u"Duplex");

  EXPECT_TRUE(IsWindowVisible(child));
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child));
  // Hiding the parent leaves the child's own style bit set. IsWindowVisible looks at the ancestors
  // too, so the two answers differ.
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
  // The result tells whether the window was disabled before the call, not whether the call
  // succeeded.
  EXPECT_FALSE(EnableWindow(child, FALSE));  // was enabled
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));    // was disabled
  DestroyWindow(top);
}

TEST_F(UserTest, CallsOnDestroyedWindowsFailCleanly) {
  HWND w = TopLevel();
  DestroyWindow(w);
  // The handle still has its old value but no longer names a window, so each call below reports
  // failure in its own way: 0, FALSE or a timer id of 0.
  EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(DestroyWindow(w));
  RECT rect;
  EXPECT_FALSE(GetWindowRect(w, &rect));
  EXPECT_EQ(SetTimer(w, 1, 100, nullptr), 0u);
}

}  // namespace
}  // namespace zunt::test
