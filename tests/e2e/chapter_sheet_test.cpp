// Chapters as a person sets them in the sample printer's sheets: pages typed into the
// chapter dialog become rows of its list with their kind, feed and print setting; a
// malformed entry is refused with a warning and changes nothing; the rows are kept with the
// printer's settings, and a job printed by another program starts each chapter at its page.
#include "device_answers.h"
#include "run_host.h"
#include "sheet_machine_test.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class ChapterSheetTest : public SheetMachineTest {
 protected:
  // The page header of page `n` of a decoded job (up to the next page).
  static std::string PageHeader(const std::string& decoded, int n) {
    const std::string start = "page " + std::to_string(n) + "\n";
    const std::size_t at = decoded.find(start);
    if (at == std::string::npos) return {};
    const std::size_t end = decoded.find("page " + std::to_string(n + 1) + "\n", at + start.size());
    return decoded.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
};

// Switched on, pages 3, 4 (typed as a range) and 7 each get a sheet from roll 2, printed;
// page 9 starts on a new sheet. The list shows them in page order; the job of another program names each
// chapter at its first page and no other page.
TEST_F(ChapterSheetTest, TypedChaptersReachTheJobOfAnotherProgram) {
  const HostResult r = Sheet(
      "page 1005\nclick 2112\nclick 2113\n"
      "type 2776 7,3-4\nchoose 2771 #1\nchoose 2775 #1\nclick 2801\n"
      "type 2776 9\nchoose 2774 #1\nclick 2801\npicture chapters\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Chapters\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  zdmFuncSelectChapter (item 69): 0 -> 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("message box"), std::string::npos) << r.out;

  const HostResult printed = RunHost("print --pages 10 --devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
  ASSERT_EQ(decoded.code, 0) << decoded.out;
  for (int page : {3, 4, 7})
    EXPECT_NE(PageHeader(decoded.out, page).find("@PJL SET CHAPTER = SHEET"), std::string::npos) << page;
  EXPECT_NE(PageHeader(decoded.out, 3).find("@PJL SET CHAPTERTRAY = ROLL2"), std::string::npos) << decoded.out;
  EXPECT_NE(PageHeader(decoded.out, 3).find("@PJL SET CHAPTERSHEET = ON"), std::string::npos) << decoded.out;
  EXPECT_NE(PageHeader(decoded.out, 9).find("@PJL SET CHAPTER = NEWSHEET"), std::string::npos) << decoded.out;
  EXPECT_EQ(PageHeader(decoded.out, 9).find("CHAPTERTRAY"), std::string::npos) << decoded.out;
  for (int page : {1, 2, 5, 6, 8, 10}) EXPECT_EQ(PageHeader(decoded.out, page).find("CHAPTER"), std::string::npos) << page;
}

// A malformed entry is refused with its warning and the list keeps what it had; with the
// switch off, the job names no chapter although rows are kept.
TEST_F(ChapterSheetTest, AMalformedEntryIsRefusedAndAnOffSwitchSendsNoChapter) {
  const HostResult r = Sheet(
      "page 1005\nclick 2113\ntype 2776 5\nclick 2801\ntype 2776 3--4\nclick 2801\nanswer ok\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  message box \"Enter pages from 1 to 30000"), std::string::npos) << r.out;
  const HostResult printed = RunHost("print --pages 6 --devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
  EXPECT_EQ(decoded.out.find("CHAPTER"), std::string::npos) << decoded.out;
}

// The printer answers over its bidirectional link that roll 1 is set up as its first
// chapter-separator tray: the chapter dialog's feed box notes it beside that roll only.
TEST_F(ChapterSheetTest, TheDevicesSeparatorTrayIsNotedInTheFeedBox) {
  ASSERT_TRUE(AnswerOverTheLink(CoverAndSeparatorOnRoll1()));

  const HostResult r = Sheet(
      "page 1005\nclick 2113\nchoose 2771 Roll 1   (separator feed 1)\nchoose 2771 Roll 2\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
}

// The covers page lists the chapters set in the chapter dialog, greyed as it only shows
// them; switching chapters on there while the paper comes from the feed of a chapter's
// inserted sheet warns once.
TEST_F(ChapterSheetTest, TheCoversPageListsTheChaptersAndWarnsOfTheirFeed) {
  const HostResult r = Sheet(
      "page 1005\nclick 2113\ntype 2776 5,12\nchoose 2771 #1\nclick 2801\nok\n"
      "page 1002\nchoose 2007 Roll 2\npage 1042\nclick 2726\nanswer ok\npicture covers\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  message box \"The paper source is the feed of a chapter's inserted sheet."), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  zdmFuncSelectChapter (item 69): 0 -> 1\n"), std::string::npos) << r.out;
  // With the paper on roll 1 nothing warns (switched off, then on again).
  const HostResult quiet = Sheet("page 1002\nchoose 2007 Roll 1\npage 1042\nclick 2726\nclick 2726\nok\n");
  ASSERT_EQ(quiet.code, 0) << quiet.out;
  EXPECT_EQ(quiet.out.find("message box"), std::string::npos) << quiet.out;
}

// The media chosen for one inserted sheet is taken for all of them (they are cut from one
// cover stock), and the job header names it for each inserted sheet that is on.
TEST_F(ChapterSheetTest, OneInsertedSheetsMediaIsEveryInsertedSheets) {
  const HostResult r = Sheet("page 1042\nclick 2071\nclick 2716\nchoose 2445 Coated paper\nok\nclick 2073\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* item : {"zdmCoverMediaType (item 404)", "zdmBackCoverMediaType (item 405)",
                           "zdmMPInputMediaType (item 406)", "zdmChapterMediaType (item 407)",
                           "zdmReverseCoverMediaType (item 409)"})
    EXPECT_NE(r.out.find(std::string("  ") + item + ": 1 -> 257\n"), std::string::npos) << item << r.out;
  const HostResult printed = RunHost("print --devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const std::string job = ReadTestFile(JobFileOf(printed.out));
  EXPECT_NE(job.find("@PJL SET COVERMEDIA = COATED \r\n"), std::string::npos) << job.substr(0, 2000);
  EXPECT_NE(job.find("@PJL SET MARKMEDIA = COATED \r\n"), std::string::npos) << job.substr(0, 2000);
  EXPECT_EQ(job.find("BACKCOVERMEDIA"), std::string::npos);
}

}  // namespace
}  // namespace zunt::test
