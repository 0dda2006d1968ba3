// The form list: built-in forms in paper-size order with their sizes in 1/1000 mm, then the
// large wide-format sizes.
#include "spooler_fixture.h"

namespace zunt::test {
namespace {

// The forms are asked for through a printer handle, so one plain printer is installed although the
// list does not depend on its name.
class FormsTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    ASSERT_TRUE(AddDriver());
    ASSERT_TRUE(AddPrinter(u"Plotter"));
  }
};

TEST_F(FormsTest, EnumFormsListsTheFormsInPaperSizeOrder) {
  auto printer = Open(u"Plotter");
  DWORD count = 0;
  // count is captured by reference so that it holds the number of records in the returned buffer.
  std::vector<BYTE> buffer = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) {
    return EnumFormsW(printer.get(), 1, b, cb, n, &count);
  });
  // More entries than standard paper sizes means that the wide-format ones follow, and it keeps
  // the indexes below in range.
  ASSERT_GT(count, static_cast<DWORD>(DMPAPER_LAST));
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  struct Expected {
    size_t index;
    const char16_t* name;
    LONG width, length;
    DWORD flags;
  };
  // A form's index is its paper constant less one: DMPAPER_A4 is 9, so A4 is forms[8]. Letter is
  // 8.5 inches wide, 8.5 * 25.4 = 215.9 mm, hence 215900.
  const Expected expected[] = {
      {DMPAPER_LETTER - 1, u"Letter", 215900, 279400, FORM_BUILTIN},
      {DMPAPER_LEGAL - 1, u"Legal", 215900, 355600, FORM_BUILTIN},
      {DMPAPER_A4 - 1, u"A4", 210000, 297000, FORM_BUILTIN},
      {DMPAPER_A2 - 1, u"A2", 420000, 594000, FORM_BUILTIN},
      {DMPAPER_ESHEET - 1, u"E size sheet", 863600, 1117600, FORM_BUILTIN},
  };
  for (const auto& e : expected) {
    const FORM_INFO_1W& f = forms[e.index];
    EXPECT_EQ(std::u16string(f.pName), e.name);
    EXPECT_EQ(f.Size.cx, e.width) << e.index;
    EXPECT_EQ(f.Size.cy, e.length) << e.index;
    EXPECT_EQ(f.Flags, e.flags) << e.index;
    EXPECT_EQ(f.ImageableArea.right, e.width);
    EXPECT_EQ(f.ImageableArea.bottom, e.length);
  }
  bool sawA0 = false;
  for (DWORD i = 0; i < count; ++i) {
    // The name must point into the caller's own buffer, as the records do.
    EXPECT_TRUE(Inside(buffer, forms[i].pName)) << i;
    if (std::u16string(forms[i].pName) == u"A0") {
      sawA0 = true;
      EXPECT_EQ(forms[i].Size.cx, 841000);
      EXPECT_EQ(forms[i].Size.cy, 1189000);
    }
  }
  EXPECT_TRUE(sawA0);

  // The lower-case name shows that the lookup ignores case.
  std::vector<BYTE> a4 = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetFormW(printer.get(), W(u"a4"), 1, b, cb, n); });
  EXPECT_EQ(reinterpret_cast<const FORM_INFO_1W*>(a4.data())->Size.cy, 297000);
  DWORD needed = 0;
  // The unknown name is reported even though the buffer is too small as well.
  EXPECT_FALSE(GetFormW(printer.get(), W(u"No Such Form"), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
}

}  // namespace
}  // namespace zunt::test
