// Pictures of the sample's Paper page under the virtual mouse: the hot cursor over a hot
// area, a click that acts on release (the orientation picture's option buttons, a
// picture's own value, the input-tray picture and its lock), and a painted slider's arrow
// at the end of its range.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "person_fixture.h"
#include "sheets/page_dialog.h"

#include "controls/wincontrols.h"
#include "controls/zuntscript.h"
#include "resources/winres.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

constexpr std::uint16_t kOrientationPicture = 2014, kInputPicture = 2067, kPaperSize = 2017, kPresetList = 2001;
constexpr std::uint16_t kPortrait = 20, kLandscape = 21, kPaperA3 = 40;
constexpr std::uint16_t kRoll1 = 13260, kTrayAuto = 150;
constexpr std::uint16_t kTrayLockBit = 10419, kLockedTray = 1202;

class ControlPicturesTest : public PersonPageTest {
 protected:
  void SetUp() override {
    PersonPageTest::SetUp();
    ShowWindow(window_, SW_SHOW);  // as the sheet shows its page
    Pump();
  }
  // The mouse moved to a point of a control's client area (the window system hit-tests it).
  void MoveTo(HWND window, int x, int y) {
    POINT point{x, y};
    ClientToScreen(window, &point);
    ZuntUserMouseMove(point.x, point.y);
    Pump();
  }
  void ClickAt(HWND window, int x, int y) {
    MoveTo(window, x, y);
    ZuntUserMouseButton(VK_LBUTTON, TRUE);
    Pump();
    ZuntUserMouseButton(VK_LBUTTON, FALSE);
    Pump();
  }
  HCURSOR Hot() { return static_cast<HCURSOR>(ctx()->work->frame.hotCursor); }
};

TEST_F(ControlPicturesTest, TheHotCursorShowsOverAHotAreaAndTheSavedOneComesBack) {
  ASSERT_NE(Hot(), nullptr);
  HWND picture = Control(kOrientationPicture)->hwnd;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  MoveTo(Control(kPaperSize)->hwnd, 2, 2);
  const HCURSOR before = GetCursor();
  ASSERT_NE(before, Hot());
  // The portrait picture (34 x 45 pixels from the corner) is what the picture shows now.
  MoveTo(picture, 5, 5);
  EXPECT_EQ(GetCursor(), Hot());
  MoveTo(picture, 6, 6);
  EXPECT_EQ(GetCursor(), Hot());
  EXPECT_EQ(ctx()->work->frame.savedCursor, before);
  MoveTo(Control(kPaperSize)->hwnd, 2, 2);
  EXPECT_EQ(GetCursor(), before);
  EXPECT_EQ(ctx()->work->frame.savedCursor, nullptr);
}

TEST_F(ControlPicturesTest, AClickOnAPictureActsOnRelease) {
  ControlRecord* picture = Control(kOrientationPicture);
  ASSERT_NE(picture, nullptr);
  struct Case {
    const char* what;
    bool ownValue;  // the picture bound to the orientation itself, without a link
    std::uint16_t before, after;
  } cases[] = {
      {"a linked picture selects the next option button", false, kPortrait, kLandscape},
      {"and wraps to the first", false, kLandscape, kPortrait},
      {"a picture without a link steps its own value", true, kPortrait, kLandscape},
  };
  const ControlRecord saved = *picture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *picture = saved;
    if (c.ownValue) {
      const ControlRecord* own = OptionOf(ITM_dmOrientation);
      picture->linkId = 0;
      picture->node = own->node;
      picture->item = own->item;
    }
    // A3: a landscape sheet of the large sizes greys the orientation.
    ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA3);
    ItmSetValue(ctx(), ITM_dmOrientation, c.before);
    UiRefreshPage(ctx(), page_, 1);
    Pump();
    ears_.events.clear();
    person_.boxes.clear();
    ClickAt(picture->hwnd, 5, 5);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_dmOrientation), c.after);
    EXPECT_TRUE(person_.boxes.empty());
    if (c.ownValue) {
      EXPECT_EQ(ears_.events[47], 0);  // stored without the option's actions
    }
  }
  *picture = saved;
}

TEST_F(ControlPicturesTest, TheInputPictureChoosesATrayUnlessTheTraysAreLocked) {
  HWND picture = Control(kInputPicture)->hwnd;
  ItemDescriptor* source = ItmFindDescriptor(ctx(), ITM_dmDefaultSource);
  ASSERT_NE(source, nullptr);
  const struct {
    const char* what;
    bool locked;
    std::uint16_t lockedTo;
    std::uint16_t after;
  } cases[] = {
      {"not locked: roll 1 is chosen", false, 0, kRoll1},
      {"locked to the automatic choice: nothing changes", true, kTrayAuto, kTrayAuto},
      {"locked to roll 1: roll 1 is chosen", true, kRoll1, kRoll1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ItmSetRawValue(ctx(), kTrayLockBit, c.locked ? 1 : 0);
    ItmSetRawValue(ctx(), kLockedTray, c.lockedTo ? ItmToStoredValue(ctx(), source, c.lockedTo) : 0);
    ItmSetValue(ctx(), ITM_dmDefaultSource, kTrayAuto);
    // Roll 1's area of the picture: 6..77 x 20..34 pixels.
    ClickAt(picture, 10, 25);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_dmDefaultSource), c.after);
  }
}

// The presets page: its tile list is a hot area of its own.
class PresetsPageCursorTest : public ControlPicturesTest {
 protected:
  void SetUp() override {
    SetUpPage(1001);
    if (HasFatalFailure()) return;
    ShowWindow(window_, SW_SHOW);
    Pump();
  }
};

// A tile picked leaves the hot cursor showing, as the mouse is still on the list. Once the
// sheet has gone to the next page, the mouse moving onto that page's background, where no
// control of the driver answers, shows the normal cursor again, as on a control.
TEST_F(PresetsPageCursorTest, TheNormalCursorComesBackOffTheListAfterATilePickAndAnotherPage) {
  ASSERT_NE(Hot(), nullptr);
  ControlRecord* list = Control(kPresetList);
  ASSERT_NE(list, nullptr);
  ASSERT_GT(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0), 1);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  MoveTo(Control(kPaperSize)->hwnd, 2, 2);
  const HCURSOR normal = GetCursor();
  ASSERT_NE(normal, Hot());

  ItmSetValue(ctx(), ITM_dmDefaultSource, kTrayAuto);
  ASSERT_TRUE(ZuntScriptChoose(list->hwnd, 1));  // a click on the second tile, "CAD drawing"
  Pump();
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmDefaultSource), kRoll1);  // the preset's feed
  EXPECT_EQ(GetCursor(), Hot());

  // The sheet goes to the paper page: made now, the presets page hidden.
  ctx()->currentPage = 1002;
  HWND paper = CreateDialogParamW(ResGetResourceModule(ctx()), MAKEINTRESOURCEW(1002), sheet_, UiPageDialogProc,
                                  reinterpret_cast<LPARAM>(ctx()));
  ASSERT_NE(paper, nullptr);
  ShowWindow(window_, SW_HIDE);
  ShowWindow(paper, SW_SHOW);
  Pump();
  ControlRecord* paperSize = CtxFindControl(ctx(), CtxFindPage(ctx(), 1002), kPaperSize);
  ASSERT_NE(paperSize, nullptr);
  MoveTo(paper, 3, 3);
  EXPECT_EQ(GetCursor(), normal) << "over the page";
  MoveTo(paperSize->hwnd, 2, 2);
  EXPECT_EQ(GetCursor(), normal) << "over a control";
}

}  // namespace
}  // namespace zunt::test
