// Hover help on the sample's Paper page with the virtual mouse and clock: the hint comes
// after the mouse has rested for a second, and not when it moved on; its size follows its
// lines; and it keeps clear of the screen's edges and the task bar on any side.
#include "person_fixture.h"
#include "printer/printer_info.h"
#include "sheets/hover_help.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

constexpr std::uint16_t kZoom = 2419, kCopies = 2030, kZoomHint = 16419;
constexpr std::uint16_t kPresetTiles = 2001;  // tiles of 108 x 107 pixels

class HoverHelpTest : public PersonPageTest {
 protected:
  void SetUp() override {
    PersonPageTest::SetUp();
    ShowWindow(window_, SW_SHOW);
    SetFocus(Control(kCopies)->hwnd);
    Pump();
  }
  void TearDown() override {
    if (tray_) DestroyWindow(tray_);
    PersonPageTest::TearDown();
  }
  void MoveOnto(std::uint16_t id, int dx = 4) {
    RECT box{};
    GetWindowRect(Control(id)->hwnd, &box);
    ZuntUserMouseMove(box.left + dx, box.top + 3);
    Pump();
  }
  void Wait(DWORD ms) {
    ZuntUserAdvanceClock(ms);
    Pump();
  }
  HWND Popup() { return static_cast<HWND>(ctx()->work->frame.hoverPopup); }
  bool Shown() { return Popup() && IsWindowVisible(Popup()); }

  HWND tray_ = nullptr;
};

TEST_F(HoverHelpTest, TheHintComesAfterASecondOfRestAndNotWhenTheMouseMovedOn) {
  MoveOnto(kZoom);
  ASSERT_NE(Popup(), nullptr);
  Wait(999);
  EXPECT_FALSE(Shown());
  Wait(1);
  ASSERT_TRUE(Shown());
  const std::filesystem::path picture = std::filesystem::path(testing::TempDir()) / "hover-zoom-hint.png";
  ASSERT_TRUE(ZuntCaptureWindow(Popup(), std::u16string(picture.u16string()).c_str()));
  EXPECT_GT(std::filesystem::file_size(picture), 0u);

  // Away from the page's controls before the second is over: nothing shows.
  MoveOnto(kCopies);
  MoveOnto(kZoom, 6);
  Wait(500);
  RECT page{};
  GetWindowRect(window_, &page);
  ZuntUserMouseMove(page.right - 2, page.bottom - 2);
  Pump();
  Wait(600);
  EXPECT_FALSE(Shown());
}

TEST_F(HoverHelpTest, AHintOfTwoLinesIsAsWideAsItsWidestAndAsHighAsBoth) {
  UiShowHoverHelp(ctx(), Control(kZoom), window_, 10, 10, -1);
  ASSERT_NE(Popup(), nullptr);
  const std::u16string text = String(kZoomHint);
  const std::size_t cut = text.find(u'\n');
  ASSERT_NE(cut, std::u16string::npos);
  HDC dc = CreateCompatibleDC(nullptr);
  HANDLE font = SelectObject(dc, reinterpret_cast<HANDLE>(SendMessageW(window_, WM_GETFONT, 0, 0)));
  SIZE first{}, second{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(cut), &first);
  GetTextExtentPoint32W(dc, text.c_str() + cut + 1, static_cast<int>(text.size() - cut - 1), &second);
  SelectObject(dc, font);
  DeleteDC(dc);
  RECT box{};
  GetWindowRect(Popup(), &box);
  EXPECT_EQ(box.right - box.left, std::max(first.cx, second.cx) + 8);
  EXPECT_EQ(box.bottom - box.top, first.cy * 2 + 6);
}

TEST_F(HoverHelpTest, TheHintStaysInsideTheScreenLessTheTaskBar) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = DefWindowProcW;
  cls.lpszClassName = u"Shell_TrayWnd";
  RegisterClassW(&cls);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const struct {
    const char* side;
    RECT bar;
    RECT work;
  } bars[] = {
      {"bottom", {0, h - 40, w, h}, {0, 0, w, h - 40}},
      {"top", {0, 0, w, 40}, {0, 40, w, h}},
      {"left", {0, 0, 60, h}, {60, 0, w, h}},
      {"right", {w - 60, 0, w, h}, {0, 0, w - 60, h}},
  };
  for (const auto& b : bars) {
    SCOPED_TRACE(b.side);
    tray_ = CreateWindowExW(0, u"Shell_TrayWnd", u"", WS_POPUP | WS_VISIBLE, b.bar.left, b.bar.top,
                            b.bar.right - b.bar.left, b.bar.bottom - b.bar.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tray_, nullptr);
    // Anchors in each corner of the screen (their x differ, so each is a new hint).
    const POINT corners[] = {{0, 0}, {w - 1, h - 1}, {1, h - 1}, {w - 2, 0}};
    for (POINT anchor : corners) {
      SCOPED_TRACE(testing::Message() << anchor.x << "," << anchor.y);
      ScreenToClient(window_, &anchor);
      UiShowHoverHelp(ctx(), Control(kZoom), window_, anchor.x, anchor.y, -1);
      ASSERT_NE(Popup(), nullptr);
      RECT box{};
      GetWindowRect(Popup(), &box);
      const LONG textWidth = box.right - box.left - 8, textHeight = box.bottom - box.top - 6;
      EXPECT_GE(box.left, b.work.left + 16);
      EXPECT_LE(box.left + textWidth, b.work.right - 16);
      EXPECT_GE(box.top, b.work.top + 12);
      EXPECT_LE(box.top + textHeight, b.work.bottom - 12);
    }
    DestroyWindow(tray_);
    tray_ = nullptr;
  }
  UnregisterClassW(u"Shell_TrayWnd", nullptr);
}

// A tile of the preset list hints at its preset's comment (the "Comment" key of the
// preset's entry in the settings INI), its "\\n" pairs as line breaks, at the tile's middle.
TEST_F(HoverHelpTest, APresetTilesHintIsItsComment) {
  ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
  IniWriteString(CtxGetPrinterName(ctx()), u"PlansComment", u"Site plans\\nA1, landscape", CtxGetSettingsIniPath(ctx()));
  // A list of two tiles keyed as the preset list keys them, standing for the list.
  HWND list = CreateWindowExW(0, WC_LISTBOXW, u"", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS | LBS_MULTICOLUMN, 10, 10, 216,
                              107, window_, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Standard"));
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Plans"));
  ControlRecord tiles{};
  tiles.controlId = kPresetTiles;
  tiles.kind = 50;
  tiles.hwnd = list;
  // The second tile, near its top: the hint is its comment, placed at the tile's middle.
  UiShowHoverHelp(ctx(), &tiles, window_, 10 + 108 + 5, 10 + 20, -1);
  ASSERT_NE(Popup(), nullptr);
  WCHAR text[64] = {};
  GetWindowTextW(Popup(), text, 64);
  EXPECT_EQ(std::u16string(text), u"Site plans\r\nA1, landscape");
  POINT middle{10 + 108 + 54, 10 + 53};
  ClientToScreen(window_, &middle);
  RECT box{};
  GetWindowRect(Popup(), &box);
  EXPECT_EQ(box.left, middle.x);
  EXPECT_EQ(box.top, middle.y);
  // The first tile has no comment: no hint.
  UiShowHoverHelp(ctx(), &tiles, window_, 10 + 5, 10 + 20, -1);
  EXPECT_EQ(Popup(), nullptr);
  DestroyWindow(list);
}

}  // namespace
}  // namespace zunt::test
