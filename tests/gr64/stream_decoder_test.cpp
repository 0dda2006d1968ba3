// The stream decoder finds what a broken stream gets wrong: one good job from the writers,
// then one fault put into it at a time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "stream_fixture.h"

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

TEST_F(StreamDecoderTest, AnEmptyStreamIsAJobWithoutPagesAndAStrayBlockIsAFault) {
  EXPECT_TRUE(zuntdecode::Decode(std::vector<std::uint8_t>{}).ok());
  PageHeader();
  EXPECT_FALSE(Decode().ok());  // a page before any job header, and no end
}

}  // namespace
}  // namespace zunt::test
