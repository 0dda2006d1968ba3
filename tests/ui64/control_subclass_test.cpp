// The subclass procedure of the sample's Paper page: what a numeric field lets through by
// the display language, the arrow-key steps within the option's range, and a text field
// that is full.
#include "description/image.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "person_fixture.h"
#include "sheets/control_subclass.h"

#include "base/machine.h"
#include "controls/wincontrols.h"
#include "controls/zuntscript.h"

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
    if (!row.passes) {
      EXPECT_EQ(text[0], 0);
    }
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

// The watermark text field (page 1022): its item keeps a terminator, so the field takes
// one byte less than the item's size, measured in the ANSI code page; a double-byte
// character of code page 932 is refused one byte earlier; a paste into a full field is
// dropped.
class TextFieldKeysTest : public PersonPageTest {
 protected:
  void SetUp() override { SetUpPage(1022); }
  void TearDown() override {
    ZuntMachineSetSetting("acp", "1252");
    PersonPageTest::TearDown();
  }
};

TEST_F(TextFieldKeysTest, AFullFieldRefusesByTheBytesOfTheCodePage) {
  constexpr std::uint16_t kWatermarkText = 2312;
  ControlRecord* field = Control(kWatermarkText);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->item, nullptr);
  const int capacity = static_cast<int>(field->item->type & 0xFFFF);
  ASSERT_GT(capacity, 3);
  const struct {
    const char* codePage;
    int filled;  // single-byte characters in the field before the key
    WCHAR typed;
    bool taken;
  } rows[] = {
      {"1252", capacity - 2, u'a', true},        // the last byte before the terminator
      {"1252", capacity - 1, u'a', false},       // full
      {"932", capacity - 2, u'a', true},
      {"932", capacity - 2, u'\u65E5', false},  // two bytes do not fit in one
      {"932", capacity - 3, u'\u65E5', true},
      {"1252", capacity - 1, 8, true},           // backspace always passes
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.codePage << " " << row.filled << " " << int(row.typed));
    ASSERT_TRUE(ZuntMachineSetSetting("acp", row.codePage));
    const std::u16string before(static_cast<std::size_t>(row.filled), u'x');
    SetWindowTextW(field->hwnd, before.c_str());
    SendMessageW(field->hwnd, EM_SETSEL, static_cast<WPARAM>(row.filled), row.filled);
    SendMessageW(field->hwnd, WM_CHAR, row.typed, 0);
    WCHAR text[128] = {};
    GetWindowTextW(field->hwnd, text, 128);
    EXPECT_EQ(std::u16string(text) != before, row.taken);
  }

  ZuntMachineSetSetting("acp", "1252");
  const struct {
    int filled;
    bool pasted;
  } pastes[] = {{capacity - 1, false}, {capacity - 3, true}};
  for (const auto& p : pastes) {
    SCOPED_TRACE(testing::Message() << "paste into " << p.filled);
    const std::u16string before(static_cast<std::size_t>(p.filled), u'x');
    SetWindowTextW(field->hwnd, before.c_str());
    SetFocus(field->hwnd);
    SendMessageW(field->hwnd, EM_SETSEL, static_cast<WPARAM>(p.filled), p.filled);
    ZuntUserSetClipboardText(u"y");
    SendMessageW(field->hwnd, WM_PASTE, 0, 0);
    WCHAR text[128] = {};
    GetWindowTextW(field->hwnd, text, 128);
    EXPECT_EQ(std::u16string(text) != before, p.pasted);
  }
  ZuntUserSetClipboardText(nullptr);
}

// The user code field (page 1005) as an ASCII field: the sample's user code is numeric, so
// its string type is set to ASCII for the test, and put back.
class AsciiFieldTest : public PersonPageTest {
 protected:
  void SetUp() override { SetUpPage(1005); }
};

TEST_F(AsciiFieldTest, TakesLettersDigitsAndBackspaceOnly) {
  constexpr std::uint16_t kUserCode = 2116, kAscii = 2;
  ControlRecord* field = Control(kUserCode);
  ASSERT_NE(field, nullptr);
  const auto* node = static_cast<const OptionNode*>(field->node);
  ASSERT_NE(node, nullptr);
  auto* strings = const_cast<StringValues*>(DescLink<StringValues>(node->values));
  const std::uint16_t type = strings->stringType;
  strings->stringType = kAscii;
  const struct {
    WCHAR character;
    bool taken;
  } rows[] = {{u'-', false}, {u'a', true}, {u'Z', true}, {u'5', true}, {u' ', false}, {8, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.character));
    SetWindowTextW(field->hwnd, u"12");
    SendMessageW(field->hwnd, EM_SETSEL, 2, 2);
    SendMessageW(field->hwnd, WM_CHAR, row.character, 0);
    WCHAR text[16] = {};
    GetWindowTextW(field->hwnd, text, 16);
    EXPECT_EQ(std::u16string(text) != u"12", row.taken);
  }
  strings->stringType = type;
}

}  // namespace
}  // namespace zunt::test
