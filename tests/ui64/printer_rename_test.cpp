// A printer renamed after its installation: the next program that asks for its document
// settings (through the spooler, in a process of its own) carries the printer's device
// information and install options over to the new name and keeps the name; later programs
// find nothing to do.
#include "printer/printer_info.h"
#include "storage/data_folders.h"
#include "storage/driver_registry.h"
#include "support/machine_fixture.h"
#include "ui_fixture.h"

#include "dialogs/windlg.h"
#include "winspool.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using PrinterRenameTest = UiTest;

constexpr char16_t kNewName[] = u"ZUNT Plotter Floor 2";

std::u16string ReadKey(const WCHAR* section, const WCHAR* key, const WCHAR* ini) {
  WCHAR out[64] = {};
  GetPrivateProfileStringW(section, key, u"", out, 64, ini);
  return out;
}

// What a program does that asks for a printer's document settings; the administrator's,
// whose handle may store the new name in printer data.
int AskDocumentSettings() {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(kNewName), &printer, &all)) return 10;
  std::vector<BYTE> out(4096);
  const LONG answer = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kNewName),
                                          reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER);
  ClosePrinter(printer);
  return answer == IDOK ? 0 : 11;
}

TEST_F(PrinterRenameTest, TheNextProgramCarriesTheDeviceInformationOverOnce) {
  const std::u16string oldName = CtxGetPrinterName(ctx());
  WCHAR cache[MAX_PATH] = {};
  ASSERT_TRUE(PathInDataDir(cache, MAX_PATH, u"zuntdev.ini", ctx())[0]);
  ASSERT_TRUE(WritePrivateProfileStringW(oldName.c_str(), u"BidiFlag", u"1", cache));
  ASSERT_TRUE(WritePrivateProfileStringW(oldName.c_str(), u"ZUNTTray1Paper", u"9", cache));

  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(oldName.c_str()), &admin, &all));
  PRINTER_INFO_5W info{};
  info.pPrinterName = const_cast<LPWSTR>(kNewName);
  ASSERT_TRUE(SetPrinterW(admin, 5, reinterpret_cast<LPBYTE>(&info), 0));
  ClosePrinter(admin);

  EXPECT_EQ(ExitCodeInChild(AskDocumentSettings), 0);
  WCHAR stored[261] = {};
  ASSERT_TRUE(PrnReadStoredPrinterName(Printer(), stored));
  EXPECT_EQ(std::u16string(stored), kNewName);
  EXPECT_EQ(ReadKey(kNewName, u"BidiFlag", cache), u"1");
  EXPECT_EQ(ReadKey(kNewName, u"ZUNTTray1Paper", cache), u"9");

  // The names agree now: a second program copies nothing again (what it finds under the
  // new name it may move into printer data, as it does with any cached device answer).
  ASSERT_TRUE(WritePrivateProfileStringW(oldName.c_str(), u"BidiFlag", u"3", cache));
  EXPECT_EQ(ExitCodeInChild(AskDocumentSettings), 0);
  EXPECT_NE(ReadKey(kNewName, u"BidiFlag", cache), u"3");
}

}  // namespace
}  // namespace zunt::test
