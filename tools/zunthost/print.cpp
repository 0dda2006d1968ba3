// `zunthost print`: GDI's and the spooler's side of printing a test page. The spooler's
// document is opened with a job file on the machine as its output, the printer's graphics
// library is loaded from its driver path and a DC made with the printer's device mode,
// DrvStartDoc, the pages through the print-job harness, DrvEndDoc, and the spooler's
// document ended, which writes the job file (or aborted when the job fails). The file is
// then named and read back with the stream decoder.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/machine.h"
#include "commands.h"
#include "core/handle_owners.h"
#include "harness.h"
#include "host_common.h"
#include "spooler_records.h"
#include "winspool.h"
#include "zunt_decode.h"

namespace zunthost {
namespace {

const char16_t kJobFolder[] = u"C:\\Jobs";

// The test page. It draws what the library's hooks take so far: nothing yet beyond the
// page's framing and its begin-page and end-page records.
zunt::harness::Page TestPage() { return {}; }

std::vector<std::uint8_t> ReadHostFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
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

}  // namespace

void PrintTestPage(const std::string& name, int pages) {
  RequireMachine();
  if (pages < 1) throw HostError("print: the page count must be at least 1");
  PrinterWithDriver opened = OpenPrinterWithDriver(name);
  const ScopedPrinter& printer = opened.printer;
  const DRIVER_INFO_2W* driverRecord = opened.Driver();
  DEVMODEW* devmode = opened.Printer()->pDevMode;

  if (!CreateDirectoryW(kJobFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    throw HostError("cannot make the job folder: " + ErrorText(GetLastError()));
  // The job file is named after the job once the spooler has given it an id.
  std::u16string jobFile = std::u16string(kJobFolder) + u"\\pending.zunt";
  std::u16string title = u"Test page";
  DOC_INFO_1W doc{title.data(), jobFile.data(), nullptr};
  SpoolerDocument document{printer.get(), StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc))};
  if (!document.id) throw HostError("the spooler refused the document: " + ErrorText(GetLastError()));

  auto driver = zunt::harness::Driver::Load(driverRecord->pDriverPath);
  if (!driver)
    throw HostError("cannot load and enable " + Narrow(driverRecord->pDriverPath) + ": " + ErrorText(GetLastError()));
  auto dc = zunt::harness::Dc::Create(*driver, printer.get(), devmode);
  if (!dc) throw HostError(WhyNoDc(*driver, printer.get(), devmode, GetLastError()));
  SetLastError(ERROR_SUCCESS);
  if (!dc->StartDoc(title, document.id)) throw HostError(FailureOf("DrvStartDoc failed"));
  const bool terminal = isatty(STDERR_FILENO);
  for (int page = 1; page <= pages; ++page) {
    // Only what the page's own calls set tells why it failed.
    SetLastError(ERROR_SUCCESS);
    if (!dc->PlayPage(TestPage())) {
      const std::string failure = FailureOf("page " + std::to_string(page) + " failed");
      dc->EndDoc(true);
      throw HostError(failure + (document.Abort() ? "; the job was deleted" : "; the job could not be deleted"));
    }
    if (terminal)
      std::fprintf(stderr, "\rprinting: page %d of %d, %lu bytes", page, pages,
                   static_cast<unsigned long>(SpooledBytes(printer.get(), document.id)));
  }
  if (terminal) std::fputc('\n', stderr);
  dc->EndDoc(false);
  dc.reset();
  driver.reset();

  const DWORD jobId = document.id;
  if (!document.End()) throw HostError(FailureOf("the spooler could not end the job"));
  const std::u16string named = std::u16string(kJobFolder) + u"\\test-page-" + Wide(std::to_string(jobId)) + u".zunt";
  DeleteFileW(named.c_str());
  if (!MoveFileW(jobFile.c_str(), named.c_str()))
    throw HostError("cannot name the job file: " + ErrorText(GetLastError()));
  zunt::win::MappedPath mapped;
  if (zunt::win::MapWindowsPath(named, mapped) != ERROR_SUCCESS) throw HostError("cannot find the job file");

  const std::vector<std::uint8_t> bytes = ReadHostFile(mapped.host);
  const zuntdecode::Decoded decoded = zuntdecode::Decode(bytes);
  std::printf("Printed %d page%s of \"%s\" as job %lu into %s\n", pages, pages == 1 ? "" : "s", name.c_str(),
              static_cast<unsigned long>(jobId), Narrow(named.c_str()).c_str());
  std::printf("Job file: %s (%zu bytes)\n", mapped.host.c_str(), bytes.size());
  std::printf("%s\n", decoded.summary.c_str());
  if (!decoded.ok()) {
    for (const std::string& error : decoded.errors) std::printf("fault: %s\n", error.c_str());
    throw HostError("the job file does not decode cleanly");
  }
}

}  // namespace zunthost
