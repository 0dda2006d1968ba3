// The capability record of the common finishing block and the option-code list behind
// its output trays, on a context of the sample printer (a wide-format model: no output
// trays, no finishers, 600 and 300 dpi).
#include "caps/common_caps.h"
#include "core/library_kind.h"
#include "defaults/common_block.h"
#include "description_fixture.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class CommonCapsTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ctx_ = OpenFull();
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    ctx_.reset();
    RulesTest::TearDown();
  }
  const PrivateDevmode& Private() { return *reinterpret_cast<const PrivateDevmode*>(CtxGetDmPrivatePart(ctx_.get())); }
  std::vector<std::uint16_t> Codes(std::uint16_t item) {
    const std::int32_t n = CapListOptionCodes(ctx_.get(), nullptr, item);
    if (n < 0) return {};
    std::vector<std::uint16_t> out(static_cast<std::size_t>(n));
    EXPECT_EQ(CapListOptionCodes(ctx_.get(), out.data(), item), n);
    return out;
  }
  ContextPtr ctx_;
};

TEST_F(CommonCapsTest, OptionCodesAreTheOutsideCodesOfAPickOneOption) {
  EXPECT_EQ(Codes(ITM_dmColor), (std::vector<std::uint16_t>{2, 1}));
  EXPECT_EQ(Codes(ITM_dmPrintQuality), (std::vector<std::uint16_t>{600, 300, 1200}));
  // The default source is a PickSlot; the output trays are the printer's default and the
  // bins UPPER and LOWER.
  EXPECT_EQ(CapListOptionCodes(ctx_.get(), nullptr, ITM_dmDefaultSource), -1);
  std::uint16_t trays[3] = {};
  ASSERT_EQ(CapGetOutputTrayCodes(ctx_.get(), nullptr), 3);
  EXPECT_EQ(CapGetOutputTrayCodes(ctx_.get(), trays), 3);
  EXPECT_EQ(trays[0], 0);
  EXPECT_EQ(trays[1], 40);
  EXPECT_EQ(trays[2], 41);
  EXPECT_EQ(CapListOptionCodes(nullptr, nullptr, ITM_dmColor), -1);
}

TEST_F(CommonCapsTest, TheRecordIsBuiltAndTheRequestCleared) {
  auto* request = reinterpret_cast<std::uint8_t*>(CtxGetDmPrivatePart(ctx_.get())) + kCommonBlockAt + 9;
  for (int i = 0; i < 32; ++i) request[i] = static_cast<std::uint8_t>(i + 1);
  for (std::uint64_t duplexUnit : {0u, 1u}) {
    ItmSetRawValue(ctx_.get(), ITM_zdmSourceOptionTypeDuplex, duplexUnit);
    ASSERT_EQ(DmBuildCommonCaps(ctx_.get()), 1);
    const std::uint8_t* caps = Private().commonCaps;
    EXPECT_EQ(caps[1], duplexUnit ? 7 : 0);
    EXPECT_EQ(caps[7], 0x03);  // output tray 2 is always there; 0 is the printer's default
    // The bins 40 and 41 are also the codes the finisher table gives a finisher's tray and
    // its blank-form tray.
    EXPECT_EQ(caps[8], 0x60);
    EXPECT_EQ(caps[10], 0x06);  // 600 x 600 and 1200 x 1200 (300 dpi has no bit)
    struct Fixed {
      int at;
      std::uint8_t value;
    };
    for (const Fixed& f : {Fixed{0, 0}, Fixed{3, 3}, Fixed{9, 0}, Fixed{11, 1}, Fixed{12, 0x3F}, Fixed{16, 0},
                           Fixed{17, 1}})
      EXPECT_EQ(caps[f.at], f.value) << f.at;
    for (int i = 18; i < 32; ++i) EXPECT_EQ(caps[i], 0) << i;
    for (std::uint8_t b : Private().commonMember) EXPECT_EQ(b, 0);
  }
  EXPECT_EQ(DmBuildCommonCaps(nullptr), 0);
}

// A colour option one of whose values has no value-name row for dmColor: the codes
// cannot be reported.
class OptionCodesTest : public DescriptionTest {};

TEST_F(OptionCodesTest, AValueWithoutAListedNameRowFailsTheList) {
  std::string text = SampleDescriptionText();
  const std::string mono = "{ IDS_COLOR_MONO ";
  const std::size_t at = text.find(mono);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, mono.size(), "{ IDS_PAPERSIZE_A4 ");
  DriverContext* ctx = Open(text);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(CapListOptionCodes(ctx, nullptr, ITM_dmColor), -1);
}

}  // namespace
}  // namespace zunt::test
