// zunthost: plays the parts Windows plays around the driver. Creates a machine, installs
// the sample printer from the driver package and shows printers.
#include "commands.h"
#include "exclude.h"
#include "host_common.h"
#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Adjacent literals join into one string, so a line of help needs its own \n. Run writes it with
// fputs, which takes no format, so a percent sign added to the text would print as it stands.
const char kUsage[] =
    "usage: zunthost <command>\n"
    "  create                       create the machine (ZUNT_MACHINE, default ~/.local/share/zunt/machine)\n"
    "  install [--model KEY] [--package DIR] [--modules DIR] [--name NAME] [--options FILE]\n"
    "          [--batch FILE] [--language CODE]\n"
    "                               install the sample printer from the driver package (--model OX3045:\n"
    "                               the family's A3 office printer, \"ZUNT Office\"); --language\n"
    "                               picks its language by the package's help file of that code\n"
    "                               (us, gm: zunthpus.hlp, zunthpgm.hlp); --options\n"
    "                               leaves an installer's install options (zuntopt.ini sections,\n"
    "                               one per printer name) and --batch an administrator's batch\n"
    "                               install (ZUNT.ini sections) for the new printer to take\n"
    "  list                         list the printers\n"
    "  show <printer>               show a printer, its driver and its printer data\n"
    "  demo                         create, install the sample printer if missing, show it\n"
    "  items                        print the item table as tab-separated text\n"
    "  description FILE             compile a printer description (a Windows path on the machine,\n"
    "                               e.g. C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd) and\n"
    "                               print what was kept and what was refused\n"
    "  capabilities [PRINTER]       what a print dialog asks of a printer (default: the sample) through\n"
    "                               DeviceCapabilitiesW: papers, bins, resolutions, copies, collate,\n"
    "                               duplex, colour, pages per sheet and the media ready\n"
    "  pdev [PRINTER]               enable the graphics library for a printer (default: the sample)\n"
    "                               as GDI does and print its GDIINFO and DEVINFO\n"
    "  dialog ID PNG [MODULE]       draw dialog template ID of a resource library (default zuntrus.dll)\n"
    "                               as a PNG picture\n"
    "  sheet [PRINTER] [--device|--defaults|--printing-defaults] --out DIR [--script FILE] [--devmode FILE]\n"
    "                               open a printer's printing-preferences sheet (default: the sample)\n"
    "                               as an application does, through DocumentPropertiesW (--device:\n"
    "                               its printer-properties sheet, through PrinterProperties;\n"
    "                               --defaults: its preferences as the printers folder opens them,\n"
    "                               the user's default settings, which OK keeps with the printer;\n"
    "                               --printing-defaults: the printer's defaults as an administrator\n"
    "                               sets them on its advanced page, which OK keeps for every user), play\n"
    "                               the script's lines in it (page ID|next|previous, click ID,\n"
    "                               type ID TEXT, choose ID ENTRY|#N, hover ID [ENTRY|#N], scroll ID\n"
    "                               WHERE, drag ID POSITION, key NAME, ok, cancel, answer BUTTON;\n"
    "                               without ok the sheet is cancelled), write each page as\n"
    "                               DIR/<id>-<title>.png, each box, dialog and hint met as a PNG\n"
    "                               (a text a page or dialog shows cut named under its picture),\n"
    "                               and print what OK changed in the output device mode; --devmode\n"
    "                               keeps the application's device mode in FILE: the sheet starts\n"
    "                               from it when FILE is there, and OK writes the new one to it\n"
    "  settings [--printer NAME] [--version N] versions | caps ID | get ID [FIELD=VALUE ...] |\n"
    "           set ID VALUE | set ID FIELD=VALUE ... [set ...] [--devmode FILE] | devmode FILE\n"
    "                               drive a printer's settings through zuntexc.dll as an application\n"
    "                               does: versions and supported statuses, a capability's answer,\n"
    "                               a status record field by field, a set by field names with its\n"
    "                               result and changed statuses\n"
    "  exclude [--printer NAME] FILE [--update LINE]... [--values NAME]\n"
    "                               check PJL SET lines through zuntexc.dll as an application does:\n"
    "                               load FILE (lines \"@PJL SET NAME = VALUE\" ended by CR LF) as the\n"
    "                               base, offer each update (\"NAME = VALUE\") and print what the\n"
    "                               option rules changed or refused, the words NAME may take now and\n"
    "                               the normalised base; exit 0 all taken, 2 changed or refused, 1 errors\n"
    "  decode FILE                  read a job file (a host path) as a ZUNT stream and print every\n"
    "                               block and record, the summary and the faults found\n"
    "  render FILE --out DIR [--dpi N]\n"
    "                               draw a job file (a host path) back into one PNG a page in DIR, at\n"
    "                               N dpi (default: the job's), as the printer would print it\n"
    "  compare A B [--diff FILE] [--max PERCENT]\n"
    "                               compare two PNG pictures: the share of pixels over 32 levels from\n"
    "                               every pixel of the other within 1 pixel, and a difference picture\n"
    "                               (default A-diff.png); exit 2 when the share is above PERCENT\n"
    "  print [PRINTER] [--pages N] [--raster] [--png DIR] [--paper CODE] [--dpi N] [--devmode FILE]\n"
    "                               print a test page of line art (or N) of a printer (default: the\n"
    "                               sample) through its graphics library into a job file, name it and\n"
    "                               decode it; --raster draws it in bands (item 174 on in the DC's\n"
    "                               device mode) and --png writes each raster page there as a PNG;\n"
    "                               --paper and --dpi set the device mode's dmPaperSize and\n"
    "                               dmPrintQuality, as an application may; --devmode takes the device\n"
    "                               mode of FILE (settings ... --devmode FILE) in place of the printer's\n";

// Picks the command by args[0] and returns the exit status for main. Commands of a fixed form test
// their argument count in the same condition, so a wrong count matches no branch and ends at the
// unknown-command error. Commands with options walk their own arguments and name the one they
// refuse. Branches that return no status of their own reach the 0 at the end.
int Run(const std::vector<std::string>& args) {
  using namespace zunthost;
  // Keeps args[0] below from reading an empty vector, and lets later branches skip the command
  // name with begin() + 1.
  if (args.empty()) throw HostError("no command given (try `zunthost help`)");
  const std::string& command = args[0];
  // Asking for help goes to standard output with status 0, and further arguments are ignored;
  // giving no command at all is an error instead.
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
  } else if (command == "create" && args.size() == 1) {
    CreateMachine();
  } else if (command == "install") {
    // linkModules and quiet have no option here, so an install from the command line copies the
    // libraries and prints its line.
    InstallOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
      // Maps an option to the field its value goes into, so that the check and the store below are
      // written once. Another option with a string value needs only a row here; a switch without a
      // value would not fit, because the next word is always consumed.
      std::string* target = args[i] == "--package"   ? &options.packageDir
                            : args[i] == "--modules" ? &options.moduleDir
                            : args[i] == "--name"    ? &options.printerName
                            : args[i] == "--options" ? &options.installOptions
                            : args[i] == "--batch"   ? &options.batchInstall
                            : args[i] == "--language" ? &options.language
                            : args[i] == "--model"   ? &options.model
                                                     : nullptr;
      // Refuses both an unknown word and a known option with nothing after it. `install --model
      // OX3045` has size 3: at i = 1, i + 1 is 2 and the value is taken. `install --model` has
      // size 2 and throws.
      if (!target || i + 1 == args.size()) throw HostError("install: bad argument " + args[i]);
      *target = args[++i];
    }
    InstallPrinter(options);
  } else if (command == "list" && args.size() == 1) {
    ListPrinters();
  } else if (command == "show" && args.size() == 2) {
    ShowPrinter(args[1]);
  } else if (command == "items" && args.size() == 1) {
    PrintItemTable();
  } else if (command == "description" && args.size() == 2) {
    CheckDescription(args[1]);
  } else if (command == "capabilities" && args.size() <= 2) {
    // The {} is an empty package folder. The conditional evaluates one side only, so the
    // manifest's name is looked up just when no printer is given.
    ShowCapabilities(args.size() == 2 ? args[1] : DefaultPrinterName({}));
  } else if (command == "pdev" && args.size() <= 2) {
    ShowPdev(args.size() == 2 ? args[1] : DefaultPrinterName({}));
  } else if (command == "dialog" && (args.size() == 3 || args.size() == 4)) {
    ShowDialogPicture(args[1], args[2], args.size() == 4 ? args[3] : "zuntrus.dll");
  } else if (command == "sheet") {
    SheetOptions options;
    // Switches, options and the printer name may come in any order. The first word that does not
    // start with -- is the printer (rfind with position 0 matches a prefix only); a second such
    // word is refused, as the printer is then set.
    for (size_t i = 1; i < args.size(); ++i) {
      // Tells whether a word follows, so that args[++i] stays in range. For `sheet --out` it is
      // false at i = 1: the --out test fails, the word cannot be a printer because of its dashes,
      // and the last else reports it.
      const bool value = i + 1 < args.size();
      if (args[i] == "--device") options.device = true;
      else if (args[i] == "--defaults") options.defaults = true;
      else if (args[i] == "--printing-defaults") options.printerDefaults = true;
      else if (args[i] == "--out" && value) options.outDir = args[++i];
      else if (args[i] == "--script" && value) options.scriptFile = args[++i];
      else if (args[i] == "--devmode" && value) options.devmodeFile = args[++i];
      else if (options.printer.empty() && args[i].rfind("--", 0) != 0) options.printer = args[i];
      else throw HostError("sheet: bad argument " + args[i]);
    }
    // These checks wait until the loop is over, so the order of the options does not matter.
    if (options.outDir.empty()) throw HostError("sheet: --out DIR is needed");
    // The three kinds of sheet chosen by a switch exclude one another, and --devmode goes with
    // none of them. The tests are split so that the message names the option at odds: `--device
    // --defaults` passes this one and stops at the next.
    if (options.device && !options.devmodeFile.empty())
      throw HostError("sheet: --devmode is for the printing-preferences sheet, not --device");
    if (options.defaults && (options.device || !options.devmodeFile.empty()))
      throw HostError("sheet: --defaults is the printer's own preferences, without --device or --devmode");
    if (options.printerDefaults && (options.defaults || options.device || !options.devmodeFile.empty()))
      throw HostError("sheet: --printing-defaults is the printer's defaults, without --defaults, --device or --devmode");
    // Filled in last, so a refused mix of options throws before the default name is looked up.
    if (options.printer.empty()) options.printer = DefaultPrinterName({});
    ShowSheet(options);
  } else if (command == "decode" && args.size() == 2) {
    DecodeJobFile(args[1]);
  } else if (command == "render" && args.size() >= 2) {
    std::string out;
    // 0 stands for no --dpi and is handed on as it is, for the job's own resolution.
    int dpi = 0;
    // Starts at 2 because args[1] is the job file, whatever it looks like; the size test of the
    // branch has made sure it is there.
    for (size_t i = 2; i < args.size(); ++i) {
      const bool value = i + 1 < args.size();
      if (args[i] == "--out" && value) out = args[++i];
      else if (args[i] == "--dpi" && value) dpi = std::atoi(args[++i].c_str());
      else throw HostError("render: bad argument " + args[i]);
    }
    if (out.empty()) throw HostError("render: --out DIR is needed");
    if (dpi < 0 || dpi > 2400) throw HostError("render: --dpi takes 1 to 2400");
    RenderJobFile(args[1], out, dpi);
  } else if (command == "compare" && args.size() >= 3) {
    std::string diff;
    // A negative limit is no percentage, so it marks that --max was not given. In the same way an
    // empty diff marks that no picture name was given.
    double max = -1;
    for (size_t i = 3; i < args.size(); ++i) {
      const bool value = i + 1 < args.size();
      if (args[i] == "--diff" && value) diff = args[++i];
      else if (args[i] == "--max" && value) max = std::atof(args[++i].c_str());
      else throw HostError("compare: bad argument " + args[i]);
    }
    // Returned and not thrown: pictures that differ too much are a result with a status of its
    // own, 2, apart from the 1 that main gives for errors.
    return ComparePictures(args[1], args[2], diff, max);
  } else if (command == "print") {
    // Kept apart from PrintOptions because PrintTestPage takes the printer as its own argument;
    // while it is empty, the manifest's name is used at the call.
    std::string printer;
    PrintOptions options;
    // Follows the same scheme as the sheet command: an option without its value falls through to
    // the error, and one left out keeps the value PrintOptions starts with.
    for (size_t i = 1; i < args.size(); ++i) {
      const bool value = i + 1 < args.size();
      if (args[i] == "--pages" && value) options.pages = std::atoi(args[++i].c_str());
      else if (args[i] == "--raster") options.raster = true;
      else if (args[i] == "--png" && value) options.pngDir = args[++i];
      else if (args[i] == "--paper" && value) options.paper = std::atoi(args[++i].c_str());
      else if (args[i] == "--dpi" && value) options.dpi = std::atoi(args[++i].c_str());
      else if (args[i] == "--devmode" && value) options.devmodeFile = args[++i];
      else if (printer.empty() && args[i].rfind("--", 0) != 0) printer = args[i];
      else throw HostError("print: bad argument " + args[i]);
    }
    PrintTestPage(printer.empty() ? DefaultPrinterName({}) : printer, options);
  } else if (command == "exclude") {
    // The words after the command go on unparsed. The default name is worked out before the call,
    // even when those words name a printer. The result becomes the exit status, so a changed or
    // refused update can be told from an error.
    return RunExclude(std::vector<std::string>(args.begin() + 1, args.end()), DefaultPrinterName({}));
  } else if (command == "settings") {
    // No status is passed on here, unlike exclude: once RunSettings returns, the program ends with
    // 0, and a failure shows only through an exception.
    RunSettings(std::vector<std::string>(args.begin() + 1, args.end()), DefaultPrinterName({}));
  } else if (command == "demo" && args.size() == 1) {
    // Has to come first, because the steps after it look for the printer and install it on the
    // selected machine.
    CreateMachine();
    std::string name = DefaultPrinterName({});
    // Default options install under the manifest's name, the one just looked up, so the check, the
    // install and the display below all mean the same printer. A second run of demo finds it there
    // and skips the install.
    if (!PrinterExists(name)) InstallPrinter({});
    ShowPrinter(name);
  } else {
    // Known commands with a wrong count end here too: `show` alone has size 1 where its branch
    // asks for 2.
    throw HostError("unknown command or wrong arguments: " + command + " (try `zunthost help`)");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // argv + 1 leaves out the program's own name, so args[0] in Run is the command.
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    // HostError is a std::runtime_error and lands here with the other standard exceptions. The
    // message goes to standard error, which keeps it out of redirected results such as the table
    // of items.
    std::fprintf(stderr, "zunthost: %s\n", e.what());
    return 1;
  }
}
