// The context's tables made ready for the sheets of the sample printer: refresh classes,
// control flags, shared UI numbers, the preset map and the aliases, as the first page of a
// sheet prepares them.
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/page_finders.h"
#include "language/display_text.h"
#include "sheets/page_dialog.h"
#include "ui_fixture.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Checks what UiPrepareSheetTables leaves in the context's item descriptors and control records.
// Control finds a record by page and control number, and UpdatesOfWriting turns one item write
// into the refresh classes it requests. Both tests prepare the tables before they read flags,
// nodes or converted values, and the cases of the first test share one context, so a value one
// case writes is still there for the cases after it.
class SheetTablesTest : public UiTest {
 protected:
  ControlRecord* Control(std::uint16_t page, std::uint16_t control) {
    PageRecord* record = CtxFindPage(ctx(), page);
    return record ? CtxFindControl(ctx(), record, control) : nullptr;
  }
  // The pending-update word after one write of the item.
  std::uint32_t UpdatesOfWriting(std::uint16_t item) {
    // All 32 bits are cleared first, so the word returned holds only what this write asked for.
    CtxClearPendingUpdates(ctx(), 0xFFFFFFFFu);
    ItemDescriptor* d = ItmFindDescriptor(ctx(), item);
    EXPECT_NE(d, nullptr) << item;
    // The value just read is written back, so a request has to come from the write itself and not
    // from a changed setting. The null test is needed because EXPECT_NE reports a missing
    // descriptor but does not leave the method.
    if (d) ItmWriteMember(ctx(), d, ItmGetRawValue(ctx(), item));
    return static_cast<std::uint32_t>(CtxGetPendingUpdates(ctx()));
  }
};

// Bits 16, 17 and 24 make 0x01030000. The checks mask with bit 20 added, 0x01130000, so they also
// fail when that bit is set or clear against the rule.
constexpr std::uint32_t kTrayClasses = (1u << 16) | (1u << 17) | (1u << 24);

TEST_F(SheetTablesTest, PreparedTablesFollowTheSheetsRules) {
  UiPrepareSheetTables(ctx());
  const struct {
    const char* what;
    std::function<void()> check;
  } cases[] = {
      {"a paper, tray or option change rebuilds the finishing lists",
       [&] {
         for (std::uint16_t item : {ITM_dmPaperSize, ITM_dmOrientation, std::uint16_t{10175}, std::uint16_t{10143},
                                    std::uint16_t{10290}})
           EXPECT_EQ(UpdatesOfWriting(item) & (kTrayClasses | (1u << 20)), kTrayClasses) << item;
       }},
      {"the remote and hard-disk outputs also rebuild the print-type lists",
       [&] {
         for (std::uint16_t item : {std::uint16_t{10062}, std::uint16_t{10070}})
           EXPECT_EQ(UpdatesOfWriting(item) & (kTrayClasses | (1u << 20)), kTrayClasses | (1u << 20)) << item;
       }},
      {"an item outside the table requests nothing",
       [&] { EXPECT_EQ(UpdatesOfWriting(ITM_dmCopies) & 0x011F0000u, 0u); }},
      {"margins are lengths in the display unit",
       [&] {
         for (std::uint16_t item : {std::uint16_t{96}, std::uint16_t{99}, std::uint16_t{692}})
           EXPECT_NE(ItmFindDescriptor(ctx(), item)->uiFlags & 0x80000000u, 0u) << item;
         EXPECT_EQ(ItmFindDescriptor(ctx(), ITM_dmCopies)->uiFlags, 0u);
       }},
      {"wdmNUPType and zdmNUPType are one member",
       [&] {
         // Each direction writes a different number, 3 and then 1, so the second read cannot pass
         // on what the first write left.
         ItmSetRawValue(ctx(), 954, 3);
         EXPECT_EQ(ItmGetRawValue(ctx(), 92), 3u);
         ItmSetRawValue(ctx(), 92, 1);
         EXPECT_EQ(ItmGetRawValue(ctx(), 954), 1u);
       }},
      {"the preset selectors of every page show zdmPresetNo",
       [&] {
         const ControlRecord* source = Control(1002, 2036);
         ASSERT_NE(source, nullptr);
         for (auto [page, control] : {std::pair{1003, 2078}, std::pair{1004, 2095}, std::pair{1005, 2109}}) {
           const ControlRecord* target = Control(static_cast<std::uint16_t>(page), static_cast<std::uint16_t>(control));
           ASSERT_NE(target, nullptr) << control;
           EXPECT_EQ(target->nodeId, source->nodeId) << control;
         }
         EXPECT_EQ(Control(1001, 2408)->nodeId, Control(1007, 2145)->nodeId);
       }},
      {"a stored 255 is no preset (118), and 118 is stored as 255",
       [&] {
         // Raw access bypasses the conversion between stored and shown numbers: a stored 0xFF
         // reads as 118, and 121 is stored as 2.
         ItmSetRawValue(ctx(), ITM_zdmPresetNo, 0xFF);
         EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmPresetNo), 118u);
         ItmSetValue(ctx(), ITM_zdmPresetNo, 121);
         EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmPresetNo), 2u);
         ItmSetValue(ctx(), ITM_zdmPresetNo, 118);
         // Only the low byte is compared, so a stored byte read back with its sign extended still
         // matches.
         EXPECT_EQ(static_cast<std::uint8_t>(ItmGetRawValue(ctx(), ITM_zdmPresetNo)), 0xFF);
       }},
      {"no preset is not shown as the string of the same number",
       [&] {
         ItmSetValue(ctx(), ITM_zdmPresetNo, 118);
         WCHAR text[128]{};
         ItmFormatNodeValue(ctx(), ITM_zdmPresetNo, text, 128);
         EXPECT_NE(std::u16string(text), Load(118, true));
       }},
      {"the preset name and comment belong to the preset",
       [&] {
         for (std::uint16_t item : {ITM_wdmPresetName, ITM_wdmPresetComment})
           EXPECT_EQ(ItmFindDescriptor(ctx(), item)->flags & 0xC, 0x4u) << item;
       }},
      {"the save buttons act as the preset-store command, the numeric fields ignore the arrows",
       [&] {
         // Each row carries its own bit, 25 for the buttons and 21 for the numeric fields, so one
         // loop checks both rules.
         for (auto [page, control, bit] : {std::tuple{1002, 2038, 25}, std::tuple{1003, 2080, 25},
                                           std::tuple{1002, 2419, 21}, std::tuple{1003, 2470, 21}}) {
           const ControlRecord* c = Control(static_cast<std::uint16_t>(page), static_cast<std::uint16_t>(control));
           ASSERT_NE(c, nullptr) << control;
           EXPECT_NE(c->flags & (1u << bit), 0u) << control;
         }
       }},
      {"the preselected lists are not rebuilt for a state change",
       [&] {
         for (auto [page, control] : {std::pair{1002, 2036}, std::pair{1003, 2078}})
           EXPECT_NE(Control(static_cast<std::uint16_t>(page), static_cast<std::uint16_t>(control))->flags & (1u << 26),
                     0u)
               << control;
       }},
      {"the version text of the preferences raises the module event",
       [&] {
         const ControlRecord* version = Control(1025, 2361);
         ASSERT_NE(version, nullptr);
         EXPECT_NE(version->flags & (1u << 29), 0u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed ASSERT inside a check returns from that lambda only, so the later cases still run.
    c.check();
  }
}

// Counterpart of the last case above: with item 718 set before the tables are prepared, the same
// control must come out without bit 29.
TEST_F(SheetTablesTest, TheDeviceSheetsVersionTextKeepsOrdinaryHelp) {
  ItmSetRawValue(ctx(), 718, 1);  // the device-sheet environment flag
  UiPrepareSheetTables(ctx());
  const ControlRecord* version = Control(1025, 2361);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->flags & (1u << 29), 0u);
}

}  // namespace
}  // namespace zunt::test
