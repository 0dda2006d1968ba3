// The note icons of the sample's Paper page: A1 in landscape greys the orientation, whose
// buttons then carry an icon; a click on it tells why, or, for a locked control, shows the
// lock note, in a box captioned with the printer name.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "person_fixture.h"
#include "sheets/page_dialog.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

constexpr std::uint16_t kPortraitButton = 20, kLandscape = 21, kPaperA1 = 38;
constexpr std::uint16_t kOrientationNote = 10063, kBypassNote = 10061;

class NoteIconsTest : public PersonPageTest {
 protected:
  void SetUp() override {
    PersonPageTest::SetUp();
    ShowWindow(window_, SW_SHOW);
    ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA1);
    ItmSetValue(ctx(), ITM_dmOrientation, kLandscape);
    UiRefreshPage(ctx(), page_, 1);
    Pump();
  }
  // The icon the refresh put beside a control: a window of the page that carries the
  // control's record and is not the control.
  HWND IconOf(const ControlRecord* control) {
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control) && child != control->hwnd)
        return child;
    return nullptr;
  }
  void Click(HWND window) {
    RECT box{};
    GetWindowRect(window, &box);
    ZuntUserMouseMove((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    Pump();
    ZuntUserMouseButton(VK_LBUTTON, TRUE);
    Pump();
    ZuntUserMouseButton(VK_LBUTTON, FALSE);
    Pump();
  }
};

TEST_F(NoteIconsTest, AClickOnTheIconShowsTheNoteOrTheLockNote) {
  ControlRecord* portrait = Control(kPortraitButton);
  ASSERT_NE(portrait, nullptr);
  ASSERT_FALSE(IsWindowEnabled(portrait->hwnd));
  HWND icon = IconOf(portrait);
  ASSERT_NE(icon, nullptr);
  const struct {
    const char* what;
    bool locked;
    std::uint16_t shown;
  } cases[] = {
      {"a greyed control tells why", false, kOrientationNote},
      {"a locked control shows its lock note", true, kBypassNote},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    portrait->lockNoteId = c.locked ? kBypassNote : 0;
    portrait->runtimeMarks = c.locked ? portrait->runtimeMarks | 1u : portrait->runtimeMarks & ~1u;
    person_.boxes.clear();
    person_.captions.clear();
    Click(icon);
    ASSERT_EQ(person_.boxes.size(), 1u);
    EXPECT_EQ(person_.boxes[0], String(c.shown));
    EXPECT_EQ(person_.captions[0], std::u16string(ctx()->work->printerName));
  }
  // Portrait again: the orientation is free, and its icon goes.
  portrait->lockNoteId = 0;
  portrait->runtimeMarks &= ~1u;
  ItmSetValue(ctx(), ITM_dmOrientation, kPortraitButton);
  UiRefreshPage(ctx(), page_, 1);
  Pump();
  EXPECT_EQ(IconOf(portrait), nullptr);
  EXPECT_FALSE(IsWindow(icon));
}

}  // namespace
}  // namespace zunt::test
