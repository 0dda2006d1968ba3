// The printer data the driver keeps about itself, and the print log's defaults.
#include "storage/driver_keys.h"
#include "storage/driver_registry.h"
#include "store_test_support.h"

#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Checks the printer data and registry values the driver writes, by comparing raw stored bytes
// rather than decoded text. The expected side is built as UTF-16 with the low byte first, and its
// two-byte zero is added only on request, so a value stored with the wrong length fails even when
// its text is right. Steps inside a test build on each other: names are stored before they are
// read back, and defaults are written before one of them is replaced.
std::vector<std::uint8_t> Bytes(const std::u16string& text, bool withZero) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (withZero) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

TEST_F(StoreTest, DriverFileNamesAreStoredWithOrWithoutTheirZeroAsTheReadersExpect) {
  ContextPtr ctx = OpenStore();
  ASSERT_TRUE(PrnRegisterDriverFiles(Printer(), ctx.get()));
  DWORD type = 0;
  // The eleven characters must occupy exactly 22 bytes; a stored terminator would make it 24.
  EXPECT_EQ(Stored(u"SPLUserModePrinterDriver", &type), Bytes(u"zuntspl.dll", false));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(Stored(u"DriverIniFileName"), Bytes(u"zuntuser.ini", false));
  EXPECT_EQ(Stored(u"DriverGRFileName"), Bytes(u"zuntgr.dll", true));
  EXPECT_TRUE(PrnStoreHelpFileName(ctx.get()));
  EXPECT_EQ(Stored(u"HelpFileName"), Bytes(u"zunthpus.hlp", true));
  WCHAR help[32] = {};
  EXPECT_TRUE(PrnGetHelpFileNameOfHandle(help, 32, Printer()));
  EXPECT_EQ(std::u16string(help), u"zunthpus.hlp");
  EXPECT_FALSE(PrnGetHelpFileNameOfHandle(help, 5, Printer()));  // does not fit

  ASSERT_TRUE(PrnStoreDriverName(Printer()));
  ASSERT_TRUE(PrnStorePrinterName(Printer()));
  EXPECT_EQ(Stored(u"DriverName"), Bytes(kSampleDriverName, true));
  EXPECT_EQ(Stored(u"ZUNTPrinterName"), Bytes(kSamplePrinterName, true));
  // Emptying the context's copy first means the name compared below can only have come from the
  // read.
  ctx->work->printerName[0] = 0;
  ASSERT_TRUE(PrnGetStoredPrinterName(Printer(), nullptr, ctx.get()));
  EXPECT_EQ(std::u16string(ctx->work->printerName), kSamplePrinterName);

  // A handle that may not write printer data stores nothing and says so.
  EXPECT_FALSE(PrnStoreDriverName(ReadOnlyPrinter()));
  const std::uint32_t permission = 3;
  EXPECT_TRUE(PrnSetPermission(Printer(), &permission, 4));
  EXPECT_EQ(Stored(u"Permission", &type).size(), 4u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
}

TEST_F(StoreTest, ThePrintLogDefaultsAreWrittenOnlyWhereMissing) {
  ContextPtr ctx = OpenStore();
  ASSERT_TRUE(PrnStoreLogFileName(1, ctx.get()));
  EXPECT_EQ(Stored(u"LogFileName"), Bytes(u"zuntgr.log", true));
  WCHAR directory[300] = {};
  // The size is given in bytes, so 300 characters are offered as 600.
  DWORD size = sizeof directory;
  ASSERT_TRUE(SysReadRegistryValue(u"Software\\TAVIK\\PrintLog", u"LogFileDirectory", directory, &size));
  EXPECT_EQ(std::u16string(directory), u"C:\\Windows\\temp\\PrintLog");
  std::uint32_t maximum = 0;
  // The size goes in by address and still describes the directory buffer, so it is set to the four
  // bytes of the number before each read.
  size = 4;
  ASSERT_TRUE(SysReadRegistryValue(u"Software\\TAVIK\\PrintLog", u"MaxLogFileSize", &maximum, &size));
  EXPECT_EQ(maximum, 64u);

  // 512 differs from the default of 64, which tells a kept value from a rewritten one.
  const std::uint32_t larger = 512;
  ASSERT_TRUE(SysWriteRegistryValue(u"Software\\TAVIK\\PrintLog", u"MaxLogFileSize", &larger, 4, REG_DWORD));
  SysEnsurePrintLogDefaults(ctx.get());
  size = 4;
  // The result is not asserted, but maximum still holds 64 here, so a read that leaves it alone
  // fails the comparison.
  SysReadRegistryValue(u"Software\\TAVIK\\PrintLog", u"MaxLogFileSize", &maximum, &size);
  EXPECT_EQ(maximum, 512u);
}

}  // namespace
}  // namespace zunt::test
