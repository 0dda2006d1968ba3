/*
 * Installs the sample driver and printer for a test and opens bare contexts on that printer. SetUp
 * writes the driver files, registers the driver that names them, adds a printer that names the
 * driver, and opens the handle kept in printer_; each step builds on the one before.
 * OpenWithRecord opens a context on that handle and attaches the record from NewEmptyRecord. SetUp
 * and TearDown both set the library kind to Interface, so a test that switches it does not affect
 * the next.
 */
#include "context_test_support.h"

#include <cstring>
#include <string>

#include "context/sys_memory.h"
#include "core/library_kind.h"
#include "windows.h"
#include "winspool.h"

namespace zunt::test {

namespace {

// The driver's files as the spooler wants to find them in the driver directory.
void PutDriverFile(const std::u16string& name) {
  const std::u16string path = std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\") + name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  WriteFile(file, "x", 1, &written, nullptr);
  CloseHandle(file);
}

}  // namespace

void SamplePrinterTest::SetUp() {
  MachineTest::SetUp();
  zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
  for (const char16_t* file : {u"zuntgr.dll", u"zunt510.zpd", u"zuntui.dll", u"zunthpus.hlp", u"zuntmodel.ini"})
    PutDriverFile(file);
  // The structures below hold bare pointers into these strings, so the strings must stay alive and
  // unchanged until both calls have returned.
  std::u16string name = kSampleDriver, environment = ZUNT_SPOOLER_ENVIRONMENT;
  // The dependents are a list of strings: one null ends the name, the second ends the list. Both
  // are appended separately because construction from a literal stops at its first null.
  std::u16string driverPath = u"zuntgr.dll", dataFile = u"zunt510.zpd", config = u"zuntui.dll",
                 help = u"zunthpus.hlp", dependents = std::u16string(u"zuntmodel.ini") + u'\0' + u'\0',
                 raw = u"RAW";
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = name.data();
  driver.pEnvironment = environment.data();
  driver.pDriverPath = driverPath.data();
  driver.pDataFile = dataFile.data();
  driver.pConfigFile = config.data();
  driver.pHelpFile = help.data();
  driver.pDependentFiles = dependents.data();
  driver.pDefaultDataType = raw.data();
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
  std::u16string printer = kSamplePrinter, port = u"FILE:", processor = u"winprint";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer.data();
  info.pPortName = port.data();
  info.pDriverName = name.data();
  info.pPrintProcessor = processor.data();
  info.pDatatype = raw.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(added, nullptr);
  ClosePrinter(added);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(printer.data(), &printer_, &defaults));
}

void SamplePrinterTest::TearDown() {
  // printer_ is still null if an ASSERT stopped SetUp early; gtest runs TearDown even then.
  if (printer_) ClosePrinter(printer_);
  zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
}

DevmodeRecord* NewEmptyRecord() {
  auto* record = static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord)));
  // Member addresses are worked out from these starts, so even an empty record needs them before
  // its items are used.
  record->priv.sectionStart[0] = kDmSection1Start;
  record->priv.sectionStart[1] = kDmSection2Start;
  record->priv.sectionStart[2] = kDmSection3Start;
  return record;
}

ContextPtr SamplePrinterTest::OpenWithRecord(std::uint32_t kind) {
  ContextPtr ctx(CtxCreate(printer_, printer_, nullptr, CTX_OPEN_BARE, kind, 0, nullptr));
  if (ctx) ctx->devmode = NewEmptyRecord();  // the context frees it with the rest
  return ctx;
}

}  // namespace zunt::test
