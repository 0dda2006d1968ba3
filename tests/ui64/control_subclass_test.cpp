// The subclass procedure of the sample's Paper page: what a numeric field lets through by
// the display language, the arrow-key steps within the option's range, and a text field
// that is full.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "person_fixture.h"
#include "sheets/control_subclass.h"

#include "controls/wincontrols.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

constexpr std::uint16_t kCopies = 2030;
constexpr std::uint32_t kNoArrowSteps = 1u << 21;

using ControlSubclassTest = PersonPageTest;

TEST_F(ControlSubclassTest, NumericFieldsTakeDigitsAndTheLanguagesSeparator) {
  const struct {
    std::int32_t language;
    WCHAR character;
    bool passes;
  } rows[] = {
      {1, u'5', true}, {1, 8, true},    {1, u'.', true},  {1, u',', false}, {1, u'a', false},
      {2, u',', true}, {2, u'.', false}, {2, u'0', true}, {2, u'-', false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "language " << row.language << " character " << int(row.character));
    ItmSetRawValue(ctx(), ITM_zdmLanguageID, static_cast<std::uint32_t>(row.language));
    EXPECT_EQ(UiIsNumericKey(ctx(), row.character), row.passes ? 1 : 0);
    // Through the field itself: a refused character never reaches the edit (which may
    // refuse more by its own style).
    HWND field = Control(kCopies)->hwnd;
    SetWindowTextW(field, u"");
    SendMessageW(field, WM_CHAR, row.character, 0);
    WCHAR text[8] = {};
    GetWindowTextW(field, text, 8);
    if (!row.passes) EXPECT_EQ(text[0], 0);
  }
}

TEST_F(ControlSubclassTest, ArrowKeysStepWithinTheRange) {
  ControlRecord* copies = Control(kCopies);
  ASSERT_NE(copies, nullptr);
  const std::uint32_t flags = copies->flags;
  const struct {
    const char* what;
    std::uint64_t before;
    WPARAM key;
    bool noSteps;
    std::uint64_t after;
  } rows[] = {
      {"up at the maximum changes nothing", 999, VK_UP, false, 999},
      {"one below the maximum lands on it", 998, VK_UP, false, 999},
      {"down steps by one", 5, VK_DOWN, false, 4},
      {"down at the minimum changes nothing", 1, VK_DOWN, false, 1},
      {"flag bit 21 stops stepping", 5, VK_UP, true, 5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ItmSetValue(ctx(), ITM_dmCopies, row.before);
    copies->flags = row.noSteps ? flags | kNoArrowSteps : flags & ~kNoArrowSteps;
    ears_.events.clear();
    SendMessageW(copies->hwnd, WM_KEYDOWN, row.key, 0);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_dmCopies), row.after);
    EXPECT_EQ(ears_.events[55], row.before != row.after ? 1 : 0);
  }
  copies->flags = flags;
}

}  // namespace
}  // namespace zunt::test
