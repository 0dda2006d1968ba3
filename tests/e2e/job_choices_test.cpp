// What a person chooses in the sample printer's preferences reaches the job: the sheet is
// played with `zunthost sheet`, its device mode printed with `zunthost print --devmode`,
// and the job file read back with `zunthost decode`, as a user does it by hand.
#include "job_choices.h"
#include "render.h"  // ReadPng, Compare

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class JobChoicesTest : public JobMachineTest {};

TEST_F(JobChoicesTest, ThreeCollatedCopiesPrintCollated) {
  const HostResult sheet = Sheet("page 1002\ntype 2030 3\nclick 2035\nok\n");
  ASSERT_EQ(sheet.code, 0) << sheet.out;
  EXPECT_NE(sheet.out.find("  zdmSortType (item 119): 0 -> 1\n"), std::string::npos) << sheet.out;
  const std::string job = PrintedHeader(DevmodeFile(), 3);
  EXPECT_NE(job.find("@PJL SET COPIES = 3 \n"), std::string::npos) << job;
  EXPECT_NE(job.find("@PJL SET COLLATE = SORT \n"), std::string::npos) << job;

  // Collating switched off again in the next sheet: the copies print uncollated.
  ASSERT_EQ(Sheet("page 1002\nclick 2035\nok\n").code, 0);
  EXPECT_NE(PrintedHeader(DevmodeFile(), 3).find("@PJL SET COLLATE = OFF \n"), std::string::npos);
}

// An application that asks for collated copies in its device mode (DM_COLLATE with
// dmCollate 1) gets them collated, without a sheet.
TEST_F(JobChoicesTest, AnApplicationsCollateRequestPrintsCollated) {
  ASSERT_EQ(Sheet("page 1002\ntype 2030 2\nok\n").code, 0);
  std::vector<std::uint8_t> devmode = ReadBytes(DevmodeFile());
  ASSERT_GE(devmode.size(), 102u);
  constexpr std::size_t kFields = 72, kCollate = 100;
  constexpr std::uint32_t kDmCollate = 0x8000;
  std::uint32_t fields = devmode[kFields] | devmode[kFields + 1] << 8 | devmode[kFields + 2] << 16 |
                         static_cast<std::uint32_t>(devmode[kFields + 3]) << 24;
  fields |= kDmCollate;
  for (int i = 0; i < 4; ++i) devmode[kFields + i] = static_cast<std::uint8_t>(fields >> (8 * i));
  devmode[kCollate] = 1;
  devmode[kCollate + 1] = 0;
  const std::string asked = MachineRoot() + "/collated.devmode";
  WriteBytes(asked, devmode);
  const std::string job = PrintedHeader(asked, 2);
  EXPECT_NE(job.find("@PJL SET COPIES = 2 \n"), std::string::npos) << job;
  EXPECT_NE(job.find("@PJL SET COLLATE = SORT \n"), std::string::npos) << job;
}

// A watermark switched on in the sheet goes to the printer in the job header, with the
// look of the stamp chosen (stamp 0, "Draft"); switched off, none of its lines.
TEST_F(JobChoicesTest, AWatermarkSwitchedOnReachesTheJobHeader) {
  ASSERT_EQ(Sheet("page 1003\nclick 2088\nok\n").code, 0);
  const std::string job = PrintedHeader(DevmodeFile());
  for (const char* line : {"@PJL SET WMKTEXT = \"DRAFT\" \n", "@PJL SET WMKFONT = \"Arial\" \n",
                           "@PJL SET WMKFONTSIZE = 200 \n", "@PJL SET WMKFONTSTYLE = BOLD \n",
                           "@PJL SET WMKANGLE = 45 \n", "@PJL SET WMKPOSITION = CENTER \n",
                           "@PJL SET WMKDENSITY = 30 \n", "@PJL SET WMKPAGES = ALL \n"})
    EXPECT_NE(job.find(line), std::string::npos) << line << job;
  EXPECT_EQ(job.find("WMKIMAGE"), std::string::npos) << job;

  ASSERT_EQ(Sheet("page 1003\nclick 2088\nok\n").code, 0);
  EXPECT_EQ(PrintedHeader(DevmodeFile()).find("WMK"), std::string::npos);
}

// The paper preview shows the stamp's text at its size on the paper, not a dot or two:
// between the preview without and with the watermark lie many pixels.
TEST_F(JobChoicesTest, ThePaperPreviewShowsTheWatermark) {
  const std::string picture = MachineRoot() + "/pictures/1002-paper.png";
  ASSERT_EQ(Sheet("page 1002\nok\n").code, 0);
  std::string error;
  const auto without = zuntrender::ReadPng(picture, &error);
  ASSERT_EQ(Sheet("page 1003\nclick 2088\nok\n").code, 0);
  const auto with = zuntrender::ReadPng(picture, &error);
  ASSERT_TRUE(without.Valid() && with.Valid()) << error;
  EXPECT_GT(zuntrender::Compare(without.View(), with.View(), 16).differing, 40u);
}

// The user code typed on the other page goes to the job-control library, from which the
// job's start takes it into the header; the next sheet shows it. The field takes digits
// only: a letter typed is refused (the field keeps what it had).
TEST_F(JobChoicesTest, TheUserCodeTypedReachesTheJobAndTheNextSheet) {
  ASSERT_EQ(Sheet("page 1005\ntype 2116 4711\nok\n").code, 0);
  EXPECT_NE(PrintedHeader(DevmodeFile()).find("@PJL SET USERCODE = 4711 \n"), std::string::npos);
  const HostResult next = Sheet("page 1005\nlook 2116\ntype 2116 U12\nlook 2116\ncancel\n");
  ASSERT_EQ(next.code, 0) << next.out;
  EXPECT_NE(next.out.find("  control 2116 on page 1005 shows:\n    4711\n"), std::string::npos) << next.out;
  EXPECT_NE(next.out.find("  control 2116 on page 1005 shows:\n    12\n"), std::string::npos) << next.out;
  EXPECT_EQ(next.out.find("U12"), std::string::npos) << next.out;
}

}  // namespace
}  // namespace zunt::test
