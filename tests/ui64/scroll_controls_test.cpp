// Spin bars, sliders and track bars on the sample's pages: steps by the scroll codes, the
// reversed slider, the pressed-arrow popup, the painted arrows, the empty range and the
// optional theme library.
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "kinds/scroll_controls.h"
#include "page_fixture.h"
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "controls/commctrl.h"
#include "controls/wincontrols.h"
#include "controls/zuntscript.h"
#include "gdi/wingdi.h"
#include "modules/modules.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr std::uint16_t kBrightness = 2264, kSaturation = 2270, kCopiesSpin = 2031;

std::uint16_t g_reversed = 0;  // the control a test module reverses (event 58)

// Answers the slider-reversed event for the one control whose id is in g_reversed. There it sets
// the record's flag and returns 1; every other event or control gets 0 and its record stays
// untouched, so one slider can be reversed while its neighbours on the page stay normal.
std::int32_t ReverseOne(DriverContext*, std::uint32_t event, void* data, void*) {
  if (event != kinds::kEventSliderReversed || !g_reversed) return 0;
  auto* record = static_cast<kinds::ControlFlagEvent*>(data);
  if (record->control->controlId != g_reversed) return 0;
  record->flag = 1;
  return 1;
}

class ScrollControlsTest : public PageTest {
 protected:
  void TearDown() override {
    // The id is a file global and outlives the fixture, so without this reset a later test would
    // find the slider still reversed.
    g_reversed = 0;
    PageTest::TearDown();
  }
  // The page told of a scroll as the scroll bar tells it.
  void Scroll(std::uint16_t id, UINT message, int code, int position = 0) {
    // As in a real scroll notice, the low word of wParam carries the code, the high word the
    // position, and lParam the scroll control's own window.
    SendMessageW(window_, message, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(Window(id)));
    Pump();
  }
  // The slider painted into a bitmap of its size; the colour at a point of it.
  struct Painted {
    std::vector<COLORREF> pixels;
    int width = 0;
    // Pixels lie row by row: with a width of 100, the point (3, 2) is element 203. The index is
    // not checked, so callers must stay inside the client area.
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  };
  // Fills the bitmap with the ground colour first, so a pixel that still has that colour
  // afterwards shows where the painter drew nothing.
  Painted Paint(ControlRecord* slider, bool reversed, COLORREF ground = RGB(1, 2, 3)) {
    RECT client{};
    GetClientRect(slider->hwnd, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the new memory DC, which starts out with a
    // monochrome bitmap and would lose the colours compared later.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HANDLE old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(ground);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    // The painter finds its device context in the work frame, not among its arguments. The field
    // is cleared again after the call because this DC is deleted below.
    ctx()->work->frame.paintDc = dc;
    CtlPaintSlider(ctx(), page(), slider, reversed ? 1 : 0);
    ctx()->work->frame.paintDc = nullptr;
    Painted out;
    out.width = client.right;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) out.pixels.push_back(GetPixel(dc, x, y));
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
  }
};

TEST_F(ScrollControlsTest, SlidersAndSpinBarsStepAsTheirCodesSay) {
  ASSERT_NE(OpenPage(1038), nullptr);
  ControlRecord* saturation = Control(kSaturation);
  ASSERT_NE(saturation, nullptr);
  ASSERT_NE(saturation->item, nullptr);
  // Each row starts from its own value, so the rows do not depend on each other. A page is ten
  // steps; from 45 it would reach 55 and is held at the maximum of 50.
  const struct {
    const char* what;
    int code;
    std::int32_t from, to;
  } steps[] = {
      {"line right", SB_LINERIGHT, 0, 1},  {"line left", SB_LINELEFT, 0, -1}, {"page right", SB_PAGERIGHT, 0, 10},
      {"page left", SB_PAGELEFT, 0, -10},  {"End: one right", SB_RIGHT, 7, 8}, {"Home: one left", SB_LEFT, 7, 6},
      {"held at the top", SB_PAGERIGHT, 45, 50}, {"the end of a scroll keeps it", SB_ENDSCROLL, 7, 7},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ItmSetValue(ctx(), ITM_zdmSaturation, static_cast<std::uint32_t>(step.from));
    // Brings the thumb to the item's new value; the check that follows makes sure of this starting
    // point before the scroll is sent.
    CtlRefreshControl(ctx(), page(), saturation);
    EXPECT_EQ(SendMessageW(saturation->hwnd, SBM_GETPOS, 0, 0), step.from);
    Scroll(kSaturation, WM_HSCROLL, step.code);
    // Item values are unsigned, so -1 comes back as 0xFFFFFFFF and needs the cast to compare as a
    // negative number.
    EXPECT_EQ(static_cast<std::int32_t>(ItmGetOptionValue(ctx(), saturation->item)), step.to);
    EXPECT_EQ(SendMessageW(saturation->hwnd, SBM_GETPOS, 0, 0), step.to);  // the refresh follows
  }

  // A reversed slider stores the maximum less the position.
  ctx()->work->modules->entries[0].event = ReverseOne;
  g_reversed = kSaturation;
  ItmSetValue(ctx(), ITM_zdmSaturation, 10);
  CtlRefreshControl(ctx(), page(), saturation);
  EXPECT_EQ(SendMessageW(saturation->hwnd, SBM_GETPOS, 0, 0), 50 - 10);
  Scroll(kSaturation, WM_HSCROLL, SB_LINERIGHT);
  // The value 10 stood at position 40; one step right makes the position 41 and the stored value
  // 9, so the value falls as the thumb moves right.
  EXPECT_EQ(static_cast<std::int32_t>(ItmGetOptionValue(ctx(), saturation->item)), 50 - 41);

  // A spin bar without a track picture steps by one and ignores page keys.
  ASSERT_NE(OpenPage(1002), nullptr);
  ItmSetValue(ctx(), ITM_dmCopies, 5);
  CtlRefreshControl(ctx(), page(), Control(kCopiesSpin));
  Scroll(kCopiesSpin, WM_VSCROLL, SB_PAGEUP);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmCopies), 5u);
  // Up means more here, 5 to 6, although SB_LINEUP on a plain scroll bar moves towards the smaller
  // position.
  Scroll(kCopiesSpin, WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmCopies), 6u);
  Scroll(kCopiesSpin, WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmCopies), 5u);
}

TEST_F(ScrollControlsTest, PaintedSlidersDrawTheirArrowsAndPopups) {
  ASSERT_NE(OpenPage(1038), nullptr);
  ControlRecord* slider = Control(kSaturation);
  const int arrow = CtlGetScrollArrowWidth();
  RECT client{};
  GetClientRect(slider->hwnd, &client);
  const int mid = client.bottom / 2, c = arrow / 2;
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  // Minus on the left and plus on the right; reversed, the other way round.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "normal");
    const Painted p = Paint(slider, reversed);
    EXPECT_EQ(p.At(c, mid), ink);                                   // both arrows have the bar
    EXPECT_EQ(p.At(client.right - arrow + arrow / 2, mid), ink);
    // Row 5 lies above the horizontal bar, so ink in the arrow's middle column there can only come
    // from the upright bar of a plus.
    EXPECT_EQ(p.At(c, 5) == ink, reversed);                         // a plus: the upright bar
    EXPECT_EQ(p.At(client.right - arrow + arrow / 2, 5) == ink, !reversed);
  }
  // A range of no width paints nothing.
  SendMessageW(slider->hwnd, SBM_SETRANGE, 5, 5);
  // With minimum and maximum both 5, even the background must stay as Paint filled it.
  const Painted none = Paint(slider, false);
  for (COLORREF pixel : none.pixels) ASSERT_EQ(pixel, RGB(1, 2, 3));

  // The pressed-arrow popup: none on the track, one over each arrow.
  RECT screen{};
  GetWindowRect(slider->hwnd, &screen);
  const struct {
    const char* what;
    int x;
    bool popup;
    LONG left;
  } presses[] = {{"track", client.right / 2, false, 0},
                 {"left arrow", 2, true, screen.left},
                 {"right arrow", client.right - 2, true, screen.right - arrow}};
  for (const auto& press : presses) {
    SCOPED_TRACE(press.what);
    // Starts as a non-null dummy, so the track case passes only if the handler itself writes null.
    HWND popup = reinterpret_cast<HWND>(1);
    // The handler leaves the popup's handle at the very start of the page record, so the address
    // of a plain HWND stands in for the record. This holds only while the handler uses nothing
    // else of the page on this message.
    EXPECT_EQ(CtlSliderMessage(ctx(), reinterpret_cast<PageRecord*>(&popup), slider, WM_LBUTTONDOWN, MK_LBUTTON,
                               MAKELPARAM(press.x, mid)),
              0);
    ASSERT_EQ(popup != nullptr, press.popup);
    if (!popup) continue;
    RECT r{};
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.left, press.left);
    EXPECT_EQ(r.top, screen.top);
    EXPECT_EQ(r.right - r.left, arrow);
    EXPECT_EQ(r.bottom - r.top, screen.bottom - screen.top);
    // No button release is sent, so the test removes the popup itself before the next press.
    DestroyWindow(popup);
  }
}

TEST_F(ScrollControlsTest, WithTheThemeLibraryEachPaintedSliderDropsItsThemeOnce) {
  win::MappedPath mapped;
  ASSERT_EQ(win::MapWindowsPath(u"C:\\Windows\\System32\\UxTheme.DLL", mapped), static_cast<DWORD>(ERROR_SUCCESS));
  // The library has to be in place before the page opens, because the sliders drop their themes
  // during the opening.
  std::filesystem::copy_file(ModuleDir() + "/zuntuxtheme.so", mapped.host,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_NE(OpenPage(1038), nullptr);
  std::ifstream log(std::string(getenv("ZUNT_MACHINE")) + "/uxtheme_calls.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  int sliders = 0;
  for (std::int16_t i = 0; i < page()->controlCount; ++i) sliders += page()->controls[i].kind == kKindPaintedSlider;
  EXPECT_EQ(sliders, 6);
  // One log line for each painted slider: a second call for the same slider would make the counts
  // differ.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(sliders));
  for (const std::string& line : lines) EXPECT_NE(line.find("SetWindowTheme"), std::string::npos) << line;
  // Both theme names are passed as a single blank, the usual way to turn visual styles off for a
  // window.
  EXPECT_NE(lines.front().find("\" \" \" \""), std::string::npos) << lines.front();
  EXPECT_EQ(GetModuleHandleW(u"UxTheme.DLL"), nullptr);  // freed each time
  (void)kBrightness;
}

}  // namespace
}  // namespace zunt::test

namespace zunt::test {
namespace {

// A page of the test's own with one track bar (no sample page has one); the page offers
// its scroll notices to the control as the page procedure does.
struct TrackPage {
  DriverContext* ctx = nullptr;
  PageRecord record{};
  ControlRecord control{};
};
// A window procedure receives no pointer to the test, so the page reaches it through this global.
// While it is null, scroll notices go to the original procedure.
TrackPage* g_trackPage = nullptr;
WNDPROC g_pageProc = nullptr;

LRESULT CALLBACK TrackPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL && g_trackPage)
    return CtlRouteMessage(g_trackPage->ctx, &g_trackPage->record, &g_trackPage->control, message, wParam, lParam);
  return CallWindowProcW(g_pageProc, window, message, wParam, lParam);
}

TEST_F(ScrollControlsTest, ATrackBarStoresWhereItsThumbIsDraggedOrKeyed) {
  TrackPage tp;
  tp.ctx = ctx();
  HWND page = CreateWindowExW(0, u"Static", u"track", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 0, 0, 300, 100, nullptr,
                              nullptr, nullptr, nullptr);
  g_pageProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TrackPageProc)));
  tp.record.pageId = 4096;
  tp.record.hwnd = page;
  // Points into tp itself, so tp must not be copied or moved from here on and must outlive the
  // window.
  tp.record.controls = &tp.control;
  tp.record.controlCount = 1;
  tp.control.controlId = 3001;
  tp.control.kind = 85;
  tp.control.item = ItmFindDescriptor(ctx(), ITM_zdmSaturation);  // no option: the range is 0 to 200
  tp.control.hwnd = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 216, 30, page,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(3001)), nullptr, nullptr);
  g_trackPage = &tp;
  ItmSetValue(ctx(), ITM_zdmSaturation, 10);
  EXPECT_EQ(CtlInitControl(ctx(), &tp.record, &tp.control), 1);
  EXPECT_EQ(SendMessageW(tp.control.hwnd, TBM_GETRANGEMAX, 0, 0), 200);
  EXPECT_EQ(SendMessageW(tp.control.hwnd, TBM_GETPOS, 0, 0), 10);
  // The drag makes the track bar send WM_HSCROLL to its parent; TrackPageProc routes it to the
  // control, which stores 40 in the item.
  ASSERT_TRUE(ZuntScriptDrag(tp.control.hwnd, 40));
  Pump();
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmSaturation), 40u);
  // Keys go to the window with the focus; the right arrow then moves the thumb one step, 40 to 41.
  SetFocus(tp.control.hwnd);
  ZuntScriptPressKey(VK_RIGHT);
  Pump();
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmSaturation), 41u);
  // Cleared before the window goes, so no message during its destruction reaches tp and no pointer
  // to this local stays behind.
  g_trackPage = nullptr;
  DestroyWindow(page);
}

}  // namespace
}  // namespace zunt::test
