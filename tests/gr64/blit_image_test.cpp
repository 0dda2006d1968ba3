// Rectangles and bitmaps of the sample printer through the harness, read back: the fill
// and source paths of the transfer hooks, and the image records of every format, part,
// stretch, mirror, mask and reduction.
#include "job_fixture.h"

#include "base/allocation_limit.h"
#include "base/memory.h"
#include "engine/engine.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using harness::Operation;
using harness::Picture;

// A 24-bit picture whose pixel (x, y) is blue x, green y, red x + y (low bytes).
Picture Gradient(std::int32_t width, std::int32_t height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bgr.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* px = &p.bgr[(static_cast<std::size_t>(y) * width + x) * 3];
      px[0] = static_cast<std::uint8_t>(x);
      px[1] = static_cast<std::uint8_t>(y);
      px[2] = static_cast<std::uint8_t>(x + y);
    }
  return p;
}

// A picture of `format` with every row byte `fill`.
Picture Filled(ULONG format, std::int32_t width, std::int32_t height, std::uint32_t bits, std::uint8_t fill,
               std::vector<ULONG> palette = {}) {
  Picture p;
  p.width = width;
  p.height = height;
  p.format = format;
  p.palette = std::move(palette);
  p.bgr.assign((static_cast<std::size_t>(width) * bits + 7) / 8 * height, fill);
  return p;
}

std::vector<ULONG> Greys(int entries) {
  std::vector<ULONG> out;
  for (int i = 0; i < entries; ++i) {
    const ULONG l = static_cast<ULONG>(i * 255 / (entries - 1));
    out.push_back(l | l << 8 | l << 16);
  }
  return out;
}

Operation Transfer(Operation::Kind kind, const Picture& picture, RECTL target) {
  Operation op;
  op.kind = kind;
  op.picture = picture;
  op.rect = target;
  op.source = {0, 0, picture.width, picture.height};
  return op;
}

Operation FillOp(RECTL rect, std::uint32_t rop4, harness::Rgb color = {255, 0, 0}) {
  Operation op;
  op.kind = Operation::Kind::Fill;
  op.rect = rect;
  op.rop4 = rop4;
  op.color = color;
  return op;
}

class BlitImageTest : public JobTest {
 protected:
  // The drawn records of each page (begin-page and end-page left out); `played` whether
  // each page played.
  std::vector<std::vector<zuntdecode::Record>> Print(const std::vector<harness::Page>& pages,
                                                     std::vector<BYTE> record = {}) {
    played_.clear();
    if (!StartJob(u"Images", record.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(record.data()))) return {};
    for (const auto& page : pages) played_.push_back(Play(page) != FALSE);
    zuntdecode::Options keep;
    keep.keepRecordBytes = true;
    const auto decoded = EndJob(keep);
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    std::vector<std::vector<zuntdecode::Record>> out;
    for (const auto& page : decoded.pages)
      out.emplace_back(page.records.begin() + 1, page.records.end() - 1);
    return out;
  }
  std::vector<zuntdecode::Record> PrintOne(std::vector<Operation> ops, std::vector<BYTE> record = {}) {
    auto pages = Print({harness::Page{std::move(ops)}}, std::move(record));
    return pages.size() == 1 ? pages[0] : std::vector<zuntdecode::Record>{};
  }
  static std::vector<std::string> Texts(const std::vector<zuntdecode::Record>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.text);
    return out;
  }
  static std::vector<const zuntdecode::Record*> Images(const std::vector<zuntdecode::Record>& records) {
    std::vector<const zuntdecode::Record*> out;
    for (const auto& r : records)
      if (r.opcode == 0x20) out.push_back(&r);
    return out;
  }
  // The image's description up to its row hash (the rows are checked apart).
  static std::string Head(const zuntdecode::Record& image) {
    return image.text.substr(0, image.text.find(" stride"));
  }
  std::vector<bool> played_;
};

// The fill path: the state each raster operation needs, sent when it changes.
TEST_F(BlitImageTest, FillsSendTheStateOfTheirRasterOperation) {
  const RECTL box{10, 10, 60, 60};
  const std::string rect = "rect fill (10,10)-(60,60) (10,10)-(60,60)";
  const auto records = PrintOne({FillOp(box, 0xF0F0), FillOp(box, 0xF0F0), FillOp(box, 0x0000), FillOp(box, 0xAAAA),
                                 FillOp(box, 0x5555), FillOp(box, 0xFFFF)});
  EXPECT_EQ(Texts(records), (std::vector<std::string>{
                                // PATCOPY, solid red, the page's first drawing
                                "brush solid data 0", "color fg #FF0000 bg #FFFFFF", "background-mode 2", "rop 0xCC", rect,
                                // the same again
                                rect,
                                // BLACKNESS
                                "color fg #000000 bg #FFFFFF", "rop 0xFF", rect,
                                // 0xAAAA draws nothing; DSTINVERT without a brush
                                "color fg #FFFFFF bg #FFFFFF", "rop 0x55", rect,
                                // WHITENESS
                                "rop 0x00", rect}));
}

// The source path: background mode, raster operation and colours, then the image; a
// source under BLACKNESS is a black fill.
TEST_F(BlitImageTest, TransfersWithASourceSendTheImageAfterTheirState) {
  const Picture picture = Gradient(4, 2);
  Operation copy = Transfer(Operation::Kind::Blit, picture, {10, 10, 14, 12});
  copy.rop4 = 0xCCCC;
  Operation black = copy;
  black.rop4 = 0x0000;
  const auto records = PrintOne({copy, black});
  const auto texts = Texts(records);
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "background-mode 2");
  EXPECT_EQ(texts[1], "rop 0xCC");
  EXPECT_EQ(texts[2], "color fg #FFFFFF bg #FFFFFF");
  EXPECT_EQ(Head(records[3]), "image 24-bit no palette blt-source dest 10,10 4x2 source (0,0) 4x2");
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 4, texts.end()),
            (std::vector<std::string>{"brush solid data 0", "color fg #000000 bg #FFFFFF", "rop 0xFF",
                                      "rect fill (10,10)-(14,12) (10,10)-(14,12)"}));
}

// GDI reading the printer's surface back into a bitmap gets white.
TEST_F(BlitImageTest, CopyBitsFromTheDeviceGivesWhite) {
  ASSERT_TRUE(StartJob());
  HSURF bitmap = reinterpret_cast<HSURF>(EngCreateBitmap({8, 4}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  ASSERT_TRUE(bitmap);
  SURFOBJ* into = EngLockSurface(bitmap);
  std::memset(into->pvBits, 0, into->cjBits);
  SURFOBJ* device = EngLockSurface(dc_->Surface());
  RECTL part{2, 1, 6, 3};
  POINTL from{0, 0};
  auto copyBits = reinterpret_cast<PFN_DrvCopyBits>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvCopyBits)));
  EXPECT_TRUE(copyBits(into, device, nullptr, nullptr, &part, &from));
  EngUnlockSurface(device);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t* px = static_cast<std::uint8_t*>(into->pvScan0) + y * into->lDelta + x * 3;
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
      EXPECT_EQ(px[0], inside ? 0xFF : 0x00) << x << "," << y;
    }
  EngUnlockSurface(into);
  EngDeleteSurface(bitmap);
  EndJob();
}

// Switch 458: a fill under a region whose path has 6,000 curves goes as span lists, after
// a reset of the rectangle clip in force.
TEST_F(BlitImageTest, AFillUnderAHugeRegionGoesAsSpansWithThePathSizeSwitch) {
  Operation rectClip;
  rectClip.kind = Operation::Kind::Clip;
  rectClip.clip = {{0, 0, 400, 400}};
  Operation region;
  region.kind = Operation::Kind::Clip;
  for (LONG i = 0; i < 1500; ++i) region.clip.push_back({10, 10 + 2 * i, 20, 11 + 2 * i});
  const RECTL box{0, 0, 100, 4000};
  const auto records = PrintOne({rectClip, FillOp(box, 0xF0F0), region, FillOp(box, 0xF0F0)},
                                DefaultRecordWith({{ITM_zdmHidden2Func11, 1}}));
  const auto texts = Texts(records);
  const auto second = std::find(texts.begin() + 1, texts.end(), "clip-reset");
  ASSERT_NE(second, texts.end());
  ASSERT_EQ(texts.end() - second, 2);
  EXPECT_EQ(second[1].rfind("spans flags 0x0A box (0,0)-(100,4000) 1500", 0), 0u) << second[1];
}

// Whole bitmaps go from the caller's bits; parts of 24-bit ones straight from their rows;
// other formats through a temporary; palettes only where the colours need one.
TEST_F(BlitImageTest, ImagesOfEachFormatAndPart) {
  const Picture whole = Gradient(100, 50);
  Operation part = Transfer(Operation::Kind::CopyBits, whole, {300, 300, 310, 310});
  part.sourcePoint = {5, 5};
  Operation matched = Transfer(Operation::Kind::CopyBits, whole, {10, 10, 110, 60});
  matched.hostIcm = true;  // the host matched the colours: the record says so (0x800)
  Picture sixteen = Filled(BMF_16BPP, 4, 2, 16, 0);
  sixteen.bgr = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F};
  struct Case {
    const char* what;
    Operation op;
    const char* head;
    bool temporary;
  };
  const Case cases[] = {
      {"a whole 24-bit bitmap", Transfer(Operation::Kind::CopyBits, whole, {10, 10, 110, 60}),
       "image 24-bit no palette dest 10,10 100x50 source (0,0) 100x50", false},
      {"colours the host matched", matched, "image 24-bit no palette host-icm dest 10,10 100x50 source (0,0) 100x50",
       false},
      {"a 10 x 10 part at (5, 5)", part, "image 24-bit no palette dest 300,300 10x10 source (0,0) 10x10", false},
      {"16 bits", Transfer(Operation::Kind::CopyBits, sixteen, {0, 0, 4, 2}),
       "image 24-bit no palette dest 0,0 4x2 source (0,0) 4x2", true},
      {"8 bits of grey levels", Transfer(Operation::Kind::CopyBits, Filled(BMF_8BPP, 16, 4, 8, 7, Greys(256)), {0, 0, 16, 4}),
       "image 8-bit no palette dest 0,0 16x4 source (0,0) 16x4", false},
      {"8 bits of other colours",
       Transfer(Operation::Kind::CopyBits, Filled(BMF_8BPP, 16, 4, 8, 7, std::vector<ULONG>(256, 0x0000FF)), {0, 0, 16, 4}),
       "image 8-bit palette 768 dest 0,0 16x4 source (0,0) 16x4", false},
      {"1 bit black, white", Transfer(Operation::Kind::CopyBits, Filled(BMF_1BPP, 32, 2, 1, 0xF0, {0, 0xFFFFFF}), {0, 0, 32, 2}),
       "image 1-bit no palette dest 0,0 32x2 source (0,0) 32x2", false},
      {"1 bit white, black", Transfer(Operation::Kind::CopyBits, Filled(BMF_1BPP, 32, 2, 1, 0xF0, {0xFFFFFF, 0}), {0, 0, 32, 2}),
       "image 1-bit palette 6 dest 0,0 32x2 source (0,0) 32x2", false},
      {"4 bits, bottom-up", [] {
         Picture p = Filled(BMF_4BPP, 8, 3, 4, 0x12, Greys(16));
         p.bottomUp = true;
         return Transfer(Operation::Kind::CopyBits, p, {0, 0, 8, 3});
       }(),
       "image 4-bit no palette dest 0,0 8x3 source (0,0) 8x3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::StartRecording();
    const auto records = PrintOne({c.op});
    const auto calls = engine::TakeRecording();
    const auto images = Images(records);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(Head(*images[0]), c.head);
    const auto hook = std::find(calls.begin(), calls.end(), "DrvCopyBits");
    ASSERT_NE(hook, calls.end());
    EXPECT_EQ(std::find(hook, calls.end(), "EngCreateBitmap") != calls.end(), c.temporary);
  }
  // The rows: the caller's bytes; the part's rows of 32 bytes from (5, 5), padded with 0.
  auto rowsOf = [&](const Operation& op) {
    const auto records = PrintOne({op});
    const auto images = Images(records);
    return images.size() == 1 ? std::vector<std::uint8_t>(images[0]->bytes.begin() + 56, images[0]->bytes.end())
                              : std::vector<std::uint8_t>{};
  };
  EXPECT_EQ(rowsOf(cases[0].op), whole.bgr);
  const auto rows = rowsOf(part);
  ASSERT_EQ(rows.size(), 320u);
  for (int y = 0; y < 10; ++y) {
    const auto* from = &whole.bgr[((5 + y) * 100 + 5) * 3];
    EXPECT_TRUE(std::equal(from, from + 30, rows.begin() + 32 * y)) << "row " << y;
    EXPECT_EQ(rows[32 * y + 30], 0);
    EXPECT_EQ(rows[32 * y + 31], 0);
  }
  // 5-5-5 red, green, blue and white through the translation.
  const auto converted = rowsOf(cases[3].op);
  ASSERT_GE(converted.size(), 12u);
  EXPECT_EQ(std::vector<std::uint8_t>(converted.begin(), converted.begin() + 12),
            (std::vector<std::uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}));
}

// Stretches: the printer scales a whole bitmap; the engine reduces first with the
// image-reduction flag, mirrors, and draws masks.
TEST_F(BlitImageTest, StretchesMirrorsMasksAndReductions) {
  const Picture large = Gradient(2000, 2000);
  const Operation reduce = Transfer(Operation::Kind::Stretch, large, {0, 0, 500, 500});
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> items;
    const char* head;
  };
  for (const Case& c : {Case{"reduction flag on", {}, "image 24-bit no palette dest 0,0 500x500 source (0,0) 500x500"},
                        Case{"reduction flag off (scaled 200 %)", {{ITM_zdmScaleH, 200}},
                             "image 24-bit no palette dest 0,0 500x500 source (0,0) 2000x2000"}}) {
    SCOPED_TRACE(c.what);
    const auto records = PrintOne({reduce}, DefaultRecordWith(c.items));
    const auto images = Images(records);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(Head(*images[0]), c.head);
  }

  // Mirrored: the record starts at the smaller x, its pixels reversed.
  const Picture pair = Gradient(2, 1);
  const auto mirroredRecords = PrintOne({Transfer(Operation::Kind::Stretch, pair, {52, 10, 50, 11})});
  const auto mirrored = Images(mirroredRecords);
  ASSERT_EQ(mirrored.size(), 1u);
  EXPECT_EQ(Head(*mirrored[0]), "image 24-bit no palette dest 50,10 2x1 source (0,0) 2x1");
  EXPECT_EQ(std::vector<std::uint8_t>(mirrored[0]->bytes.begin() + 56, mirrored[0]->bytes.begin() + 62),
            (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0}));

  // Masked (the source where the mask is 1: ROP4 0xAACC): a one-bit image under 0xEE, then
  // the image under 0x88.
  Operation masked = Transfer(Operation::Kind::Stretch, Gradient(8, 8), {100, 100, 116, 116});
  masked.mask = Filled(BMF_1BPP, 8, 8, 1, 0xAA, {0, 0xFFFFFF});
  const auto records = PrintOne({masked});
  std::vector<std::string> order;
  for (const auto& r : records)
    if (r.opcode == 0x31 || r.opcode == 0x20) order.push_back(r.opcode == 0x31 ? r.text : Head(r));
  EXPECT_EQ(order, (std::vector<std::string>{"rop 0xCC", "rop 0xEE",
                                             "image 1-bit no palette dest 100,100 16x16 source (0,0) 8x8", "rop 0x88",
                                             "image 24-bit no palette dest 100,100 16x16 source (0,0) 8x8"}));
}

// Without room for a temporary, 32-bit images go a row at a time, halved when reduced.
TEST_F(BlitImageTest, LargeImagesGoARowAtATime) {
  struct Case {
    const char* what;
    Picture picture;
    RECTL dest;
    const char* head;
    std::uint32_t rows, stride;
  };
  const Case cases[] = {
      {"4,000 x 1,000 into 1,000 x 250", Filled(BMF_32BPP, 4000, 1000, 32, 0x40), {0, 0, 1000, 250},
       "image 24-bit no palette reduced dest 0,0 1000x250 source (0,0) 2000x500", 500, 6000},
      {"an odd height", Filled(BMF_32BPP, 8, 7, 32, 0x40), {0, 0, 2, 2},
       "image 24-bit no palette reduced dest 0,0 2x2 source (0,0) 4x3", 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Operation op = Transfer(Operation::Kind::Stretch, c.picture, c.dest);
    op.failBitmapAt = 1;
    const auto records = PrintOne({op});
    const auto images = Images(records);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(Head(*images[0]), c.head);
    EXPECT_EQ(images[0]->size, 56 + c.rows * c.stride);
    EXPECT_EQ(images[0]->bytes[1] & 0x02, 0x02);
    EXPECT_EQ(images[0]->bytes[56], 0x40);
  }
}

// Every temporary goes whatever fails; a source point outside the bitmap fails the call
// before the engine is asked for anything.
TEST_F(BlitImageTest, TemporariesAreReleasedAndBadSourcePointsRefused) {
  Picture sixteen = Filled(BMF_16BPP, 8, 8, 16, 0x11);
  Operation copy = Transfer(Operation::Kind::CopyBits, sixteen, {0, 0, 8, 8});
  Operation masked = Transfer(Operation::Kind::Stretch, Gradient(8, 8), {20, 0, 4, 16});
  masked.mask = Filled(BMF_1BPP, 8, 8, 1, 0xAA, {0, 0xFFFFFF});
  Operation blit = Transfer(Operation::Kind::Blit, Gradient(8, 8), {0, 0, 4, 4});
  blit.rop4 = 0xCCAA;
  blit.mask = masked.mask;
  Operation indexed = Transfer(Operation::Kind::Stretch, Filled(BMF_4BPP, 64, 64, 4, 0x12, Greys(16)), {64, 0, 0, 64});
  for (const Operation& base : {copy, masked, blit, indexed}) {
    for (unsigned n = 1; n <= 4; ++n) {
      SCOPED_TRACE("transfer " + std::to_string(static_cast<int>(base.kind)) + ", bitmap " + std::to_string(n));
      Operation op = base;
      op.failBitmapAt = n;
      ASSERT_TRUE(StartJob());
      const std::size_t live = engine::LiveSurfaceCount();
      Play(harness::Page{{op}});
      EXPECT_EQ(engine::LiveSurfaceCount(), live);
      EXPECT_TRUE(EndJob().ok());
    }
  }

  Operation outside = Transfer(Operation::Kind::CopyBits, Gradient(100, 50), {0, 0, 10, 10});
  outside.sourcePoint = {200, 0};
  engine::StartRecording();
  EXPECT_TRUE(Images(PrintOne({outside})).empty());
  const auto calls = engine::TakeRecording();
  EXPECT_FALSE(played_.at(0));
  const auto hook = std::find(calls.begin(), calls.end(), "DrvCopyBits");
  ASSERT_NE(hook, calls.end());
  const auto next = std::find_if(hook + 1, calls.end(), [](const std::string& s) { return s.rfind("Drv", 0) == 0; });
  for (auto call = hook; call != next; ++call)
    EXPECT_TRUE(*call == "DrvCopyBits" || *call == "EngLockSurface" || *call == "EngUnlockSurface" ||
                *call == "EngDeleteSurface")
        << *call;  // the picture's own
}

// A page that finds no memory while its image is written keeps its image whole: the
// other writer takes over, or the page fails with no part of the record behind.
TEST_F(BlitImageTest, AnImageThatFindsNoMemoryFailsThePageWithoutAPartialRecord) {
  const Operation image = Transfer(Operation::Kind::CopyBits, Gradient(600, 700), {0, 0, 600, 700});
  bool reachedEveryAllocation = false;
  for (DWORD n = 1; n <= 40 && !reachedEveryAllocation; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    ASSERT_TRUE(StartJob());
    ZuntFailAllocationAt(n);
    const bool played = Play(harness::Page{{image}}) != FALSE;
    reachedEveryAllocation = ZuntFailAllocationAt(0) != 0;
    zuntdecode::Options keep;
    const auto decoded = EndJob(keep);
    // A page the memory failure stopped may end the stream early; no record is cut short.
    for (const std::string& fault : decoded.errors)
      EXPECT_NE(fault.find("the stream ends"), std::string::npos) << decoded.dump;
    if (played) {
      ASSERT_EQ(decoded.pages.size(), 1u);
      EXPECT_EQ(decoded.pages[0].records.size(), 4u);  // begin-page, rop, image, end-page
    }
  }
  EXPECT_TRUE(reachedEveryAllocation);
}

// Memory too scarce for a piece of 1 MiB: the row-at-a-time writer sends the same record.
// Too scarce for any new chunk: neither writer can, and the page fails with no part of
// the image in the stream.
TEST_F(BlitImageTest, TheRowWriterTakesOverAndAPageWithoutItsImageFails) {
  const Operation image = Transfer(Operation::Kind::CopyBits, Gradient(600, 700), {0, 0, 600, 700});
  const auto plenty = PrintOne({image});
  const auto expected = Images(plenty);
  ASSERT_EQ(expected.size(), 1u);
  struct Case {
    const char* what;
    SIZE_T limit;
    bool written;
  };
  for (const Case& c : {Case{"no block above 64 KB", 65536, true}, Case{"no block above 2 KB", 2048, false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(StartJob());
    ZuntFailAllocationsAbove(c.limit);
    const bool played = Play(harness::Page{{image}}) != FALSE;
    ZuntFailAllocationsAbove(0);
    zuntdecode::Options keep;
    keep.keepRecordBytes = true;
    const auto decoded = EndJob(keep);
    EXPECT_EQ(played, c.written);
    for (const std::string& fault : decoded.errors)
      EXPECT_NE(fault.find("the stream ends"), std::string::npos) << decoded.dump;
    std::vector<const zuntdecode::Record*> images;
    for (const auto& page : decoded.pages)
      for (const auto* r : Images(page.records)) images.push_back(r);
    if (c.written) {
      ASSERT_EQ(images.size(), 1u) << decoded.dump;
      EXPECT_EQ(images[0]->bytes, expected[0]->bytes);
    } else {
      EXPECT_TRUE(images.empty()) << decoded.dump;
    }
  }
}

// Item 379 on a monochrome job: the engine halftones the bitmap with the default colour
// adjustment and sends the result through DrvCopyBits.
TEST_F(BlitImageTest, TheMonochromeHalftoneSwitchHandsStretchesToTheEngine) {
  std::vector<BYTE> record = DefaultRecordWith(
      {{ITM_zdmHiddenFunc30, 1}, {ITM_zdmColorProcess, 1}, {ITM_zdmHiddenFunc5, 1}});
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmColor = DMCOLOR_MONOCHROME;
  dm->dmFields |= DM_COLOR;
  engine::StartRecording();
  const auto records = PrintOne({Transfer(Operation::Kind::Stretch, Gradient(16, 16), {0, 0, 32, 32})}, record);
  const auto calls = engine::TakeRecording();
  const auto hook = std::find(calls.begin(), calls.end(), "DrvStretchBlt");
  ASSERT_NE(hook, calls.end());
  const auto engine = std::find(hook, calls.end(), "EngStretchBlt");
  ASSERT_NE(engine, calls.end());
  EXPECT_NE(std::find(engine, calls.end(), "DrvCopyBits"), calls.end());
  const engine::StretchCall call = engine::LastStretchCall();
  EXPECT_EQ(call.mode, static_cast<ULONG>(HALFTONE));
  ASSERT_TRUE(call.colorAdjustmentGiven);
  EXPECT_EQ(call.colorAdjustment.caSize, 24);
  EXPECT_EQ(call.colorAdjustment.caRedGamma, 10000);
  EXPECT_EQ(call.colorAdjustment.caGreenGamma, 10000);
  EXPECT_EQ(call.colorAdjustment.caBlueGamma, 10000);
  EXPECT_EQ(call.colorAdjustment.caReferenceWhite, 10000);
  EXPECT_EQ(call.colorAdjustment.caReferenceBlack, 0);
  const auto images = Images(records);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(Head(*images[0]), "image 1-bit no palette dest 0,0 32x32 source (0,0) 32x32");
}

}  // namespace
}  // namespace zunt::test
