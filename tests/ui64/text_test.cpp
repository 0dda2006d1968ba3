// Number texts, the decimal comma, language lookups, message formats and the per-user
// data path.
#include "language/message_format.h"
#include "language/number_text.h"
#include "language/resource_strings.h"
#include "storage/data_folders.h"
#include "text/languages.h"
#include "text/user_paths.h"
#include "ui_fixture.h"

#include "base/machine.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using TextTest = UiTest;

// The divisor's zeros give the number of decimals: 1234 with 100 is 12.34, and 5 with 1000 is
// padded to 0.005. Divisors 0, 1 and 100000 leave the value whole. Languages 4 and 15 take a
// comma, 1 and 16 a point.
TEST_F(TextTest, FixedPointTextsFollowTheDivisorAndTheDisplayLanguage) {
  struct Case {
    std::int32_t divisor, value, language;
    std::u16string expected;
  };
  // The row of -5 with 10 keeps its sign although the whole part is 0. INT_MIN has no positive
  // counterpart in 32 bits, so its digits cannot be had by negating it in that width.
  const Case cases[] = {
      {100, 1234, 1, u"12.34"},
      {100, 1234, 4, u"12,34"},
      {10000, 9876, 1, u"0.9876"},
      {10, 2100, 1, u"210.0"},
      {1000, 5, 1, u"0.005"},
      {1, 42, 1, u"42"},
      {0, 42, 1, u"42"},
      {100000, 7, 1, u"7"},
      {10, -5, 1, u"-0.5"},
      {100, -1234, 4, u"-12,34"},
      {1000, INT_MIN, 1, u"-2147483.648"},
      {10, 7, 15, u"0,7"},
      {100, 1234, 16, u"12.34"},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    // The formatter is given no length, so the buffer must have the full kFixedPointChars.
    WCHAR buffer[kFixedPointChars];
    ResFormatFixedPoint(buffer, c.divisor, c.value, ctx());
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.divisor << " " << c.value << " language " << c.language;
  }
}

TEST(DecimalComma, OnlyThePointsAfterTheLastParenthesisChange) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"12.5 (210.0 x 297.0 mm)", u"12.5 (210,0 x 297,0 mm)"},
      {u"1.5 and 2.25", u"1,5 and 2,25"},
      {u"Roll 1.5(841.0 x 1189.0mm", u"Roll 1.5(841,0 x 1189,0mm"},
      {u"", u""},
  };
  // Each row is copied because the change is made in place. The pushed zero counts in the string's
  // size, so the result is compared through c_str().
  for (auto [text, expected] : cases) {
    text.push_back(0);
    ResUseDecimalComma(text.data());
    EXPECT_EQ(std::u16string(text.c_str()), expected);
  }
}

TEST(Languages, CodesIdsAndFileNamesMeetInTheOneTable) {
  EXPECT_EQ(ResLanguageIdOfCode(u"GM"), 4);
  EXPECT_EQ(ResLanguageIdOfCode(u"ru"), 15);
  EXPECT_EQ(ResLanguageIdOfCode(u"xx"), 1);
  EXPECT_EQ(ResLanguageIdOfCode(u"gmx"), 1);
  EXPECT_EQ(ResLanguageIdOfCode(nullptr), 1);
  EXPECT_EQ(std::u16string(ResNormaliseLanguageCode(u"CT")), u"ct");
  EXPECT_EQ(std::u16string(ResNormaliseLanguageCode(u"zz")), u"us");
  EXPECT_EQ(std::u16string(ResNormaliseLanguageCode(nullptr)), u"us");
  EXPECT_EQ(ResLanguageIdOfFileName(u"C:\\drivers\\zunthpGM.hlp"), 4);
  EXPECT_EQ(std::u16string(ResLanguageCodeOfFileName(u"C:\\drivers\\zunthpGM.hlp")), u"gm");
  EXPECT_EQ(std::u16string(ResLanguageCodeOfFileName(u"C:\\gm.dir\\help")), u"us");  // no '.' in the leaf
  EXPECT_EQ(std::u16string(ResLanguageCodeOfFileName(u"g.hlp")), u"us");
  EXPECT_EQ(std::u16string(ResLanguageCodeOfFileName(nullptr)), u"us");

  // A locale's low 10 bits are the primary language and the bits above them the sublanguage:
  // 0x0804 is 4 with 2 and gives 16, 0x0404 is 4 with 1 and gives 17. No match gives 0xFFFF, not
  // the default 1 of the code lookup.
  const std::pair<LCID, std::uint16_t> locales[] = {
      {0x0804, 16}, {0x0404, 17},     {0x0411, 0xFFFF}, {0x0011, 0},
      {0x0009, 1},  {0x0407, 0xFFFF}, {0x0019, 15},     {0x0036, 0xFFFF},
  };
  for (const auto& [lcid, id] : locales) EXPECT_EQ(ResLanguageIdOfLcid(lcid), id) << std::hex << lcid;

  std::uint16_t sub = 99;
  EXPECT_EQ(ResGetLangIds(16, &sub), 0x04);
  EXPECT_EQ(sub, 2);
  EXPECT_EQ(ResGetLangIds(4, &sub), 0x07);
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(ResGetLangIds(99, &sub), 0);
  EXPECT_EQ(ResGetPrimaryLangId(15), 0x19);
  EXPECT_EQ(ResIsKnownLanguageId(15), 1);
  EXPECT_EQ(ResIsKnownLanguageId(19), 0);
  EXPECT_EQ(ResIsKnownLanguageId(-1), 0);
}

TEST_F(TextTest, TheUsersLanguageComesFromTheDefaultLocale) {
  ASSERT_TRUE(ZuntMachineSetSetting("lcid", "2052"));  // 0x0804
  EXPECT_EQ(ResGetUserLanguageId(), 16);
  ASSERT_TRUE(ZuntMachineSetSetting("lcid", "1041"));  // 0x0411: no row for a sublanguage of Japanese
  EXPECT_EQ(ResGetUserLanguageId(), 0xFFFF);
}

TEST(MessageFormat, OnlyTheSuppliedConversionsAreFilled) {
  const std::u16string_view one[] = {u"base.zsd"};
  const std::u16string_view two[] = {u"a.zsd", u"b.zsd"};
  struct Case {
    std::u16string format;
    std::span<const std::u16string_view> inserts;
    std::u16string expected;
  };
  // Inserts are used from left to right. A conversion of another type stays as text and uses none
  // up, so %s after %d still gets base.zsd. Once the inserts run out, the remaining conversions
  // stay as written.
  const Case cases[] = {
      {u"File \"%s\" not found.", one, u"File \"base.zsd\" not found."},
      {u"Copy %s to %s%n", one, u"Copy base.zsd to %s%n"},
      {u"%d pages of %s", one, u"%d pages of base.zsd"},
      {u"%s and %ls", two, u"a.zsd and b.zsd"},
      {u"[%8s][%-8s][%.3s]", std::span<const std::u16string_view>(), u"[%8s][%-8s][%.3s]"},
      {u"100%% of %hs", one, u"100% of %hs"},
      {u"trailing %", one, u"trailing %"},
      {u"%99999s", one, u"%99999s"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResFormatWithStrings(c.format, c.inserts, 100), c.expected) << c.format.size();
  const std::u16string_view widths[] = {u"ab", u"cd", u"efgh"};
  EXPECT_EQ(ResFormatWithStrings(u"[%4s][%-4s][%.2s]", widths, 100), u"[  ab][cd  ][ef]");
  // The limit of 8 applies to the finished text, which is cut in the middle of the insert.
  EXPECT_EQ(ResFormatWithStrings(u"Copy %s now", one, 8), u"Copy bas");

  const std::int32_t numbers[] = {3, 12, 255};
  EXPECT_EQ(ResFormatWithNumbers(u"%d of %d pages, tray %x", numbers, 100), u"3 of 12 pages, tray ff");
  EXPECT_EQ(ResFormatWithNumbers(u"%d %d %d %d", numbers, 100), u"3 12 255 %d");
  // The four unfilled conversions use up no number, so %d still gets the first one, 3.
  EXPECT_EQ(ResFormatWithNumbers(u"%s %n %p %f %d", numbers, 100), u"%s %n %p %f 3");
  EXPECT_EQ(ResFormatWithNumbers(u"%+04d|%-3u|%#x|%#d|%c", numbers, 100), u"+003|12 |0xff|%#d|%c");
  EXPECT_EQ(ResFormatWithNumbers(u"%lld and %I64d", numbers, 100), u"%lld and %I64d");
}

TEST_F(TextTest, TheUserDataPathHoldsTheNameOrNothing) {
  WCHAR folder[MAX_PATH];
  const std::uint32_t length = PathGetUserDataDirOfHandle(folder, MAX_PATH, Printer());
  ASSERT_GT(length, 0u);
  WCHAR buffer[MAX_PATH] = u"untouched";
  EXPECT_EQ(PathInUserDataDir(buffer, MAX_PATH, u"zuntuser.ini", Printer()), buffer);
  EXPECT_EQ(std::u16string(buffer), std::u16string(folder) + u"\\zuntuser.ini");
  // Folder, backslash, name and terminator must fit.
  const auto exact = length + 1 + 12 + 1;
  // The # fill shows that the call itself writes the empty string: with room for one character too
  // few, the path is left out altogether, not cut.
  std::vector<WCHAR> tight(exact, u'#');
  PathInUserDataDir(tight.data(), exact, u"zuntuser.ini", Printer());
  EXPECT_EQ(std::u16string(tight.data()), std::u16string(folder) + u"\\zuntuser.ini");
  PathInUserDataDir(tight.data(), exact - 1, u"zuntuser.ini", Printer());
  EXPECT_EQ(tight[0], 0);
  // Puts back nine characters without a terminator, so the check below reads exactly nine. A zero
  // size or a null name must leave them alone.
  std::u16string(u"untouched").copy(buffer, 10);
  PathInUserDataDir(buffer, 0, u"zuntuser.ini", Printer());
  PathInUserDataDir(buffer, MAX_PATH, nullptr, Printer());
  EXPECT_EQ(std::u16string(buffer, 9), u"untouched");
  EXPECT_EQ(PathInUserDataDir(nullptr, MAX_PATH, u"x", Printer()), nullptr);
}

}  // namespace
}  // namespace zunt::test
