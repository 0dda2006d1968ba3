// The colour quality and colour balance a person sets in the quality page's "Colour
// quality..." dialog, carried to the printed job: while the whole page is adjusted, the
// colour mode, matching, rendering intent, halftone and thin-line correction go to the
// printer in the job header's words (the printer's own way writing none), and the colour
// balance is applied by the rendering to the colours and images it sends.
#include "job_choices.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace zunt::test {
namespace {

constexpr const char* kColourWords[] = {"COLORMODE", "COLORMATCHING", "RENDERINTENT", "HALFTONE", "FINELINECORRECT"};

// The records of the job's pages that carry drawn colours: colour records and images.
std::multiset<std::string> DrawnColours(const std::string& decoded) {
  std::multiset<std::string> drawn;
  std::istringstream in(decoded);
  for (std::string line; std::getline(in, line);)
    if (line.find(": color ") != std::string::npos || line.find(": image ") != std::string::npos) drawn.insert(line);
  return drawn;
}

class ColourJobTest : public JobMachineTest {};

TEST_F(ColourJobTest, EachColourQualityChoiceOfTheWholePageReachesTheJobHeader) {
  // The printer's own way of each is what an untouched device mode prints: no word at all.
  ASSERT_EQ(Sheet("page 1006\nok\n").code, 0);
  const std::string plain = PrintedHeader(DevmodeFile());
  ASSERT_NE(plain.find("@PJL SET"), std::string::npos) << plain;
  for (const char* word : kColourWords) EXPECT_EQ(plain.find(word), std::string::npos) << word << "\n" << plain;

  struct Choice {
    const char* lines;  // in the colour-quality dialog
    const char* job;    // the job header's lines
  };
  const Choice choices[] = {
      {"choose 2260 CAD drawings\nchoose 2256 Off\nanswer ok\nchoose 2574 #1\nchoose 2258 Smooth gradations",
       "@PJL SET COLORMODE = CAD \n@PJL SET COLORMATCHING = OFF \n@PJL SET RENDERINTENT = SATURATION \n"
       "@PJL SET HALFTONE = SMOOTH \n"},
      {"choose 2260 #3\nchoose 2256 #2\nchoose 2574 #3\nchoose 2258 #1\nclick 2820",
       "@PJL SET COLORMODE = PRESENTATION \n@PJL SET COLORMATCHING = MONITOR \n@PJL SET RENDERINTENT = ABSOLUTE \n"
       "@PJL SET HALFTONE = DETAIL \n@PJL SET FINELINECORRECT=ON\n"},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.lines);
    std::remove(DevmodeFile().c_str());  // each from the printer's settings
    const HostResult sheet = Sheet(std::string("page 1006\nclick 2136\n") + c.lines + "\nok\nok\nok\n");
    ASSERT_EQ(sheet.code, 0) << sheet.out;
    const std::string header = PrintedHeader(DevmodeFile());
    std::istringstream want(c.job);
    for (std::string line; std::getline(want, line);)
      EXPECT_NE(header.find(line + "\n"), std::string::npos) << line << "\n" << header;
  }
}

// While each kind of object is adjusted on its own, the page's settings are not the ones in
// force, so the printer is not told them.
TEST_F(ColourJobTest, ThePagesWordsAreLeftOutWhileEachKindIsAdjustedOnItsOwn) {
  ASSERT_EQ(Sheet("page 1006\nclick 2136\nchoose 2260 CAD drawings\nok\nok\nok\n").code, 0);
  ASSERT_NE(PrintedHeader(DevmodeFile()).find("@PJL SET COLORMODE = CAD \n"), std::string::npos);
  const HostResult perObject = Sheet("page 1006\nclick 2136\nclick 2634\nclick 2636\nok\nok\nok\n");
  ASSERT_EQ(perObject.code, 0) << perObject.out;
  ASSERT_NE(perObject.out.find("  zdmAdjustMode (item 128): 0 -> 1\n"), std::string::npos) << perObject.out;
  const std::string header = PrintedHeader(DevmodeFile());
  for (const char* word : kColourWords) EXPECT_EQ(header.find(word), std::string::npos) << word << "\n" << header;
}

// The balance has no word of the printer: the colours of the page's colour records and the
// pixels of its images are sent as the balance makes them, the records themselves the same.
// While each kind of object is adjusted on its own, the page's balance is not in force.
TEST_F(ColourJobTest, TheColourBalanceIsAppliedToTheColoursAndImagesSent) {
  ASSERT_EQ(Sheet("page 1006\nok\n").code, 0);
  const PrintedJob plain = Print(DevmodeFile());
  ASSERT_EQ(plain.code, 0) << plain.out;
  const std::multiset<std::string> asDrawn = DrawnColours(plain.out);
  ASSERT_FALSE(asDrawn.empty()) << plain.out;

  const HostResult sheet = Sheet(
      "page 1006\nclick 2136\nclick 2282\nscroll 2264 pageright\nscroll 2270 pageright\nscroll 2277 pageleft\n"
      "ok\nok\nok\nok\n");
  ASSERT_EQ(sheet.code, 0) << sheet.out;
  ASSERT_NE(sheet.out.find("  zdmBrightness (item 138): 0 -> 10\n"), std::string::npos) << sheet.out;
  const PrintedJob balanced = Print(DevmodeFile());
  ASSERT_EQ(balanced.code, 0) << balanced.out;
  for (const char* word : kColourWords) EXPECT_EQ(balanced.header.find(word), std::string::npos) << word;
  const std::multiset<std::string> sent = DrawnColours(balanced.out);
  EXPECT_EQ(sent.size(), asDrawn.size());
  EXPECT_NE(sent, asDrawn) << balanced.out;

  ASSERT_EQ(Sheet("page 1006\nclick 2136\nclick 2634\nok\nok\nok\n").code, 0);
  const PrintedJob perObject = Print(DevmodeFile());
  ASSERT_EQ(perObject.code, 0) << perObject.out;
  EXPECT_EQ(DrawnColours(perObject.out), asDrawn);
}

}  // namespace
}  // namespace zunt::test
