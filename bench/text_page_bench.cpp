// A page of 10,000 glyphs of DejaVu Sans at 10 pt on A3 at 600 dpi, printed through the
// print-job harness with zuntgr.dll loaded by name, in glyph-bitmap mode (downloads into
// the printer's glyph cache, references from the second use) and in outline mode; the job
// read back with the stream decoder. Figures as ratios measured in one run, each the median
// of 7 rounds (a round times each side back to back, so all see the same machine load):
//   - glyphs per second of the whole job (the engine's glyph rendering included, as GDI's
//     is in a real job), beside the engine alone handing out the same glyphs' bitmaps;
//   - stream bytes per glyph of the page's records, and what the glyph records carry;
//   - GlyphCompress over the page's glyph bitmaps beside memcpy of the same bytes.
// Runs on a machine of its own under the temporary folder, removed at the end.
#include "bench_machine.h"
#include "bench_timing.h"
#include "harness.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "support/sample_printer.h"
#include "text/glyph_compress.h"
#include "zunt_decode.h"

#include "engine/engine.h"
#include "windows.h"
#include "winspool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zunt;

constexpr int kRounds = 7;
constexpr std::size_t kGlyphs = 10000;
constexpr double kEmPixels = 10.0 * 600 / 72;  // 10 pt at 600 dpi
constexpr std::size_t kLineGlyphs = 125;       // a line of A3's printable width
constexpr LONG kLineStep = 100;                // 1.2 em
constexpr char kFont[] = "DejaVuSans.ttf";
const std::u16string kJobFile = u"C:\\jobs\\bench.zunt";

// Plain prose, as a page of a report holds it: the glyph cache meets each letter many
// times, the odd one (digits, capitals, punctuation) a few times.
constexpr char16_t kProse[] =
    u"The roll feed holds two rolls of up to 914 mm; the printer takes the one whose width fits the "
    u"page, or asks for the bypass when neither does. Sheets from A4 to A0 go through the bypass one "
    u"at a time, printed side up. Quality follows the resolution: 300 dpi for drafts and check plots, "
    u"600 dpi for final drawings, where thin lines and small text (6 pt and above) stay sharp. ";

std::vector<std::u16string> PageLines() {
  const std::u16string prose(kProse);
  std::vector<std::u16string> lines;
  std::size_t at = 0;
  for (std::size_t left = kGlyphs; left > 0;) {
    std::u16string line;
    while (line.size() < std::min(left, kLineGlyphs)) {
      line += prose[at];
      at = (at + 1) % prose.size();
    }
    left -= line.size();
    lines.push_back(std::move(line));
  }
  return lines;
}

struct Mode {
  const char* name;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> items;
  int fsType;  // the font's embedding rights: print embedding sends outlines
};

const Mode kGlyphBitmap{"glyph-bitmap", {{ITM_zdmQualityFuncTextBitmapSupport, 0}, {ITM_zdmHiddenFunc26, 1}}, -1};
const Mode kOutline{"outline", {{ITM_zdmQualityFuncTextBitmapSupport, 1}, {ITM_zdmQualityFuncTextBitmap, 0}}, 4};

harness::Page TextPage(const Mode& mode) {
  harness::Page page;
  LONG y = 400;
  for (const std::u16string& line : PageLines()) {
    harness::Operation op;
    op.kind = harness::Operation::Kind::Text;
    op.text = line;
    op.rect = {300, y, 0, 0};
    op.fontFile = kFont;
    op.emPixels = kEmPixels;
    op.font.fsType = mode.fsType;
    page.operations.push_back(std::move(op));
    y += kLineStep;
  }
  return page;
}

class Printer {
 public:
  Printer() {
    setenv("ZUNT_MODULE_PATH", ZUNT_BENCH_MODULE_DIR, 1);
    bench::MakeBenchMachine("text-page");
    if (!test::InstallSamplePrinter(bench::SampleDescriptionText(), &printer_)) Fail("cannot install the printer");
    if (!CreateDirectoryW(u"C:\\jobs", nullptr)) Fail("cannot make the jobs folder");
    std::vector<BYTE> info;
    DWORD needed = 0;
    GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
    info.assign(needed, 0);
    if (!GetPrinterDriverW(printer_, nullptr, 2, info.data(), needed, &needed)) Fail("no driver info");
    driver_ = harness::Driver::Load(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pDriverPath);
    if (!driver_) Fail("cannot load the graphics library");
  }
  ~Printer() {
    driver_.reset();
    ClosePrinter(printer_);
  }

  // The printer's default record with the mode's items, on A3 at 600 dpi.
  std::vector<BYTE> Record(const Mode& mode) {
    std::vector<BYTE> record(DmGetDevmodeSize());
    ContextPtr ctx(CtxOpen(printer_, printer_, nullptr, CTX_KIND_GENERAL));
    if (!ctx || !ctx->devmode) Fail("cannot open a context");
    for (const auto& [id, value] : mode.items) ItmSetRawValue(ctx.get(), id, value);
    std::memcpy(record.data(), ctx->devmode, record.size());
    auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
    dm->dmFields |= DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm->dmPaperSize = DMPAPER_A3;
    dm->dmPrintQuality = dm->dmYResolution = 600;
    return record;
  }

  // One job of the page, as an application prints it: the job's bytes.
  std::vector<std::uint8_t> Print(std::vector<BYTE>& record, const harness::Page& page) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Text page"), const_cast<LPWSTR>(kJobFile.c_str()), nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    auto dc = harness::Dc::Create(*driver_, printer_, reinterpret_cast<DEVMODEW*>(record.data()));
    if (!job || !dc || dc->Raster() || !dc->StartDoc(u"Text page", job)) Fail("the job does not start on a vector page");
    if (!dc->PlayPage(page) || !dc->Failures().empty()) Fail("the page failed");
    if (!dc->EndDoc(false)) Fail("the job does not end");
    dc.reset();
    EndDocPrinter(printer_);
    std::vector<std::uint8_t> bytes;
    HANDLE file = CreateFileW(kJobFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("no job file");
    std::uint8_t chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read) bytes.insert(bytes.end(), chunk, chunk + read);
    CloseHandle(file);
    DeleteFileW(kJobFile.c_str());
    return bytes;
  }

  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "text page bench: %s\n", what);
    std::exit(1);
  }

 private:
  HANDLE printer_ = nullptr;
  std::unique_ptr<harness::Driver> driver_;
};

std::vector<double> Measure(const std::vector<std::function<void()>>& sides) {
  return bench::MeasureInTurn(kRounds, sides);
}

// The glyph bitmaps of the page's glyphs, in the page's order, as the engine hands them
// to the driver (FO_GLYPHBITS on a font realised for the job).
struct GlyphBitmap {
  std::vector<std::uint8_t> bits;
  std::uint32_t rows = 0, rowBytes = 0;
};

std::vector<GlyphBitmap> EngineBitmaps(bool keep) {
  auto font = engine::Font::Open(kFont, kEmPixels);
  if (!font) Printer::Fail("cannot open the font");
  std::vector<GlyphBitmap> out;
  for (const std::u16string& line : PageLines()) {
    for (char16_t c : line) {
      HGLYPH glyph = font->GlyphOf(c);
      GLYPHDATA* data = nullptr;
      if (FONTOBJ_cGetGlyphs(font->Get(), FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)) != 1)
        Printer::Fail("the engine hands out no bitmap");
      if (!keep) continue;
      const GLYPHBITS* gb = data->gdf.pgb;
      GlyphBitmap b;
      b.rowBytes = static_cast<std::uint32_t>((gb->sizlBitmap.cx + 7) / 8);
      b.rows = static_cast<std::uint32_t>(gb->sizlBitmap.cy);
      b.bits.assign(gb->aj, gb->aj + static_cast<std::size_t>(b.rowBytes) * b.rows);
      out.push_back(std::move(b));
    }
  }
  return out;
}

struct PageFigures {
  std::uint64_t pageBytes = 0;  // the page's records, begin- and end-page included
  long downloads = 0;     // glyphs sent with their bitmaps (0x53 with data, 0x54)
  long references = 0;    // per-glyph references to the printer's cache (a 64-byte 0x53)
  long glyphStrings = 0;  // 0x55: items that each name a cached glyph
  long fonts = 0, characters = 0;  // font records; character and outline records
};

PageFigures Read(const std::vector<std::uint8_t>& job) {
  const zuntdecode::Decoded decoded = zuntdecode::Decode(job);
  if (!decoded.ok() || decoded.pages.size() != 1) {
    std::fputs(decoded.dump.c_str(), stderr);
    Printer::Fail("the job does not decode to one page");
  }
  PageFigures f;
  f.pageBytes = decoded.pages[0].recordBytes;
  for (const auto& r : decoded.pages[0].records) {
    switch (r.opcode) {
      case 0x50: case 0x56: ++f.fonts; break;
      case 0x53: (r.size == 64 ? f.references : f.downloads) += 1; break;  // a 64-byte 0x53: a reference
      case 0x54: ++f.downloads; break;
      case 0x55: ++f.glyphStrings; break;
      case 0x57: case 0x51: case 0x52: ++f.characters; break;
      default: break;
    }
  }
  return f;
}

}  // namespace

int main() {
  Printer printer;
  std::vector<BYTE> bitmapRecord = printer.Record(kGlyphBitmap), outlineRecord = printer.Record(kOutline);
  const harness::Page bitmapPage = TextPage(kGlyphBitmap), outlinePage = TextPage(kOutline);

  const PageFigures bitmap = Read(printer.Print(bitmapRecord, bitmapPage));
  const PageFigures outline = Read(printer.Print(outlineRecord, outlinePage));

  const std::vector<double> ms = Measure({[&] { printer.Print(bitmapRecord, bitmapPage); },
                                          [&] { printer.Print(outlineRecord, outlinePage); },
                                          [&] { EngineBitmaps(false); }});
  const double perSecond = kGlyphs * 1000.0;
  std::printf("A page of %zu DejaVu Sans glyphs at 10 pt, 600 dpi, as one job (median of %d rounds):\n", kGlyphs,
              kRounds);
  std::printf("  %-14s %9.1f ms  %10.0f glyphs/s  %6.1fx the engine's bitmaps alone\n", kGlyphBitmap.name, ms[0],
              perSecond / ms[0], ms[0] / ms[2]);
  std::printf("  %-14s %9.1f ms  %10.0f glyphs/s  %6.1fx the engine's bitmaps alone\n", kOutline.name, ms[1],
              perSecond / ms[1], ms[1] / ms[2]);
  std::printf("  engine alone   %9.1f ms  %10.0f glyphs/s  (FO_GLYPHBITS of the same glyphs, a fresh font)\n", ms[2],
              perSecond / ms[2]);
  std::printf("  outline / glyph-bitmap time: %.2fx\n\n", ms[1] / ms[0]);

  std::printf("Stream bytes per glyph (the page's records):\n");
  std::printf("  %-14s %7.1f bytes/glyph  %ld glyph downloads, %ld glyph strings, %ld per-glyph references, "
              "%ld font records\n",
              kGlyphBitmap.name, static_cast<double>(bitmap.pageBytes) / kGlyphs, bitmap.downloads, bitmap.glyphStrings,
              bitmap.references, bitmap.fonts);
  std::printf("  %-14s %7.1f bytes/glyph  %ld character and outline records, %ld font records\n", kOutline.name,
              static_cast<double>(outline.pageBytes) / kGlyphs, outline.characters, outline.fonts);
  std::printf("  outline / glyph-bitmap bytes: %.2fx\n\n", static_cast<double>(outline.pageBytes) / bitmap.pageBytes);

  // GlyphCompress over every glyph of the page, each into an output of the capacity the
  // download gives it, beside memcpy of the same bitmaps.
  const std::vector<GlyphBitmap> bitmaps = EngineBitmaps(true);
  std::size_t rawBytes = 0, largest = 0;
  for (const auto& b : bitmaps) {
    rawBytes += b.bits.size();
    largest = std::max(largest, b.bits.size());
  }
  std::vector<std::uint8_t> out((largest + 3) & ~std::size_t{3});
  std::size_t compressedBytes = 0;
  volatile std::uint8_t sink = 0;
  const std::vector<double> cms = Measure({[&] {
                                             compressedBytes = 0;
                                             for (const auto& b : bitmaps) {
                                               const std::int32_t n = GlyphCompressBitmap(
                                                   nullptr, b.bits.data(), out.data(),
                                                   static_cast<std::uint32_t>((b.bits.size() + 3) & ~std::size_t{3}),
                                                   b.rows, b.rowBytes);
                                               compressedBytes += n > 0 ? static_cast<std::size_t>(n) : b.bits.size();
                                               sink = sink + out[0];
                                             }
                                           },
                                           [&] {
                                             for (const auto& b : bitmaps) {
                                               std::memcpy(out.data(), b.bits.data(), b.bits.size());
                                               sink = sink + out[0];
                                             }
                                           }});
  std::printf("GlyphCompress over the page's %zu glyph bitmaps (%.1f KB):\n", bitmaps.size(), rawBytes / 1024.0);
  std::printf("  GlyphCompress %9.3f ms  %8.1f MB/s  to %.1f %% of the bytes\n", cms[0], rawBytes / 1e3 / cms[0],
              100.0 * compressedBytes / rawBytes);
  std::printf("  memcpy        %9.3f ms  %8.1f MB/s\n", cms[1], rawBytes / 1e3 / cms[1]);
  std::printf("  GlyphCompress / memcpy: %.1fx\n", cms[0] / cms[1]);
  return 0;
}
