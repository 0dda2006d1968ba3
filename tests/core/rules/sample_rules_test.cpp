// The sample model's rules as its description states them, run on a context's settings.
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/action_lists.h"
#include "rules/alerts.h"
#include "rules/condition_slots.h"
#include "rules_test_support.h"
#include "zunt/model/model_tables.h"

#include <gtest/gtest.h>
#include <set>

namespace zunt::test {
namespace {

// Option values of the sample description.
constexpr std::uint16_t kPaperA0 = 13036, kPaperA1 = 38, kPaperCustom = 66;
constexpr std::uint16_t kTrayAuto = 150, kTrayManual = 4;
constexpr std::uint16_t k600Dpi = 600, k300Dpi = 300;
constexpr std::uint16_t kPortrait = 20, kLandscape = 21;
constexpr std::uint16_t kResolutionDownMessage = 501, kManualFeedMessage = 502;
constexpr std::uint16_t kConvertDevmodeRules = 30001;

class SampleRulesTest : public RulesTest {};

// Each row sets all seven inputs again, so nothing carries over from the row before. The nodes are
// looked up once, because the rows change settings and not the description.
TEST_F(SampleRulesTest, SlotsAndAlertsFollowTheSettings) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  const OptionNode *paper = NodeOf(c, ITM_dmPaperSize), *quality = NodeOf(c, ITM_dmPrintQuality),
                   *tray = NodeOf(c, ITM_dmDefaultSource), *copies = NodeOf(c, ITM_dmCopies),
                   *scale = NodeOf(c, ITM_dmScale), *orientation = NodeOf(c, ITM_dmOrientation);
  ASSERT_TRUE(paper && quality && tray && copies && scale && orientation);
  // The first line holds the settings, the rest what the rules must answer. The paper answers
  // concern the A0 and custom entries of the list, whichever paper is selected, and an alert of 0
  // means that none is active.
  struct Case {
    std::uint16_t paper, tray, quality, tonerSave, copies, scale, orientation;
    std::int32_t a0Excluded, customDisabled, lowResDisabled, copiesLocked, scaleExcluded, orientationDisabled;
    std::uint16_t qualityAlert, trayAlert;
  };
  // The first row breaks the sheet limits: A0 from the manual tray at 600 dpi raises both
  // messages. The second has 150 copies and a scale of 2500, with copies locked and scale
  // excluded. The third stays at 99 copies and a scale of 1000 and meets no restriction.
  const Case cases[] = {
      {kPaperA0, kTrayManual, k600Dpi, 0, 5, 100, kPortrait, 1, 1, 0, 0, 1, 0, kResolutionDownMessage,
       kManualFeedMessage},
      {kPaperA1, kTrayAuto, k300Dpi, 1, 150, 2500, kLandscape, 0, 0, 1, 1, 1, 1, 0, 0},
      {kPaperCustom, kTrayAuto, k600Dpi, 0, 99, 1000, kLandscape, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "paper " << k.paper << " tray " << k.tray << " quality " << k.quality);
    ItmSetValue(c, ITM_dmPaperSize, k.paper);
    ItmSetValue(c, ITM_dmDefaultSource, k.tray);
    ItmSetValue(c, ITM_dmPrintQuality, k.quality);
    ItmSetValue(c, ITM_zdmFuncSelectTonerSave, k.tonerSave);
    ItmSetValue(c, ITM_dmCopies, k.copies);
    ItmSetValue(c, ITM_dmScale, k.scale);
    ItmSetValue(c, ITM_dmOrientation, k.orientation);
    EXPECT_EQ(RuleIsExcluded(paper, kPaperA0, c), k.a0Excluded);
    EXPECT_EQ(RuleIsDisabled(paper, kPaperCustom, c), k.customDisabled);
    EXPECT_EQ(RuleIsDisabled(quality, k300Dpi, c), k.lowResDisabled);
    EXPECT_EQ(RuleIsLocked(copies, 0, c), k.copiesLocked);
    EXPECT_EQ(RuleIsExcluded(scale, 0, c), k.scaleExcluded);
    EXPECT_EQ(RuleIsDisabled(orientation, 0, c), k.orientationDisabled);
    EXPECT_EQ(RuleGetActiveAlert(quality, c), k.qualityAlert);
    EXPECT_EQ(RuleGetActiveAlert(tray, c), k.trayAlert);
    // Values the rules do not list are never excluded, disabled or locked.
    EXPECT_EQ(RuleIsExcluded(quality, k600Dpi, c), 0);
    EXPECT_EQ(RuleIsLocked(paper, kPaperCustom, c), 0);
    // This test tells a listed value from a missing one: the custom size is in the conditions and
    // not excluded, which gives 0, while 12345 is not there at all and gives 1.
    EXPECT_EQ(RuleTestExclusionOrMissing(RuleNodeConditions(paper), kPaperCustom, c), 0);
    EXPECT_EQ(RuleTestExclusionOrMissing(RuleNodeConditions(paper), 12345, c), 1);
    // Evaluation must leave the nesting depth where it began, or a leftover level would carry into
    // the next rule tested on this context.
    EXPECT_EQ(ctx->work->conditionDepth, 0);
  }
}

TEST_F(SampleRulesTest, ActionsAndAnswersOfTheResolutionRules) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  const OptionNode* quality = NodeOf(c, ITM_dmPrintQuality);
  ASSERT_NE(quality, nullptr);
  // Large paper at 600 dpi drops to 300 dpi.
  ItmSetValue(c, ITM_dmPaperSize, kPaperA0);
  ItmSetValue(c, ITM_dmPrintQuality, k600Dpi);
  // The alert has to be looked up while the paper is A0 and the quality still 600, since the
  // actions below remove the state that makes it active. The entry found here is used again for
  // the answers further down.
  const AlertEntry* alert = RuleFindActiveAlert(DescLink<AlertEntry>(RuleNodeConditions(quality)->alerts), c);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->messageId, kResolutionDownMessage);
  EXPECT_EQ(RuleRunNodeActions(quality, c), 0);
  EXPECT_EQ(ItmGetValue(c, ITM_dmPrintQuality), k300Dpi);
  // Cancel runs no actions (the value the user had stays), nor does an answer the
  // alert does not list.
  EXPECT_EQ(RuleRunAlertAnswer(quality, alert, 7, c), 0);
  EXPECT_EQ(ItmGetValue(c, ITM_dmPrintQuality), k300Dpi);
  EXPECT_EQ(RuleRunAlertAnswer(quality, alert, 2, c), 0);
  EXPECT_EQ(ItmGetValue(c, ITM_dmPrintQuality), k300Dpi);
  // OK runs the same fix as the option's own actions.
  ItmSetValue(c, ITM_dmPrintQuality, k600Dpi);
  EXPECT_EQ(RuleRunAlertAnswer(quality, alert, 1, c), 0);
  EXPECT_EQ(ItmGetValue(c, ITM_dmPrintQuality), k300Dpi);
  // A null node is accepted and counts as having no actions.
  EXPECT_EQ(RuleRunNodeActions(nullptr, c), 0);
}

TEST_F(SampleRulesTest, NamedRulesRunByTheirNumber) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  const OptionNode* scale = NodeOf(c, ITM_dmScale);
  ASSERT_NE(scale, nullptr);
  // The expected scale is read from the description, so the test holds whatever default the sample
  // states.
  const std::int32_t scaleDefault = DescLink<NumericValues>(scale->values)->defaultValue;
  // Puts the three settings back to values the conversion has to change before each run. Without
  // it the second run would start from what the first one left.
  auto settle = [&](std::uint16_t version) {
    ItmSetValue(c, ITM_zdmFuncSelectTonerSave, 1);
    ItmSetValue(c, ITM_dmCopies, 9);
    ItmSetValue(c, ITM_dmScale, 50);
    ItmSetValue(c, ITM_wdmConvertVersion, version);
  };
  settle(321);  // the conversion's condition does not hold
  // The result is 0 here as well, although the condition fails and no action runs, so the
  // untouched 9 copies are the evidence.
  EXPECT_EQ(RuleRunExclusive(kConvertDevmodeRules, c), 0);
  EXPECT_EQ(ItmGetValue(c, ITM_dmCopies), 9u);
  settle(322);
  EXPECT_EQ(RuleRunExclusive(kConvertDevmodeRules, c), 0);
  EXPECT_EQ(ItmGetValue(c, ITM_zdmFuncSelectTonerSave), 0u);
  EXPECT_EQ(ItmGetValue(c, ITM_dmCopies), 1u);
  // The default is signed and the item value is not, hence the cast before they are compared.
  EXPECT_EQ(static_cast<std::int32_t>(ItmGetValue(c, ITM_dmScale)), scaleDefault);
  // A rule number that the description does not have is no error either.
  EXPECT_EQ(RuleRunExclusive(12345, c), 0);
}

// The picture controls' own nodes: the pictures the rules leave are the ones drawn, and
// they show the settings (the sheet by orientation and pages per sheet, the feeds and
// units, the chosen output, colour and folding).
TEST_F(SampleRulesTest, ThePicturesLeftByTheRulesShowTheSettings) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  // The first group are the numbers of the picture nodes in the description, the second are option
  // values to set. The pictures themselves, 6001 and up, are the values listed under those nodes.
  constexpr std::uint16_t kPreview = 2039, kOrient = 2014, kInput = 2067, kOutput = 17067, kFold = 2106,
                          kColour = 17134;
  constexpr std::uint16_t kNup2 = 6231, kNup4 = 6253, kRoll2 = 13261, kUpper = 13780, kMono = 22;
  // Walks the value list of a picture node to its null link and collects the values that the rules
  // do not exclude under the current settings. A missing node is reported with its number and
  // gives an empty set, so the remaining pictures are still checked.
  auto shown = [&](std::uint16_t ui) {
    std::set<std::uint16_t> out;
    const OptionNode* node = DescFindListNode(ui, c);
    EXPECT_NE(node, nullptr) << ui;
    if (!node) return out;
    for (const auto* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next))
      if (!RuleIsExcluded(node, static_cast<std::uint16_t>(e->valueId), c)) out.insert(static_cast<std::uint16_t>(e->valueId));
    return out;
  };
  using Set = std::set<std::uint16_t>;
  struct Case {
    std::uint16_t orientation, nup, nupType, rollUnit, sheetFeed, tray, output, colour, fold;
    Set preview, orient, input, outputs, folding, colours;
  };
  // Without pages per sheet the preview follows the orientation alone, 6001 or 6002, although the
  // rows differ in nupType. With it, orientation and type together pick one of 6003 to 6006. The
  // second roll shows 6052 in the fourth row, where the roll unit is fitted, but not in the sixth,
  // where it is absent.
  const Case cases[] = {
      {kPortrait, 0, kNup2, 1, 1, kTrayAuto, 0, 23, 0, {6001}, {6047}, {6050, 6054, 6056}, {6070}, {6060}, {6062}},
      {kLandscape, 0, kNup4, 0, 1, kTrayManual, kUpper, kMono, 1, {6002}, {6048}, {6050, 6055, 6053}, {6070, 6071},
       {6061}, {6063}},
      {kPortrait, 1, kNup2, 1, 1, kTrayManual, 0, 23, 0, {6003}, {6047}, {6050, 6054, 6056, 6057}, {6070}, {6060},
       {6062}},
      {kLandscape, 1, kNup2, 1, 0, kRoll2, 13781, 23, 0, {6004}, {6048}, {6050, 6054, 6052}, {6070, 6072}, {6060},
       {6062}},
      {kPortrait, 1, kNup4, 0, 0, 13260, 0, 23, 0, {6005}, {6047}, {6050, 6051}, {6070}, {6060}, {6062}},
      {kLandscape, 1, kNup4, 0, 1, kRoll2, 0, 23, 0, {6006}, {6048}, {6050, 6055}, {6070}, {6060}, {6062}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << k.orientation << " nup " << k.nup << "/" << k.nupType
                                    << " roll unit " << k.rollUnit << " tray " << k.tray);
    ItmSetValue(c, ITM_dmOrientation, k.orientation);
    ItmSetValue(c, ITM_zdmFuncSelectNup, k.nup);
    ItmSetValue(c, ITM_zdmNUPType, k.nupType);
    ItmSetValue(c, ITM_zdmSourceOptionTypeRoll, k.rollUnit);
    ItmSetValue(c, ITM_zdmSourceOptionTypeSingle, k.sheetFeed);
    ItmSetValue(c, ITM_dmDefaultSource, k.tray);
    // A 0 in the table stands for 13740, the automatic output. That choice adds no picture to
    // 6070, while kUpper adds 6071 and 13781 adds 6072.
    ItmSetValue(c, ITM_zdmOutputTrayID, k.output ? k.output : 13740);
    ItmSetValue(c, ITM_dmColor, k.colour);
    ItmSetValue(c, ITM_zdmFuncSelectFold, k.fold);
    EXPECT_EQ(shown(kPreview), k.preview);
    EXPECT_EQ(shown(kOrient), k.orient);
    EXPECT_EQ(shown(kInput), k.input);
    EXPECT_EQ(shown(kOutput), k.outputs);
    EXPECT_EQ(shown(kFold), k.folding);
    EXPECT_EQ(shown(kColour), k.colours);
  }
}

// Folding shows only with the folder, the sheet feed is greyed for media that come on
// rolls only, and the paper page asks before a landscape A0 or A1 sheet.
TEST_F(SampleRulesTest, FoldingBypassAndThePaperPageAlert) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  // The option and its picture are separate nodes, one found by item and one by its number in the
  // description, and both must be hidden together.
  const OptionNode *fold = NodeOf(c, ITM_zdmFuncSelectFold), *foldPicture = DescFindListNode(2106, c),
                   *tray = NodeOf(c, ITM_dmDefaultSource), *page = DescFindListNode(21002, c);
  ASSERT_TRUE(fold && foldPicture && tray && page);
  constexpr std::uint16_t kPlain = 13300, kCoated = 13303, kFilm = 13321, kPaperA2 = 39;
  constexpr std::uint16_t kLandscapeRollMessage = 513;
  struct Case {
    std::uint16_t folder, media, paper, orientation;
    std::int32_t foldHidden, bypassGreyed;
    std::uint16_t pageAlert;
  };
  // The alert needs both the large sheet and landscape: A1 in portrait gives none in the third
  // row, and neither does A2 in landscape in the fourth. The folder and the media change from row
  // to row without affecting it.
  const Case cases[] = {
      {0, kPlain, kPaperA0, kLandscape, 1, 0, kLandscapeRollMessage},
      {1, kCoated, kPaperA1, kLandscape, 0, 1, kLandscapeRollMessage},
      {1, kFilm, kPaperA1, kPortrait, 0, 1, 0},
      {0, kPlain, kPaperA2, kLandscape, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "folder " << k.folder << " media " << k.media << " paper " << k.paper);
    ItmSetValue(c, ITM_zdmOutputOption3TypeFoldingFolder, k.folder);
    ItmSetValue(c, ITM_zdmMediaType, k.media);
    ItmSetValue(c, ITM_dmPaperSize, k.paper);
    ItmSetValue(c, ITM_dmOrientation, k.orientation);
    EXPECT_EQ(RuleIsExcluded(fold, 0, c), k.foldHidden);
    EXPECT_EQ(RuleIsExcluded(foldPicture, 0, c), k.foldHidden);
    EXPECT_EQ(RuleIsDisabled(tray, kTrayManual, c), k.bypassGreyed);
    // Greying the manual feed must leave the automatic choice selectable, or roll media would have
    // no tray left in this pair.
    EXPECT_EQ(RuleIsDisabled(tray, kTrayAuto, c), 0);
    EXPECT_EQ(RuleGetActiveAlert(page, c), k.pageAlert);
  }
}

// A spot of a tray picture selects its tray: each names a feed or an output the sample
// offers, and every offered one but the automatic choices has its spot.
TEST_F(SampleRulesTest, TheTrayPicturesNameTheTraysTheSampleOffers) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  // The automatic value is offered in the list but has no place in the picture, so it is kept
  // beside the rows to be taken out of the comparison.
  struct Picture {
    std::uint16_t item;
    const HotSpotRow* rows;
    std::uint16_t automatic;
  };
  for (const Picture& picture : {Picture{ITM_dmDefaultSource, ItmGetInTrayPictureAreas(), kTrayAuto},
                                 Picture{ITM_zdmOutputTrayID, ItmGetOutTrayPictureAreas(), 13740}}) {
    SCOPED_TRACE(picture.item);
    const OptionNode* node = NodeOf(ctx.get(), picture.item);
    ASSERT_NE(node, nullptr);
    std::set<std::uint16_t> offered;
    for (const auto* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next))
      offered.insert(static_cast<std::uint16_t>(e->valueId));
    std::set<std::uint16_t> spots;
    // A row with the value 0 ends the table. Unknown trays are reported one by one here with their
    // number, which the comparison of whole sets below would not make as plain.
    for (const HotSpotRow* row = picture.rows; row->value; ++row) {
      EXPECT_TRUE(offered.count(row->value)) << row->value << " is no tray of the sample";
      spots.insert(row->value);
    }
    // Removed from the offered trays alone: a spot that named the automatic choice would stay in
    // the other set and make the comparison fail. Two spots for the same tray count once.
    offered.erase(picture.automatic);
    EXPECT_EQ(spots, offered);
  }
}

}  // namespace
}  // namespace zunt::test
