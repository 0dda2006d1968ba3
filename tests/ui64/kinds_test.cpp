// The control-kind table and its dispatch, and the helpers the kinds share, on windows of
// the stand-in's window system and a page record of the test's own.
#include "context/feature_modules.h"
#include "glue/message_hook.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "ui_fixture.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// What the page message hook saw and answers: it answers 1 to the messages listed.
struct HookLog {
  std::vector<std::uint32_t> seen;
  std::vector<std::uint32_t> answer;
};
HookLog* g_hook = nullptr;

std::int32_t Hook(DriverContext*, PageRecord*, ControlRecord*, std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (!g_hook) return 0;
  g_hook->seen.push_back(message);
  return std::find(g_hook->answer.begin(), g_hook->answer.end(), message) != g_hook->answer.end() ? 1 : 0;
}

class KindsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_hook = &hook_;
    CtxSetBuiltInMessageHook(Hook);
    page_ = CreateWindowExW(0, u"Static", u"page", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page_, nullptr);
    record_.pageId = 4090;
    record_.hwnd = page_;
    record_.controls = controls_.data();
    record_.controlCount = static_cast<std::int16_t>(controls_.size());
    // Two overlapping labels and a combo box, each a child of the page.
    const struct {
      std::uint16_t id;
      std::int16_t kind;
      const WCHAR* cls;
      DWORD style;
      RECT r;
    } windows[] = {{2001, 1, u"Static", 0, {10, 10, 110, 40}},
                   {2002, 1, u"Static", 0, {60, 20, 160, 50}},
                   {2003, 43, u"ComboBox", CBS_DROPDOWNLIST, {10, 60, 110, 160}}};
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      ControlRecord& c = controls_[i];
      c.controlId = windows[i].id;
      c.kind = windows[i].kind;
      const RECT& r = windows[i].r;
      c.hwnd = CreateWindowExW(0, windows[i].cls, u"label", WS_CHILD | WS_VISIBLE | windows[i].style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, page_, reinterpret_cast<HMENU>(c.controlId),
                               nullptr, nullptr);
      ASSERT_NE(c.hwnd, nullptr);
    }
  }
  void TearDown() override {
    UiInstallBuiltInMessageHook(true);
    g_hook = nullptr;
    if (page_) DestroyWindow(page_);
    UiTest::TearDown();
  }
  // Whether a WM_PAINT was posted to the page (and takes it off the queue).
  bool PaintPosted() {
    MSG msg{};
    bool posted = false;
    while (PeekMessageW(&msg, page_, WM_PAINT, WM_PAINT, PM_REMOVE)) posted = true;
    return posted;
  }

  HookLog hook_;
  HWND page_ = nullptr;
  std::array<ControlRecord, 3> controls_{};
  PageRecord record_{};
};

TEST_F(KindsTest, TheTableHoldsItsRowsInOrder) {
  const std::int16_t order[kControlKindCount] = {1,  2,  3,  4,  5,  6,  21, 24, 22, 41, 42, 43,  44,  45, 46, 47, 48,
                                                 49, 50, 61, 62, 63, 23, 64, 65, 81, 82, 83, 84, 85, 101, 102, 104, 105};
  for (int i = 0; i < kControlKindCount; ++i) {
    EXPECT_EQ(CtlGetKindTable()[i].kind, order[i]);
    EXPECT_EQ(CtlFindKind(order[i]), &CtlGetKindTable()[i]);
  }
  EXPECT_EQ(CtlFindKind(7), nullptr);
  EXPECT_EQ(CtlFindKind(0), nullptr);
  // Only pictures, value icons, check boxes and radio buttons can be activated.
  for (int i = 0; i < kControlKindCount; ++i) {
    const std::int16_t kind = CtlGetKindTable()[i].kind;
    if (CtlGetKindTable()[i].activate) {
      EXPECT_TRUE(kind == 2 || kind == 3 || kind == 22 || kind == 41) << kind;
    }
  }
}

TEST_F(KindsTest, ExtraDataIsGivenForItsOwnKindOnly) {
  ScrollStepBlock steps{3, 1, 10, 0};
  ControlRecord& c = controls_[0];
  EXPECT_EQ(CtlGetExtraData(&c, 3), nullptr);
  c.extra = &steps;
  EXPECT_EQ(CtlGetExtraData(&c, 3), &steps);
  EXPECT_EQ(CtlGetExtraData(&c, 4), nullptr);
  EXPECT_EQ(CtlGetExtraData(nullptr, 3), nullptr);
}

TEST_F(KindsTest, RoutingAsTheHooksAndTheControlStateDecide) {
  struct Case {
    const char* what;
    std::size_t control;
    std::uint16_t state;
    UINT message;
    bool hookAnswers;
    std::int32_t result;
    bool hookSees;
    bool paintPosted;
  };
  const Case cases[] = {
      {"a handled message repaints the page", 1, 0, WM_LBUTTONUP, true, 1, true, true},
      {"a handled WM_DRAWITEM does not", 1, 0, WM_DRAWITEM, true, 1, true, false},
      {"a handled WM_CTLCOLORLISTBOX does not", 1, 0, WM_CTLCOLORLISTBOX, true, 1, true, false},
      {"a handled WM_CTLCOLORSCROLLBAR does not", 1, 0, WM_CTLCOLORSCROLLBAR, true, 1, true, false},
      {"an unhandled message answers 0", 1, 0, WM_LBUTTONUP, false, 0, true, false},
      {"a hidden control answers 0 and the hooks see nothing", 1, 1, WM_LBUTTONUP, true, 0, false, false},
      {"the preset list never gets a right-button press", 0, 0, WM_RBUTTONDOWN, true, 0, false, false},
      {"the preset list gets other presses", 0, 0, WM_LBUTTONUP, true, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hook_ = {};
    hook_.answer = c.hookAnswers ? std::vector<std::uint32_t>{c.message} : std::vector<std::uint32_t>{};
    ControlRecord& control = controls_[c.control];
    control.state = c.state;
    EXPECT_EQ(CtlRouteMessage(ctx(), &record_, &control, c.message, 0, 0), c.result);
    EXPECT_EQ(!hook_.seen.empty(), c.hookSees);
    EXPECT_EQ(PaintPosted(), c.paintPosted);
    control.state = 0;
  }
}

TEST_F(KindsTest, ACommandOfAnotherControlReachesOnlyTheHooks) {
  ControlRecord& label = controls_[1];
  // The hooks see the command; the label's kind has no Command, so nothing handles it.
  EXPECT_EQ(CtlRouteCommand(ctx(), &record_, &label, MAKEWPARAM(2003, 0), 0), 0);
  ASSERT_EQ(hook_.seen.size(), 1u);
  EXPECT_EQ(hook_.seen[0], static_cast<std::uint32_t>(WM_COMMAND));
  EXPECT_FALSE(PaintPosted());
  hook_.answer = {WM_COMMAND};
  EXPECT_EQ(CtlRouteCommand(ctx(), &record_, &label, MAKEWPARAM(2003, 0), 0), 1);
  EXPECT_TRUE(PaintPosted());
}

TEST_F(KindsTest, AHookThatAnswersTheInitOrThePaintKeepsTheKindAway) {
  ControlRecord& label = controls_[1];
  hook_.answer = {WM_INITDIALOG, WM_PAINT};
  EXPECT_EQ(CtlInitControl(ctx(), &record_, &label), 0);
  CtlRefreshControl(ctx(), &record_, &label);
  EXPECT_EQ(hook_.seen, (std::vector<std::uint32_t>{WM_INITDIALOG, WM_PAINT}));
  // Nothing subclassed the control.
  EXPECT_EQ(label.savedWndProc, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(label.hwnd, GWLP_USERDATA), 0);
}

TEST_F(KindsTest, AComboValueNoEntryHoldsChangesNothing) {
  HWND combo = controls_[2].hwnd;
  for (LPARAM data : {10, 20, 30}) {
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  CtlSelectComboEntryByData(ctx(), &record_, 2003, 40);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  CtlSelectComboEntryByData(ctx(), &record_, 2003, 30);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
}

TEST_F(KindsTest, OfTwoOverlappingControlsTheLaterIsFoundAndAHiddenOneNever) {
  RECT first{}, second{};
  GetWindowRect(controls_[0].hwnd, &first);
  GetWindowRect(controls_[1].hwnd, &second);
  // A point both labels cover, one only the first covers, one outside both.
  EXPECT_EQ(CtlFindControlAtPoint(&record_, second.left + 1, second.top + 1), &controls_[1]);
  EXPECT_EQ(CtlFindControlAtPoint(&record_, first.left + 1, first.top + 1), &controls_[0]);
  controls_[1].state = 1;
  EXPECT_EQ(CtlFindControlAtPoint(&record_, second.left + 1, second.top + 1), &controls_[0]);
  controls_[1].state = 0;
  EXPECT_EQ(CtlFindControlAtPoint(&record_, 290, 190), nullptr);
  EXPECT_EQ(CtlFindControlAtPoint(nullptr, first.left + 1, first.top + 1), nullptr);
}

TEST_F(KindsTest, AMovedHotSpotIsHitOnlyWhereItMoved) {
  // The sheet feed (value 4, while the single-sheet unit 10036 is in) lies 14 pixels
  // lower while the roll unit (10034) is installed; roll 2 exists only with the roll unit.
  const HotSpotRow* rows = ItmGetInTrayPictureAreas();
  ItmSetRawValue(ctx(), 10036, 1);
  struct Case {
    std::uint32_t rollUnit;
    POINT point;
    std::uint16_t value;  // 0: no hot spot
  };
  const Case cases[] = {
      {0, {40, 40}, 4}, {0, {40, 54}, 0}, {1, {40, 54}, 4}, {1, {40, 40}, 13261},
      {0, {10, 40}, 0}, {1, {10, 40}, 13261}, {1, {10, 25}, 13260},
      {1, {-10, 25}, 0},  // a negative x is tested against the mirrored rectangle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rollUnit << " " << c.point.x << "," << c.point.y);
    ItmSetRawValue(ctx(), 10034, c.rollUnit);
    RECT r{};
    const HotSpotRow* row = CtlFindHotSpot(ctx(), &r, c.point, rows);
    EXPECT_EQ(row ? row->value : 0, c.value);
    if (row && row->value == 4) {
      EXPECT_EQ(r.top, c.rollUnit ? 50 : 36);
    }
  }
}

TEST_F(KindsTest, MeasureRowsByControlId) {
  const MeasureItemRow* row = CtlFindMeasureRow(2085);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->width, 77);
  EXPECT_EQ(row->height, 78);
  EXPECT_EQ(CtlFindMeasureRow(2999), nullptr);
}

// A memory DC the button faces are painted into.
struct Canvas {
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(display);
  HBITMAP bitmap = CreateCompatibleBitmap(display, 80, 24);
  HANDLE old = SelectObject(dc, bitmap);
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(display);
  }
  int Count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 80; ++x) n += GetPixel(dc, x, y) == colour;
    return n;
  }
};

TEST_F(KindsTest, TheButtonFaceShowsTheNote) {
  HWND text = controls_[1].hwnd;
  const RECT face{0, 0, 80, 24};
  struct Case {
    std::int16_t note;
    const char16_t* caption;  // the text window's own
    bool enabled;
    bool text;         // some text drawn
    bool whiteShadow;  // the embossed copy of disabled text
  };
  // No note (-1): the window's own caption, none when it has none.
  const Case cases[] = {{0, u"label", true, true, false},
                        {0, u"label", false, true, true},
                        {-1, u"label", true, true, false},
                        {-1, u"", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.note << " " << (*c.caption ? "with" : "without") << " a caption");
    ctx()->work->controlNote = c.note;
    SetWindowTextW(text, c.caption);
    EnableWindow(text, c.enabled);
    Canvas canvas;
    const std::int32_t width =
        CtlPaintButtonFace(ctx(), &record_, &controls_[1], text, canvas.dc, &face, 2, false, false);
    EXPECT_EQ(width > 0, c.text);
    // Text is drawn in the DC's colour (black) when enabled, grey and white when not.
    EXPECT_EQ(canvas.Count(GetSysColor(COLOR_GRAYTEXT)) > 0, c.text && !c.enabled);
    if (c.whiteShadow) {
      EXPECT_GT(canvas.Count(RGB(255, 255, 255)), 0);
    }
  }
  ctx()->work->controlNote = 0;
  SetWindowTextW(text, u"label");
  EnableWindow(text, TRUE);
}

TEST_F(KindsTest, ABorrowedDcComesBackUnclippedAndUnreleased) {
  Canvas canvas;
  ctx()->work->frame.paintDc = canvas.dc;
  HDC dc = CtlGetDC(ctx(), controls_[0].hwnd);
  EXPECT_EQ(dc, canvas.dc);
  RECT clip{};
  EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
  EXPECT_EQ(clip.right, 80);
  CtlReleaseDC(ctx(), controls_[0].hwnd, dc);
  // Still a working DC of the canvas.
  EXPECT_NE(SetPixel(canvas.dc, 1, 1, RGB(1, 2, 3)), CLR_INVALID);
  ctx()->work->frame.paintDc = nullptr;
  // Without it, the window's own DC, clipped to the client rectangle.
  HDC own = CtlGetDC(ctx(), controls_[0].hwnd);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(GetClipBox(own, &clip), ERROR);
  EXPECT_LE(clip.right, 100);
  CtlReleaseDC(ctx(), controls_[0].hwnd, own);
}

}  // namespace
}  // namespace zunt::test
