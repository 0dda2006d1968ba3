// The language libraries of a context and the decorated strings.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/decorated_strings.h"
#include "language/resource_strings.h"
#include "storage/printer_paths.h"
#include "ui_fixture.h"
#include "userlists/free_sizes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using ResourcesTest = UiTest;

std::u16string Leaf(const WCHAR* path) {
  const std::u16string text(path);
  return text.substr(text.find_last_of(u'\\') + 1);
}

TEST_F(ResourcesTest, TheLibrariesFollowTheDisplayLanguageAndTheNeutralName) {
  EXPECT_EQ(Leaf(CtxGetResourceDllPath(ctx())), u"zuntrus.dll");
  EXPECT_EQ(Leaf(CtxGetNeutralResourceDllPath(ctx())), u"zunCrXX.dll");
  EXPECT_EQ(Load(48, false), u"Letter");
  SetLanguage(4);
  EXPECT_EQ(Leaf(CtxGetResourceDllPath(ctx())), u"zuntrgm.dll");
  EXPECT_EQ(Load(154, false), u"Zoll");
  EXPECT_NE(ResGetNeutralResourceModule(ctx()), nullptr);
  ResFreeResourceModules(ctx());
  EXPECT_EQ(ctx()->resourceLibrary, nullptr);
  EXPECT_EQ(ctx()->neutralResourceLibrary, nullptr);
}

TEST_F(ResourcesTest, AMissingLibraryGivesEmptyStringsAndIsTriedAgain) {
  SetLanguage(6);  // fr: the package has no French library
  EXPECT_EQ(Load(48, true), u"");
  EXPECT_EQ(Load(154, true), u"");  // not decorated either
  EXPECT_EQ(ctx()->resourceLibrary, nullptr);
  // The next call looks again: here the library has come back under the language's name.
  ItmSetRawValue(ctx(), ITM_zdmLanguageID, 1);
  EXPECT_EQ(Load(48, false), u"Letter");
  EXPECT_NE(ctx()->resourceLibrary, nullptr);
}

TEST_F(ResourcesTest, UnitNamesFollowTheDisplayUnit) {
  EXPECT_EQ(Load(154, false), u"inch");
  EXPECT_EQ(Load(154, true), u"mm");  // metric display
  SetMetric(false);
  EXPECT_EQ(Load(153, true), u"inch");
  EXPECT_EQ(Load(41, true), u"A4");  // no decoration row
}

TEST_F(ResourcesTest, FreeSizesShowTheirNameAndSize) {
  // The model's default free sizes (its INI: a 36 x 120 in banner, a 24 x 72 in banner, a
  // 700 x 1000 mm and a 500 x 700 mm poster first) in the cache, as the custom-size page's
  // reset leaves them; marked loaded, so no stored size replaces them.
  UlistLoadDefaultFreeSizes(ctx());
  CtxAddPendingUpdates(ctx(), kFreeSizesLoadedBit);
  EXPECT_EQ(Load(109, true), u"Free size 1(914.4 x 3048.0mm)");
  SetMetric(false);
  EXPECT_EQ(Load(110, true), u"Free size 2(24.00 x 72.00inch)");
  SetMetric(true);
  SetLanguage(4);
  UlistLoadDefaultFreeSizes(ctx());  // named by the German library
  EXPECT_EQ(Load(111, true), u"Freies Format 3(700,0 x 1000,0mm)");
  // Points in the name before the size stay points.
  std::memcpy(ctx()->work->freeSizes[3].bytes + 64, "Rolle 1.5", 10);
  EXPECT_EQ(Load(112, true), u"Rolle 1.5(500,0 x 700,0mm)");
  // Bounded by the caller's buffer (Load checks nothing is written past it).
  EXPECT_EQ(Load(112, true, 12), u"Rolle 1.5(5");
}

TEST_F(ResourcesTest, AFreeSizeTakenFromTheItemsIsListedWithItsOwnSize) {
  // The cache is not filled yet; filling it for the decoration must not replace the row
  // that is being taken from the items.
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmFreeSizeName), u"Poster");
  ItmSetRawValue(ctx(), ITM_wdmFreeSizeWidth, 9921);
  ItmSetRawValue(ctx(), ITM_wdmFreeSizeLength, 14031);
  ItmSetRawValue(ctx(), ITM_wdmFreeSizeTray, 4);
  ItmSetRawValue(ctx(), ITM_wdmFreeSizeOrient, 1);
  UlistFreeSizeFromCurrent(ctx(), 1);
  EXPECT_EQ(UlistGetFreeSizeFields(ctx(), 1).width, 9921u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx()->work->freeSizes[1].bytes)), "Poster(210.0 x 297.0mm)");
}

TEST_F(ResourcesTest, CustomSizesFollowTheLoadedString) {
  ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeWidth, 4724);   // 100.0 mm
  ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeLength, 9921);  // 210.0 mm
  EXPECT_EQ(Load(752, true), u"Custom paper size(100.0 x 210.0mm)");
  EXPECT_EQ(Load(13379, true), u"Input size(100.0 x 210.0mm)");
  EXPECT_EQ(Load(752, false), u"Custom paper size");
}

TEST_F(ResourcesTest, TrayNamesAndLimitsAreFilledIn) {
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPrintPostTray1Name), u"Covers");
  EXPECT_EQ(Load(813, true), u"Inserter tray 1:Covers");
  EXPECT_EQ(Load(814, true), u"Inserter tray 2:");
  // Away from the custom-size pages the limits are zeros in the display unit.
  EXPECT_EQ(Load(13273, true), u"Length (0 to 0)");
  SetMetric(false);
  EXPECT_EQ(Load(13275, true), u"Width (0.00 to 0.00)");
}

TEST(DecorationTable, HoldsItsRowsInTheirOrder) {
  const ResDecorationRow* rows = ResGetDecorationTable();
  std::size_t n = 0;
  while (rows[n].stringId) ++n;
  EXPECT_EQ(n, kResDecorationRows);
  EXPECT_EQ(rows[0].stringId, 29u);
  EXPECT_EQ(rows[0].argument, ITM_wdmPrintPostTray1Name);
  EXPECT_EQ(rows[8].argument, 1461u);
  EXPECT_EQ(rows[27].stringId, 109u);
  EXPECT_EQ(rows[36].argument, 10u);
  EXPECT_EQ(rows[78].stringId, 13723u);
  EXPECT_EQ(rows[78].argument, 1527u);
}

}  // namespace
}  // namespace zunt::test
