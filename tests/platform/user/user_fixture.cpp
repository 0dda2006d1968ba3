/*
 * Creates windows whose procedure records incoming messages in one log, and hands tests the means
 * to read it. Messages arrive either by direct sends or through Pump, reach LoggingProc and then
 * get the default answer. The log and the desktop are shared by the whole process, so both are
 * reset before and after each test.
 */
#include "user_fixture.h"

namespace zunt::test {

std::vector<LoggedMessage>& MessageLog() {
  static std::vector<LoggedMessage> log;
  return log;
}

// The result keeps the order of the log, not of the list, so comparing it with an expected
// sequence checks the order of arrival. A null window matches all windows.
std::vector<UINT> LoggedOf(std::initializer_list<UINT> interesting, HWND window) {
  std::vector<UINT> out;
  for (const LoggedMessage& m : MessageLog())
    for (UINT wanted : interesting)
      if (m.message == wanted && (!window || m.window == window)) out.push_back(m.message);
  return out;
}

LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog().push_back({window, message, wParam, lParam});
  return DefWindowProcW(window, message, wParam, lParam);
}

LPCWSTR TestClass() {
  // The initialiser of a static local runs once, so later calls reuse the registration.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LoggingProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"ZuntTestWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return u"ZuntTestWindow";
}

void UserTest::SetUp() {
  ZuntUserReset();
  MessageLog().clear();
}

void UserTest::TearDown() {
  // Counted before the reset, so that leftover windows are still there to be reported.
  EXPECT_EQ(ZuntUserWindowCount(), 0u) << "a test left windows alive";
  ZuntUserReset();
  MessageLog().clear();
}

HWND UserTest::TopLevel(int x, int y, int width, int height, DWORD style) {
  HWND w = CreateWindowExW(0, TestClass(), u"Top", style | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                           nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  return w;
}

HWND UserTest::Child(HWND parent, int id, int x, int y, int width, int height, DWORD style) {
  HWND w = CreateWindowExW(0, TestClass(), u"Child", style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  return w;
}

int UserTest::Pump() {
  MSG msg;
  int count = 0;
  // WM_PAINT returns until its window is validated, so the limit ends the loop for a procedure
  // that does not validate.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && count < 1000) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}

}  // namespace zunt::test
