// The value commit on the sample's Paper page: the option's alerts asked as message boxes
// answered by a person, the value kept or put back, the answer's actions, the module
// events, the deferred alert of a numeric field, the preset selection a rule changes and
// the rule sub-dialog that opens once.
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/page_finders.h"
#include "language/resource_strings.h"
#include "person_fixture.h"
#include "rules/condition_slots.h"
#include "settingsfiles/presets.h"
#include "sheets/page_dialog.h"
#include "sheets/property_sheets.h"
#include "sheets/value_commit.h"

#include "dialogs/msgbox.h"
#include "user/winuser.h"

#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {
constexpr std::uint16_t kPaperA0 = 13036, kPaperA2 = 39, kPaperCustom = 66;
constexpr std::uint16_t kTrayAuto = 150, kTrayManual = 4;
constexpr std::uint16_t k600Dpi = 600, k300Dpi = 300;
constexpr std::uint16_t kMediaPlain = 13300, kMediaCoated = 13303;

class ValueCommitTest : public PersonPageTest {
 protected:
  std::uintptr_t FirstAlertMessage(std::uint16_t item) {
    const ConditionRecord* record = RuleNodeConditions(NodeOf(ctx(), item));
    const auto* alert = record ? DescLink<AlertEntry>(record->alerts) : nullptr;
    return alert ? alert->messageId : 0;
  }
};

TEST_F(ValueCommitTest, AlertsKeepOrRefuseByButtonsIconAndAnswer) {
  const MessageTable* sample = ctx()->messages;
  // The sample's rows, one without the quality message, and one that makes it a print
  // method's message.
  std::vector<MessageRow> withoutRow, printMethod;
  for (std::int64_t i = 0; i < sample->count; ++i) {
    if (sample->rows[i].node != 501) withoutRow.push_back(sample->rows[i]);
    printMethod.push_back(sample->rows[i]);
    if (printMethod.back().node == 501) printMethod.back().stringId = 10011;
  }
  const MessageTable noRowTable{static_cast<std::int64_t>(withoutRow.size()), withoutRow.data()};
  const MessageTable methodTable{static_cast<std::int64_t>(printMethod.size()), printMethod.data()};
  const struct {
    const char* what;
    std::uint16_t item;  // the option committed
    std::uint64_t before, value;
    std::uint16_t tray;
    const MessageTable* messages;
    std::uint64_t method;  // zdmPrnMethod
    int answer;
    std::uint16_t message;  // string of the box shown, 0 for none
    int result;
    std::uint64_t after;
  } rows[] = {
      {"OK/Cancel answered Cancel: the old value back", ITM_dmPrintQuality, k300Dpi, k600Dpi, kTrayAuto, sample, 0,
       IDCANCEL, 10038, 1, k300Dpi},
      {"OK/Cancel answered OK: kept (the answer's actions then lower it)", ITM_dmPrintQuality, k300Dpi, k600Dpi,
       kTrayAuto, sample, 0, IDOK, 10038, 0, k300Dpi},
      {"information with OK keeps", ITM_dmDefaultSource, kTrayAuto, kTrayManual, kTrayAuto, sample, 0, IDOK, 10040, 0,
       kTrayManual},
      {"warning with OK refuses", ITM_zdmMediaType, kMediaPlain, kMediaCoated, kTrayManual, sample, 0, IDOK, 10061, 1,
       kMediaPlain},
      {"no message row: no box, answer 0 refuses", ITM_dmPrintQuality, k300Dpi, k600Dpi, kTrayAuto, &noRowTable, 0,
       IDOK, 0, 1, k300Dpi},
      {"a print method's alert runs its answer and keeps", ITM_dmPrintQuality, k300Dpi, k600Dpi, kTrayAuto,
       &methodTable, 56, IDCANCEL, 10011, 0, k600Dpi},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ctx()->messages = row.messages;
    ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA0);
    ItmSetValue(ctx(), ITM_dmDefaultSource, row.tray);
    ItmSetValue(ctx(), ITM_zdmPrnMethod, row.method);
    ItmSetValue(ctx(), row.item, row.before);
    person_.answers = {row.answer};
    person_.boxes.clear();
    ears_.events.clear();
    ears_.refusedWith.clear();
    EXPECT_EQ(UiCommitControlValueAs(ctx(), page_, OptionOf(row.item), row.value), row.result);
    EXPECT_EQ(ItmGetValue(ctx(), row.item), row.after);
    if (row.message) {
      ASSERT_EQ(person_.boxes.size(), 1u);
      EXPECT_EQ(person_.boxes[0], String(row.message));
    } else {
      EXPECT_TRUE(person_.boxes.empty());
    }
    // A refusal raises event 42 and tells the modules which message refused it.
    EXPECT_EQ(ears_.events[42], row.result);
    if (row.result) {
      ASSERT_EQ(ears_.refusedWith.size(), 1u);
      EXPECT_EQ(ears_.refusedWith[0], FirstAlertMessage(row.item));
    }
  }
  ctx()->messages = sample;
  ItmSetValue(ctx(), ITM_zdmPrnMethod, 0);
}

TEST_F(ValueCommitTest, ANumericFieldsWarningPutsTheOldValueBackThenShowsTheBox) {
  ControlRecord* copies = Control(2030);
  ASSERT_NE(copies, nullptr);
  ASSERT_EQ(copies->kind, 63);
  ItmSetValue(ctx(), ITM_dmCopies, 5);
  person_.answers = {IDOK};
  EXPECT_EQ(UiCommitControlValueAs(ctx(), page_, copies, 150), 1);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmCopies), 5u);
  EXPECT_TRUE(person_.boxes.empty());
  Pump();
  ASSERT_EQ(person_.boxes.size(), 1u);
  EXPECT_EQ(person_.boxes[0], String(10039));
  EXPECT_EQ(GetFocus(), copies->hwnd);
}

TEST_F(ValueCommitTest, ARuleThatDropsThePresetClearsItsNameAndComment) {
  ItmSetValue(ctx(), ITM_zdmPresetNo, 121);
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetName), u"Site plans");
  ears_.onActions = [](DriverContext* c) { ItmSetValue(c, ITM_zdmPresetNo, 118); };
  ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA0);
  ControlRecord* paper = Control(2017);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(UiCommitControlValueAs(ctx(), page_, paper, kPaperA2), 0);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmPresetNo), 118u);
  WCHAR name[64] = {};
  ItmGetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetName), name, 64);
  EXPECT_EQ(std::u16string(name), u"");
  // Every commit without an alert passes the control's built-in function (0) to the modules.
  EXPECT_EQ(ears_.notified, std::vector<std::uint16_t>{0});
}

TEST_F(ValueCommitTest, ARuleSubDialogOpensOnceAndItsCancelUndoesItsChanges) {
  ControlRecord* paper = Control(2017);
  ASSERT_NE(paper, nullptr);
  ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA2);
  ItmSetValue(ctx(), ITM_dmCopies, 2);
  person_.inDialog = [&](HWND) {
    // Inside the custom-size dialog: the paper committed again, and the copies changed.
    EXPECT_EQ(UiCommitControlValueAs(ctx(), page_, paper, kPaperCustom), 0);
    ItmSetValue(ctx(), ITM_dmCopies, 7);
  };
  person_.dialogButton = IDCANCEL;
  const std::int32_t depth = ctx()->work->snapshotDepth;
  EXPECT_EQ(UiCommitControlValueAs(ctx(), page_, paper, kPaperCustom), 0);
  EXPECT_EQ(person_.dialogs, 1);
  EXPECT_EQ(ears_.events[34], 1);
  EXPECT_EQ(ears_.events[35], 0);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmCopies), 2u);
  EXPECT_EQ(ctx()->currentPage, 1002);
  EXPECT_EQ(ctx()->work->snapshotDepth, depth);
  // The dialog's end cleared the guard: the next choice opens it again, and OK keeps.
  person_.inDialog = [&](HWND) { ItmSetValue(ctx(), ITM_dmCopies, 7); };
  person_.dialogButton = IDOK;
  EXPECT_EQ(UiCommitControlValueAs(ctx(), page_, paper, kPaperCustom), 0);
  EXPECT_EQ(person_.dialogs, 2);
  EXPECT_EQ(ears_.events[35], 1);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmCopies), 7u);
}

}  // namespace
}  // namespace zunt::test
