// The device-mode version checks and the stepwise upgrade through the sample
// description's conversion rule (it sets dmCopies to 1 on the step to 3.22).
#include "core/sys_memory.h"
#include "items/devmode_identity.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/devmode_upgrade.h"
#include "rules_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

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

// The stored section alone, as a print server or another process hands it over:
// `dmSize` and `dmDriverExtra` as given, the private version at its place for dmSize 220.
std::vector<std::uint8_t> StoredSection(std::uint32_t version, std::size_t publicSize = kDmPublicSize,
                                        std::size_t privateSize = kDmPrivateSize) {
  std::vector<std::uint8_t> bytes(kDmStoredSectionSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = static_cast<WORD>(publicSize);
  dm->dmDriverExtra = static_cast<WORD>(privateSize);
  std::memcpy(bytes.data() + kDmPrivateVersionAt, &version, sizeof version);
  return bytes;
}

TEST(DevmodeVersionTest, ReadsThePrivateVersionOnlyWithinTheRecord) {
  EXPECT_EQ(DmCompareVersion(nullptr, 0), -1);
  DevmodeRecord* record = RecordOfVersion(320);
  EXPECT_EQ(DmCompareVersion(record), 1);
  // A private part that ends before the version word is never read past: take defaults.
  reinterpret_cast<DEVMODEW*>(record)->dmDriverExtra = 140;
  EXPECT_EQ(DmCompareVersion(record), 2);
  // A public size that puts the version beyond the record.
  reinterpret_cast<DEVMODEW*>(record)->dmDriverExtra = static_cast<WORD>(kDmPrivateSize);
  reinterpret_cast<DEVMODEW*>(record)->dmSize = 0x4000;
  EXPECT_EQ(DmCompareVersion(record), 2);
  SysFreeMemory(record);

  struct Case {
    const char* what;
    std::size_t publicSize, privateSize, length;
    int expected;
  };
  const Case cases[] = {
      {"whole stored section", kDmPublicSize, kDmPrivateSize, kDmStoredSectionSize, 1},
      {"dmSize 0x4000", 0x4000, kDmPrivateSize, kDmStoredSectionSize, 2},
      {"dmDriverExtra 0xFFFF", kDmPublicSize, 0xFFFF, kDmStoredSectionSize, 2},
      {"one byte short of its sizes", kDmPublicSize, kDmPrivateSize, kDmStoredSectionSize - 1, 2},
      {"private part ends after the version", kDmPublicSize, 141, kDmPublicSize + 141, 1},
      {"header cut", kDmPublicSize, kDmPrivateSize, 71, 2},
      {"nothing", kDmPublicSize, kDmPrivateSize, 0, 2},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = StoredSection(320, c.publicSize, c.privateSize);
    EXPECT_EQ(DmCompareVersion(reinterpret_cast<const DEVMODEW*>(bytes.data()), c.length), c.expected) << c.what;
  }
}

// The model tests on bytes handed in from elsewhere read nothing past their length.
TEST(DevmodeIdentityTest, BytesTooShortForTheIdentityAreNotThisModel) {
  std::vector<std::uint8_t> bytes = StoredSection(kDriverModelIdentity.privateVersion);
  const std::uint32_t word = kDriverModelIdentity.modelWord, size = kDmPrivateSize;
  std::memcpy(bytes.data() + kDmModelWordAt, &word, sizeof word);
  std::memcpy(bytes.data() + kDmPrivateSizeAt, &size, sizeof size);
  bytes[kDmMachineIdAt] = kDriverModelIdentity.modelCode;
  bytes[kDmDriverTypeAt] = 1;
  EXPECT_EQ(DmIsSameModelVersion(bytes.data(), bytes.size()), 1);
  EXPECT_EQ(DmIsSameModel(bytes.data(), bytes.size()), 1);
  EXPECT_EQ(DmIsSameModelSize(bytes.data(), bytes.size()), 1);
  // Cut just before the model variant's byte: an exact-size buffer, so a read past it
  // shows under the address checker.
  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + kDmDriverTypeAt);
  EXPECT_EQ(DmIsSameModelVersion(cut.data(), cut.size()), 0);
  EXPECT_EQ(DmIsSameModel(cut.data(), cut.size()), 0);
  EXPECT_EQ(DmIsSameModelSize(cut.data(), cut.size()), 0);
  EXPECT_EQ(DmIsSameModel(nullptr, 0), 0);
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

TEST_F(DevmodeUpgradeTest, ARecordWhoseSizesPassItsLengthIsNeverUpgraded) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  for (std::size_t publicSize : {std::size_t{0x4000}, kDmStoredSectionSize}) {
    ItmSetRawValue(ctx.get(), ITM_dmCopies, 5);
    ItmSetRawValue(ctx.get(), ITM_wdmConvertVersion, 0);
    const std::vector<std::uint8_t> bytes = StoredSection(320, publicSize);
    EXPECT_EQ(DmUpgradeVersion(reinterpret_cast<const DEVMODEW*>(bytes.data()), bytes.size(), ctx.get()), 0);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmCopies), 5u) << publicSize;
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmConvertVersion), 0u) << publicSize;
  }
  // The same bytes with a sound public size are upgraded.
  const std::vector<std::uint8_t> sound = StoredSection(320);
  EXPECT_EQ(DmUpgradeVersion(reinterpret_cast<const DEVMODEW*>(sound.data()), sound.size(), ctx.get()), 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmCopies), 1u);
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
