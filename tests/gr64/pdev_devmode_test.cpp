// An application's device mode through the graphics library as GDI drives it (the
// print-job harness) on the sample printer: what the PDEV reports of it, and the page a
// job is laid out on as the printer is told it. Every paper the printer offers, at every
// resolution it offers, in both orientations, is printed into the spooler's job file and
// read back with the stream decoder: the job header, the begin-page record and the
// GDIINFO answer must name one resolution, and the page must lie on the paper the header
// names.
#include "caps/device_caps.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "harness.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"
#include "zunt_decode.h"

#include "winspool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

using harness::Dc;
using harness::Driver;

const std::u16string kJobFile = u"C:\\jobs\\geometry.zunt";

// What one printed job says about its page.
struct PrintedPage {
  bool printed = false;
  std::string header;  // the job header's text
  std::uint32_t headerResolution = 0;  // as it states it
  std::int32_t width = 0, length = 0;  // begin-page: printable dots
  std::int32_t dpiX = 0, dpiY = 0;
  GDIINFO gdi{};
  std::string dump;
};

class PdevDevmodeTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(InstallSamplePrinter(SampleDescriptionText(), &printer_));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\jobs", nullptr));
    DWORD needed = 0;
    GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 2, info.data(), needed, &needed));
    driverPath_ = reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pDriverPath;
  }
  void TearDown() override {
    driver_.reset();
    if (printer_) ClosePrinter(printer_);
  }

  // The printer's default device mode, as the interface library hands it to an
  // application, with some of its items changed.
  std::vector<BYTE> DefaultDevmode(const std::vector<std::pair<std::uint16_t, std::uint64_t>>& items = {}) {
    std::vector<BYTE> record(DmGetDevmodeSize());
    ContextPtr ctx(CtxOpen(printer_, printer_, nullptr, CTX_KIND_GENERAL));
    if (!ctx || !ctx->devmode) return {};
    for (const auto& [id, value] : items) ItmSetRawValue(ctx.get(), id, value);
    std::memcpy(record.data(), ctx->devmode, record.size());
    return record;
  }
  static DEVMODEW* AsDevmode(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

  // A PDEV enabled with `devmode` as GDI enables one for a new DC.
  std::unique_ptr<Dc> Enable(DEVMODEW* devmode) {
    if (!driver_) driver_ = Driver::Load(driverPath_);
    return driver_ ? Dc::EnablePdev(*driver_, printer_, devmode) : nullptr;
  }

  // One job of one page with `devmode`: StartDocPrinter, the DC, DrvStartDoc, a page,
  // DrvEndDoc, EndDocPrinter; then the job file decoded.
  PrintedPage Print(DEVMODEW* devmode) {
    PrintedPage out;
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Geometry"), const_cast<LPWSTR>(kJobFile.c_str()), nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job) return out;
    {
      auto driver = Driver::Load(driverPath_);
      if (!driver) return out;
      auto dc = Dc::Create(*driver, printer_, devmode);
      if (!dc) {
        EndDocPrinter(printer_);
        return out;
      }
      out.gdi = dc->GdiInfo();
      const bool ok = dc->StartDoc(u"Geometry", job) && dc->PlayPage(harness::Page{});
      dc->EndDoc(!ok);
      if (!ok) {
        EndDocPrinter(printer_);
        return out;
      }
    }
    EndDocPrinter(printer_);
    const std::vector<std::uint8_t> bytes = ReadMachineFile(kJobFile);
    DeleteFileW(kJobFile.c_str());
    const zuntdecode::Decoded decoded = zuntdecode::Decode(bytes);
    out.dump = decoded.dump;
    for (const std::string& e : decoded.errors) ADD_FAILURE() << e;
    for (const zuntdecode::Block& b : decoded.blocks) {
      if (b.opcode != 0xF3 || !out.header.empty()) continue;
      out.header.assign(reinterpret_cast<const char*>(bytes.data() + b.offset + 8), b.length);
    }
    out.headerResolution = decoded.headerResolution;
    if (decoded.pages.empty()) return out;
    out.width = decoded.pages[0].width;
    out.length = decoded.pages[0].length;
    out.dpiX = decoded.pages[0].dpiX;
    out.dpiY = decoded.pages[0].dpiY;
    out.printed = true;
    return out;
  }

  HANDLE printer_ = nullptr;
  std::u16string driverPath_;
  std::unique_ptr<Driver> driver_;
};

// dmColor reaches the PDEV as the number it is (1 monochrome, 2 colour): the colours
// reported, colour management and the one-bit halftone follow it.
TEST_F(PdevDevmodeTest, TheColourFieldDecidesColoursIcmAndHalftone) {
  struct Case {
    const char* what;
    short color;
    std::uint64_t raster;
    ULONG bits, colors, palette, htFormat;
    bool icm;
    ULONG ditherFormat;
  };
  const Case cases[] = {
      {"vector, process 1, colour", DMCOLOR_COLOR, 0, 1, 8, 20, HT_FORMAT_24BPP, true, BMF_24BPP},
      {"vector, process 1, monochrome", DMCOLOR_MONOCHROME, 0, 1, 2, 2, HT_FORMAT_24BPP, false, BMF_24BPP},
      {"raster, process 1, monochrome", DMCOLOR_MONOCHROME, 1, 1, 2, 2, HT_FORMAT_1BPP, false, BMF_1BPP},
      {"raster, process 1, colour", DMCOLOR_COLOR, 1, 8, 0xFFFFFF, 0xFFFFFF, HT_FORMAT_24BPP, true, BMF_24BPP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = DefaultDevmode({{ITM_zdmImagePrint, c.raster},
                                              {ITM_zdmColorProcess, 1},
                                              {ITM_zdmColorMatching, 1},
                                              {ITM_zdmICMType, 1}});
    ASSERT_FALSE(bytes.empty());
    DEVMODEW* dm = AsDevmode(bytes);
    dm->dmFields |= DM_COLOR;
    dm->dmColor = c.color;
    auto dc = Enable(dm);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GdiInfo().cBitsPixel, c.bits);
    EXPECT_EQ(dc->GdiInfo().ulNumColors, c.colors);
    EXPECT_EQ(dc->GdiInfo().ulNumPalReg, c.palette);
    EXPECT_EQ(dc->GdiInfo().ulHTOutputFormat, c.htFormat);
    EXPECT_EQ((dc->DevInfo().flGraphicsCaps & GCAPS_ICM) != 0, c.icm);
    EXPECT_EQ(dc->DevInfo().iDitherFormat, c.ditherFormat);
  }
}

// A device mode whose dmSize is outside 72-220 bytes cannot be read; the enable refuses
// it. One of the header words alone (72 bytes) is read and prints.
TEST_F(PdevDevmodeTest, ADeviceModeOfUnreadableSizeIsRefused) {
  for (const WORD size : {0, 40, 71, 221, 1000}) {
    SCOPED_TRACE(size);
    std::vector<BYTE> bytes(2048, 0);
    DEVMODEW* dm = AsDevmode(bytes);
    dm->dmSpecVersion = 0x401;
    dm->dmSize = size;
    SetLastError(0);
    EXPECT_FALSE(Enable(dm));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  std::vector<BYTE> header(72, 0);
  AsDevmode(header)->dmSpecVersion = 0x401;
  AsDevmode(header)->dmSize = 72;
  EXPECT_TRUE(Print(AsDevmode(header)).printed);
}

// A program that keeps the driver's libraries loaded until it exits (as the spooler does):
// the graphics library's exit detach empties the description cache its PDEV filled, after
// the static destructors registered since the last library was loaded have run.
TEST_F(PdevDevmodeTest, AProgramExitingWithTheLibraryLoadedDetachesItCleanly) {
  std::vector<BYTE> bytes = DefaultDevmode();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EXIT(
      {
        const std::u16string folder = kDriverDirectory;
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW((folder + u"*.dll").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) std::_Exit(2);
        do LoadLibraryW((folder + found.cFileName).c_str());
        while (FindNextFileW(find, &found));
        FindClose(find);
        auto dc = Enable(AsDevmode(bytes));
        if (!dc) std::_Exit(3);
        dc.reset();
        static Driver* kept = driver_.release();  // loaded until exit
        (void)kept;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A print quality the description does not offer is no resolution to lay a page out in:
// the PDEV, the begin-page record and the job header all take the offered default.
TEST_F(PdevDevmodeTest, APrintQualityNotOfferedGivesTheDefaultResolution) {
  std::vector<std::int32_t> offered;
  {
    ContextPtr ctx(CtxOpen(printer_, printer_, nullptr, CTX_KIND_GENERAL));
    ASSERT_TRUE(ctx);
    std::vector<std::int32_t> pairs(2 * std::max(CapGetResolutions(ctx.get(), nullptr), 0));
    CapGetResolutions(ctx.get(), pairs.data());
    for (std::size_t i = 0; i < pairs.size(); i += 2) offered.push_back(pairs[i]);
  }
  ASSERT_FALSE(offered.empty());
  for (const short quality : {1, 7, 150, 599, 601, 4000, 32767, -5, -100, 0}) {
    if (std::find(offered.begin(), offered.end(), quality) != offered.end()) continue;
    SCOPED_TRACE(quality);
    std::vector<BYTE> bytes = DefaultDevmode();
    DEVMODEW* dm = AsDevmode(bytes);
    dm->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    dm->dmPrintQuality = quality;
    dm->dmYResolution = quality;
    const PrintedPage page = Print(dm);
    ASSERT_TRUE(page.printed) << page.dump;
    EXPECT_NE(std::find(offered.begin(), offered.end(), page.dpiX), offered.end()) << page.dpiX;
    EXPECT_EQ(page.dpiY, page.dpiX);
    EXPECT_EQ(static_cast<std::int32_t>(page.gdi.ulLogPixelsX), page.dpiX);
    EXPECT_EQ(static_cast<std::int32_t>(page.headerResolution), page.dpiX) << page.header;
  }
}

// A paper the description offers: its code, its size in 0.1 mm and its own header line.
struct OfferedPaper {
  std::uint16_t code = 0;
  POINTL size{};
  std::string command;
};

TEST_F(PdevDevmodeTest, EveryPaperResolutionAndOrientationIsOnePageInHeaderRecordAndGdiInfo) {
  std::vector<OfferedPaper> papers;
  std::vector<std::int32_t> resolutions;
  {
    ContextPtr ctx(CtxOpen(printer_, printer_, nullptr, CTX_KIND_GENERAL));
    ASSERT_TRUE(ctx && ctx->devmode);
    const std::int32_t count = CapGetPapers(ctx.get(), nullptr, ITM_dmPaperSize);
    ASSERT_GT(count, 0);
    std::vector<std::uint16_t> codes(count);
    std::vector<POINTL> sizes(count);
    ASSERT_EQ(CapGetPapers(ctx.get(), codes.data(), ITM_dmPaperSize), count);
    ASSERT_EQ(CapGetPaperSizes(ctx.get(), sizes.data(), ITM_dmPaperSize), count);
    const OptionNode* node = DescFindOptionNode(ITM_dmPaperSize, ctx.get());
    ASSERT_TRUE(node);
    const ItemDescriptor* paperItem = ItmFindDescriptor(ctx.get(), ITM_dmPaperSize);
    for (std::int32_t i = 0; i < count; ++i) {
      OfferedPaper paper{codes[i], sizes[i], {}};
      const auto value = static_cast<std::uint16_t>(ItmToOptionValue(ctx.get(), paperItem, codes[i]));
      for (const PageEntry* e = DescLink<PageEntry>(node->values); e; e = DescLink<PageEntry>(e->next))
        if (static_cast<std::uint16_t>(e->valueId) == value && DescText(e->command))
          paper.command = DescText(e->command);
      papers.push_back(paper);
    }
    const std::int32_t pairs = CapGetResolutions(ctx.get(), nullptr);
    ASSERT_GT(pairs, 0);
    std::vector<std::int32_t> dpi(2 * pairs);
    ASSERT_EQ(CapGetResolutions(ctx.get(), dpi.data()), pairs);
    for (std::int32_t i = 0; i < pairs; ++i) resolutions.push_back(dpi[2 * i]);
  }
  const std::vector<BYTE> base = DefaultDevmode();
  ASSERT_GE(base.size(), sizeof(DEVMODEW));

  for (const OfferedPaper& paper : papers) {
    for (const std::int32_t dpi : resolutions) {
      for (const short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
        SCOPED_TRACE("paper " + std::to_string(paper.code) + " at " + std::to_string(dpi) + " dpi, " +
                     (orientation == DMORIENT_PORTRAIT ? "portrait" : "landscape"));
        std::vector<BYTE> bytes = base;
        auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
        dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION;
        dm->dmPaperSize = static_cast<short>(paper.code);
        dm->dmOrientation = orientation;
        dm->dmPrintQuality = static_cast<short>(dpi);
        dm->dmYResolution = static_cast<short>(dpi);
        POINTL size = paper.size;
        if (paper.code == DMPAPER_USER) {
          // The application's own size, 500 x 700 mm.
          size = {5000, 7000};
          dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
          dm->dmPaperWidth = static_cast<short>(size.x);
          dm->dmPaperLength = static_cast<short>(size.y);
        }
        const PrintedPage page = Print(dm);
        ASSERT_TRUE(page.printed) << page.dump;

        // One resolution: the header's, the begin-page record's and GDI's.
        EXPECT_GT(page.dpiX, 0);
        EXPECT_EQ(static_cast<std::int32_t>(page.headerResolution), page.dpiX) << page.header;
        EXPECT_EQ(page.dpiY, page.dpiX);
        EXPECT_EQ(static_cast<std::int32_t>(page.gdi.ulLogPixelsX), page.dpiX);
        EXPECT_EQ(static_cast<std::int32_t>(page.gdi.ulLogPixelsY), page.dpiY);
        EXPECT_EQ(static_cast<std::int32_t>(page.gdi.ulHorzRes), page.width);
        EXPECT_EQ(static_cast<std::int32_t>(page.gdi.ulVertRes), page.length);

        // The page is the named paper's: the header names the paper asked for, the
        // physical page is that paper at the job's resolution (within rounding: a dot a
        // side and 0.2 % of the records' millimetres), and the printable page lies inside
        // it. A free size the user has not defined has no size to hold it to.
        if (!paper.command.empty()) {
          EXPECT_NE(page.header.find(paper.command), std::string::npos) << page.header;
        }
        if (size.x > 0 && size.y > 0) {
          const bool landscape = orientation == DMORIENT_LANDSCAPE;
          const double dotsPerTenthMm = page.dpiX / 254.0;
          const double paperW = (landscape ? size.y : size.x) * dotsPerTenthMm;
          const double paperL = (landscape ? size.x : size.y) * dotsPerTenthMm;
          EXPECT_NEAR(page.gdi.szlPhysSize.cx, paperW, 2.0 + paperW / 500);
          EXPECT_NEAR(page.gdi.szlPhysSize.cy, paperL, 2.0 + paperL / 500);
        }
        EXPECT_GT(page.width, 0);
        EXPECT_GT(page.length, 0);
        EXPECT_LE(page.gdi.ptlPhysOffset.x + page.width, page.gdi.szlPhysSize.cx);
        EXPECT_LE(page.gdi.ptlPhysOffset.y + page.length, page.gdi.szlPhysSize.cy);
      }
    }
  }
}

// The job header carries each setting the printer takes from the job once, in its PJL
// words; a setting that is not asked for leaves its line out (N-up) or says so (collation).
TEST_F(PdevDevmodeTest, EachSettingOfTheJobIsInItsHeaderOnce) {
  const auto count = [](const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> items;
    std::vector<std::string> lines;   // each once
    std::vector<std::string> absent;  // words that must not appear
  };
  const Case cases[] = {
      {"the defaults (Letter on a US machine)",
       {},
       {"@PJL SET RESOLUTION=600\r\n", "@PJL SET APLPAGESIZE = LETTER \r\n", "@PJL SET PAPER = SAME \r\n",
        "@PJL SET TRAY = ALL \r\n", "@PJL SET MEDIATYPE = PLAIN \r\n", "@PJL SET COPIES = 1 \r\n",
        "@PJL SET COLLATE = OFF \r\n"},
       {"DRAFT", "NUP", "COLORSELECT", "OUTBIN"}},
      {"3 collated grey copies of 2 pages a sheet on glossy photo paper from roll 2",
       {{ITM_dmCopies, 3},
        {ITM_zdmFuncSelectSort, 1},
        {ITM_zdmSortType, 1},
        {ITM_dmColor, DMCOLOR_MONOCHROME},
        {ITM_zdmFuncSelectNup, 1},
        {ITM_zdmNUPPOSTKind, 1},
        {ITM_zdmNUPType, 1},
        {ITM_zdmMediaType, 264},
        {ITM_dmDefaultSource, 288}},
       {"@PJL SET COPIES = 3 \r\n", "@PJL SET COLLATE = SORT \r\n", "@PJL SET COLORSELECT = MONO \r\n",
        "@PJL SET NUP = 2IN1P1 \r\n", "@PJL SET MEDIATYPE = GLOSSYPHOTO \r\n", "@PJL SET TRAY = ROLL2 \r\n",
        "@PJL SET RESOLUTION="},
       {"DRAFT", "COLLATE = OFF"}},
      {"4 pages a sheet, collated in the printer, to the rear basket",
       {{ITM_zdmFuncSelectSort, 1},
        {ITM_zdmSortType, 6},
        {ITM_zdmFuncSelectNup, 1},
        {ITM_zdmNUPPOSTKind, 2},
        {ITM_zdmNUPType, 37},
        {ITM_zdmOutputTrayID, 41}},
       {"@PJL SET COLLATE = ROTATEALL \r\n", "@PJL SET NUP = 4IN1P2 \r\n", "@PJL SET OUTBIN = LOWER \r\n"},
       {"COLORSELECT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = DefaultDevmode(c.items);
    ASSERT_GE(bytes.size(), sizeof(DEVMODEW));
    const PrintedPage page = Print(AsDevmode(bytes));
    ASSERT_TRUE(page.printed) << page.dump;
    for (const std::string& line : c.lines) EXPECT_EQ(count(page.header, line), 1u) << line << "\n" << page.header;
    for (const std::string& word : c.absent) EXPECT_EQ(count(page.header, word), 0u) << word << "\n" << page.header;
    // No line twice.
    std::size_t start = 0;
    while (start < page.header.size()) {
      const std::size_t end = page.header.find("\r\n", start);
      if (end == std::string::npos) break;
      const std::string line = page.header.substr(start, end + 2 - start);
      EXPECT_EQ(count(page.header, line), 1u) << line;
      start = end + 2;
    }
  }
}

}  // namespace
}  // namespace zunt::test
