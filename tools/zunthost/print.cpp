// `zunthost print`: GDI's and the spooler's side of printing a test page. The spooler's
// document is opened with a job file on the machine as its output, the printer's graphics
// library is loaded from its driver path and a DC made with the printer's device mode,
// DrvStartDoc, the pages through the print-job harness, DrvEndDoc, and the spooler's
// document ended, which writes the job file (or aborted when the job fails). The file is
// the run's own from the start, named after the job and read back with the stream decoder.
#include "commands.h"
#include "core/handle_owners.h"
#include "devmode/devmode_merge.h"
#include "harness.h"
#include "host_common.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "job_bytes.h"
#include "job_output_file.h"
#include "lifecycle/context_life.h"
#include "spooler_records.h"
#include "test_page_brushes.h"
#include "test_page_images.h"
#include "zunt/api/job_string_table.h"
#include "zunt_decode.h"

#include "base/machine.h"
#include "dialogs/windlg.h"
#include "host/host_paths.h"
#include "spooler/driver_events.h"
#include "winspool.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace zunthost {
namespace {

const char16_t kJobFolder[] = u"C:\\Jobs";

using zunt::harness::Figure;
using zunt::harness::FixPoint;
using zunt::harness::Operation;
using zunt::harness::Rgb;
using zunt::harness::Segment;

// Positions on the test page in inches from its top-left corner, at `dpi`.
struct Inches {
  double dpi;
  FIX Fix(double inches) const { return static_cast<FIX>(std::lround(inches * dpi * 16)); }
  LONG Px(double inches) const { return static_cast<LONG>(std::lround(inches * dpi)); }
  FixPoint At(double x, double y) const { return {Fix(x), Fix(y)}; }
};

Segment Line(FixPoint end) { return {false, {}, {}, end}; }

// A figure of straight lines through `points` (inches).
Figure Polyline(const Inches& in, std::initializer_list<std::pair<double, double>> points, bool closed) {
  Figure f;
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first) f.start = in.At(x, y);
    else f.segments.push_back(Line(in.At(x, y)));
    first = false;
  }
  f.closed = closed;
  return f;
}

// A circle of four Béziers around (cx, cy), radius r (inches).
Figure Circle(const Inches& in, double cx, double cy, double r) {
  constexpr double k = 0.5523;  // the control distance of a quarter circle
  Figure f;
  f.start = in.At(cx + r, cy);
  const double pts[4][6] = {{cx + r, cy + k * r, cx + k * r, cy + r, cx, cy + r},
                            {cx - k * r, cy + r, cx - r, cy + k * r, cx - r, cy},
                            {cx - r, cy - k * r, cx - k * r, cy - r, cx, cy - r},
                            {cx + k * r, cy - r, cx + r, cy - k * r, cx + r, cy}};
  for (const auto& p : pts) f.segments.push_back({true, in.At(p[0], p[1]), in.At(p[2], p[3]), in.At(p[4], p[5])});
  f.closed = true;
  return f;
}

// A five-pointed star drawn in one stroke: its middle is inside once under the winding
// rule and not at all under the alternate rule.
Figure Star(const Inches& in, double cx, double cy, double r) {
  Figure f;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    const FixPoint p = in.At(cx + r * std::cos(a), cy + r * std::sin(a));
    if (i == 0) f.start = p;
    else f.segments.push_back(Line(p));
  }
  f.closed = true;
  return f;
}

Operation Stroke(std::vector<Figure> figures, Rgb color, LINEATTRS line, std::vector<FLOAT_LONG> style = {}) {
  Operation op;
  op.kind = Operation::Kind::StrokePath;
  op.figures = std::move(figures);
  op.color = color;
  op.line = line;
  op.style = std::move(style);
  return op;
}

Operation Fill(std::vector<Figure> figures, Rgb color, ULONG mode) {
  Operation op;
  op.kind = Operation::Kind::FillPath;
  op.figures = std::move(figures);
  op.color = color;
  op.fillMode = mode;
  return op;
}

LINEATTRS Geometric(float width, ULONG join, ULONG cap) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = width;
  la.iJoin = join;
  la.iEndCap = cap;
  la.eMiterLimit = 10;
  return la;
}

FLOAT_LONG Long(LONG v) {
  FLOAT_LONG f;
  f.l = v;
  return f;
}

// The test page's line art, laid out in inches at the page's resolution: styled lines of
// several widths, caps and joins, alternate and winding fills, fills under a clip
// rectangle and a clip region, a stroked and filled shape and a path of many curves; right
// of it fills under the common raster operations, bitmaps of every format, each hatch
// and pattern brushes of every format; below them, text.
zunt::harness::Page TestPage(double dpi) {
  const Inches in{dpi};
  const Rgb black{0, 0, 0}, red{200, 30, 30}, blue{30, 60, 200}, green{30, 150, 60}, grey{150, 150, 150};
  zunt::harness::Page page;
  auto& ops = page.operations;
  // Lines: cosmetic solid, dashed and dotted; geometric 1/100, 1/25 and 1/10 inch wide.
  LINEATTRS cosmetic{};
  LINEATTRS styled{};
  styled.fl = LA_STYLED;
  ops.push_back(Stroke({Polyline(in, {{0.5, 0.5}, {4.0, 0.5}}, false)}, black, cosmetic));
  ops.push_back(Stroke({Polyline(in, {{0.5, 0.7}, {4.0, 0.7}}, false)}, black, styled, {Long(6), Long(2)}));
  ops.push_back(Stroke({Polyline(in, {{0.5, 0.9}, {4.0, 0.9}}, false)}, black, styled, {Long(1), Long(1)}));
  const float widths[3] = {static_cast<float>(dpi / 100), static_cast<float>(dpi / 25), static_cast<float>(dpi / 10)};
  for (int i = 0; i < 3; ++i)
    ops.push_back(Stroke({Polyline(in, {{0.5, 1.2 + 0.3 * i}, {4.0, 1.2 + 0.3 * i}}, false)}, blue,
                         Geometric(widths[i], JOIN_ROUND, ENDCAP_ROUND)));
  // Joins (miter, bevel, round) on zigzags with square, butt and round ends.
  const ULONG joins[3] = {JOIN_MITER, JOIN_BEVEL, JOIN_ROUND};
  const ULONG caps[3] = {ENDCAP_SQUARE, ENDCAP_BUTT, ENDCAP_ROUND};
  for (int i = 0; i < 3; ++i) {
    const double x = 0.6 + 1.3 * i;
    ops.push_back(Stroke({Polyline(in, {{x, 2.6}, {x + 0.3, 2.2}, {x + 0.6, 2.6}, {x + 0.9, 2.2}}, false)}, red,
                         Geometric(widths[2], joins[i], caps[i])));
  }
  // The star under both fill rules.
  ops.push_back(Fill({Star(in, 1.3, 3.6, 0.7)}, green, FP_ALTERNATEMODE));
  ops.push_back(Fill({Star(in, 3.3, 3.6, 0.7)}, green, FP_WINDINGMODE));
  // A square under a clip rectangle, and one under a region of four rectangles.
  Operation clipRect;
  clipRect.kind = Operation::Kind::Clip;
  clipRect.clip = {{in.Px(0.8), in.Px(4.8), in.Px(1.8), in.Px(5.6)}};
  ops.push_back(clipRect);
  ops.push_back(Fill({Polyline(in, {{0.5, 4.5}, {2.1, 4.5}, {2.1, 5.9}, {0.5, 5.9}}, true)}, blue, FP_ALTERNATEMODE));
  Operation region;
  region.kind = Operation::Kind::Clip;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      region.clip.push_back({in.Px(2.6 + 0.4 * (col + row % 2)), in.Px(4.6 + 0.5 * row),
                             in.Px(2.6 + 0.4 * (col + row % 2) + 0.35), in.Px(4.6 + 0.5 * row + 0.45)});
  ops.push_back(region);
  ops.push_back(Fill({Polyline(in, {{2.5, 4.5}, {4.1, 4.5}, {4.1, 5.9}, {2.5, 5.9}}, true)}, red, FP_ALTERNATEMODE));
  Operation noClip;
  noClip.kind = Operation::Kind::NoClip;
  ops.push_back(noClip);
  // A circle stroked and filled at once.
  Operation both;
  both.kind = Operation::Kind::StrokeAndFillPath;
  both.figures = {Circle(in, 1.3, 6.8, 0.5)};
  both.color = black;
  both.fillColor = {250, 200, 60};
  both.line = Geometric(widths[1], JOIN_ROUND, ENDCAP_ROUND);
  ops.push_back(both);
  // A spiral of 120 curves.
  Figure spiral;
  spiral.start = in.At(3.3, 6.8);
  for (int i = 0; i < 120; ++i) {
    auto point = [&](double t) {
      const double r = 0.004 * t, a = t / 8;
      return in.At(3.3 + r * std::cos(a), 6.8 + r * std::sin(a));
    };
    const double t = 1.0 + i;
    spiral.segments.push_back({true, point(t - 0.66), point(t - 0.33), point(t)});
  }
  ops.push_back(Stroke({spiral}, grey, Geometric(widths[0], JOIN_ROUND, ENDCAP_ROUND)));
  AddFillsAndImages(ops, dpi);
  AddBrushes(ops, dpi);
  // Text: two faces at 10, 14 and 24 points, a line turned by 30 degrees, one mirrored,
  // one fixed-pitch with an opaque background, and one underlined and struck out.
  auto text = [&](std::u16string s, const char* file, double points, double x, double y) {
    Operation op;
    op.kind = Operation::Kind::Text;
    op.text = std::move(s);
    op.fontFile = file;
    op.emPixels = points * dpi / 72;
    op.rect = {in.Px(x), in.Px(y), 0, 0};
    op.color = black;
    return op;
  };
  double y = 7.7;
  for (double points : {10.0, 14.0, 24.0}) {
    ops.push_back(text(u"Sphinx of black quartz, judge my vow", "DejaVuSans.ttf", points, 0.5, y));
    y += points / 72 * 1.4 + 0.12;
  }
  Operation mono = text(u"int main() { return 0; }", "DejaVuSansMono.ttf", 12, 0.5, y + 0.1);
  mono.textOptions = {};
  mono.textOptions.charInc = static_cast<LONG>(std::lround(12 * dpi / 72 * 0.602));  // the face's advance
  mono.opaque = RECTL{in.Px(0.45), in.Px(y - 0.1), in.Px(3.6), in.Px(y + 0.2)};
  mono.fillColor = {230, 230, 230};
  ops.push_back(mono);
  Operation marked = text(u"Underlined and struck out", "DejaVuSans.ttf", 14, 0.5, y + 0.5);
  marked.color = blue;
  marked.extra = {{in.Px(0.5), in.Px(y + 0.525), in.Px(3.05), in.Px(y + 0.54)},
                  {in.Px(0.5), in.Px(y + 0.445), in.Px(3.05), in.Px(y + 0.46)}};
  ops.push_back(marked);
  Operation turned = text(u"Turned by thirty degrees", "DejaVuSans.ttf", 14, 4.6, 9.6);
  turned.font.rotation = 30;
  turned.color = red;
  ops.push_back(turned);
  Operation mirrored = text(u"Mirrored", "DejaVuSans.ttf", 18, 7.5, 7.9);
  mirrored.font.mirrored = true;
  ops.push_back(mirrored);
  return page;
}

// The bytes the spooler holds for the job so far (0 when it cannot say).
DWORD SpooledBytes(HANDLE printer, DWORD jobId) {
  try {
    std::vector<BYTE> job = FetchSpoolerRecord("the job", sizeof(JOB_INFO_2W), [&](BYTE* b, DWORD cb, DWORD* n) {
      return GetJobW(printer, jobId, 2, b, cb, n);
    });
    return reinterpret_cast<const JOB_INFO_2W*>(job.data())->Size;
  } catch (const HostError&) {
    return 0;
  }
}

// The spooler's document: ended when the job is whole, aborted (the job and its spooled
// bytes deleted, nothing printed) when it stops half-way.
struct SpoolerDocument {
  HANDLE printer = nullptr;
  DWORD id = 0;
  ~SpoolerDocument() {
    if (id) AbortPrinter(printer);
  }
  BOOL End() {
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

// Why the spooler holds a job it still has (its status text, or a plain word when the
// driver gave none); empty when the job is not held.
std::string HeldJobText(HANDLE printer, DWORD jobId) {
  std::vector<BYTE> job;
  try {
    job = FetchSpoolerRecord("the job", sizeof(JOB_INFO_2W), [&](BYTE* b, DWORD cb, DWORD* n) {
      return GetJobW(printer, jobId, 2, b, cb, n);
    });
  } catch (const HostError&) {
    return {};  // delivered and gone
  }
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(job.data());
  if (!(info->Status & JOB_STATUS_BLOCKED_DEVQ)) return {};
  return info->pStatus && *info->pStatus ? Narrow(info->pStatus) : std::string("held (no reason given)");
}

// The error a failed call left, read before anything else can replace it.
std::string FailureOf(const std::string& what) { return what + ": " + ErrorText(GetLastError()); }

// Which of the two calls failed, and for a surface, the page it was asked to make.
std::string WhyNoDc(zunt::harness::Driver& driver, HANDLE printer, DEVMODEW* devmode, DWORD error) {
  auto pdev = zunt::harness::Dc::EnablePdev(driver, printer, devmode);
  if (!pdev) return "DrvEnablePDEV failed: " + ErrorText(error);
  const GDIINFO& gdi = pdev->GdiInfo();
  std::string text = "DrvEnableSurface failed: " + ErrorText(error);
  if (gdi.ulHorzRes == 0 || gdi.ulVertRes == 0)
    text += " (the page is " + std::to_string(gdi.ulHorzRes) + " x " + std::to_string(gdi.ulVertRes) + " dots at " +
            std::to_string(gdi.ulLogPixelsX) +
            " dpi: the description gives the paper no printable area (PageValue Area) and no size "
            "(PageMMValue Size); `zunthost description` lists its papers)";
  return text;
}

// The job strings the printer's interface library handed the graphics library when the
// document started (escape 122 from its STARTDOC event): each row's key and text.
std::string JobStringsLine(const std::vector<zunt::harness::EscapeCall>& escapes) {
  for (const zunt::harness::EscapeCall& call : escapes) {
    if (call.code != kEscSetJobStrings) continue;
    std::string line = "Job strings (escape 122 at the document's start, " + std::to_string(call.input.size()) +
                       " bytes):";
    for (std::size_t at = 0; at + sizeof(JobStringRow) <= call.input.size(); at += sizeof(JobStringRow)) {
      JobStringRow row{};
      std::memcpy(&row, call.input.data() + at, sizeof row);
      if (row.key == 0) break;
      row.text[kJobStringChars - 1] = 0;
      line += " " + std::to_string(row.key) + " \"" + Narrow(row.text) + "\"";
    }
    return line;
  }
  return "Job strings: none (no escape 122 at the document's start)";
}

}  // namespace

// The DC's device mode: the printer's or the application's, with raster printing (item
// 174) on when asked, and the paper and resolution an application may choose in its public
// fields.
std::vector<BYTE> DcDevmode(HANDLE printer, const DEVMODEW* printerDevmode, const PrintOptions& options) {
  std::vector<BYTE> record;
  if (!options.devmodeFile.empty() && !options.raster) {
    // A device mode an application kept: whole as its own sizes declare it; what it holds
    // is the driver's to check.
    record = ReadDevmodeFile(options.devmodeFile, "print");
  } else if (options.raster) {
    ContextPtr ctx(CtxOpen(printer, printer, nullptr, CTX_KIND_GENERAL));
    if (!ctx || !ctx->devmode) throw HostError("cannot read the printer's settings for raster printing");
    if (!options.devmodeFile.empty()) {
      // The application's device mode, merged as the driver merges it into a DC's.
      const std::vector<BYTE> kept = ReadDevmodeFile(options.devmodeFile, "print");
      if (!DmMergeDevmode(ctx.get(), reinterpret_cast<const DEVMODEW*>(kept.data()), kMergeInBuffer, kept.size()))
        throw HostError("print: the driver could not take the device mode of " + options.devmodeFile);
    }
    ItmSetRawValue(ctx.get(), ITM_zdmImagePrint, 1);
    record.assign(reinterpret_cast<const BYTE*>(ctx->devmode),
                  reinterpret_cast<const BYTE*>(ctx->devmode) + DmGetDevmodeSize());
  } else if (printerDevmode) {
    const auto* bytes = reinterpret_cast<const BYTE*>(printerDevmode);
    record.assign(bytes, bytes + printerDevmode->dmSize + printerDevmode->dmDriverExtra);
  } else if (options.paper || options.dpi) {
    // The printer keeps no device mode of its own: an application that chooses a paper or
    // a resolution asks the driver for its default one and changes that.
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    if (size < static_cast<LONG>(sizeof(DEVMODEW))) throw HostError(FailureOf("print: the driver gave no device mode"));
    record.resize(static_cast<std::size_t>(size));
    if (DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(record.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK)
      throw HostError(FailureOf("print: the driver gave no device mode"));
  }
  if (record.size() < sizeof(DEVMODEW)) return record;
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  if (options.paper) {
    dm->dmPaperSize = static_cast<short>(options.paper);
    dm->dmFields |= DM_PAPERSIZE;
  }
  if (options.dpi) {
    dm->dmPrintQuality = static_cast<short>(options.dpi);
    dm->dmFields |= DM_PRINTQUALITY;
  }
  return record;
}

void PrintTestPage(const std::string& name, const PrintOptions& options) {
  RequireMachine();
  const int pages = options.pages;
  if (pages < 1) throw HostError("print: the page count must be at least 1");
  PrinterWithDriver opened = OpenPrinterWithDriver(name);
  const ScopedPrinter& printer = opened.printer;
  const DRIVER_INFO_2W* driverRecord = opened.Driver();
  std::vector<BYTE> dcDevmode = DcDevmode(printer.get(), opened.Printer()->pDevMode, options);
  DEVMODEW* devmode = dcDevmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dcDevmode.data());

  // The job's own output file from the start, named after the job once it is written.
  JobOutputFile jobFile(kJobFolder, u"test-page");
  std::u16string output = jobFile.Path();
  std::u16string title = u"Test page";
  DOC_INFO_1W doc{title.data(), output.data(), nullptr};
  SpoolerDocument document{printer.get(), StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc))};
  if (!document.id) throw HostError("the spooler refused the document: " + ErrorText(GetLastError()));

  auto driver = zunt::harness::Driver::Load(driverRecord->pDriverPath);
  if (!driver)
    throw HostError("cannot load and enable " + Narrow(driverRecord->pDriverPath) + ": " + ErrorText(GetLastError()));
  // An application's printer DC: the printer's interface library hears its document events.
  auto dc = zunt::harness::Dc::Create(*driver, printer.get(), devmode, zunt::harness::DocumentEvents::Raise);
  if (!dc) throw HostError(WhyNoDc(*driver, printer.get(), devmode, GetLastError()));
  if (!options.pngDir.empty()) {
    if (!dc->Raster()) throw HostError("print: --png needs a raster page (--raster)");
    if (!zunt::win::MakeHostFolders(options.pngDir) || !zunt::win::IsHostFolder(options.pngDir))
      throw HostError("print: cannot make the folder " + options.pngDir);
    dc->SavePicturesTo((std::filesystem::path(options.pngDir) / "test-page").string(), false);
  }
  const zunt::harness::Page testPage = TestPage(dc->GdiInfo().ulLogPixelsX ? dc->GdiInfo().ulLogPixelsX : 600);
  SetLastError(ERROR_SUCCESS);
  if (!dc->StartDoc(title, document.id)) throw HostError(FailureOf("DrvStartDoc failed"));
  const bool terminal = isatty(STDERR_FILENO);
  for (int page = 1; page <= pages; ++page) {
    // Only what the page's own calls set tells why it failed.
    SetLastError(ERROR_SUCCESS);
    if (!dc->PlayPage(testPage)) {
      std::string failure = FailureOf("page " + std::to_string(page) + " failed");
      for (const std::string& why : dc->Failures()) failure += " (" + why + ")";
      dc->EndDoc(true);
      throw HostError(failure + (document.Abort() ? "; the job was deleted" : "; the job could not be deleted"));
    }
    if (terminal)
      std::fprintf(stderr, "\rprinting: page %d of %d, %lu bytes", page, pages,
                   static_cast<unsigned long>(SpooledBytes(printer.get(), document.id)));
  }
  if (terminal) std::fputc('\n', stderr);
  dc->EndDoc(false);
  const std::string jobStrings = JobStringsLine(dc->Escapes());
  dc.reset();
  driver.reset();

  const DWORD jobId = document.id;
  if (!document.End()) throw HostError(FailureOf("the spooler could not end the job"));
  // A job the printer's driver refused before the port stays in the queue, held.
  if (const std::string held = HeldJobText(printer.get(), jobId); !held.empty())
    throw HostError("the printer's driver holds job " + std::to_string(jobId) + ": " + held);
  const std::u16string named = jobFile.Name(jobId);
  zunt::win::MappedPath mapped;
  if (zunt::win::MapWindowsPath(named, mapped) != ERROR_SUCCESS) throw HostError("cannot find the job file");

  std::printf("Printed %d page%s of \"%s\" as job %lu into %s\n", pages, pages == 1 ? "" : "s", name.c_str(),
              static_cast<unsigned long>(jobId), Narrow(named.c_str()).c_str());
  // The job is printed whatever its read-back costs or finds.
  const std::vector<std::string> faults = ReadBackPrintedJob(mapped.host, Narrow(named.c_str()));
  std::printf("%s\n", jobStrings.c_str());
  if (!options.pngDir.empty())
    for (int page = 1; page <= pages; ++page)
      std::printf("Page picture: %s\n",
                  (std::filesystem::path(options.pngDir) / ("test-page-" + std::to_string(page) + ".png")).c_str());
  if (!faults.empty()) {
    for (const std::string& fault : faults) std::printf("fault: %s\n", fault.c_str());
    throw HostError("job " + std::to_string(jobId) + " was printed into " + Narrow(named.c_str()) + ", but its bytes have " +
                    std::to_string(faults.size()) + " faults (above)");
  }
}

}  // namespace zunthost
