// The language resources: the resource library's strings, the text conversions and the
// language codes of items and help files.
#include "context_test_support.h"
#include "items/item_access.h"
#include "language/resource_strings.h"

#include "base/machine.h"
#include "modules/modules.h"
#include "modules/resources.h"
#include "windows.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using ServicesTest = SamplePrinterTest;

struct Library {
  HMODULE module = LoadLibraryExW(u"zuntrus.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ~Library() {
    if (module) FreeLibrary(module);
  }
};

TEST_F(ServicesTest, LoadStringReadsTheResourceScript) {
  Library lib;
  ASSERT_NE(lib.module, nullptr);
  WCHAR buffer[32];
  EXPECT_EQ(LoadStringW(lib.module, 41, buffer, 32), 2);
  EXPECT_EQ(std::u16string(buffer), u"A4");
  EXPECT_EQ(LoadStringW(lib.module, 119, buffer, 6), 5);  // cut to bufferMax - 1
  EXPECT_EQ(std::u16string(buffer), u"Prese");
  const WCHAR* direct = nullptr;
  EXPECT_EQ(LoadStringW(lib.module, 154, reinterpret_cast<LPWSTR>(&direct), 0), 4);
  EXPECT_EQ(std::u16string(direct, 4), u"inch");
  buffer[0] = u'x';
  EXPECT_EQ(LoadStringW(lib.module, 60000, buffer, 32), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadStringW(nullptr, 41, buffer, 32), 0);  // the test program has no resources
}

// A string handed out by pointer lives as long as a reference to its module does; a module
// freed and loaded again reads its script afresh.
TEST_F(ServicesTest, LoadStringPointersLiveWhileTheModuleIsLoaded) {
  for (int round = 0; round < 2; ++round) {
    Library first, second;
    ASSERT_NE(first.module, nullptr);
    ASSERT_EQ(second.module, first.module);
    const WCHAR* direct = nullptr;
    ASSERT_EQ(LoadStringW(first.module, 154, reinterpret_cast<LPWSTR>(&direct), 0), 4);
    FreeLibrary(first.module);  // the second reference keeps the module and its strings
    first.module = nullptr;
    EXPECT_EQ(std::u16string(direct, 4), u"inch");
    WCHAR buffer[8];
    EXPECT_EQ(LoadStringW(second.module, 41, buffer, 8), 2);
    EXPECT_EQ(std::u16string(buffer), u"A4");
  }
}

TEST_F(ServicesTest, ResLoadStringUsesTheContextsLibrary) {
  ContextPtr ctx(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  ASSERT_NE(ctx, nullptr);
  WCHAR buffer[16] = u"stale";
  ResLoadString(ctx.get(), 41, buffer, 16, 0);  // no library can be had yet: empty
  EXPECT_EQ(buffer[0], 0);
  ctx->resourceLibrary = LoadLibraryExW(u"zuntrus.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(ctx->resourceLibrary, nullptr);
  ResLoadString(ctx.get(), 48, buffer, 16, 0);
  EXPECT_EQ(std::u16string(buffer), u"Letter");
  ResLoadString(ctx.get(), 48, buffer, 4, 0);
  EXPECT_EQ(std::u16string(buffer), u"Let");
  ResLoadString(ctx.get(), 9999, buffer, 16, 0);
  EXPECT_EQ(buffer[0], 0);
  // Rule actions on text items store the text of the string they name.
  ctx->devmode = NewEmptyRecord();
  ItmSetFromStringId(ctx.get(), 1, 48);
  ItmGetString(ctx.get(), ItmFindDescriptor(ctx.get(), 1), buffer, 16);
  EXPECT_EQ(std::u16string(buffer), u"Letter");
  ItmSetFromStringId(ctx.get(), 8, 41);  // not a text item: the option value
  EXPECT_EQ(ItmGetRawValue(ctx.get(), 8), 9u);
  ResFreeResourceModules(ctx.get());  // release would do it as well
  EXPECT_EQ(ctx->resourceLibrary, nullptr);
}

TEST_F(ServicesTest, CodePageConversionsStayInsideTheirBuffers) {
  WCHAR wide[8];
  std::fill(std::begin(wide), std::end(wide), u'#');
  ResAnsiToWide(wide, "caf\xE9 au lait", 6);
  EXPECT_EQ(std::u16string(wide), u"caf\u00e9 ");
  EXPECT_EQ(wide[6], u'#');
  ResAnsiToWide(wide, "ab", 0);  // length + 1
  EXPECT_EQ(std::u16string(wide), u"ab");

  char narrow[8];
  std::memset(narrow, '#', sizeof narrow);
  ResWideToAnsi(narrow, u"caf\u00e9", 8);
  EXPECT_EQ(std::string(narrow), "caf\xE9");
  EXPECT_EQ(narrow[7], 0);  // zero-filled
  ResWideToAnsi(narrow, u"abcdefghij", 4);
  EXPECT_EQ(std::string(narrow, 4), "abcd");  // full: no terminator
  EXPECT_EQ(narrow[4], 0);  // from the fill before

  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  std::memset(narrow, '#', sizeof narrow);
  ResWideToAnsi(narrow, u"a\u3042\u3044", 4);  // 'a' + two double-byte characters
  EXPECT_EQ(std::strlen(narrow), 3u);           // the second one does not fit whole
  ResAnsiToWide(wide, narrow, 8);
  EXPECT_EQ(std::u16string(wide), u"a\u3042");
}

TEST_F(ServicesTest, DecimalCommaStopsAtTheParenthesis) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Free 1.5 (210.0 x 297.5 mm)", u"Free 1.5 (210,0 x 297,5 mm)"},
      {u"1.25", u"1,25"},
      {u"", u""},
      {u"(.)", u"(,)"},
  };
  for (auto [text, expect] : cases) {
    ResUseDecimalComma(text.data());
    EXPECT_EQ(text, expect);
  }
}

TEST_F(ServicesTest, LanguageCodesFromItemsAndHelpFiles) {
  const std::pair<const char16_t*, std::uint16_t> names[] = {
      {u"zunthpus.hlp", 1}, {u"C:\\drivers\\ZUNTHPJP.HLP", 0}, {u"zunthpfr.chm", 6},
      {u"zunthpxx.hlp", 1}, {u"a.hlp", 1}, {u"nodot", 1}, {u"", 1},
  };
  for (auto [name, id] : names) EXPECT_EQ(ResLanguageIdOfFileName(name), id) << std::string(name, name + 3);
  EXPECT_EQ(std::u16string(ResLanguageCodeOfId(16)), u"cs");
  EXPECT_EQ(std::u16string(ResLanguageCodeOfId(99)), u"us");

  ContextPtr ctx = OpenWithRecord();
  ASSERT_NE(ctx, nullptr);
  ItmSetRawValue(ctx.get(), 169, 4);
  EXPECT_EQ(std::u16string(ResGetLanguageCode(ctx.get())), u"gm");
  ItmSetRawValue(ctx.get(), 169, 77);
  EXPECT_EQ(std::u16string(ResGetLanguageCode(ctx.get())), u"us");
  EXPECT_EQ(ResGetHelpFileLanguageId(ctx.get()), 1);  // the driver's zunthpus.hlp
  EXPECT_EQ(ResGetPrinterHelpLanguageId(ctx.get()), 1);  // no "HelpFileName" yet
  const char16_t help[] = u"zunthpit.hlp";
  WCHAR value[] = u"HelpFileName";
  ASSERT_EQ(SetPrinterDataW(Printer(), value, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(help)),
                            sizeof help),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(ResGetPrinterHelpLanguageId(ctx.get()), 7);
  EXPECT_EQ(std::u16string(ResGetPrinterHelpLanguageCode(ctx.get())), u"it");
}

}  // namespace
}  // namespace zunt::test
