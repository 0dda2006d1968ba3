// The page refresh: on the sample's Paper page a hand change under a selected preset drops
// the selection and a refresh asked for while one runs does nothing; on a page of the
// test's own, greyed controls get their notes, the focus leaves a greyed control and a pass
// with nothing to do asks no rule.
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/page_finders.h"
#include "rules/control_rules.h"
#include "sheets/page_dialog.h"
#include "ui_fixture.h"

#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

using SheetRefreshTest = UiTest;

TEST_F(SheetRefreshTest, AHandChangeUnderAPresetSelectsNoPreset) {
  UiPrepareSheetTables(ctx());
  PageRecord* paper = CtxFindPage(ctx(), 1002);
  ASSERT_NE(paper, nullptr);
  HWND window = CreateWindowExW(0, u"Static", u"page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  paper->hwnd = window;
  const struct {
    const char* what;
    std::uint16_t changed;  // the item written by hand, 0 for none
    bool nested;            // the refresh is asked for while another runs
    std::uint64_t preset;   // zdmPresetNo's option value after the refresh
  } rows[] = {
      {"the copies changed", ITM_dmCopies, false, 118},
      {"the preset name alone", ITM_wdmPresetName, false, 121},
      {"nothing changed", 0, false, 121},
      {"a nested refresh", ITM_dmCopies, true, 121},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ItmSetValue(ctx(), ITM_zdmPresetNo, 121);
    UiClearItemChangeMarks(ctx());
    if (row.changed) {
      ItemDescriptor* item = ItmFindDescriptor(ctx(), row.changed);
      ASSERT_NE(item, nullptr);
      ItmWriteMember(ctx(), item, ItmGetRawValue(ctx(), row.changed));
    }
    ctx()->work->frame.refreshing = row.nested ? 1 : 0;
    UiRefreshPage(ctx(), paper, 0);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmPresetNo), row.preset);
    ctx()->work->frame.refreshing = 0;
  }
  paper->hwnd = nullptr;
  DestroyWindow(window);
}

// The greyed state of each control as a feature module decides it (module event 3), and
// how often the rules were asked.
struct Greying {
  std::vector<std::uint16_t> greyed;  // control ids
  int asked = 0;
};
Greying* g_greying = nullptr;

std::int32_t DecideState(DriverContext*, std::uint32_t event, void* data, void*) {
  if (event != 3 || !g_greying) return 0;
  auto* asked = static_cast<ControlStateEvent*>(data);
  ++g_greying->asked;
  const bool greyed = std::find(g_greying->greyed.begin(), g_greying->greyed.end(), asked->controlId) !=
                      g_greying->greyed.end();
  asked->control->state = static_cast<std::uint16_t>((asked->control->state & ~0xCu) | (greyed ? 4u : 0u));
  return 1;
}

RECT InPage(HWND page, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The note icon of a control: the page's child that carries the record but not its id.
HWND NoteIcon(HWND page, const ControlRecord& control) {
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(&control) &&
        GetDlgCtrlID(child) != control.controlId)
      return child;
  return nullptr;
}

TEST_F(SheetRefreshTest, GreyedControlsGetTheirNoteTheFocusMovesOnAndAnIdlePassAsksNoRule) {
  Greying greying;
  g_greying = &greying;
  UcfModuleEntry module{};
  module.event = DecideState;
  UcfModuleHolder holder{&module, 1};
  UcfModuleHolder* saved = ctx()->work->modules;
  ctx()->work->modules = &holder;

  HWND window = CreateWindowExW(0, u"Static", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // A short field and a tall list with notes, and two fields without.
  const struct {
    std::uint16_t id;
    std::uint16_t note;
    RECT r;
  } made[] = {{2401, 10026, {60, 40, 160, 54}},
              {2402, 10024, {60, 80, 160, 110}},
              {2403, 0, {60, 130, 160, 144}},
              {2404, 0, {60, 160, 160, 174}}};
  std::array<ControlRecord, 4> controls{};
  PageRecord page{};
  page.pageId = 4090;
  page.hwnd = window;
  page.controls = controls.data();
  page.controlCount = static_cast<std::int16_t>(controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    controls[i].controlId = made[i].id;
    controls[i].kind = 61;
    controls[i].messageId = made[i].note;
    const RECT& r = made[i].r;
    controls[i].hwnd = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(made[i].id)), nullptr, nullptr);
    ASSERT_NE(controls[i].hwnd, nullptr);
  }

  const struct {
    const char* what;
    std::vector<std::uint16_t> greyed;
    std::uint16_t focus;      // the control focused before the pass
    int full;
    std::vector<RECT> icons;  // of the controls; an empty rectangle for none
    std::uint16_t focusAfter;
    bool rulesAsked;
  } rows[] = {
      {"the short field greyed: a 20 x 20 note at its left, aligned with its bottom", {2401}, 2403, 1,
       {{40, 34, 60, 54}, {}, {}, {}}, 2403, true},
      {"the tall list greyed too: its note aligned with its top", {2401, 2402}, 2403, 1,
       {{40, 34, 60, 54}, {40, 80, 60, 100}, {}, {}}, 2403, true},
      {"both enabled again: the notes go", {}, 2403, 1, {{}, {}, {}, {}}, 2403, true},
      {"the focused field greyed: the focus moves to the next enabled sibling", {2403}, 2403, 1,
       {{}, {}, {}, {}}, 2404, true},
      {"the last one greyed with the focus: the search wraps to the first", {2403, 2404}, 2404, 1,
       {{}, {}, {}, {}}, 2401, true},
      {"an idle partial pass asks no rule and changes nothing", {2402}, 2401, 0, {{}, {}, {}, {}}, 2401, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    greying.greyed = row.greyed;
    greying.asked = 0;
    SetFocus(GetDlgItem(window, row.focus));
    // Everything painted: only the rules' answers and the items can call for work.
    for (const ControlRecord& c : controls) ValidateRect(c.hwnd, nullptr);
    ValidateRect(window, nullptr);
    UiClearItemChangeMarks(ctx());
    ctx()->work->changed = 0;
    UiRefreshPage(ctx(), &page, row.full);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      HWND icon = NoteIcon(window, controls[i]);
      if (IsRectEmpty(&row.icons[i])) {
        EXPECT_EQ(icon, nullptr) << i;
        continue;
      }
      ASSERT_NE(icon, nullptr) << i;
      const RECT r = InPage(window, icon);
      EXPECT_EQ(r.left, row.icons[i].left) << i;
      EXPECT_EQ(r.top, row.icons[i].top) << i;
      EXPECT_EQ(r.right, row.icons[i].right) << i;
      EXPECT_EQ(r.bottom, row.icons[i].bottom) << i;
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(window, row.focusAfter));
    EXPECT_EQ(greying.asked > 0, row.rulesAsked) << greying.asked;
  }
  ctx()->work->modules = saved;
  g_greying = nullptr;
  DestroyWindow(window);
}

}  // namespace
}  // namespace zunt::test
