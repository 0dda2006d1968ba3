// The host program's commands; each throws HostError on failure.
#pragma once

#include "package_install.h"  // install: PrinterExists, InstallPrinter, DefaultPrinterName

#include <string>
#include <vector>

namespace zunthost {

// machine.cpp
void CreateMachine();

// show.cpp
void ListPrinters();
void ShowPrinter(const std::string& name);

// Prints the item table as tab-separated text (developer view).
void PrintItemTable();
// Compiles a printer description (a Windows path on the machine) and prints what the
// compiler kept and each statement it refused, with its line and reason.
void CheckDescription(const std::string& windowsPath);

// capabilities.cpp
// Prints what a print dialog asks of a printer through DeviceCapabilitiesW: papers with
// names and sizes, bins, resolutions, copies, collate, duplex, colour, pages per sheet
// and the media ready.
void ShowCapabilities(const std::string& printerName);

// pdev.cpp
// Loads the printer's graphics library as GDI does, enables one PDEV with the printer's
// device mode and prints its GDIINFO and DEVINFO; everything is disabled again.
void ShowPdev(const std::string& printerName);

// dialog_picture.cpp
// Creates dialog template `id` (a number or a name) of a resource library (a module name
// such as zuntrus.dll) without a dialog procedure and writes what it shows as a PNG.
void ShowDialogPicture(const std::string& id, const std::string& pngPath, const std::string& moduleName);

// sheet.cpp
// `zunthost sheet`: a printer's printing-preferences sheet opened through DocumentPropertiesW
// as an application opens it (`device`: the printer-properties sheet through
// PrinterProperties), a person's script played in it (sheet_script.h), every page written
// to `outDir` as "<id>-<title>.png", and the changed members of the output device mode.
struct SheetOptions {
  std::string printer;
  bool device = false;
  bool defaults = false;   // the printers folder's printing preferences: the user's default
                           // settings (DM_USER_DEFAULT), kept with the printer for this user
  bool printerDefaults = false;  // the printer's printing defaults an administrator sets on
                                 // its advanced page: every user's starting settings
  std::string outDir;
  std::string scriptFile;  // empty: no script; the pages are drawn and the sheet cancelled
  std::string devmodeFile;  // the application's own device mode: the sheet starts from it
                            // when the file is there, and OK writes the sheet's answer to it
};
void ShowSheet(const SheetOptions& options);

// decode.cpp
// Reads a job file (a host path) as a ZUNT stream and prints the decoder's whole dump;
// fails when the decoder found faults.
void DecodeJobFile(const std::string& path);

// render.cpp
// Draws a job file (a host path) back into one PNG a page in `outDir`, at `dpi` (0: the
// job's), names them and the renderer's notes; fails when the job does not decode cleanly.
void RenderJobFile(const std::string& path, const std::string& outDir, int dpi);
// Compares two PNG pictures, writes the difference picture (`diffPath`, else "<a>-diff.png")
// and prints the share of differing pixels; 2 when it is above `maxPercent` (when >= 0).
int ComparePictures(const std::string& a, const std::string& b, const std::string& diffPath, double maxPercent);

// print.cpp
// Prints `pages` test pages of a printer through its graphics library into a job file
// of the machine, names the file and shows the decoder's summary of it.
// `zunthost print`: the test page through the printer's graphics library.
struct PrintOptions {
  int pages = 1;
  bool raster = false;   // item 174 on in the DC's device mode: the page is drawn in bands
  std::string pngDir;    // raster: each page as a PNG file there
  int paper = 0;         // dmPaperSize the application asks for (0: the printer's)
  int dpi = 0;           // dmPrintQuality the application asks for (0: the printer's)
  std::string devmodeFile;  // a device mode an application kept (settings ... --devmode FILE),
                            // in place of the printer's
};
void PrintTestPage(const std::string& printerName, const PrintOptions& options);

}  // namespace zunthost
