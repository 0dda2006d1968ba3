// The colour-balance page (1038) under the virtual mouse and clock: the step buttons
// repeat while held, and a painted slider's arrow at the end of its range does nothing.
#include "items/item_access.h"
#include "person_fixture.h"
#include "sheets/control_subclass.h"

#include "controls/wincontrols.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

constexpr std::uint16_t kLess = 2502, kBrightness = 2264;
constexpr std::uint16_t kRed = 2273, kGreen = 2275, kBlue = 2277, kSaturation = 2270;

class ColourBalancePageTest : public PersonPageTest {
 protected:
  void SetUp() override {
    SetUpPage(1038);
    ShowWindow(window_, SW_SHOW);
    Pump();
  }
  void TearDown() override {
    ZuntUserSetIdleHandler(nullptr, nullptr, 0);
    PersonPageTest::TearDown();
  }
  std::int32_t Value(std::uint16_t id) { return static_cast<std::int32_t>(ItmGetControlValue(ctx(), Control(id))); }
  void Set(std::uint16_t id, std::int32_t value) { ItmSetControlValue(ctx(), Control(id), static_cast<std::uint64_t>(value)); }
  POINT Middle(std::uint16_t id) {
    RECT box{};
    GetWindowRect(Control(id)->hwnd, &box);
    return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }

  // What a person does while the button's loop runs: one action each time the thread
  // has nothing else to do.
  std::vector<std::function<void()>> actions_;
  std::size_t next_ = 0;
  static BOOL CALLBACK Idle(LPVOID self) {
    auto* test = static_cast<ColourBalancePageTest*>(self);
    if (test->next_ == test->actions_.size()) return FALSE;
    test->actions_[test->next_++]();
    return TRUE;
  }
  // Runs the actions from a press on `id`; true when WM_QUIT reached this loop afterwards.
  bool HoldAndRun(std::uint16_t id) {
    const POINT at = Middle(id);
    ZuntUserMouseMove(at.x, at.y);
    ZuntUserMouseButton(VK_LBUTTON, TRUE);
    ZuntUserSetIdleHandler(Idle, this, 0);
    bool quit = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    ZuntUserSetIdleHandler(nullptr, nullptr, 0);
    // What is left runs after the loop ended, in the caller's loop.
    while (next_ < actions_.size()) {
      actions_[next_++]();
      Pump();
    }
    return quit;
  }
};

TEST_F(ColourBalancePageTest, HoldingAStepButtonRepeatsWhileTheCursorStaysOnIt) {
  for (std::uint16_t id : {kRed, kGreen, kBlue, kSaturation}) Set(id, 0);
  std::vector<std::int32_t> red;  // the red balance after each action
  const auto tick = [&] {
    ZuntUserAdvanceClock(100);
  };
  const auto note = [&] { red.push_back(Value(kRed)); };
  const POINT off = Middle(kBrightness);
  const POINT on = Middle(kLess);
  actions_ = {
      note,                                                    // the press stepped once at once: -1
      tick, note, tick, note, tick, note,                      // three ticks of start delay: -1
      tick, note, tick, note,                                  // then every tick: -2, -3
      [&] { ZuntUserMouseMove(off.x, off.y); }, tick, note,    // moved off: paused, -3
      [&] { ZuntUserMouseMove(on.x, on.y); }, tick, note,      // back on: -4
      [&] { ZuntUserMouseButton(VK_LBUTTON, FALSE); }, tick, note, tick, note,  // released: -4
  };
  EXPECT_FALSE(HoldAndRun(kLess));
  EXPECT_EQ(red, (std::vector<std::int32_t>{-1, -1, -1, -1, -2, -3, -3, -4, -4, -4}));
  EXPECT_EQ(Value(kGreen), -4);
  EXPECT_EQ(Value(kBlue), -4);
  EXPECT_EQ(Value(kSaturation), 0);  // not in the button's group
}

TEST_F(ColourBalancePageTest, AQuitPostedDuringTheHoldEndsTheLoopAndReachesTheCallersLoop) {
  Set(kRed, 0);
  std::int32_t afterQuit = 0;
  actions_ = {
      [] { PostQuitMessage(7); },
  };
  EXPECT_TRUE(HoldAndRun(kLess));
  // The loop is over: more ticks step nothing.
  afterQuit = Value(kRed);
  ZuntUserAdvanceClock(1000);
  Pump();
  EXPECT_EQ(afterQuit, -1);
  EXPECT_EQ(Value(kRed), -1);
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  Pump();
}

TEST_F(ColourBalancePageTest, ASlidersArrowAtTheEndOfItsRangeDoesNothing) {
  HWND slider = Control(kBrightness)->hwnd;
  RECT box{};
  GetWindowRect(slider, &box);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  const POINT left{box.left + arrow / 2, (box.top + box.bottom) / 2};
  const POINT right{box.right - arrow / 2, left.y};
  const struct {
    std::int32_t value;
    POINT point;
    bool refused;
  } cases[] = {
      {-50, left, true}, {-50, right, false}, {50, right, true}, {50, left, false}, {0, left, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.point.x);
    Set(kBrightness, c.value);
    const LRESULT hit = SendMessageW(slider, WM_NCHITTEST, 0, MAKELPARAM(c.point.x, c.point.y));
    EXPECT_EQ(hit == HTERROR, c.refused);
    // A click there: refused, the value stays; else the arrow moves it by one.
    ZuntUserMouseMove(c.point.x, c.point.y);
    ZuntUserMouseButton(VK_LBUTTON, TRUE);
    ZuntUserMouseButton(VK_LBUTTON, FALSE);
    Pump();
    if (c.refused) {
      EXPECT_EQ(Value(kBrightness), c.value);
    } else {
      EXPECT_NE(Value(kBrightness), c.value);
    }
  }
}

}  // namespace
}  // namespace zunt::test
