// Installing the driver package on the selected machine, as `zunthost install` does and
// as the tests set up their machines: the manifest (package/manifest.ini) names the
// package's files and the built libraries, which go into the driver directory under their
// Windows names; then the driver and the printer are added. A failure at any step undoes
// the steps before it, so nothing is left half-installed.
#pragma once

#include <string>

namespace zunthost {

struct InstallOptions {
  std::string packageDir;   // empty: the build's package folder
  std::string moduleDir;    // empty: ZUNT_MODULE_PATH's first folder, else the build's
  std::string printerName;  // empty: the manifest's
  // The model to install, by its model key (ModelKey of zuntmodel.ini): its driver and
  // printer are the manifest's [Driver KEY] and [Printer KEY]. Empty: [Driver] and [Printer].
  std::string model;
  // The built libraries are hard-linked into the driver directory where the file system
  // allows (a copy otherwise): the tests install a machine per test, and a copy of each
  // library per machine would fill the disk. The package's own files are always copied.
  bool linkModules = false;
  bool quiet = false;  // no "Installed ..." line on standard output
  // Files an installer or an administrator leaves before the printer is added, as host
  // paths of INI files whose sections are merged key by key: the install options
  // (zuntopt.ini of the machine data folder) and the batch install (ZUNT.ini of the system
  // directory). Empty: none.
  std::string installOptions;
  std::string batchInstall;
  // The printer's language, as the two-letter code of a language the package ships a help
  // file for (the manifest's help file with these two letters before its extension): the
  // driver's help file names the language its printers show. Empty: the manifest's.
  std::string language;
};

// Whether the printer can be opened on the selected machine.
bool PrinterExists(const std::string& name);
// Installs the package's driver and printer; returns the printer name. Throws HostError
// (a std::runtime_error) with the reason when a step fails, after undoing the others.
std::string InstallPrinter(const InstallOptions& options);
// The printer name the manifest gives (of its first model).
std::string DefaultPrinterName(const std::string& packageDir);

}  // namespace zunthost
