// The device-mode version checks and the stepwise upgrade through the sample
// description's conversion rule (it sets dmCopies to 1 on the step to 3.22).
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "context/devmode_members.h"
#include "context/sys_memory.h"
#include "items/devmode_upgrade.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules_test_support.h"

namespace zunt::test {
namespace {

TEST(DevmodeVersionTest, ComparesMajorAndMinor) {
  const std::tuple<std::uint32_t, std::uint32_t, int> cases[] = {
      {322, 322, 0}, {321, 322, 1}, {299, 322, 2}, {422, 322, 0}, {250, 260, 2},
      {323, 322, 0}, {300, 322, 1}, {322, 421, 2}, {0, 322, 2},
  };
  for (const auto& [a, b, expected] : cases) EXPECT_EQ(DmCompareVersionNumbers(a, b), expected) << a << " vs " << b;
}

// A record-shaped device mode carrying the given private version.
DevmodeRecord* RecordOfVersion(std::uint32_t version) {
  DevmodeRecord* record = NewEmptyRecord();
  auto* dm = reinterpret_cast<DEVMODEW*>(record);
  dm->dmSize = static_cast<WORD>(kDmPublicSize);
  dm->dmDriverExtra = static_cast<WORD>(kDmPrivateSize);
  std::memcpy(reinterpret_cast<std::uint8_t*>(record) + kDmPrivateVersionAt, &version, sizeof version);
  return record;
}

TEST(DevmodeVersionTest, ReadsThePrivateVersionOnlyWhenThePrivatePartHoldsIt) {
  EXPECT_EQ(DmCompareVersion(static_cast<const DEVMODEW*>(nullptr)), -1);
  DevmodeRecord* record = RecordOfVersion(320);
  EXPECT_EQ(DmCompareVersion(record), 1);
  // A private part that ends before the version word is never read past: take defaults.
  reinterpret_cast<DEVMODEW*>(record)->dmDriverExtra = 140;
  EXPECT_EQ(DmCompareVersion(record), 2);
  SysFreeMemory(record);
}

class DevmodeUpgradeTest : public RulesTest {};

TEST_F(DevmodeUpgradeTest, OlderMinorVersionRunsEveryStepAndCarriesTheDriversVersion) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  ItmSetRawValue(ctx.get(), ITM_dmCopies, 5);
  DevmodeRecord* old = RecordOfVersion(320);
  EXPECT_EQ(DmUpgradeVersion(old, ctx.get()), 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmConvertVersion), 322u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmCopies), 1u);  // the step to 3.22 ran
  EXPECT_EQ(DmGetPrivateVersionOf(ctx->devmode), 322u);
  SysFreeMemory(old);
}

TEST_F(DevmodeUpgradeTest, SameNewerOrOlderMajorVersionIsLeftAlone) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  for (std::uint32_t version : {322u, 330u, 299u}) {
    ItmSetRawValue(ctx.get(), ITM_dmCopies, 5);
    ItmSetRawValue(ctx.get(), ITM_wdmConvertVersion, 0);
    DevmodeRecord* old = RecordOfVersion(version);
    EXPECT_EQ(DmUpgradeVersion(old, ctx.get()), 0) << version;
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmCopies), 5u) << version;
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmConvertVersion), 0u) << version;
    SysFreeMemory(old);
  }
}

TEST_F(DevmodeUpgradeTest, AnEmptyRangeRunsNothingAndTheTopOfTheRangeEnds) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  // Nothing to step: the rule is found but no action runs.
  ItmSetRawValue(ctx.get(), ITM_dmCopies, 5);
  EXPECT_EQ(DmStepConversionRule(322, 322, ctx.get()), 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmCopies), 5u);
  // A target at the top of the range ends the walk without wrapping.
  ItmSetRawValue(ctx.get(), ITM_wdmConvertVersion, 0);
  EXPECT_EQ(DmStepConversionRule(0xFFFFFFFEu, 0xFFFFFFFFu, ctx.get()), 1);
}

}  // namespace
}  // namespace zunt::test
