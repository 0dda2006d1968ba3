// The custom paper size as a person enters it in the sample printer's sheets: the size
// typed into the custom-size dialog is what `zunthost print` lays the page out on, and
// the dialog's fields and spins keep to the limits of the custom paper's feed.
#include "run_host.h"
#include "sheet_machine_test.h"
#include "zunt_decode.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class CustomPaperSheetTest : public SheetMachineTest {
 protected:
  static zuntdecode::Decoded Decode(const std::string& job) {
    return zuntdecode::Decode(reinterpret_cast<const std::uint8_t*>(job.data()), job.size());
  }
};

// Choosing the custom size on the paper page opens its dialog; the width and length typed
// there (in inches, the unit of a US machine) are the page the job lays out: the header names the custom size
// and the page's printable area is the typed size less the margins, at the job's
// resolution.
TEST_F(CustomPaperSheetTest, ATypedCustomSizeIsThePrintedPage) {
  const HostResult r = Sheet(ChooseCustomSize() + "type 2689 20\ntype 2682 28\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Custom size\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" -> 256\n"), std::string::npos) << r.out;
  // 20 and 28 inches in 1/1200 inch.
  EXPECT_NE(r.out.find("  zdmPaperFreeSizeWidth (item 340): 43200 -> 24000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  zdmPaperFreeSizeLength (item 341): 57600 -> 33600\n"), std::string::npos) << r.out;

  const HostResult printed = RunHost("print --devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const std::string job = ReadTestFile(JobFileOf(printed.out));
  EXPECT_NE(job.find("@PJL SET APLPAGESIZE = CUSTOM \r\n"), std::string::npos);
  const zuntdecode::Decoded decoded = Decode(job);
  ASSERT_TRUE(decoded.ok()) << decoded.dump;
  ASSERT_EQ(decoded.pages.size(), 1u);
  // 20 x 28 in are 12,000 x 16,800 dots at 600 dpi; the margins take a few hundred.
  EXPECT_EQ(decoded.pages[0].dpiX, 600);
  EXPECT_GT(decoded.pages[0].width, 11700);
  EXPECT_LE(decoded.pages[0].width, 12000);
  EXPECT_GT(decoded.pages[0].length, 16500);
  EXPECT_LE(decoded.pages[0].length, 16800);
}

// The "..." beside the paper size opens the stored custom sizes: the ten sizes of the
// package, each named with its size in the display unit. A size renamed and resized there
// is kept with the printer's settings and named so in the paper size list; chosen as the
// paper, it brings its feed (roll 2 here) into the job with it.
TEST_F(CustomPaperSheetTest, AStoredSizeEditedBehindTheButtonIsThePaperWithItsFeed) {
  const HostResult stored = Sheet(
      "page 1002\nclick 2018\nchoose 2364 #3\ntype 2365 Site plan 30 x 42 in\ntype 2224 30\ntype 2220 42\n"
      "choose 2217 Roll 2\npicture stored\nok\nok\n");
  ASSERT_EQ(stored.code, 0) << stored.out;
  EXPECT_NE(stored.out.find("  dialog \"Stored custom sizes\": "), std::string::npos) << stored.out;

  const HostResult r = Sheet("page 1002\nchoose 2017 Site plan 30 x 42 in(30.00 x 42.00inch)\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dmDefaultSource (item 13): 7 -> 288\n"), std::string::npos) << r.out;

  const HostResult printed = RunHost("print --devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const std::string job = ReadTestFile(JobFileOf(printed.out));
  EXPECT_NE(job.find("@PJL SET TRAY = ROLL2"), std::string::npos);
  const zuntdecode::Decoded decoded = Decode(job);
  ASSERT_TRUE(decoded.ok()) << decoded.dump;
  ASSERT_EQ(decoded.pages.size(), 1u);
  // 30 x 42 in at 300 dpi (the large sheets drop to it): 9,000 x 12,600 dots less the margins.
  EXPECT_GT(decoded.pages[0].width * 1200 / decoded.pages[0].dpiX, 35500);
  EXPECT_LE(decoded.pages[0].width * 1200 / decoded.pages[0].dpiX, 36000);
  EXPECT_GT(decoded.pages[0].length * 1200 / decoded.pages[0].dpiX, 49500);
  EXPECT_LE(decoded.pages[0].length * 1200 / decoded.pages[0].dpiX, 50400);
}

// In millimetres, the unit chosen behind "Units...", the size typed is the device mode's
// size to the tenth and the page the job lays out: 594.1 x 841 mm on roll 1 (A1 with a
// tenth more) comes back as typed, and the page is that size less the margins to within
// a dot of the job's resolution.
TEST_F(CustomPaperSheetTest, ASizeTypedInMillimetresIsTheDeviceModesSizeAndThePrintedPage) {
  const HostResult r =
      Sheet(ChooseCustomSize() + "click 2703\nclick 26\nok\ntype 2689 594.1\ntype 2682 841\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  zdmDspUnit (item 171): 1 -> 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" -> 5941\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" -> 8410\n"), std::string::npos) << r.out;

  const HostResult printed = RunHost("print --devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const zuntdecode::Decoded decoded = Decode(ReadTestFile(JobFileOf(printed.out)));
  ASSERT_TRUE(decoded.ok()) << decoded.dump;
  ASSERT_EQ(decoded.pages.size(), 1u);
  const double dot = 25.4 / decoded.pages[0].dpiX;
  constexpr double kMarginsMm = 2 * 5.0;  // each side 5 mm, as the sample's printable area gives it
  EXPECT_NEAR(decoded.pages[0].width * dot + kMarginsMm, 594.1, dot) << decoded.dump;
  EXPECT_NEAR(decoded.pages[0].length * dot + kMarginsMm, 841.0, dot) << decoded.dump;
}

// A custom size for the sheet feed is fed portrait: OK of the size dialog turns a size
// wider than long; on a roll the width and length stay as typed. "Default" brings back
// 36 x 48 in from roll 1, and the unit dialog behind "Units..." sets the display unit.
TEST_F(CustomPaperSheetTest, TheSizeDialogsButtonsAndTheSheetFeedsPortraitRule) {
  const struct {
    const char* script;
    std::vector<const char*> changes;
  } cases[] = {
      {"type 2689 24\ntype 2682 18\nchoose 2697 Sheet feed\nok\n",
       {"  zdmPaperFreeSizeWidth (item 340): 43200 -> 21600\n", "  zdmPaperFreeSizeLength (item 341): 57600 -> 28800\n"}},
      {"type 2689 24\ntype 2682 18\nok\n",
       {"  zdmPaperFreeSizeWidth (item 340): 43200 -> 28800\n", "  zdmPaperFreeSizeLength (item 341): 57600 -> 21600\n"}},
      {"type 2689 24\nchoose 2697 Roll 2\nclick 2704\nok\n", {}},
      {"click 2703\nclick 26\nok\nok\n", {"  zdmDspUnit (item 171): 1 -> 0\n"}},
  };
  for (const auto& c : cases) {
    std::remove(DevmodeFile().c_str());
    const HostResult r = Sheet(ChooseCustomSize() + c.script + "ok\n");
    ASSERT_EQ(r.code, 0) << c.script << r.out;
    for (const char* change : c.changes) EXPECT_NE(r.out.find(change), std::string::npos) << c.script << change << r.out;
    if (c.changes.empty()) {
      EXPECT_EQ(r.out.find("zdmPaperFreeSizeWidth"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("zdmPaperFreeSizeTray"), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace zunt::test
