// Model predicates and control state on bare contexts with a zeroed record, and on
// contexts with the sample description for the rule-driven answers.
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/name_tables.h"
#include "model/fit_paper.h"
#include "paper/paper_items.h"
#include "paper/permitted_values.h"
#include "printer/printer_info.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"
#include "rules_test_support.h"

#include "base/machine.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

namespace zunt::test {
namespace {

class PredicatesTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ctx_ = OpenWithRecord();
    ASSERT_NE(ctx_, nullptr);
  }
  void Set(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> values) {
    for (const auto& [id, value] : values) ItmSetRawValue(ctx_.get(), id, value);
  }
  std::uint64_t Get(std::uint16_t id) { return ItmGetRawValue(ctx_.get(), id); }
  DriverContext* Ctx() { return ctx_.get(); }
  ContextPtr ctx_;
};

TEST_F(PredicatesTest, InchRegionAndItsFitPaper) {
  // driver type, locale, hidden function 16 -> inch region
  const std::tuple<int, int, int, bool> cases[] = {
      {1, 1, 0, true}, {0, 1, 0, false}, {1, 0, 0, false}, {1, 1, 1, false}, {0, 0, 1, true},
  };
  for (const auto& [type, locale, hidden, inch] : cases) {
    Set({{ITM_zdmDriverType, type}, {ITM_zdmLocaleID, locale}, {ITM_zdmHiddenFunc16, hidden}});
    EXPECT_EQ(ItmIsInchRegion(Ctx()), inch) << type << locale << hidden;
    // No module answers event 54, so the large fit paper.
    EXPECT_EQ(ItmGetFitPaperSize(Ctx()), inch ? 3 : 8);
  }
}

// A feature module that answers event 54 (the small fit paper applies) with 1, in
// place of the context's modules for the life of the object.
class SmallFitPaperModule {
 public:
  explicit SmallFitPaperModule(DriverContext* ctx) : ctx_(ctx), saved_(ctx->work->modules) {
    entry_.event = [](DriverContext*, std::uint32_t event, void*, void*) -> std::int32_t { return event == 54; };
    ctx_->work->modules = &holder_;
  }
  ~SmallFitPaperModule() { ctx_->work->modules = saved_; }

 private:
  DriverContext* ctx_;
  UcfModuleHolder* saved_;
  UcfModuleEntry entry_{};
  UcfModuleHolder holder_{&entry_, 1};
};

TEST_F(PredicatesTest, OutputPaperAndFitToOutput) {
  // Metric region without a module answer: the fit paper is A3, which takes no source.
  Set({{ITM_dmPaperSize, 8}, {ITM_zdmFrontFunc, 8}, {ITM_zdmExtOutput2A4Fit, 1}, {ITM_zdmOutPaperSize, 1025}});
  EXPECT_EQ(ItmGetFitPaperSize(Ctx()), 8);
  EXPECT_EQ(ItmGetOutputPaperSize(Ctx()), 8);
  EXPECT_FALSE(ItmNeedsFitToOutput(Ctx()));

  // With the small fit paper (A4), an A3 input is fitted.
  SmallFitPaperModule module(Ctx());
  EXPECT_EQ(ItmGetFitPaperSize(Ctx()), 9);
  struct Case {
    std::uint64_t out, method, selectScale, scaleType;
    bool fit;
    std::uint16_t output;
  };
  const Case cases[] = {
      {1024, 0, 0, 0, true, 9},  {1025, 0, 0, 0, true, 9},  {1028, 0, 0, 0, true, 9},
      {1024, 5, 0, 0, false, 8}, {1024, 7, 0, 0, false, 8}, {1024, 0, 1, 1, false, 8},
      {1024, 0, 1, 2, true, 9},  {1027, 5, 0, 0, false, 9}, {11, 0, 0, 0, false, 11},
  };
  for (const Case& c : cases) {
    Set({{ITM_zdmOutPaperSize, c.out}, {ITM_zdmPrnMethod, c.method}, {ITM_zdmFuncSelectScale, c.selectScale},
         {ITM_zdmScaleType, c.scaleType}});
    EXPECT_EQ(ItmNeedsFitToOutput(Ctx()), c.fit) << c.out << "/" << c.method << "/" << c.scaleType;
    EXPECT_EQ(ItmGetOutputPaperSize(Ctx()), c.output) << c.out << "/" << c.method;
  }
  // Without the fit function nothing is fitted; nor is the fit paper itself or a
  // paper the fit list does not name.
  Set({{ITM_zdmOutPaperSize, 1024}, {ITM_zdmPrnMethod, 0}, {ITM_zdmFuncSelectScale, 0}, {ITM_zdmFrontFunc, 0}});
  EXPECT_FALSE(ItmNeedsFitToOutput(Ctx()));
  Set({{ITM_zdmFrontFunc, 8}, {ITM_dmPaperSize, 9}});
  EXPECT_FALSE(ItmNeedsFitToOutput(Ctx()));
  Set({{ITM_dmPaperSize, 11}});
  EXPECT_FALSE(ItmNeedsFitToOutput(Ctx()));
  EXPECT_EQ(ItmGetOutputPaperSize(Ctx()), 11);
}

TEST_F(PredicatesTest, PaperRefreshScalesToTheSmallerRatio) {
  Set({{ITM_zdmOutPaperSize, 1025}, {ITM_zdmSrcPaperWidthDot, 1000}, {ITM_zdmSrcPaperLengthDot, 2000},
       {ITM_zdmDstPaperWidthDot, 1500}, {ITM_zdmDstPaperLengthDot, 2400}});
  ItmRefreshPaperItems(Ctx(), 1);
  EXPECT_EQ(ItmGetValue(Ctx(), ITM_zdmScaleH), 120u);
  EXPECT_EQ(ItmGetValue(Ctx(), ITM_zdmScaleV), 120u);
  // Same as input without scaling: 100 %.
  Set({{ITM_zdmOutPaperSize, 1024}, {ITM_zdmFuncSelectScale, 0}});
  ItmRefreshPaperItems(Ctx(), 1);
  EXPECT_EQ(ItmGetValue(Ctx(), ITM_zdmScaleH), 100u);
  // No source dimension: no ratio, the scales keep their values instead of taking -1.
  Set({{ITM_zdmOutPaperSize, 1026}, {ITM_zdmSrcPaperWidthDot, 0}});
  ItmRefreshPaperItems(Ctx(), 1);
  EXPECT_EQ(ItmGetValue(Ctx(), ITM_zdmScaleH), 100u);
  EXPECT_EQ(ItmGetValue(Ctx(), ITM_zdmScaleV), 100u);
}

TEST_F(PredicatesTest, AuthenticationMaskNeedsTheModeAndFilledTexts) {
  ItmSetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_wdmAuthenticationUserName), u"user");
  ItmSetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_wdmAuthenticationPassword), u"secret");
  ItmSetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_wdmAuthenticationNetworkKey), u"key");
  EXPECT_EQ(ItmGetAuthEntryMask(Ctx(), 7), 0u);  // mode off
  Set({{ITM_zdmPrnFuncAuthenticationMode, 1}});
  EXPECT_EQ(ItmGetAuthEntryMask(Ctx(), 7), 3u);  // the key only in secure mode
  EXPECT_EQ(ItmGetAuthEntryMask(Ctx(), 2), 2u);
  Set({{ITM_zdmPrnFuncAuthenticationSecureMode, 1}});
  EXPECT_EQ(ItmGetAuthEntryMask(Ctx(), 7), 7u);
  ItmSetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_wdmAuthenticationPassword), u"");
  EXPECT_EQ(ItmGetAuthEntryMask(Ctx(), 7), 5u);
}

TEST(InputCharTest, KindsAcceptTheirCharacters) {
  // character, kind 1, kind 2, kind 3
  const std::tuple<std::uint16_t, bool, bool, bool> cases[] = {
      {'"', false, true, false}, {233, true, true, false},   {'\t', false, false, false},
      {8, true, true, false},    {'a', true, true, false},   {255, true, true, false},
      {256, false, false, false}, {0x3042, false, false, false}, {31, false, false, false},
  };
  for (const auto& [ch, one, two, other] : cases) {
    EXPECT_EQ(ItmIsValidInputChar(ch, 1), one) << ch;
    EXPECT_EQ(ItmIsValidInputChar(ch, 2), two) << ch;
    EXPECT_EQ(ItmIsValidInputChar(ch, 3), other) << ch;
  }
}

TEST(CharsetTest, CodePagesMapToLanguageIndexes) {
  const std::pair<std::uint32_t, std::int32_t> cases[] = {
      {932, 1}, {1252, 2}, {1250, 3}, {1253, 4}, {1251, 5}, {1254, 6}, {1257, 7},
      {936, 8}, {950, 9},  {1255, 10}, {1256, 11}, {874, 12}, {1361, 13}, {949, 13},
      {1258, 0}, {65001, 0},
  };
  for (const auto& [codePage, language] : cases) {
    const std::int32_t charset = ItmCodePageCharset(codePage);
    EXPECT_EQ(charset < 0 ? 0 : ItmCharsetLanguage(charset), language) << codePage;
  }
}

TEST(SwitchTest, FixedSwitchesAndSubstitutionItems) {
  for (int n = -1; n <= 9; ++n) EXPECT_EQ(CtxGetBuildSwitch(n), n == 1) << n;
  EXPECT_FALSE(CtxUseFreeSizeSubstitution());
  EXPECT_FALSE(CtxIsAltTrayNote());
  for (std::uint16_t id : {13, 999, 1003, 1156, 10276, 10288}) EXPECT_TRUE(ItmHasValueSubstitution(id)) << id;
  for (std::uint16_t id : {0, 12, 1004, 1157, 10281}) EXPECT_FALSE(ItmHasValueSubstitution(id)) << id;
}

TEST_F(PredicatesTest, LockItemsAndCustomFunctionBits) {
  EXPECT_FALSE(ItmHasAnyLock(Ctx()));
  Set({{ITM_zdmLock001InfoBit7, 1}});
  EXPECT_TRUE(ItmHasAnyLock(Ctx()));
  EXPECT_EQ(ItmIsDefaultLocked(Ctx()), 0);
  Set({{ITM_zdmLock001InfoBit7, 0}, {ITM_zdmLock000InfoBitDuplex, 1}, {ITM_zdmLock001InfoBitColor, 1}});
  EXPECT_EQ(ItmIsDuplexLocked(Ctx()), 1);
  EXPECT_EQ(ItmIsColorLocked(Ctx()), 1);
  EXPECT_EQ(ItmIsTrayLocked(Ctx()), 0);
  Set({{ITM_wdmCustomFunc1, 1}});
  EXPECT_EQ(ItmGetCustomFuncBit(Ctx(), ITM_wdmCustomFunc1), 1u);
  EXPECT_EQ(ItmGetCustomFuncBit(Ctx(), ITM_zdmLock000InfoBitDuplex), 0u);  // not a custom bit
}

TEST_F(PredicatesTest, WithoutTheNotificationLibraryOnlyTheCapabilitiesAreCleared) {
  Set({{ITM_zdmSupportFunc2SelectJobComplete, 1}, {ITM_zdmSupportFunc2SelectJobErr, 1},
       {ITM_zdmFunc2SelectJobComplete, 1}, {ITM_zdmFunc2SelectJobErr, 1}});
  CtxQueryPrintNotification(Ctx(), 0);
  EXPECT_EQ(Get(ITM_zdmSupportFunc2SelectJobComplete), 0u);
  EXPECT_EQ(Get(ITM_zdmSupportFunc2SelectJobErr), 0u);
  EXPECT_EQ(Get(ITM_zdmFunc2SelectJobComplete), 1u);
  EXPECT_EQ(Get(ITM_zdmFunc2SelectJobErr), 1u);
  EXPECT_FALSE(CtxIsInExplorer());
}

TEST_F(PredicatesTest, TheNotificationLibrarySetsCapabilitiesAndCurrentValues) {
  win::MappedPath mapped;
  ASSERT_EQ(win::MapWindowsPath(std::u16string(u"C:\\Windows\\System32\\") + kPrintNotificationLibrary, mapped),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::filesystem::copy_file(ModuleDir() + "/zunttestpn.so", mapped.host,
                             std::filesystem::copy_options::overwrite_existing);
  Set({{ITM_zdmSupportFunc2SelectJobComplete, 1}, {ITM_zdmFunc2SelectJobComplete, 0}, {ITM_zdmFunc2SelectJobErr, 1}});
  CtxQueryPrintNotification(Ctx(), 1);  // capabilities only
  EXPECT_EQ(Get(ITM_zdmSupportFunc2SelectJobComplete), 0u);
  EXPECT_EQ(Get(ITM_zdmSupportFunc2SelectJobErr), 1u);
  EXPECT_EQ(Get(ITM_zdmFunc2SelectJobComplete), 0u);
  EXPECT_EQ(Get(ITM_zdmFunc2SelectJobErr), 1u);
  CtxQueryPrintNotification(Ctx(), 0);
  EXPECT_EQ(Get(ITM_zdmFunc2SelectJobComplete), 1u);
  EXPECT_EQ(Get(ITM_zdmFunc2SelectJobErr), 0u);

  // A printer name longer than the library's 259 bytes is cut, not emptied (the test
  // library refuses an empty name).
  CtxCopyField(Ctx()->work->printerName, std::size(Ctx()->work->printerName), std::u16string(260, u'P').c_str());
  Set({{ITM_zdmSupportFunc2SelectJobErr, 0}});
  CtxQueryPrintNotification(Ctx(), 1);
  EXPECT_EQ(Get(ITM_zdmSupportFunc2SelectJobErr), 1u);
}

TEST_F(PredicatesTest, ChangedItemsInConditionPrograms) {
  const Program program = {Item(ITM_dmCopies), Const(3), Op(4), End()};
  EXPECT_FALSE(ItmProgramReadsChangedItem(Ctx(), program.data()));
  ItmSetRawValue(Ctx(), ITM_dmCopies, 2);
  EXPECT_TRUE(ItmProgramReadsChangedItem(Ctx(), program.data()));
  const Program other = {Item(ITM_dmPaperSize), End(), Item(ITM_dmCopies), End()};
  EXPECT_FALSE(ItmProgramReadsChangedItem(Ctx(), other.data()));  // the scan stops at the end cell
}

TEST_F(PredicatesTest, ControlsWithoutNodesFallBackToTheirOwnState) {
  EXPECT_EQ(ItmIsHidden(Ctx(), 0), 0);
  EXPECT_EQ(ItmIsHidden(Ctx(), 12), 0);  // no description, no node
  EXPECT_EQ(ItmIsControlExcluded(Ctx(), nullptr, 2478), 0);
  ControlRecord control{};
  control.controlId = 1001;
  control.state = 0x8 | 0x1;
  EXPECT_EQ(ItmUpdateControlState(Ctx(), nullptr, &control), 2);
  EXPECT_EQ(control.state, 0x9);
  // The lock item decides only for a control that can be locked.
  control.lockItemId = ITM_zdmLock000InfoBitTray;
  Set({{ITM_zdmLock000InfoBitTray, 1}});
  EXPECT_FALSE(ItmIsControlLocked(Ctx(), &control));
  control.lockNoteId = 500;
  EXPECT_TRUE(ItmIsControlLocked(Ctx(), &control));
  EXPECT_TRUE(CapCanCollate(Ctx()));  // COLLATE permits SORT, ROTATEALL and OFF
}

class RuleControlTest : public RulesTest {};

TEST_F(RuleControlTest, NodesOfTheDescriptionDecideHiddenAndExcluded) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  const NamedItemRow* copies = CtxFindNamedItem("ZUD_Copies");
  ASSERT_NE(copies, nullptr);
  const OptionNode* node = ItmGetRuleNode(ctx.get(), copies->node);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->uiNumber, copies->node);
  EXPECT_EQ(ItmGetRuleNode(ctx.get(), 0xFFF0), nullptr);
  EXPECT_EQ(ItmIsControlExcluded(ctx.get(), node, 2478), 1);
  EXPECT_EQ(ItmIsHidden(ctx.get(), copies->node), RuleIsExcluded(node, 0, ctx.get()));
}

TEST_F(RuleControlTest, PickEntriesWalkInOrder) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  const OptionNode* node = NodeOf(ctx.get(), ITM_dmPaperSize);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE((node->type & 0xFF) == 1 || (node->type & 0xFF) == 2);
  int count = 0;
  for (const void* entry = DescLink<ValueEntry>(node->values); entry; entry = ItmGetNextNodeEntry(node, entry)) {
    EXPECT_NE(ItmGetNodeEntryValue(node, entry), 0u);
    ++count;
  }
  EXPECT_EQ(count, DescGetOptionValueCount(ITM_dmPaperSize, ctx.get()));
}

}  // namespace
}  // namespace zunt::test

namespace zunt::test {
namespace {

constexpr std::uint16_t kPaperA0 = 13036, kPaperA1 = 38, kPaperCustom = 66;
constexpr std::uint16_t kTrayManual = 4, k600Dpi = 600;
constexpr std::uint16_t kPortrait = 20, kLandscape = 21;

void ClearMarks(DriverContext* ctx, std::initializer_list<std::uint16_t> ids) {
  for (std::uint16_t id : ids)
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) item->flags &= ~kGroupChangeMarkMask;
}

// The sample description disables the orientation for landscape on A0/A1, and on A0
// with the manual tray excludes A0 and disables the custom size.
TEST_F(RuleControlTest, ControlStateFollowsTheDisablingAndExclusionRules) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  const OptionNode* orientation = NodeOf(c, ITM_dmOrientation);
  const OptionNode* paper = NodeOf(c, ITM_dmPaperSize);
  ASSERT_TRUE(orientation && paper);
  ControlRecord orientControl{};
  orientControl.node = orientation;
  orientControl.controlId = 1;
  orientControl.state = 0x1;  // the exclusion bits are not the update's
  ItmSetValue(c, ITM_dmPaperSize, kPaperA1);
  ItmSetValue(c, ITM_dmOrientation, kLandscape);
  EXPECT_EQ(ItmUpdateControlState(c, nullptr, &orientControl), 1);
  EXPECT_EQ(orientControl.state, 0x5);

  // Unchanged items and an unchanged state: nothing to refresh; a changed item that
  // the disabling program reads: refresh, even before the state moves.
  ClearMarks(c, {ITM_dmPaperSize, ITM_dmOrientation});
  EXPECT_FALSE(ItmControlStateChanged(c, nullptr, &orientControl));
  ItmSetValue(c, ITM_dmOrientation, kLandscape);
  EXPECT_TRUE(ItmControlStateChanged(c, nullptr, &orientControl));
  ClearMarks(c, {ITM_dmOrientation});
  orientControl.state = 0x1;  // shown as enabled while the rules disable it
  EXPECT_TRUE(ItmControlStateChanged(c, nullptr, &orientControl));
  EXPECT_EQ(orientControl.state, 0x5);
  ItmSetValue(c, ITM_dmOrientation, kPortrait);
  EXPECT_EQ(ItmUpdateControlState(c, nullptr, &orientControl), 0);
  EXPECT_EQ(orientControl.state, 0x1);

  // A module that decides event 3 greys the control the rules leave enabled; one that
  // answers without deciding leaves the verdict to the rules.
  UcfModuleEntry& module = c->work->modules->entries[5];
  const auto savedHook = module.event;
  module.event = [](DriverContext*, std::uint32_t event, void* data, void*) -> std::int32_t {
    if (event != 3) return 0;
    auto* record = static_cast<ControlStateEvent*>(data);
    record->control->state = static_cast<std::uint16_t>((record->control->state & 0xFFF3) | (1 << 2));
    record->handled = 1;
    return 1;
  };
  EXPECT_EQ(ItmUpdateControlState(c, nullptr, &orientControl), 1);
  EXPECT_EQ(orientControl.state, 0x5);
  module.event = [](DriverContext*, std::uint32_t event, void*, void*) -> std::int32_t { return event == 3 ? 1 : 0; };
  EXPECT_EQ(ItmUpdateControlState(c, nullptr, &orientControl), 0);
  EXPECT_EQ(orientControl.state, 0x1);
  module.event = savedHook;
  EXPECT_EQ(ItmUpdateControlState(c, nullptr, &orientControl), 0);

  // A pick control asks for its own value once the option as a whole is allowed.
  ItmSetValue(c, ITM_dmPaperSize, kPaperA0);
  ItmSetValue(c, ITM_dmDefaultSource, kTrayManual);
  ItmSetValue(c, ITM_dmPrintQuality, k600Dpi);
  ControlRecord custom{};
  custom.node = paper;
  custom.controlId = kPaperCustom;
  EXPECT_EQ(ItmUpdateControlState(c, nullptr, &custom), 1);
  EXPECT_EQ(ItmIsControlExcluded(c, paper, kPaperA0), 1);
  ControlRecord a0{};
  a0.node = paper;
  a0.controlId = kPaperA0;
  EXPECT_TRUE(ItmControlExclusionChanged(c, &a0));  // shown, but now excluded
  a0.state = 0x1;
  ClearMarks(c, {ITM_dmPaperSize, ITM_dmDefaultSource, ITM_dmPrintQuality});
  EXPECT_FALSE(ItmControlExclusionChanged(c, &a0));
  // A control whose option the description does not declare keeps its record's state: one
  // that waits hidden for its option stays hidden.
  ControlRecord undeclared{};
  undeclared.controlId = 2099;
  undeclared.state = 0x1;
  EXPECT_FALSE(ItmControlExclusionChanged(c, &undeclared));
  // The control's lock follows its option's lock program, not the lock item.
  const OptionNode* copies = NodeOf(c, ITM_dmCopies);
  ASSERT_NE(copies, nullptr);
  ControlRecord copiesControl{};
  copiesControl.node = copies;
  copiesControl.controlId = 1;
  copiesControl.lockNoteId = 500;
  copiesControl.lockItemId = ITM_zdmLock000InfoBitTray;
  ItmSetRawValue(c, ITM_zdmLock000InfoBitTray, 1);
  ItmSetValue(c, ITM_dmCopies, 5);
  EXPECT_FALSE(ItmIsControlLocked(c, &copiesControl));
  ItmSetValue(c, ITM_dmCopies, 150);
  EXPECT_TRUE(ItmIsControlLocked(c, &copiesControl));
}

}  // namespace
}  // namespace zunt::test
