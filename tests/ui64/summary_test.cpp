// The settings summary of the lock status dialog (4032): a line a setting that matters under
// the current options, rebuilt as the settings change, and cut with its marker when a list
// would overflow the text.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_kinds.h"
#include "person_fixture.h"
#include "zunt/items/control_blocks.h"

#include "modules/preset_module.h"
#include "modules/summary_module.h"
#include "user/winuser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr std::uint16_t kSummary = 3164;

class SummaryTest : public PersonPageTest {
 protected:
  void SetUp() override {
    UiInstallFeatureModules(true);
    SetUpPage(4032);
  }
  void TearDown() override {
    PersonPageTest::TearDown();
    UiInstallFeatureModules(false);
  }
  std::u16string Shown() {
    ControlRecord* control = Control(kSummary);
    CtlRefreshControl(ctx(), page_, control);
    std::vector<WCHAR> text(static_cast<std::size_t>(GetWindowTextLengthW(control->hwnd)) + 1);
    GetWindowTextW(control->hwnd, text.data(), static_cast<int>(text.size()));
    return text.data();
  }
  bool Has(const std::u16string& text, std::u16string_view line) { return text.find(line) != std::u16string::npos; }
};

TEST_F(SummaryTest, ListsTheSettingsAndFollowsTheirChanges) {
  std::u16string text = Shown();
  EXPECT_TRUE(Has(text, u"Paper size: ")) << std::string(text.begin(), text.end());
  EXPECT_TRUE(Has(text, u"Paper source locked: Off\r\n"));
  // The last shown line ends the text.
  const std::u16string last = u"\r\nDefault settings locked: Off";
  ASSERT_GT(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);

  ItmSetRawValue(ctx(), ITM_zdmLock000InfoBitTray, 1);
  EXPECT_TRUE(Has(Shown(), u"Paper source locked: On\r\n"));
}

// Watermark detail lines show only for the kind of watermark that is on.
TEST_F(SummaryTest, WatermarkLinesFollowTheWatermarkKind) {
  struct Case {
    std::uint64_t on, kind;
    bool text, image;
  } const cases[] = {{0, 1, false, false}, {1, 1, true, false}, {1, 2, false, true}};
  for (const Case& c : cases) {
    ItmSetRawValue(ctx(), ITM_zdmFuncSelectWaterMark, c.on);
    ItmSetRawValue(ctx(), ITM_zdmWmKind, c.kind);
    const std::u16string text = Shown();
    EXPECT_EQ(Has(text, u"Watermark text: "), c.text) << c.on << " " << c.kind;
    EXPECT_EQ(Has(text, u"Watermark image: "), c.image) << c.on << " " << c.kind;
  }
}

// A list longer than the text holds stops at the first line break that leaves less than 256
// characters, with the marker after it and nothing else.
TEST_F(SummaryTest, AnOverlongListEndsWithTheCutMarker) {
  std::vector<SummaryEntry> entries(2000, SummaryEntry{1001, 0, 0});
  SummaryListBlock block{4, static_cast<std::uint16_t>(entries.size()), entries.data()};
  ControlRecord record = *Control(kSummary);
  record.extra = &block;
  const std::u16string text = UcfBuildSummary(ctx(), &record);
  const std::u16string marker = u"\r\n\u30FB\u30FB\u30FB\u30FB\u30FBetc";
  ASSERT_GT(text.size(), marker.size());
  EXPECT_EQ(text.substr(text.size() - marker.size()), marker);
  EXPECT_GT(text.size(), static_cast<std::size_t>(kSummaryListChars - 256 - 20));
  EXPECT_LT(text.size(), static_cast<std::size_t>(kSummaryListChars));
}

}  // namespace
}  // namespace zunt::test
