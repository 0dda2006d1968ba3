// Text and numeric edits on the sample's pages: numbers as a user types them (decimals,
// decimal comma, an overlong number), lengths in millimetres and inches, the refill of an
// empty length, line breaks and blanks of text fields, and the password mask.
#include "description/image.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_kinds.h"
#include "kinds/edit_controls.h"
#include "page_fixture.h"
#include "sheets/page_dialog.h"

#include "controls/wincontrols.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

constexpr std::uint16_t kMarginOdd = 2470, kCopies = 2030, kScaleH = 2419, kUserCode = 2116, kLogCode = 2117, kComment = 2146;

class EditControlsTest : public PageTest {
 protected:
  std::u16string Text(std::uint16_t id) {
    WCHAR text[256]{};
    GetWindowTextW(Window(id), text, 256);
    return text;
  }
  // Whether a backspace was posted to the edit to take the last keystroke back (taken off
  // the queue, so it is not carried out).
  bool TakenBack(std::uint16_t id) {
    MSG msg{};
    bool posted = false;
    while (PeekMessageW(&msg, Window(id), WM_CHAR, WM_CHAR, PM_REMOVE)) posted = posted || msg.wParam == 8;
    return posted;
  }
  std::u16string ItemText(std::uint16_t item) {
    WCHAR text[600]{};
    ItmGetString(ctx(), ItmFindDescriptor(ctx(), item), text, 600);
    return text;
  }
  // The field emptied without telling its item (as a refresh finds it after the user
  // cleared it).
  void Empty(std::uint16_t id) {
    ControlRecord* c = Control(id);
    ItemDescriptor* item = c->item;
    c->item = nullptr;
    SetWindowTextW(c->hwnd, u"");
    c->item = item;
  }
  bool Marked(std::uint16_t item) { return (ItmFindDescriptor(ctx(), item)->flags & kGroupChangeMarkMask) != 0; }
};

TEST_F(EditControlsTest, NumbersAreReadAsTyped) {
  const struct {
    const char16_t* text;
    std::int32_t scale;
    bool comma;
    std::int32_t value;
  } rows[] = {
      {u"12.3", 100, false, 1230},   {u"12.345", 100, false, 1234},  {u"-5", 0, false, -5},
      {u"1,5", 10, true, 15},        {u"1.5", 10, true, 10},         {u"abc", 10, false, 0},
      {u" x7", 1, false, 7},         {u"99999999999", 0, false, INT32_MAX},
      {u"-99999999999", 10, false, INT32_MIN},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    SetLanguage(row.comma ? 2 : 1);
    EXPECT_EQ(CtlParseNumber(row.text, row.scale, ctx()), row.value);
  }
}

TEST_F(EditControlsTest, LengthsAndNumbersAsTheUserTypesAndLeaves) {
  ASSERT_NE(OpenPage(1003), nullptr);
  const ControlRecord* margin = Control(kMarginOdd);
  ASSERT_NE(margin, nullptr);
  ASSERT_NE(margin->flags & CTLF_DISPLAY_UNITS, 0u);

  // In millimetres and in inches: 1200 (one inch) shows as 25.4 and 1.00.
  ItmSetValue(ctx(), ITM_zdmMarginOdd, 1200);
  UiClearItemChangeMarks(ctx());
  SetWindowTextW(Window(kMarginOdd), u"");
  ItmSetValue(ctx(), ITM_zdmMarginOdd, 1200);
  CtlRefreshControl(ctx(), page(), Control(kMarginOdd));
  EXPECT_EQ(Text(kMarginOdd), u"25.4");
  SetMetric(false);
  SetWindowTextW(Window(kMarginOdd), u"");
  ItmSetValue(ctx(), ITM_zdmMarginOdd, 1200);
  CtlRefreshControl(ctx(), page(), Control(kMarginOdd));
  EXPECT_EQ(Text(kMarginOdd), u"1.00");

  // Typing 1.50 inch stores 1800; typing what is stored leaves the item untouched.
  SetWindowTextW(Window(kMarginOdd), u"1.50");
  Pump();
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmMarginOdd), 1800u);
  UiClearItemChangeMarks(ctx());
  SetWindowTextW(Window(kMarginOdd), u"1.5");
  Pump();
  EXPECT_FALSE(Marked(ITM_zdmMarginOdd));
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmMarginOdd), 1800u);

  // An overlong number is taken back and stores nothing.
  SetWindowTextW(Window(kMarginOdd), u"99999999999");
  EXPECT_TRUE(TakenBack(kMarginOdd));
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmMarginOdd), 1800u);

  // Empty and without the focus: filled again, the value held within the range and stored.
  SetMetric(true);
  SetFocus(window_);
  Empty(kMarginOdd);
  ItmSetRawValue(ctx(), ITM_zdmMarginOdd, 3000);
  CtlRefreshControl(ctx(), page(), Control(kMarginOdd));
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmMarginOdd), 2400u);
  EXPECT_EQ(Text(kMarginOdd), u"50.8");

  // A number carries its unit text (the scale its " %"), the copies none; leaving the
  // field runs the value commit.
  ASSERT_NE(OpenPage(1002), nullptr);
  ItmSetValue(ctx(), ITM_zdmScaleH, 150);
  CtlRefreshControl(ctx(), page(), Control(kScaleH));
  EXPECT_EQ(Text(kScaleH), u"150" + Load(211, false));
  Empty(kCopies);
  ItmSetValue(ctx(), ITM_dmCopies, 5);
  CtlRefreshControl(ctx(), page(), Control(kCopies));
  EXPECT_EQ(Text(kCopies), u"5");
  EXPECT_EQ(CtlDispatchMessage(ctx(), page(), Control(kCopies), WM_KILLFOCUS, 0, 0), 0);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmCopies), 5u);
  EXPECT_TRUE(Marked(ITM_dmCopies));
}

TEST_F(EditControlsTest, TextFieldsKeepTheirLinesTrimTheirBlanksAndMaskSecrets) {
  ASSERT_NE(OpenPage(1007), nullptr);
  // A multi-line comment shows backslash-n as a line break and stores a break as it.
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetComment), u"first\\nsecond");
  CtlRefreshControl(ctx(), page(), Control(kComment));
  EXPECT_EQ(Text(kComment), u"first\r\nsecond");
  SetWindowTextW(Window(kComment), u"one\r\ntwo");
  Notify(kComment, EN_CHANGE);  // a multi-line edit tells its changes only as they are typed
  EXPECT_EQ(ItemText(ITM_wdmPresetComment), u"one\\ntwo");

  ASSERT_NE(OpenPage(1005), nullptr);
  const struct {
    const char* what;
    bool keepBlanks;
    const char16_t* stored;
  } rows[] = {{"a field trims its blanks on leaving", false, u"42"}, {"a keep-blanks field keeps them", true, u" 42 "}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ControlRecord* code = Control(kUserCode);
    code->flags = row.keepBlanks ? (code->flags | CTLF_KEEP_BLANKS) : (code->flags & ~CTLF_KEEP_BLANKS);
    SetWindowTextW(Window(kUserCode), u" 42 ");
    Pump();
    EXPECT_EQ(ItemText(ITM_zdmUserCode), u" 42 ");  // stored as typed
    Notify(kUserCode, EN_KILLFOCUS);
    EXPECT_EQ(ItemText(ITM_zdmUserCode), row.stored);
    EXPECT_EQ(Text(kUserCode), row.stored);
  }

  // The log code is Numeric | Password: masked, and takes a user code of up to eight digits.
  EXPECT_EQ(SendMessageW(Window(kLogCode), EM_GETPASSWORDCHAR, 0, 0), u'*');
  EXPECT_EQ(SendMessageW(Window(kLogCode), EM_GETLIMITTEXT, 0, 0), 8);
  // Password with another display flag is masked as well.
  ControlRecord* user = Control(kUserCode);
  StringValues capitals{0, 8, 4, 0x100 | 0x200};  // Password | ShowCapital
  OptionNode node{};
  node.type = 0x10;
  node.values = reinterpret_cast<std::uint64_t>(&capitals);
  const void* kept = user->node;
  user->node = &node;
  SendMessageW(user->hwnd, EM_SETPASSWORDCHAR, 0, 0);
  CtlInitControl(ctx(), page(), user);
  user->node = kept;
  EXPECT_EQ(SendMessageW(user->hwnd, EM_GETPASSWORDCHAR, 0, 0), u'*');
}

}  // namespace
}  // namespace zunt::test
