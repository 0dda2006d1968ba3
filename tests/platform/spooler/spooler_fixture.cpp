/*
 * Puts a driver's files on the test machine and installs drivers and printers through the
 * spooler's own calls. SetUp writes the files that FixtureDriverInfo names, so AddDriver needs no
 * further preparation; a printer needs its driver added first. Info2 and FixtureDriverInfo fill
 * structures that only borrow the caller's strings, so those must outlive the structure's use.
 * Failed installs and opens come back as FALSE or an empty PrinterHandle, leaving the check to the
 * test.
 */
#include "spooler_fixture.h"

#include "base/machine.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zunt::test {

void SpoolerTest::SetUp() {
  MachineTest::SetUp();
  for (const char16_t* f : {u"zuntgr.dll", u"zuntui.dll", u"zunt510.zpd", u"zunthpus.hlp", u"zuntexc.dll", u"zuntmodel.ini"})
    WriteMachineFile(win::DriverDirectory() + u"\\" + f, "driver file");
}

void SpoolerTest::WriteMachineFile(const std::u16string& windowsPath, const std::string& content) {
  // ASSERT_EQ returns from this helper only; the caller runs on, with the failure recorded.
  win::MappedPath mapped;
  ASSERT_EQ(win::MapWindowsPath(windowsPath, mapped), static_cast<DWORD>(ERROR_SUCCESS));
  std::filesystem::create_directories(std::filesystem::path(mapped.host).parent_path());
  std::ofstream(mapped.host, std::ios::binary) << content;
}

std::string SpoolerTest::ReadMachineFile(const std::u16string& windowsPath) {
  win::MappedPath mapped;
  // An unmappable path gives an empty string, as a missing or empty file does.
  if (win::MapWindowsPath(windowsPath, mapped) != ERROR_SUCCESS) return {};
  std::ifstream in(mapped.host, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void SpoolerTest::SetAdministrator(bool on) { ASSERT_TRUE(ZuntMachineSetSetting("administrator", on ? "1" : "0")); }

namespace {

// Level 3 of a driver with the fixture's files.
DRIVER_INFO_3W FixtureDriverInfo(const char16_t* name) {
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = W(name);
  info.pEnvironment = W(u"Windows x64");
  info.pDriverPath = W(u"zuntgr.dll");
  info.pDataFile = W(u"zunt510.zpd");
  info.pConfigFile = W(u"zuntui.dll");
  info.pHelpFile = W(u"zunthpus.hlp");
  // The last written null ends the second name, and the literal's own null ends the list.
  info.pDependentFiles = W(u"zuntexc.dll\0zuntmodel.ini\0");
  info.pDefaultDataType = W(u"RAW");
  return info;
}

}  // namespace

BOOL SpoolerTest::AddDriver(const char16_t* name) {
  DRIVER_INFO_3W info = FixtureDriverInfo(name);
  return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
}

void SpoolerTest::PlaceTestUiLibrary() {
  std::ifstream module(ModuleDir() + "/zunttestui.so", std::ios::binary);
  ASSERT_TRUE(module.good());
  WriteMachineFile(win::DriverDirectory() + u"\\zunttestui.dll", std::string(std::istreambuf_iterator<char>(module), {}));
}

BOOL SpoolerTest::AddTestUiDriver(const char16_t* name) {
  DRIVER_INFO_3W info = FixtureDriverInfo(name);
  // PlaceTestUiLibrary has to put this file in the driver directory first, since SetUp does not
  // write it.
  info.pConfigFile = W(u"zunttestui.dll");
  return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
}

PRINTER_INFO_2W SpoolerTest::Info2(const char16_t* name, const char16_t* driver) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = W(name);
  info.pPortName = W(u"FILE:");
  info.pDriverName = W(driver);
  info.pComment = W(u"plotter by the window");
  info.pLocation = W(u"Room 2");
  info.pPrintProcessor = W(u"winprint");
  info.pDatatype = W(u"RAW");
  info.Attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  info.Priority = 1;
  return info;
}

PrinterHandle SpoolerTest::AddPrinter(const char16_t* name, const char16_t* driver, const DEVMODEW* dm) {
  PRINTER_INFO_2W info = Info2(name, driver);
  info.pDevMode = const_cast<DEVMODEW*>(dm);
  return PrinterHandle(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
}

PrinterHandle SpoolerTest::Open(const char16_t* name, ACCESS_MASK access) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  // Zero access passes null defaults, which asks for the spooler's default rights. After a failure
  // h is null, so the result is an empty handle.
  OpenPrinterW(W(name), &h, access ? &defaults : nullptr);
  return PrinterHandle(h);
}

}  // namespace zunt::test
