// The stream decoder finds what a broken stream gets wrong: one good job from the writers,
// then one fault put into it at a time.
#include "stream_fixture.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class StreamDecoderTest : public StreamTest {
 protected:
  // A job of two pages: rop and colour on the first, a 1-bit image on the second.
  std::vector<std::uint8_t> GoodJob() {
    static const std::uint8_t palette[6] = {0, 0, 0, 255, 255, 255};
    static const std::uint8_t rows[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    JobHeader();
    const char name[] = "@PJL SET JOBNAME = \"report\"\r\n";
    EXPECT_TRUE(OutWriteBlock(stream(), OUT_BLOCK_JOB_HEADER, name, sizeof name - 1));
    Page([&] {
      CmdRop(stream(), 0xCC);
      CmdColor(stream(), ColorState{13, 2, 0xFFFFFF, 0x112233, 0, 0, 0, 0});
    });
    Page([&] { CmdImage(stream(), 0, 0, 20, 3, 0, 0, 20, 3, 0, rows, palette, FALSE); });
    KeepSample("two_pages.zunt");
    return channel.bytes;
  }
};

TEST_F(StreamDecoderTest, AGoodJobHasNoFaults) {
  zuntdecode::Decoded d = zuntdecode::Decode(GoodJob());
  for (const std::string& e : d.errors) ADD_FAILURE() << e;
  EXPECT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(d.jobName, "report");
  EXPECT_EQ(d.summary,
            "2 pages, 7 records, 260 bytes; 1 job headers, job name \"report\", 0 settings blocks; no faults");
}

TEST_F(StreamDecoderTest, EachKindOfFaultIsFound) {
  const std::vector<std::uint8_t> good = GoodJob();
  // Offsets in the good job: job header block at 0 (19-byte body), job name at 27,
  // page 1's header at 64, mark at 72, records block at 80 (body at 88: begin-page 88,
  // rop 104, colour 108, end-page 120), trailer at 124.
  struct Case {
    const char* fault;
    std::function<void(std::vector<std::uint8_t>&)> mutate;
  } cases[] = {
      {"spare bytes: byte 2", [](auto& b) { b[104 + 2] = 1; }},
      {"colour padding", [](auto& b) { b[108 + 11] = 0xAA; }},
      {"not a multiple of 4", [](auto& b) { b[108 + 1] = 10; }},
      {"not an opcode", [](auto& b) { b[104] = 0x99; }},
      {"not a block header", [](auto& b) { b[64 + 1] = 1; }},
      {"runs past the end", [](auto& b) { b[80 + 4] += 200; }},
      {"less than a block header", [](auto& b) { b.pop_back(); }},
      {"does not start with begin-page", [](auto& b) { b[88] = 0x37; b[92] = 0x37; b[96] = 0x37; b[100] = 0x37; }},
      {"a double quote inside the job name", [](auto& b) { b[27 + 8 + 21] = '"'; }},
      {"a control byte inside the job name", [](auto& b) { b[27 + 8 + 21] = 0x1B; }},
      {"has no trailer", [](auto& b) { b[124] = 0xF4; }},
      {"a page of 0x9921 dots", [](auto& b) { b[92] = b[93] = 0; }},
      {"a resolution of 0x600 dpi", [](auto& b) { b[100] = b[101] = 0; }},
      {"a resolution of 600x-100 dpi", [](auto& b) { b[102] = 0x9C; b[103] = 0xFF; }},
      // 100,000 dots at 600 dpi: 4.2 m, beyond what a device mode's 16-bit paper fields name.
      {"a page of 100000x", [](auto& b) { b[92] = 0xA0; b[93] = 0x86; b[94] = 0x01; b[95] = 0; }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    c.mutate(bad);
    zuntdecode::Decoded d = zuntdecode::Decode(bad);
    bool found = false;
    for (const std::string& e : d.errors) found = found || e.find(c.fault) != std::string::npos;
    EXPECT_TRUE(found) << c.fault << "\n" << d.dump;
  }
}

TEST_F(StreamDecoderTest, ARecordOtherThanAnImageMustNotCrossABlock) {
  // Two blocks whose joint holds a colour record cut in two.
  std::vector<std::uint8_t> page;
  JobHeader();
  PageHeader();
  const std::uint8_t first[20] = {0x60, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x58, 2, 0x58, 2, 0x30, 8, 1, 0};
  const std::uint8_t second[8] = {1, 2, 3, 0, 0x61, 0, 0, 0};
  ASSERT_TRUE(OutWriteBlock(stream(), OUT_BLOCK_RECORDS, first, sizeof first));
  ASSERT_TRUE(OutWriteBlock(stream(), OUT_BLOCK_RECORDS, second, sizeof second));
  PageTrailer();
  zuntdecode::Decoded d = Decode();
  ASSERT_EQ(d.errors.size(), 1u) << d.dump;
  EXPECT_NE(d.errors[0].find("split across two 0xF5 blocks"), std::string::npos);
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(d.pages[0].records.size(), 3u);
}

// The printer takes a page at the resolution the job header told it: a page laid out at
// another one is a fault, as are two resolutions in one header.
TEST_F(StreamDecoderTest, APageAtAnotherResolutionThanTheHeadersIsAFault) {
  struct Case {
    const char* header;
    std::uint32_t stated;
    const char* fault;  // null: none
  } cases[] = {
      {"@PJL SET RESOLUTION=600\r\n", 600, nullptr},
      {"@PJL SET RESOLUTION = 600\r\n@PJL SET RESOLUTIONW=1\r\n", 600, nullptr},
      {"@PJL JOB\r\n", 0, nullptr},
      {"@PJL SET RESOLUTION=300\r\n", 300, "page 1: laid out at 600x600 dpi, the job header states 300 dpi"},
      {"@PJL SET RESOLUTION=600\r\n@PJL SET RESOLUTION=300\r\n", 300, "states 600 dpi and 300 dpi"},
      {"@PJL SET RESOLUTION=\r\n", 0, "a RESOLUTION line without a positive number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Fresh();
    ASSERT_TRUE(OutWriteBlock(stream(), OUT_BLOCK_JOB_HEADER, c.header, std::strlen(c.header)));
    Page([] {});
    const zuntdecode::Decoded d = Decode();
    EXPECT_EQ(d.headerResolution, c.stated);
    if (!c.fault) {
      EXPECT_TRUE(d.ok()) << d.dump;
    } else {
      bool found = false;
      for (const std::string& e : d.errors) found = found || e.find(c.fault) != std::string::npos;
      EXPECT_TRUE(found) << d.dump;
    }
  }
}

// A path record's box holds every point of the path, control points too (FIX rounded down
// to whole pixels); a point outside it is a fault.
TEST_F(StreamDecoderTest, APathPointOutsideTheRecordsBoxIsAFault) {
  struct Case {
    const char* name;
    std::int32_t right;  // the box's right edge, pixels
    bool curve;          // the segment a Bézier, its first control point the farthest
    bool fault;
  } cases[] = {
      {"line inside", 100, false, false},
      {"line past the box", 99, false, true},
      {"curve inside", 200, true, false},
      {"curve's control point past the box", 150, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    JobHeader();
    PageHeader();
    std::vector<std::uint8_t> body;
    auto u32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(0x60), u32(2000), u32(2000), u32(600 | 600u << 16);  // begin-page 2000 x 2000 dots
    const std::uint32_t size = 28 + 12 + (c.curve ? 28 : 12);
    u32(c.curve ? 0x11 : 0x12), u32(size), u32(0), u32(0), u32(static_cast<std::uint32_t>(c.right)), u32(100);
    u32(c.curve ? 3 + 7 : 3 + 3);                // words
    u32(1), u32(0), u32(0);                      // one segment from (0, 0)
    if (c.curve) {
      u32(1), u32(200 * 16), u32(0), u32(50 * 16), u32(50 * 16), u32(100 * 16), u32(100 * 16);
    } else {
      u32(0), u32(100 * 16 + 15), u32(50 * 16);  // (100.9, 50): pixel 100
    }
    u32(0x61);
    ASSERT_TRUE(OutWriteBlock(stream(), OUT_BLOCK_RECORDS, body.data(), static_cast<std::uint32_t>(body.size())));
    PageTrailer();
    const zuntdecode::Decoded d = Decode();
    bool found = false;
    for (const std::string& e : d.errors) found = found || e.find("a point lies outside the box") != std::string::npos;
    EXPECT_EQ(found, c.fault) << d.dump;
    if (!c.fault) {
      EXPECT_TRUE(d.ok()) << d.dump;
    }
  }
}

TEST_F(StreamDecoderTest, AnEmptyStreamIsAJobWithoutPagesAndAStrayBlockIsAFault) {
  EXPECT_TRUE(zuntdecode::Decode(std::vector<std::uint8_t>{}).ok());
  PageHeader();
  EXPECT_FALSE(Decode().ok());  // a page before any job header, and no end
}

}  // namespace
}  // namespace zunt::test
