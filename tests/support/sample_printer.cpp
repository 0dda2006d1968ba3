#include "support/sample_printer.h"

#include "windows.h"
#include "winspool.h"

namespace zunt::test {

bool WriteMachineFile(const std::u16string& windowsPath, std::string_view bytes) {
  HANDLE file = CreateFileW(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

bool InstallSamplePrinter(std::string_view description, HANDLE* printer) {
  const std::u16string dir = kDriverDirectory;
  for (const char16_t* file : {u"zuntgr.dll", u"zuntui.dll", u"zunthpus.hlp", u"zuntmodel.ini"})
    if (!WriteMachineFile(dir + file, "x")) return false;
  if (!WriteMachineFile(dir + u"zunt510.zpd", description)) return false;

  std::u16string name = kSampleDriverName, environment = ZUNT_SPOOLER_ENVIRONMENT, driverPath = u"zuntgr.dll",
                 dataFile = u"zunt510.zpd", config = u"zuntui.dll", help = u"zunthpus.hlp",
                 dependents = std::u16string(u"zuntmodel.ini") + u'\0' + u'\0', raw = u"RAW";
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
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) return false;

  std::u16string printerName = kSamplePrinterName, port = u"FILE:", processor = u"winprint";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printerName.data();
  info.pPortName = port.data();
  info.pDriverName = name.data();
  info.pPrintProcessor = processor.data();
  info.pDatatype = raw.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!added) return false;
  ClosePrinter(added);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW(printerName.data(), printer, &defaults) != FALSE;
}

}  // namespace zunt::test
