/*
 * Installs the sample printer through the package installer, overwrites the installed description
 * with the caller's bytes and opens the printer. The order matters, because the installer would
 * put the package's own description in place.
 */
#include "support/sample_printer.h"

#include "package_install.h"

#include "base/text.h"
#include "windows.h"
#include "winspool.h"

#include <cstdio>
#include <exception>
#include <string>

namespace zunt::test {

bool WriteMachineFile(const std::u16string& windowsPath, std::string_view bytes) {
  HANDLE file = CreateFileW(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A short write counts as a failure, even though WriteFile itself succeeded.
  return ok && written == bytes.size();
}

bool InstallSamplePrinter(std::string_view description, HANDLE* printer) {
  zunthost::InstallOptions options;
  options.linkModules = true;
  options.quiet = true;
  std::string name;
  try {
    name = zunthost::InstallPrinter(options);
  } catch (const std::exception& e) {
    // The exception stops here, so callers outside a test get a plain false as well.
    std::fprintf(stderr, "cannot install the sample printer: %s\n", e.what());
    return false;
  }
  if (!WriteMachineFile(std::u16string(kDriverDirectory) + u"zunt510.zpd", description)) return false;
  // OpenPrinterW takes a non-const name, hence a local string with writable data.
  std::u16string printerName = win::ToUtf16(name);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW(printerName.data(), printer, &defaults) != FALSE;
}

}  // namespace zunt::test
