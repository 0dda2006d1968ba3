// Jobs read back as a stream: the decoder's dump and the renderer's pictures from a source
// read in small pieces (as a job file is read), with large images streamed and pictures
// drawn in strips of 32 rows, are byte for byte what the job held in memory and drawn
// whole gives; a job cut short or spoiled says where.
#include "job_fixture.h"
#include "render.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::test {
namespace {

constexpr short kA4 = 9;

// A job's bytes read only through Read, in the pieces asked for, as a file is.
class PieceSource final : public zuntdecode::ByteSource {
 public:
  explicit PieceSource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::uint64_t pos, std::size_t n, std::uint8_t* out) override {
    if (pos > bytes_.size() || n > bytes_.size() - pos) return false;
    std::memcpy(out, bytes_.data() + pos, n);
    return true;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
};

class DumpText final : public zuntdecode::Listener {
 public:
  void Dump(std::string_view text) override { dump.append(text); }
  std::string dump;
};

// The pictures a strip writer is handed, joined.
class JoinedPictures final : public zuntrender::PageWriter {
 public:
  bool Begin(int, std::int32_t width, std::int32_t height, int) override {
    width_ = width;
    pictures.emplace_back();
    pictures.back().reserve(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height));
    return true;
  }
  bool Rows(const raster::Surface& strip, std::int32_t) override {
    ++strips;
    for (std::int32_t y = 0; y < strip.height; ++y)
      pictures.back().insert(pictures.back().end(), strip.Row(y), strip.Row(y) + 3 * static_cast<std::size_t>(width_));
    return true;
  }
  void End(int, int, const std::vector<std::string>& notes) override { this->notes.push_back(notes); }
  void NotDrawn(int) override { pictures.emplace_back(); }
  std::vector<std::vector<std::uint8_t>> pictures;
  std::vector<std::vector<std::string>> notes;
  int strips = 0;

 private:
  std::int32_t width_ = 0;
};

harness::Picture Gradient(int width, int height) {
  harness::Picture p;
  p.width = width, p.height = height;
  p.stride = (width * 3 + 3) & ~3;
  p.bgr.resize(static_cast<std::size_t>(p.stride) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = &p.bgr[static_cast<std::size_t>(y) * p.stride + 3 * x];
      px[0] = static_cast<std::uint8_t>(x * 7), px[1] = static_cast<std::uint8_t>(y * 5), px[2] = static_cast<std::uint8_t>(x ^ y);
    }
  return p;
}

// A page of line work, fills, a hatch, text and pictures (one stretched), across the
// first few hundred rows, so that a 32-row strip cuts through each.
harness::Page DrawingPage() {
  harness::Page page;
  harness::Operation fill;
  fill.kind = harness::Operation::Kind::FillPath;
  fill.points = {{100, 40}, {900, 70}, {700, 420}, {120, 300}};
  fill.color = {250, 220, 0};
  page.operations.push_back(fill);
  harness::Operation hatch = fill;
  hatch.points = {{1000, 50}, {1400, 50}, {1400, 330}, {1000, 330}};
  hatch.hatch = HS_DIAGCROSS;
  hatch.color = {0, 0, 160};
  page.operations.push_back(hatch);
  harness::Operation line;
  line.kind = harness::Operation::Kind::StrokePath;
  line.points = {{60, 20}, {1500, 380}, {80, 400}};
  line.closed = false;
  line.width = 9;
  line.color = {160, 160, 160};
  page.operations.push_back(line);
  harness::Operation copy;
  copy.kind = harness::Operation::Kind::CopyBits;
  copy.picture = Gradient(300, 200);
  copy.rect = {1600, 30, 1900, 230};
  page.operations.push_back(copy);
  harness::Operation stretch;
  stretch.kind = harness::Operation::Kind::Stretch;
  stretch.picture = Gradient(120, 90);
  stretch.source = {0, 0, 120, 90};
  stretch.rect = {200, 150, 560, 420};
  page.operations.push_back(stretch);
  harness::Operation text;
  text.kind = harness::Operation::Kind::Text;
  text.text = u"Streamed 0123";
  text.rect = {300, 380, 0, 0};
  text.emPixels = 60;
  text.color = {0, 0, 0};
  page.operations.push_back(text);
  return page;
}

class StreamReadbackTest : public JobTest {
 protected:
  void SetUp() override { MachineTest::SetUp(); }

  std::vector<BYTE> Record(bool raster, short color) {
    std::vector<BYTE> record = DefaultRecordWith({{ITM_zdmImagePrint, raster ? 1u : 0u}, {ITM_zdmColorProcess, 1}});
    auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
    dm->dmPaperSize = kA4;
    dm->dmPrintQuality = 300;
    dm->dmColor = color;
    dm->dmFields |= DM_PAPERSIZE | DM_PRINTQUALITY | DM_COLOR;
    return record;
  }
  std::vector<std::uint8_t> PrintJob(std::vector<BYTE> record, int pages) {
    EXPECT_TRUE(StartJob(u"Streamed", reinterpret_cast<DEVMODEW*>(record.data())));
    if (!dc_) return {};
    for (int i = 0; i < pages; ++i) EXPECT_TRUE(Play(DrawingPage()));
    return EndJobBytes();
  }
};

struct JobCase {
  const char* name;
  bool raster;
  short color;
  int pages;
};

TEST_F(StreamReadbackTest, StreamedReadBackIsWhatTheWholeJobGives) {
  Install(SampleDescriptionText());
  const JobCase cases[] = {
      {"vector", false, DMCOLOR_COLOR, 1},
      {"raster colour", true, DMCOLOR_COLOR, 1},
      {"raster mono", true, DMCOLOR_MONOCHROME, 1},
      {"vector, three pages", false, DMCOLOR_COLOR, 3},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = PrintJob(Record(c.raster, c.color), c.pages);
    ASSERT_FALSE(bytes.empty());
    const zuntdecode::Decoded whole = zuntdecode::Decode(bytes);
    ASSERT_TRUE(whole.ok()) << whole.dump;
    ASSERT_EQ(whole.pages.size(), static_cast<std::size_t>(c.pages));

    // The dump, read in pieces of 100 bytes with every image over 4 KB streamed.
    PieceSource source(bytes);
    zuntdecode::Options small;
    small.readPiece = 100;
    small.heldImageBytes = 4096;
    DumpText dump;
    const zuntdecode::Decoded streamed = zuntdecode::DecodeStream(source, small, dump);
    EXPECT_EQ(dump.dump, whole.dump);
    EXPECT_EQ(streamed.summary, whole.summary);
    EXPECT_TRUE(streamed.pages.empty() || streamed.pages[0].records.empty());

    // The pictures at 150 dpi: whole, and in strips of one 32-row tile from the pieces.
    zuntrender::Options all;
    all.dpi = 150;
    all.stripBytes = std::uint64_t{1} << 40;
    std::vector<std::vector<std::uint8_t>> wholePictures;
    std::vector<std::vector<std::string>> wholeNotes;
    const auto wholeErrors = zuntrender::Render(bytes.data(), bytes.size(), all, [&](int, zuntrender::RenderedPage& page) {
      ASSERT_TRUE(page.picture.Valid());
      const raster::Surface& s = page.picture.View();
      std::vector<std::uint8_t> rows;
      for (std::int32_t y = 0; y < s.height; ++y) rows.insert(rows.end(), s.Row(y), s.Row(y) + 3 * static_cast<std::size_t>(s.width));
      wholePictures.push_back(std::move(rows));
      wholeNotes.push_back(page.notes);
    });
    EXPECT_TRUE(wholeErrors.empty());
    zuntrender::Options strips = all;
    strips.stripBytes = 1;  // one tile a strip
    strips.readPiece = 100;
    strips.heldImageBytes = 4096;
    JoinedPictures joined;
    EXPECT_TRUE(zuntrender::Render(source, strips, joined).empty());
    ASSERT_EQ(joined.pictures.size(), wholePictures.size());
    EXPECT_GT(joined.strips, 10 * c.pages);
    for (std::size_t i = 0; i < wholePictures.size(); ++i) {
      EXPECT_TRUE(joined.pictures[i] == wholePictures[i]) << "page " << i + 1;
      // Something was drawn: the page is not all white.
      EXPECT_NE(std::count(wholePictures[i].begin(), wholePictures[i].end(), 0xFF),
                static_cast<std::ptrdiff_t>(wholePictures[i].size()));
    }
    EXPECT_EQ(joined.notes, wholeNotes);
  }
}

// A job cut short anywhere, or with a record spoiled, is read as far as it goes and the
// fault named, by the streamed read as by the whole one.
TEST_F(StreamReadbackTest, ATruncatedOrSpoiledJobSaysWhere) {
  Install(SampleDescriptionText());
  const std::vector<std::uint8_t> bytes = PrintJob(Record(true, DMCOLOR_COLOR), 1);
  ASSERT_FALSE(bytes.empty());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> job;
    const char* fault;
  };
  std::vector<std::uint8_t> spoiled = bytes;
  const zuntdecode::Decoded whole = zuntdecode::Decode(bytes);
  ASSERT_GE(whole.pages.at(0).records.size(), 3u);
  // The first band's image record: its size field made to run past the page.
  std::uint64_t firstRecords = 0;
  for (const auto& b : whole.blocks)
    if (b.opcode == 0xF5) {
      firstRecords = b.offset + 8;
      break;
    }
  const std::uint64_t image = firstRecords + whole.pages[0].records[2].offset;
  ASSERT_EQ(spoiled.at(image), 0x20);
  spoiled[image + 7] = 0x7F;
  const Case cases[] = {
      {"cut inside a block", {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)}, "runs past the end"},
      {"cut inside a block header", {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(firstRecords - 3)}, "less than a block header"},
      {"image size spoiled", spoiled, "runs past the page's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceSource source(c.job);
    zuntdecode::Options small;
    small.readPiece = 100;
    DumpText dump;
    const zuntdecode::Decoded streamed = zuntdecode::DecodeStream(source, small, dump);
    EXPECT_FALSE(streamed.ok());
    EXPECT_NE(dump.dump.find(c.fault), std::string::npos) << dump.dump;
    EXPECT_EQ(dump.dump, zuntdecode::Decode(c.job).dump);
    JoinedPictures pictures;
    const auto errors = zuntrender::Render(source, {}, pictures);
    EXPECT_FALSE(errors.empty());
  }
}

}  // namespace
}  // namespace zunt::test
