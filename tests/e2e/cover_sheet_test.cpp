// Covers and mark sheets as a person sets them in the sample printer's sheets: the covers
// page switches each on and its button opens the sheet's dialog, whose boxes choose the kind
// and the feed; a job printed by another program then asks the printer for that sheet from
// that feed.
#include "device_answers.h"
#include "run_host.h"
#include "sheet_machine_test.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class CoverSheetTest : public SheetMachineTest {
 protected:
  // The job header of a job printed with the application's device mode: what comes before
  // its first page.
  std::string PrintedJobHeader() {
    const HostResult printed = RunHost("print --pages 2 --devmode '" + DevmodeFile() + "'");
    EXPECT_EQ(printed.code, 0) << printed.out;
    const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
    EXPECT_EQ(decoded.code, 0) << decoded.out;
    return decoded.out.substr(0, decoded.out.find("page 1\n"));
  }
};

// Each sheet switched on, printed, from roll 2: the job header names its kind and feed;
// switched off again, it names none although the dialog's choices are kept.
TEST_F(CoverSheetTest, EachSheetReachesTheJobOfAnotherProgram) {
  const struct {
    const char* dialog;
    const char* script;  // on the covers page: the switch, the button, the kind and feed boxes
    std::vector<std::string> changes;  // of the output device mode
    std::string word;                  // of the printer's PJL
  } rows[] = {
      {"Front cover", "click 2071\nclick 2716\nchoose 2441 Printed with the first page\nchoose 2440 Roll 2\n",
       {"zdmFuncSelectCover (item 65): 0 -> 1", "zdmCoverType (item 124): 1 -> 2",
        "zdmCoverInputTray (item 125): 4 -> 288"},
       "COVER"},
      {"Mark sheets", "click 2073\nclick 2721\nchoose 2442 Printed with the first page\nchoose 2443 Roll 2\n",
       {"zdmFuncSelectMark (item 64): 0 -> 1", "zdmMarkPaperType (item 122): 1 -> 2",
        "zdmMPInputTray (item 123): 7 -> 288"},
       "MARKSHEET"},
      {"Back cover", "click 2722\nclick 2723\nchoose 2753 Printed with the last page\nchoose 2752 Roll 2\n",
       {"zdmFuncSelectBack (item 66): 0 -> 1", "zdmBackCoverType (item 126): 0 -> 2",
        "zdmBackCoverInputTray (item 127): 4 -> 288"},
       "BACKCOVER"},
      {"Reverse cover", "click 2724\nclick 2725\nchoose 2845 Printed with the last page\nchoose 2846 Roll 2\n",
       {"zdmFuncSelectReverseCover (item 70): 0 -> 1", "zdmReverseCoverType (item 410): 1 -> 2",
        "zdmReverseCoverInputTray (item 408): 4 -> 288"},
       "REVERSECOVER"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dialog);
    std::remove(DevmodeFile().c_str());
    const HostResult r = Sheet(std::string("page 1042\n") + row.script + "ok\nok\n");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("  dialog \"") + row.dialog + "\": "), std::string::npos) << r.out;
    for (const std::string& change : row.changes) EXPECT_NE(r.out.find("  " + change + "\n"), std::string::npos) << change;
    std::string header = PrintedJobHeader();
    EXPECT_NE(header.find("@PJL SET " + row.word + " = PRINT \n"), std::string::npos) << header;
    EXPECT_NE(header.find("@PJL SET " + row.word + "TRAY = ROLL2 \n"), std::string::npos) << header;

    ASSERT_EQ(Sheet(std::string("page 1042\n") + std::string(row.script).substr(0, 11) + "ok\n").code, 0);
    header = PrintedJobHeader();
    EXPECT_EQ(header.find("@PJL SET " + row.word + " "), std::string::npos) << header;
  }
}

// The cover's button is greyed while the cover is off, so no click reaches it.
TEST_F(CoverSheetTest, TheCoverDialogOpensOnlyWhileTheCoverIsOn) {
  const HostResult r = Sheet("page 1042\nclick 2716\nok\n");
  EXPECT_NE(r.out.find("control 2716 on page 1042 is hidden or greyed"), std::string::npos) << r.out;
}

// The printer answers over its bidirectional link that roll 1 is its front-cover tray: the
// cover's feed box notes it beside that roll only, and the cover comes from there unless the
// person chooses another feed.
TEST_F(CoverSheetTest, TheDevicesCoverTrayIsNotedInTheFeedBox) {
  ASSERT_TRUE(AnswerOverTheLink(CoverAndSeparatorOnRoll1()));
  const HostResult r = Sheet("page 1042\nclick 2071\nclick 2716\nchoose 2440 Roll 1   (printer's cover feed)\n"
                             "choose 2440 Sheet feed\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const HostResult refused = Sheet("page 1042\nclick 2716\nchoose 2440 Roll 2   (printer's cover feed)\nok\nok\n");
  EXPECT_NE(refused.out.find("has no entry \"Roll 2   (printer's cover feed)\""), std::string::npos) << refused.out;
  EXPECT_NE(PrintedJobHeader().find("@PJL SET COVERTRAY = MANUAL \n"), std::string::npos);
}

}  // namespace
}  // namespace zunt::test
