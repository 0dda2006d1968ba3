// Check boxes, radio buttons and owner-drawn push buttons on the sample's pages: the third
// state, a radio that already holds its value, the face's text by the control note, the
// value picture of a face without text, and a button without an option.
#include "context/feature_modules.h"
#include "description/image.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/button_controls.h"
#include "kinds/control_kinds.h"
#include "page_fixture.h"

#include "controls/wincontrols.h"
#include "controls/zuntscript.h"
#include "dialogs/windlg.h"
#include "gdi/wingdi.h"

#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

constexpr std::uint16_t kCollate = 2035, kPortrait = 20, kLandscape = 21, kSave = 2038, kCustomSize = 2018;

class ButtonControlsTest : public PageTest {
 protected:
  // The value commits and the actions of the buttons, heard as the option actions they
  // run (module event 47).
  static long actionRuns_;
  static std::int32_t CountActions(DriverContext*, std::uint32_t event, void*, void*) {
    if (event == 47) ++actionRuns_;
    return 0;
  }
  long Commits() {
    ctx()->work->modules->entries[0].event = CountActions;
    return actionRuns_;
  }
  // The button drawn by its kind into a bitmap of its size.
  std::vector<COLORREF> Draw(ControlRecord* button) { return DrawButton(button, &width_); }
  // Pixels other than the button face inside columns [from, to), rows 4 to height - 4.
  int Ink(const std::vector<COLORREF>& pixels, int from, int to) {
    const int height = static_cast<int>(pixels.size()) / width_;
    int count = 0;
    for (int y = 4; y < height - 4; ++y)
      for (int x = from; x < to; ++x) count += pixels[static_cast<std::size_t>(y * width_ + x)] != GetSysColor(COLOR_BTNFACE);
    return count;
  }
  int width_ = 0;
};
long ButtonControlsTest::actionRuns_ = 0;

TEST_F(ButtonControlsTest, ButtonsAsTheirItemsAndNotesSay) {
  ASSERT_NE(OpenPage(1002), nullptr);
  // A check box whose item holds 2 shows the third state, and a notice commits nothing
  // (the sample's check boxes hold single bits: one is bound to a byte for this, with a
  // button that has the third state).
  ControlRecord* collate = Control(kCollate);
  ItemDescriptor* bit = collate->item;
  collate->item = ItmFindDescriptor(ctx(), ITM_zdmSaturation);
  const LONG_PTR style = GetWindowLongPtrW(collate->hwnd, GWL_STYLE);
  SetWindowLongPtrW(collate->hwnd, GWL_STYLE, (style & ~0xF) | BS_AUTO3STATE);
  ItmSetValue(ctx(), ITM_zdmSaturation, 2);
  CtlRefreshControl(ctx(), page(), collate);
  EXPECT_EQ(IsDlgButtonChecked(window_, kCollate), static_cast<UINT>(BST_INDETERMINATE));
  long before = Commits();
  Notify(kCollate, BN_CLICKED);
  EXPECT_EQ(Commits(), before);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmSaturation), 2u);
  SetWindowLongPtrW(collate->hwnd, GWL_STYLE, style);
  collate->item = bit;
  // Ticked by a click: committed.
  ItmSetValue(ctx(), ITM_zdmFuncSelectSort, 0);
  CtlRefreshControl(ctx(), page(), Control(kCollate));
  ZuntScriptClick(Window(kCollate));
  Pump();
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmFuncSelectSort), 1u);

  // Both radios are shown.
  EXPECT_TRUE(IsWindowVisible(Window(kPortrait)));
  EXPECT_TRUE(IsWindowVisible(Window(kLandscape)));
  // A radio button that already holds the value commits nothing; the other one commits.
  ItmSetValue(ctx(), ITM_dmOrientation, kPortrait);
  CtlRefreshControl(ctx(), page(), Control(kPortrait));
  CtlRefreshControl(ctx(), page(), Control(kLandscape));
  EXPECT_EQ(IsDlgButtonChecked(window_, kPortrait), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(window_, kLandscape), static_cast<UINT>(BST_UNCHECKED));
  before = Commits();
  Notify(kPortrait, BN_CLICKED);
  EXPECT_EQ(Commits(), before);
  ZuntScriptClick(Window(kLandscape));
  Pump();
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmOrientation), kLandscape);
  // A picture linked to the radios activates one: it commits that button's value.
  EXPECT_EQ(CtlFindKind(41)->activate(ctx(), page(), Control(kPortrait), WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmOrientation), kPortrait);

  // A button without an option answers every notice and does nothing.
  ControlRecord* save = Control(kSave);
  ASSERT_EQ(save->node, nullptr);
  before = Commits();
  EXPECT_EQ(CtlDispatchCommand(ctx(), page(), save, MAKEWPARAM(kSave, BN_CLICKED), 0), 1);
  EXPECT_EQ(Commits(), before);

  // Note 0 paints "..." in the middle of the face; the save button, listed without a note
  // (0xFFFF), paints its own caption; without one it paints no text, and a value picture
  // of its option sits in the middle.
  const std::vector<COLORREF> dots = Draw(Control(kCustomSize));
  EXPECT_GT(Ink(dots, width_ / 2 - 6, width_ / 2 + 6), 0);
  EXPECT_GT(Ink(Draw(save), 4, width_ - 4), 0);
  SetWindowTextW(save->hwnd, u"");
  EXPECT_EQ(Ink(Draw(save), 4, width_ - 4), 0);
  static const ValueEntry checkPicture{0, 7003, 0};
  OptionNode pictures{};
  pictures.type = 1;
  pictures.values = reinterpret_cast<std::uint64_t>(&checkPicture);
  save->node = &pictures;
  const std::vector<COLORREF> centred = Draw(save);
  save->node = nullptr;
  RECT client{};
  GetClientRect(save->hwnd, &client);
  const int x = client.right / 2 - client.bottom / 2;
  EXPECT_GT(Ink(centred, x, x + 16), 0);
  EXPECT_EQ(Ink(centred, 4, x - 1), 0);
  EXPECT_EQ(Ink(centred, x + 17, width_ - 4), 0);
  SetWindowTextW(save->hwnd, u"Save...");
}

TEST_F(ButtonControlsTest, APictureOfTheTraysSelectsThroughTheCombo) {
  ASSERT_NE(OpenPage(1002), nullptr);
  ItmSetValue(ctx(), ITM_dmDefaultSource, 150);
  CtlSelectComboEntryByData(ctx(), page(), 2007, 13261);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmDefaultSource), 13261u);
  CtlSelectComboEntryByData(ctx(), page(), 2007, 1);  // no entry holds it
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmDefaultSource), 13261u);
}

}  // namespace
}  // namespace zunt::test
