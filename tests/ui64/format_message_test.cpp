// The refusal text formatter of the job form check.
#include "queries/job_form.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

TEST(FormatMessage, DirectivesAndTheBufferLimit) {
  WCHAR text[64];
  DWORD needed = 0;
  EXPECT_EQ(UiFormatMessage(nullptr, text, 64, &needed, u"%s=%d %u %x %X %c%%%z%!", u"size", -5, 7u, 255u, 255u,
                            static_cast<int>(u'Q'), 1u),
            19);
  EXPECT_EQ(std::u16string(text), u"size=-5 7 ff FF Q%z");
  EXPECT_EQ(needed, 20u);  // the string library's text is empty without a library

  // One character of room: the terminator alone, and the whole count still reported.
  WCHAR one[2] = {u'x', u'y'};
  EXPECT_EQ(UiFormatMessage(nullptr, one, 1, &needed, u"%s!", u"abcdef"), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], u'y');
  EXPECT_EQ(needed, 8u);

  // Cut to the buffer; without a needed count the work stops once it is full.
  WCHAR four[4];
  EXPECT_EQ(UiFormatMessage(nullptr, four, 4, nullptr, u"%s%s", u"abcdef", u"gh"), 3);
  EXPECT_EQ(std::u16string(four), u"abc");
  EXPECT_EQ(UiFormatMessage(nullptr, nullptr, 0, &needed, u"%d", 12345), 0);
  EXPECT_EQ(needed, 6u);
}

}  // namespace
}  // namespace zunt::test
