// Window-system tests: a message log shared by the test window procedures, and a fixture
// that starts each test on an empty desktop and ends it with no window alive.
#pragma once

#include "user/winuser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {

struct LoggedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message that reaches LoggingProc, in order.
std::vector<LoggedMessage>& MessageLog();
// The messages of the log that are in `interesting`, as their numbers.
std::vector<UINT> LoggedOf(std::initializer_list<UINT> interesting, HWND window = nullptr);
// Logs and then answers through DefWindowProcW.
LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class "ZuntTestWindow" (LoggingProc, CS_DBLCLKS, 16 extra bytes), registered once.
LPCWSTR TestClass();

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A visible top-level window at (x, y) of the test class with a WS_BORDER frame.
  HWND TopLevel(int x = 100, int y = 100, int width = 300, int height = 200, DWORD style = WS_POPUP | WS_BORDER);
  HWND Child(HWND parent, int id, int x, int y, int width, int height, DWORD style = WS_CHILD | WS_VISIBLE);
  // Dispatches everything the queue has now (paint included); returns how many messages.
  int Pump();
};

}  // namespace zunt::test
