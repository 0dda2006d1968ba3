// zuntpdf: prints a PDF document through a printer's graphics library as an application
// does (the spooler's document, a DC, DrvStartDoc, each page through the print-job
// harness, DrvEndDoc), and draws the reference pictures the printed pages are compared
// with. Its own program: it links MuPDF, which nothing else of the project does.
#include "capability_asker.h"
#include "core/handle_owners.h"
#include "harness.h"
#include "host_common.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "job_bytes.h"
#include "job_output_file.h"
#include "lifecycle/context_life.h"
#include "package_install.h"
#include "paper_choice.h"
#include "pdf_source.h"
#include "spooler_records.h"
#include "zunt_decode.h"

#include "base/machine.h"
#include "host/host_paths.h"
#include "raster/png_writer.h"
#include "winspool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using zunthost::ErrorText;
using zunthost::HostError;
using zunthost::Narrow;
using zunthost::Wide;

// Sends the pages of a PDF to a printer driver as a job, or draws them as reference PNGs. Both
// commands take the same path to the page placement: Run parses the words into Options, OpenSource
// opens the document and writes the chosen paper, custom size and scale back into them, DcDevmode
// turns them into a device mode, and PlacementOf reads what the driver answers for it. The paper
// must therefore be settled before the device mode is built. Failures travel as exceptions up to
// main, which prints them and returns 1.
const char kUsage[] =
    "usage: zuntpdf <command>\n"
    "  print FILE [PRINTER] [--raster] [--dpi N] [--paper CODE] [--fit] [--discard]\n"
    "                 print a PDF document through the printer's graphics library (default: the\n"
    "                 sample printer) into a job file of the machine, name it and decode it;\n"
    "                 --discard prints to the null device instead (nothing kept, nothing read\n"
    "                 back); --raster draws the pages in bands; --dpi and --paper set the device mode's\n"
    "                 dmPrintQuality and dmPaperSize (--paper takes only a paper the printer lists;\n"
    "                 default: the printer's paper that matches the pages either way round, else the\n"
    "                 smallest that holds them, else a custom size on the roll; pages larger than\n"
    "                 anything the printer takes are cut at its edges, or with --fit scaled down);\n"
    "                 a page that uses transparency goes as one image\n"
    "  reference FILE --out DIR [PRINTER] [--dpi N] [--paper CODE] [--fit]\n"
    "                 draw each page with MuPDF alone at the placement `print` gives it (the\n"
    "                 printer's printable area, no antialiasing) as DIR/<name>-reference-page-N.png\n"
    "The machine is ZUNT_MACHINE (default ~/.local/share/zunt/machine).\n";

// Run fills this from the words and hands it on by value; the paper choice then changes that copy.
// A zero dpi or paper means not asked, which leaves the printer's own setting or the choice by
// page size in force.
struct Options {
  std::string file, printer, outDir;
  bool raster = false;
  bool discard = false;  // the job goes to the null device
  bool fit = false;      // pages larger than any paper are scaled down to it
  int dpi = 0, paper = 0;
  long customWidth = 0, customLength = 0;  // the custom size's, in 0.1 mm (paper 256)
  double scale = 1;                        // the pages' scale when fitted
};

// The printer's papers as a print dialog lists them (the custom size apart), and the
// custom size's extents when it is listed.
struct PrinterPapers {
  std::vector<zuntpdf::PrinterPaper> papers;
  zuntpdf::CustomExtents custom;
};

PrinterPapers PapersOf(const std::string& printer) {
  const zunthost::CapabilityAsker ask(printer);
  const auto codes = ask.List<WORD>(DC_PAPERS);
  const auto names = ask.Names(DC_PAPERNAMES, 64);
  const auto sizes = ask.List<POINTL>(DC_PAPERSIZE);
  PrinterPapers out;
  // The three lists run in parallel by index. A code without a size is dropped, since it could not
  // be matched to a page, while one without a name is kept as "paper N".
  for (std::size_t i = 0; i < codes.size() && i < sizes.size(); ++i) {
    // The custom code has no fixed size to compare, so it stays out of the list and is described
    // by its range of extents instead.
    if (codes[i] == zuntpdf::kCustomPaper) {
      out.custom.offered = true;
      continue;
    }
    out.papers.push_back({codes[i], i < names.size() ? names[i] : "paper " + std::to_string(codes[i]), sizes[i].x, sizes[i].y});
  }
  if (out.custom.offered) {
    const DWORD least = ask.Number(DC_MINEXTENT), most = ask.Number(DC_MAXEXTENT);
    if (least == zunthost::kCapabilityNotSupported || most == zunthost::kCapabilityNotSupported) {
      // Without both limits there is no range to choose a size from, so the custom size counts as
      // not listed, and --paper 256 is refused too.
      out.custom.offered = false;
    } else {
      // Each answer packs the width in the low word and the length in the high word, in tenths of
      // a millimetre: 0x0B9A03E8 is 1000 wide and 2970 long, or 100 x 297 mm.
      out.custom.minWidth = least & 0xFFFF;
      out.custom.minLength = least >> 16;
      out.custom.maxWidth = most & 0xFFFF;
      out.custom.maxLength = most >> 16;
    }
  }
  return out;
}

// The paper the document prints on: the one asked, which the printer must list, or the one
// its pages call for (see ChoosePaper). Says what it chose.
void ChooseDocumentPaper(Options& o, zuntpdf::PdfSource& source) {
  const PrinterPapers listed = PapersOf(o.printer);
  if (o.paper) {
    const bool known = std::any_of(listed.papers.begin(), listed.papers.end(),
                                   [&](const zuntpdf::PrinterPaper& p) { return p.code == o.paper; }) ||
                       (o.paper == zuntpdf::kCustomPaper && listed.custom.offered);
    // A paper that was asked for is taken as it is: the pages are not measured, the scale stays 1
    // and the custom width and length stay 0.
    if (known) return;
    std::string codes;
    for (const zuntpdf::PrinterPaper& p : listed.papers) codes += (codes.empty() ? "" : ", ") + std::to_string(p.code) + " " + p.name;
    if (listed.custom.offered) codes += ", 256 custom size";
    throw HostError("--paper " + std::to_string(o.paper) + ": \"" + o.printer + "\" has no such paper; its papers: " + codes);
  }
  // One paper serves the whole document, so these gather the longest short side and the longest
  // long side, perhaps from different pages: 595 x 842 and 1000 x 400 points together need 595 x
  // 1000.
  double width = 0, height = 0;
  for (int i = 0; i < source.PageCount(); ++i) {
    double w = 0, h = 0;
    std::string error;
    if (!source.PageSize(i, w, h, &error)) throw HostError(error);
    // Turned upright first, so that a landscape page asks for the same paper as a portrait one.
    if (w > h) std::swap(w, h);
    width = std::max(width, w);
    height = std::max(height, h);
  }
  // Points to tenths of a millimetre.
  auto tenths = [](double points) { return std::lround(std::min(points, 1e7) * 254.0 / 72.0); };
  // 595 x 842 points become 2099 x 2970 tenths. The cap of 1e7 points keeps a huge page within
  // what a 32-bit long can hold.
  const zuntpdf::PaperChoice choice = zuntpdf::ChoosePaper(listed.papers, listed.custom, tenths(width), tenths(height), o.fit);
  o.paper = choice.code;
  o.customWidth = choice.customWidth;
  o.customLength = choice.customLength;
  o.scale = choice.fit;
  std::printf("%s\n", choice.note.c_str());
}

// The DC's device mode: the printer's settings with raster printing (item 174) as asked,
// and the paper and resolution in the public fields.
std::vector<BYTE> DcDevmode(HANDLE printer, const Options& o) {
  ContextPtr ctx(CtxOpen(printer, printer, nullptr, CTX_KIND_GENERAL));
  if (!ctx || !ctx->devmode) throw HostError("cannot read the printer's settings");
  // Written for both modes, so the printer's stored setting does not decide, and before the copy
  // below, which has to carry it.
  ItmSetRawValue(ctx.get(), ITM_zdmImagePrint, o.raster ? 1 : 0);
  // The bytes are copied because the context is released on return, while the caller needs the
  // record for as long as it makes its DC or PDEV.
  std::vector<BYTE> record(reinterpret_cast<const BYTE*>(ctx->devmode),
                           reinterpret_cast<const BYTE*>(ctx->devmode) + DmGetDevmodeSize());
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  // A dmFields bit marks its public field as set. When nothing was asked, both the field and its
  // bit stay as the printer's settings had them.
  if (o.paper) {
    dm->dmPaperSize = static_cast<short>(o.paper);
    dm->dmFields |= DM_PAPERSIZE;
  }
  // With --paper 256 on the command line no size was computed, so the dimensions already in the
  // settings stay.
  if (o.paper == zuntpdf::kCustomPaper && o.customWidth && o.customLength) {
    dm->dmPaperWidth = static_cast<short>(o.customWidth);
    dm->dmPaperLength = static_cast<short>(o.customLength);
    dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  }
  if (o.dpi) {
    dm->dmPrintQuality = static_cast<short>(o.dpi);
    dm->dmFields |= DM_PRINTQUALITY;
  }
  return record;
}

zuntpdf::Placement PlacementOf(const GDIINFO& gdi, const Options& o) {
  zuntpdf::Placement p;
  p.fit = o.scale;
  // The resolution comes from the driver's answer and not from --dpi, as the driver may have
  // changed it; 600 stands in when it reports 0.
  p.dpi = gdi.ulLogPixelsX ? gdi.ulLogPixelsX : 600;
  p.width = static_cast<int>(gdi.ulHorzRes);
  p.height = static_cast<int>(gdi.ulVertRes);
  p.offsetX = gdi.ptlPhysOffset.x;
  p.offsetY = gdi.ptlPhysOffset.y;
  if (p.width <= 0 || p.height <= 0) throw HostError("the printer gives the paper no printable area");
  return p;
}

// A resolution the printer does not print the paper at is changed by the driver: say so.
void SayForcedResolution(const Options& o, const zuntpdf::Placement& placement) {
  if (o.dpi && std::lround(placement.dpi) != o.dpi)
    std::printf("resolution: %d dpi asked; the printer prints the job at %.0f dpi\n", o.dpi, placement.dpi);
}

std::unique_ptr<zuntpdf::PdfSource> OpenSource(Options& o) {
  std::string error;
  auto source = zuntpdf::PdfSource::Open(o.file, &error);
  if (!source) throw HostError(error);
  // Checked before the paper is chosen, because with no pages the measured size would be 0 x 0.
  if (source->PageCount() < 1) throw HostError(o.file + " has no pages");
  ChooseDocumentPaper(o, *source);
  return source;
}

// The spooler's document: ended when the job is whole, aborted (the job and its spooled
// bytes deleted) when it stops half-way.
struct SpoolerDocument {
  // Borrowed, not closed here: the handle has to outlive this object, whose destructor may still
  // abort through it. Print declares the opened printer first, so it is destroyed last.
  HANDLE printer = nullptr;
  DWORD id = 0;
  ~SpoolerDocument() {
    if (id) AbortPrinter(printer);
  }
  BOOL End() {
    // The id is cleared before the call, so the destructor does not abort a document that has
    // already been ended, even when EndDocPrinter fails.
    const DWORD open = id;
    id = 0;
    return open ? EndDocPrinter(printer) : FALSE;
  }
  BOOL Abort() {
    const DWORD open = id;
    id = 0;
    return open ? AbortPrinter(printer) : FALSE;
  }
};

void Print(Options o) {
  zunthost::RequireMachine();
  auto source = OpenSource(o);
  zunthost::PrinterWithDriver opened = zunthost::OpenPrinterWithDriver(o.printer);
  HANDLE printer = opened.printer.get();
  std::vector<BYTE> devmode = DcDevmode(printer, o);

  // The job's own output file from the start, named after the document and the job once
  // it is written.
  std::optional<zunthost::JobOutputFile> jobFile;
  // For report.pdf the file is named from "report" and the document title below is "report.pdf".
  // With --discard there is no job file and the output is NUL.
  if (!o.discard) jobFile.emplace(u"C:\\Jobs", Wide(std::filesystem::path(o.file).stem().string()));
  std::u16string output = jobFile ? jobFile->Path() : u"NUL";
  std::u16string title = Wide(std::filesystem::path(o.file).filename().string());
  DOC_INFO_1W doc{title.data(), output.data(), nullptr};
  // StartDocPrinterW returns 0 on failure, which is also the value for no open document, so the
  // throw below aborts nothing. From here on, an exception that leaves Print aborts the job
  // through the destructor.
  SpoolerDocument document{printer, StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc))};
  if (!document.id) throw HostError("the spooler refused the document: " + ErrorText(GetLastError()));

  auto driver = zunt::harness::Driver::Load(opened.Driver()->pDriverPath);
  if (!driver) throw HostError("cannot load and enable " + Narrow(opened.Driver()->pDriverPath) + ": " + ErrorText(GetLastError()));
  auto dc = zunt::harness::Dc::Create(*driver, printer, reinterpret_cast<DEVMODEW*>(devmode.data()));
  if (!dc) throw HostError("cannot make a DC on the printer: " + ErrorText(GetLastError()));
  const zuntpdf::Placement placement = PlacementOf(dc->GdiInfo(), o);
  SayForcedResolution(o, placement);
  // A failed job is aborted: the spooler deletes it and nothing reaches the job file.
  auto fail = [&](const std::string& why) {
    // The DC is ended and released before the spooler aborts the job under it. Abort clears the
    // id, so the destructor does not abort a second time.
    dc->EndDoc(true);
    dc.reset();
    throw HostError(why + (document.Abort() ? "; the job was aborted" : "; the job could not be aborted"));
  };
  // Cleared so that a failure which sets no error code is not reported with one left over from an
  // earlier call.
  SetLastError(ERROR_SUCCESS);
  if (!dc->StartDoc(title, document.id)) throw HostError("DrvStartDoc failed: " + ErrorText(GetLastError()));
  std::vector<std::string> notes;
  for (int i = 0; i < source->PageCount(); ++i) {
    std::string error;
    std::optional<zuntpdf::SourcePage> page;
    bool played = false;
    try {
      page = source->Page(i, placement, &error);
      // fail throws and does not return; the uses of page below rely on that.
      if (!page) fail(error);
      for (const std::string& note : page->notes) notes.push_back("page " + std::to_string(i + 1) + ": " + note);
      SetLastError(ERROR_SUCCESS);
      played = dc->PlayPage(page->page);
    } catch (const std::bad_alloc&) {
      // Caught here and not in main, so that the message names the page and the job is ended as
      // for other failures.
      fail("page " + std::to_string(i + 1) + " ran out of memory");
    }
    if (!played) {
      std::string failure = "page " + std::to_string(i + 1) + " failed: " + ErrorText(GetLastError());
      for (const std::string& why : dc->Failures()) failure += " (" + why + ")";
      fail(failure);
    }
  }
  // The order matters: the DC finishes the document, then goes before the driver it was made on,
  // and after that the spooler's document is closed.
  dc->EndDoc(false);
  dc.reset();
  driver.reset();
  // Kept for the messages, because End sets the id to 0.
  const DWORD jobId = document.id;
  if (!document.End()) throw HostError("the spooler could not end the job: " + ErrorText(GetLastError()));
  if (o.discard) {
    std::printf("Printed %d page%s of %s (%s mode, %.0f dpi) as job %lu to the null device\n", source->PageCount(),
                source->PageCount() == 1 ? "" : "s", o.file.c_str(), o.raster ? "raster" : "vector", placement.dpi,
                static_cast<unsigned long>(jobId));
    for (const std::string& note : notes) std::printf("%s\n", note.c_str());
    return;
  }
  const std::u16string named = jobFile->Name(jobId);
  zunt::win::MappedPath mapped;
  if (zunt::win::MapWindowsPath(named, mapped) != ERROR_SUCCESS) throw HostError("cannot find the job file");
  std::printf("Printed %d page%s of %s (%s mode, %.0f dpi) as job %lu into %s\n", source->PageCount(),
              source->PageCount() == 1 ? "" : "s", o.file.c_str(), o.raster ? "raster" : "vector", placement.dpi,
              static_cast<unsigned long>(jobId), Narrow(named.c_str()).c_str());
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  // The job is printed whatever its read-back costs or finds.
  const std::vector<std::string> faults = zunthost::ReadBackPrintedJob(mapped.host, Narrow(named.c_str()));
  // The job file stays in place when faults are found; the throw makes the exit status 1 after
  // each fault has been listed.
  if (!faults.empty()) {
    for (const std::string& fault : faults) std::printf("fault: %s\n", fault.c_str());
    throw HostError("job " + std::to_string(jobId) + " was printed into " + Narrow(named.c_str()) +
                    ", but its bytes have " + std::to_string(faults.size()) + " faults (above)");
  }
}

void Reference(Options o) {
  zunthost::RequireMachine();
  auto source = OpenSource(o);
  zunthost::PrinterWithDriver opened = zunthost::OpenPrinterWithDriver(o.printer);
  std::vector<BYTE> devmode = DcDevmode(opened.printer.get(), o);
  zuntpdf::Placement placement;
  {
    // This block asks the driver for the printable area through a PDEV alone, so no spooler job is
    // started. Only the placement outlives it; the PDEV and the driver are released before any
    // page is drawn.
    auto driver = zunt::harness::Driver::Load(opened.Driver()->pDriverPath);
    if (!driver) throw HostError("cannot load and enable " + Narrow(opened.Driver()->pDriverPath));
    auto pdev = zunt::harness::Dc::EnablePdev(*driver, opened.printer.get(), reinterpret_cast<DEVMODEW*>(devmode.data()));
    if (!pdev) throw HostError("cannot enable a PDEV on the printer: " + ErrorText(GetLastError()));
    placement = PlacementOf(pdev->GdiInfo(), o);
  }
  SayForcedResolution(o, placement);
  if (!zunt::win::MakeHostFolders(o.outDir) || !zunt::win::IsHostFolder(o.outDir))
    throw HostError("reference: cannot make the folder " + o.outDir);
  const std::string stem = std::filesystem::path(o.file).stem().string();
  for (int i = 0; i < source->PageCount(); ++i) {
    std::string error;
    zunt::raster::Bitmap picture = source->Reference(i, placement, &error);
    if (!picture.Valid()) throw HostError(error);
    // Page 2 of report.pdf becomes report-reference-page-2.png; numbers count from 1.
    const std::string file =
        (std::filesystem::path(o.outDir) / (stem + "-reference-page-" + std::to_string(i + 1) + ".png")).string();
    if (!zunt::raster::WritePng(picture.View(), file)) throw HostError("cannot write " + file);
    std::printf("Page %d: %s (%d x %d pixels at %.0f dpi)\n", i + 1, file.c_str(), picture.View().width,
                picture.View().height, placement.dpi);
  }
}

// A paper code as given: a whole number from 1 to 32767.
int PaperCode(const std::string& text) {
  char* end = nullptr;
  const long code = std::strtol(text.c_str(), &end, 10);
  // The whole text must be the number, so "9x" is refused. An overflowing one saturates in strtol
  // and fails the range check. The upper limit is what the short dmPaperSize can hold.
  if (text.empty() || *end || code < 1 || code > 32767) throw HostError("--paper takes a paper code (1 to 32767), not " + text);
  return static_cast<int>(code);
}

int Run(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    // Asking for help succeeds; giving no command prints the same text but counts as an error.
    return args.empty() ? 1 : 0;
  }
  const std::string& command = args[0];
  if ((command != "print" && command != "reference") || args.size() < 2)
    throw HostError("unknown command or wrong arguments: " + command + " (try `zuntpdf help`)");
  Options o;
  o.file = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    // An option that needs a value but comes last matches no branch that takes one, and its two
    // dashes keep it from being read as the printer, so it ends as a bad argument.
    const bool value = i + 1 < args.size();
    // The first word without leading dashes is the printer and a second is refused. Options that
    // belong to the other command also fall through to the refusal.
    if (args[i] == "--raster" && command == "print") o.raster = true;
    else if (args[i] == "--discard" && command == "print") o.discard = true;
    else if (args[i] == "--dpi" && value) o.dpi = std::atoi(args[++i].c_str());
    else if (args[i] == "--paper" && value) o.paper = PaperCode(args[++i]);
    else if (args[i] == "--fit") o.fit = true;
    else if (args[i] == "--out" && value && command == "reference") o.outDir = args[++i];
    else if (o.printer.empty() && args[i].rfind("--", 0) != 0) o.printer = args[i];
    else throw HostError(command + ": bad argument " + args[i]);
  }
  if (o.dpi < 0 || o.dpi > 2400) throw HostError(command + ": --dpi takes 1 to 2400");
  if (command == "reference" && o.outDir.empty()) throw HostError("reference: --out DIR is needed");
  // Filled in before either command starts, since listing the papers and opening the printer both
  // go by this name.
  if (o.printer.empty()) o.printer = zunthost::DefaultPrinterName({});
  if (command == "print") Print(o);
  else Reference(o);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The program's own name is skipped, so args[0] is the command.
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    // Fixed text through fprintf, so reporting the lack of memory builds no string. This handler
    // has to precede the one for std::exception, which would also match bad_alloc.
    std::fprintf(stderr, "zuntpdf: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zuntpdf: %s\n", e.what());
    return 1;
  }
}
