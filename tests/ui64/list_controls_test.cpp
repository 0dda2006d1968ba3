// The list controls on the sample's pages, opened as the sheets open them: entries from
// the option's values, the selection following the item, refused and repeated choices,
// the check list's toggle and the hints of a dropped list.
#include "context/feature_modules.h"
#include "description/image.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_kinds.h"
#include "kinds/list_controls.h"
#include "page_fixture.h"

#include "controls/wincontrols.h"
#include "controls/zuntscript.h"
#include "dialogs/msgbox.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Control ids: the first two are on page 1002, the third on page 1003.
constexpr std::uint16_t kPaperSize = 2017, kInputTray = 2007, kHeaderFooter = 2640;
// Item values as the combo entries carry them in their item data. kRoll2 doubles as the id of the
// string that labels its entry.
constexpr std::uint16_t kA2 = 39, kManual = 4, kRoll1 = 13260, kRoll2 = 13261, kCoated = 13303;

// Opens a real page and drives its controls with window messages, then compares three things: what
// the list shows, what the item holds, and how many option actions ran.
class ListControlsTest : public PageTest {
 public:
 protected:
  LRESULT Selected(std::uint16_t id) { return SendMessageW(Window(id), CB_GETCURSEL, 0, 0); }
  // Gives -1 without a selection, so a cleared combo can't be mistaken for an entry whose data is
  // 0.
  LRESULT SelectedData(std::uint16_t id) {
    const LRESULT at = Selected(id);
    return at < 0 ? -1 : SendMessageW(Window(id), CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  }
  // Searches by item data, not by text, and returns the first match. With -1 for a missing value,
  // Choose would clear the selection, so a value passed to Choose must have an entry.
  LRESULT EntryOf(std::uint16_t id, LPARAM value) {
    for (LRESULT i = 0; i < SendMessageW(Window(id), CB_GETCOUNT, 0, 0); ++i)
      if (SendMessageW(Window(id), CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) return i;
    return -1;
  }
  // The value commits, heard as the option actions each runs (module event 47).
  static long actionRuns_;
  // Static because the module's event slot takes a plain function. The counter is therefore static
  // too and runs on across tests, so only differences from a noted start mean anything.
  static std::int32_t CountActions(DriverContext*, std::uint32_t event, void*, void*) {
    if (event == 47) ++actionRuns_;
    return 0;
  }
  // Takes over the event slot of the first module entry; commits made before this call are not
  // counted.
  void HearCommits() { ctx()->work->modules->entries[0].event = CountActions; }
  long runsAtStart_ = 0;
  // A person's choice of the entry holding `value`, told to the page.
  void Choose(std::uint16_t id, LPARAM value) {
    // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the notification has to follow
    // separately.
    SendMessageW(Window(id), CB_SETCURSEL, static_cast<WPARAM>(EntryOf(id, value)), 0);
    Notify(id, CBN_SELCHANGE);
  }
};
long ListControlsTest::actionRuns_ = 0;

TEST_F(ListControlsTest, TheCombosOfThePaperPageShowTheirValues) {
  ASSERT_NE(OpenPage(1002), nullptr);
  // Every offered value has its entry, labelled by its string.
  EXPECT_GT(SendMessageW(Window(kPaperSize), CB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessageW(Window(kInputTray), CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SelectedData(kInputTray), static_cast<LRESULT>(ItmGetValue(ctx(), ITM_dmDefaultSource)));
  EXPECT_EQ(SelectedData(kPaperSize), static_cast<LRESULT>(ItmGetValue(ctx(), ITM_dmPaperSize)));
  WCHAR text[64]{};
  SendMessageW(Window(kInputTray), CB_GETLBTEXT, static_cast<WPARAM>(EntryOf(kInputTray, kRoll2)),
               reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), Load(kRoll2, false));
}

// The cases share one open page and run in order. Each act disturbs a list or item, and its check
// also puts back what later cases rely on, mostly by initialising the control again.
TEST_F(ListControlsTest, ListsAsTheirItemsAndChoicesDecide) {
  ASSERT_NE(OpenPage(1002), nullptr);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  };
  HearCommits();
  // The value commits since the case began.
  auto commits = [&] { return actionRuns_ - runsAtStart_; };
  const Case cases[] = {
      {"a value list starting with 0 gives an empty list and no selection",
       [&] {
         // A lone terminator: value 0 ends the list, so no entry comes before it.
         static const ValueEntry end{0, 0, 0};
         static OptionNode empty{};
         empty.type = 1;
         empty.values = reinterpret_cast<std::uint64_t>(&end);
         ControlRecord* c = Control(kInputTray);
         const void* kept = c->node;
         c->node = &empty;
         CtlInitControl(ctx(), page(), c);
         // The real node returns before the check, whose second initialisation refills the list
         // from it.
         c->node = kept;
       },
       [&] {
         EXPECT_EQ(SendMessageW(Window(kInputTray), CB_GETCOUNT, 0, 0), 0);
         EXPECT_EQ(Selected(kInputTray), CB_ERR);
         CtlInitControl(ctx(), page(), Control(kInputTray));  // back as it was
       }},
      {"a value without an entry: kind 43 shows no selection",
       [&] {
         ControlRecord* c = Control(kInputTray);
         c->kind = 43;
         // With the selected entry deleted, the item keeps a value that no entry holds.
         SendMessageW(c->hwnd, CB_DELETESTRING, static_cast<WPARAM>(Selected(kInputTray)), 0);
         CtlRefreshControl(ctx(), page(), c);
         c->kind = 48;
       },
       [&] {
         EXPECT_EQ(Selected(kInputTray), CB_ERR);
         CtlInitControl(ctx(), page(), Control(kInputTray));
       }},
      {"a value without an entry: kind 48 keeps its old selection",
       [&] {
         ControlRecord* c = Control(kInputTray);
         const LRESULT at = Selected(kInputTray);
         // Only the data changes here; the entry stays, so its index is still valid and can remain
         // selected.
         SendMessageW(c->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(at), 1);  // the entry no longer holds it
         c->item->flags |= 1;
         CtlRefreshControl(ctx(), page(), c);
         c->item->flags &= ~std::uint64_t{3};
         EXPECT_EQ(Selected(kInputTray), at);
       },
       [&] { CtlInitControl(ctx(), page(), Control(kInputTray)); }},
      {"choosing the current value again reruns the alerts",
       [&] { Choose(kInputTray, static_cast<LPARAM>(ItmGetValue(ctx(), ITM_dmDefaultSource))); },
       [&] {
         // One commit although the value is the same: a repeated choice is not dropped.
         EXPECT_EQ(commits(), 1);
       }},
      {"a disabled value is refused with the control's message",
       [&] {
         // Coated media together with roll 1 makes the manual tray a disabled value, which the
         // refused choice below needs.
         ItmSetValue(ctx(), ITM_zdmMediaType, kCoated);
         ItmSetValue(ctx(), ITM_dmDefaultSource, kRoll1);
         CtlRefreshControl(ctx(), page(), Control(kInputTray));
         // Emptied so that record 0 is the box raised by this choice.
         ZuntUserClearMessageBoxRecords();
         Choose(kInputTray, kManual);
       },
       [&] {
         ZUNT_MESSAGEBOX_RECORD box{};
         ASSERT_TRUE(ZuntUserMessageBoxRecord(0, &box));
         EXPECT_EQ(std::u16string(box.caption), u"Information");
         EXPECT_EQ(std::u16string(box.text), Load(10061, false));
         EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
         EXPECT_EQ(ItmGetValue(ctx(), ITM_dmDefaultSource), kRoll1);
         // Choose had already moved the combo to kManual, so the refusal must move the selection
         // back as well as leave the item alone.
         EXPECT_EQ(SelectedData(kInputTray), kRoll1);
         // The ItmSetValue calls in the act are not counted either; only a choice that is accepted
         // runs the actions.
         EXPECT_EQ(commits(), 0);
         ItmSetValue(ctx(), ITM_zdmMediaType, ItmGetShadowValue(ctx(), ITM_zdmMediaType));
       }},
      {"a new value is committed",
       [&] { Choose(kInputTray, kRoll2); },
       [&] {
         // The case before left kRoll1 in the item, so kRoll2 is a real change.
         EXPECT_EQ(ItmGetValue(ctx(), ITM_dmDefaultSource), kRoll2);
         EXPECT_EQ(commits(), 1);
       }},
      {"a choice while another page is current is ignored",
       [&] {
         // The notification still comes from page 1002, which no longer matches the current page.
         ctx()->currentPage = 1003;
         Choose(kPaperSize, kA2);
         ctx()->currentPage = 1002;
       },
       [&] {
         EXPECT_NE(ItmGetValue(ctx(), ITM_dmPaperSize), kA2);
         // The combo itself still shows A2, so it is filled again from the unchanged item.
         CtlInitControl(ctx(), page(), Control(kPaperSize));
       }},
      {"a negative 16-bit value selects the entry of its low 16 bits",
       [&] {
         ControlRecord* c = Control(kPaperSize);
         ItemDescriptor* kept = c->item;
         c->item = ItmFindDescriptor(ctx(), ITM_dmCopies);  // a signed 16-bit item without a map
         // Raw 0xFFFF reads as -1 in a signed 16-bit item. Its low 16 bits are 65535, the data
         // given to entry 3, so index 3 is selected; comparing -1 unmasked would find nothing.
         SendMessageW(c->hwnd, CB_SETITEMDATA, 3, 0xFFFF);
         ItmSetRawValue(ctx(), ITM_dmCopies, 0xFFFFu);
         CtlSelectComboByValue(ctx(), page(), c);
         c->item = kept;
       },
       [&] {
         EXPECT_EQ(Selected(kPaperSize), 3);
         ItmSetRawValue(ctx(), ITM_dmCopies, 1);
         CtlInitControl(ctx(), page(), Control(kPaperSize));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Noted afresh for each case, since earlier cases have already added commits.
    runsAtStart_ = actionRuns_;
    c.act();
    c.check();
  }
}

// The sheet is marked once per button release, even when nothing is selected and no item changes.
TEST_F(ListControlsTest, TheCheckListTogglesWithoutAlertsAndAlwaysMarksTheSheet) {
  ASSERT_NE(OpenPage(1003), nullptr);
  ControlRecord* list = Control(kHeaderFooter);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0), 3);
  const struct {
    const char* what;
    LRESULT select;      // the entry selected, -1 none
    std::uint64_t date;  // zdmHFFuncSelectDate afterwards, from 0
  } rows[] = {{"entry 0 selected toggles its item", 0, 1}, {"no selection toggles nothing", -1, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ItmSetValue(ctx(), ITM_zdmHFFuncSelectDate, 0);
    sheetChanged_ = 0;
    HearCommits();
    const long commits = actionRuns_;
    // An index of -1 clears the list's selection.
    SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(row.select), 0);
    EXPECT_EQ(CtlDispatchMessage(ctx(), page(), list, WM_LBUTTONUP, 0, 0), 0);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmHFFuncSelectDate), row.date);
    EXPECT_EQ(sheetChanged_, 1);
    EXPECT_EQ(actionRuns_, commits);
  }
}

TEST_F(ListControlsTest, TheDroppedPaperListShowsEachEntrysHint) {
  ASSERT_NE(OpenPage(1002), nullptr);
  HWND paper = Window(kPaperSize);
  // The order goes down the list and back up, so each hint must replace the one before.
  for (int entry : {2, 5, 1}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(ZuntScriptHover(paper, entry));
    Pump();
    EXPECT_TRUE(SendMessageW(paper, CB_GETDROPPEDSTATE, 0, 0));
    // The entry's hint waits for its timer.
    EXPECT_EQ(ctx()->work->frame.hoverControl, kPaperSize);
    // The key is the entry's index in the list, not its paper value.
    EXPECT_EQ(ctx()->work->frame.hoverKey, entry);
    EXPECT_NE(ctx()->work->frame.hoverPopup, nullptr);
  }
  ZuntScriptPressKey(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(SendMessageW(paper, CB_GETDROPPEDSTATE, 0, 0));
}

}  // namespace
}  // namespace zunt::test
