// The host program's commands; each throws HostError on failure.
#pragma once

#include <string>
#include <vector>

namespace zunthost {

struct InstallOptions {
  std::string packageDir;
  std::string moduleDir;
  std::string printerName;  // empty: the manifest's
};

// machine.cpp
void CreateMachine();

// install.cpp
bool PrinterExists(const std::string& name);
// Installs the package's driver and printer; returns the printer name. Undoes every step
// on failure.
std::string InstallPrinter(const InstallOptions& options);
// The printer name the manifest gives.
std::string DefaultPrinterName(const std::string& packageDir);

// show.cpp
void ListPrinters();
void ShowPrinter(const std::string& name);

// Prints the item table as tab-separated text (developer view).
void PrintItemTable();
// Compiles a printer description (a Windows path on the machine) and prints what the
// compiler kept and each statement it refused, with its line and reason.
void CheckDescription(const std::string& windowsPath);

}  // namespace zunthost
