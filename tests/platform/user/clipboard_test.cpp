// The clipboard as a paste filter reads it: CF_TEXT made from the text through the ANSI
// code page, only while the clipboard is open, and its memory freed when it is closed.
#include "user_fixture.h"

#include "base/memory.h"

#include <cstring>
#include <string>

namespace zunt::test {
namespace {

using Clipboard = UserTest;

TEST_F(Clipboard, TextIsOfferedInBothFormsWhileOpen) {
  const SIZE_T live = ZuntLiveAllocationCount();
  ZuntUserSetClipboardText(u"A4 \u00e9t\u00e9");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));  // held
  HANDLE ansi = GetClipboardData(CF_TEXT);
  ASSERT_NE(ansi, nullptr);
  const auto* bytes = static_cast<const char*>(GlobalLock(ansi));
  EXPECT_EQ(std::string(bytes), "A4 \xe9t\xe9");  // Windows-1252
  GlobalUnlock(ansi);
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"A4 \u00e9t\u00e9");
  GlobalUnlock(wide);
  EXPECT_EQ(GetClipboardData(2 /* CF_BITMAP */), nullptr);

  // A text set by a caller replaces it; the clipboard takes the block.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(mem), "Legal", 6);
  GlobalUnlock(mem);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_NE(SetClipboardData(CF_TEXT, mem), nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)))), u"Legal");
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(ZuntLiveAllocationCount(), live) << "clipboard memory outlived the close";
  EXPECT_FALSE(CloseClipboard());
  ZuntUserSetClipboardText(nullptr);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

}  // namespace
}  // namespace zunt::test
