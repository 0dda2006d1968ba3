// Jobs of the sample printer through the graphics library as GDI drives it (the print-job
// harness), into the spooler's job file, read back with the stream decoder: the blocks of
// each document and page, the job-name line, the spool library and its variants, output
// filter plug-ins, and a job header that cannot be made.
#include "job_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using harness::Dc;
using harness::Driver;
using harness::Page;

constexpr std::uint8_t F0 = 0xF0, F1 = 0xF1, F3 = 0xF3, F4 = 0xF4, F5 = 0xF5;

TEST_F(JobTest, TwoPagesGiveTheDocumentAndPageBlocksInOrder) {
  ZuntSplState* spool = Spool();
  ASSERT_TRUE(spool);
  ASSERT_TRUE(StartJob());
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page());
  const auto decoded = EndJob();
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_EQ(Opcodes(decoded), (std::vector<std::uint8_t>{F3, F3, F4, F0, F5, F1, F4, F0, F5, F1}));
  EXPECT_EQ(decoded.pages.size(), 2u);
  EXPECT_EQ(decoded.jobName, "Test page");
  EXPECT_EQ(spool->startDocEx, 1u);
  EXPECT_EQ(spool->lastJobId, jobId_);
  EXPECT_EQ(spool->startPage, 2u);
  EXPECT_EQ(spool->endPage, 2u);
  EXPECT_EQ(spool->endDoc, 1u);
  EXPECT_EQ(spool->close, 1u);
}

TEST_F(JobTest, AfterAResetTheNextPageHasAJobHeaderAndNoJobName) {
  ASSERT_TRUE(StartJob());
  ASSERT_TRUE(Page());
  Reset();
  ASSERT_TRUE(Page());
  const auto decoded = EndJob();
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_EQ(Opcodes(decoded), (std::vector<std::uint8_t>{F3, F3, F4, F0, F5, F1, F3, F4, F0, F5, F1}));
  EXPECT_EQ(decoded.jobHeaders, 2u);
}

TEST_F(JobTest, ThePassthroughJobsFirstPageHasNoPageFraming) {
  // The printer's default record with bit 0 of the private flags word (item 704) set:
  // the application sends the printer's data itself on the first page.
  std::vector<BYTE> record = DefaultRecordWith({{ITM_704, 1}});
  ASSERT_TRUE(StartJob(u"Test page", reinterpret_cast<DEVMODEW*>(record.data())));
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page());
  const auto decoded = EndJob();
  EXPECT_EQ(Opcodes(decoded), (std::vector<std::uint8_t>{F3, F3, F4, F0, F5, F1})) << decoded.dump;
}

TEST_F(JobTest, TheJobNameLineCarriesATitleItCannotBreak) {
  struct Case {
    const char* what;
    const char* codePage;
    std::u16string title;
    std::string expected;
  };
  std::u16string longTitle;
  for (int i = 0; i < 300; ++i) longTitle += static_cast<char16_t>(i == 10 ? u'"' : u'a' + i % 26);
  std::string longExpected;
  for (int i = 0; i < 232; ++i) longExpected += static_cast<char>(i == 10 ? '\'' : 'a' + i % 26);
  const Case cases[] = {
      {"300 bytes are cut to 232, a double quote made a single quote", "1252", longTitle, longExpected},
      {"CR, LF and ESC become spaces", "1252", u"Plan\r\n\x1b%-12345X@PJL", "Plan   %-12345X@PJL"},
      {"a lead byte at 232 is dropped", "932", std::u16string(231, u'x') + u"\u65E5", std::string(231, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ZuntMachineSetSetting("acp", c.codePage));
    ASSERT_TRUE(StartJob(c.title));
    ASSERT_TRUE(Page());
    const auto decoded = EndJob();
    EXPECT_TRUE(decoded.hasJobName) << decoded.dump;
    EXPECT_EQ(decoded.jobName, c.expected);
  }
}

TEST_F(JobTest, SpoolLibrariesWithoutSomeEntries) {
  {
    SCOPED_TRACE("no DrvSplStartDocEx: started with DrvSplStartDoc");
    PlaceModule("zuntsplnoex.so", u"zuntspl.dll");
    ZuntSplState* spool = Spool();
    ASSERT_TRUE(StartJob());
    ASSERT_TRUE(Page());
    const auto decoded = EndJob();
    EXPECT_EQ(spool->startDocEx, 0u);
    EXPECT_EQ(spool->startDoc, 1u);
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    EXPECT_EQ(decoded.pages.size(), 1u);
  }
  {
    SCOPED_TRACE("no start entry: job handle 0, the job is still written");
    for (HMODULE m : peers_) FreeLibrary(m);  // the first variant goes
    peers_.clear();
    PlaceModule("zuntsplnostart.so", u"zuntspl.dll");
    ZuntSplState* spool = Spool();
    ASSERT_TRUE(StartJob());
    ASSERT_TRUE(Page());
    EndJob();
    ZuntSplState* state = Spool();
    const auto held = zuntdecode::Decode(reinterpret_cast<const std::uint8_t*>(state->held), state->heldSize);
    EXPECT_EQ(spool->startDoc + spool->startDocEx, 0u);
    EXPECT_TRUE(held.ok()) << held.dump;
    EXPECT_EQ(held.pages.size(), 1u);
  }
}

TEST_F(JobTest, ASpoolLibraryWithoutAWriteEntryFailsTheDocument) {
  PlaceModule("zuntsplnowrite.so", u"zuntspl.dll");
  ZuntSplState* spool = Spool();
  EXPECT_FALSE(StartJob());
  EXPECT_EQ(spool->startDocEx, 0u);  // never started
}

TEST_F(JobTest, AShortWriteFailsThePageAndEveryLaterPage) {
  PlaceModule("zuntsplshort.so", u"zuntspl.dll");
  ZuntSplState* spool = Spool();
  ASSERT_TRUE(StartJob());
  EXPECT_FALSE(Page());
  spool->shortAfter = ~0ull;  // the channel would take whole writes again
  EXPECT_FALSE(Page());
  EXPECT_EQ(spool->startPage, 2u);  // the channel still hears of the page
  EXPECT_EQ(spool->writes, 1u);     // the first short write was the last
  Reset();                          // a new DC does not make the job whole again
  EXPECT_FALSE(Page());
  EXPECT_EQ(spool->writes, 1u);
  EndJob();
  EXPECT_EQ(spool->close, 1u);
}

// A page that finds no memory fails, and the job stays one the printer can read: either
// every later page fails too (the job is lost and the application is told), or the
// pages that succeeded are whole, each framed once, under one job header.
TEST_F(JobTest, APageThatFindsNoMemoryLeavesAWholeJobOrAFailedOne) {
  bool reachedEveryAllocation = false;
  for (DWORD n = 1; n <= 60 && !reachedEveryAllocation; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " after DrvStartDoc fails");
    ASSERT_TRUE(StartJob());
    ZuntFailAllocationAt(n);
    std::vector<bool> succeeded;
    for (int page = 0; page < 3; ++page) succeeded.push_back(Page() != FALSE);
    reachedEveryAllocation = ZuntFailAllocationAt(0) != 0;
    const auto decoded = EndJob();
    const auto firstFailure = std::find(succeeded.begin(), succeeded.end(), false);
    const bool laterSuccess = firstFailure != succeeded.end() && std::find(firstFailure, succeeded.end(), true) != succeeded.end();
    if (firstFailure == succeeded.end() || laterSuccess) {
      // Pages were printed after the failure, or nothing failed: the job must be whole.
      EXPECT_TRUE(decoded.ok()) << decoded.dump;
      EXPECT_EQ(decoded.jobHeaders, 1u) << decoded.dump;
      EXPECT_EQ(decoded.pages.size(), static_cast<std::size_t>(std::count(succeeded.begin(), succeeded.end(), true)))
          << decoded.dump;
    }
  }
  EXPECT_TRUE(reachedEveryAllocation);
}

// The printer deleted between two pages takes the job with it: the next page fails with
// the spooler's reason, and the spooler's end of the document says the printer is gone.
TEST_F(JobTest, APrinterDeletedMidJobFailsTheNextPageAndTheDocumentsEnd) {
  ASSERT_TRUE(StartJob());
  ASSERT_TRUE(Page());
  ASSERT_TRUE(DeletePrinter(printer_));
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(Page());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  EXPECT_TRUE(dc_->EndDoc(false));
  EXPECT_FALSE(EndDocPrinter(printer_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  EXPECT_TRUE(ReadMachineFile(kJobFile).empty());
}

TEST_F(JobTest, AFilterPlugInTakesTheStream) {
  InstallFilter();
  ZuntFilterState* filter = Filter();
  ASSERT_TRUE(filter);
  ASSERT_TRUE(StartJob());
  ASSERT_TRUE(Page());
  const auto decoded = EndJob();
  EXPECT_TRUE(decoded.ok()) << decoded.dump;  // passed on whole to the spool library
  EXPECT_EQ(decoded.pages.size(), 1u);
  EXPECT_EQ(filter->open, 1u);
  EXPECT_EQ(filter->filesAtOpen, 2u);  // the filter, then the spool library
  EXPECT_GT(filter->writes, 0u);
  EXPECT_EQ(filter->endDoc, 1u);
  EXPECT_EQ(filter->close, 1u);
  EXPECT_EQ(filter->dispose, 1u);
  EXPECT_NE(std::string(filter->filesAtClose).find("zuntspl.dll"), std::string::npos) << filter->filesAtClose;
}

TEST_F(JobTest, AFilterThatRefusesThePageOrTheDocument) {
  InstallFilter();
  ZuntFilterState* filter = Filter();
  ASSERT_TRUE(filter);
  filter->endPageResult = 0;
  ASSERT_TRUE(StartJob());
  EXPECT_FALSE(Page());
  const auto opcodes = Opcodes(EndJob());
  // Nothing of the refused page was written after its header.
  EXPECT_EQ(opcodes, (std::vector<std::uint8_t>{F3, F3, F4, F0}));
  filter->endPageResult = 1;
  filter->openResult = 0;
  EXPECT_FALSE(StartJob());
  EXPECT_EQ(filter->close, 1u);  // only the first document's
}

TEST_F(JobTest, AFilterThatCannotBeLoadedSendsTheJobToTheSpoolLibrary) {
  InstallFilter("missing.dll");
  ZuntSplState* spool = Spool();
  ASSERT_TRUE(StartJob());
  ASSERT_TRUE(Page());
  const auto decoded = EndJob();
  EXPECT_EQ(spool->startDocEx, 1u);
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_EQ(decoded.pages.size(), 1u);
}

TEST_F(JobTest, AResetKeepsTheFilterFileListAlive) {
  InstallFilter();
  ZuntFilterState* filter = Filter();
  ASSERT_TRUE(StartJob());
  ASSERT_TRUE(Page());
  Reset();  // the old PDEV is disabled while the filter still holds its file list
  ASSERT_TRUE(Page());
  const auto decoded = EndJob();
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_EQ(decoded.pages.size(), 2u);
  const std::string files = filter->filesAtClose;
  EXPECT_NE(files.find("zuntfilter.dll|"), std::string::npos) << files;
  EXPECT_NE(files.find("zuntspl.dll"), std::string::npos) << files;
}

class UnboundJobHeaderTest : public JobTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The job header names an option that no item is bound to.
    std::string text = SampleDescriptionText();
    const std::string anchor = "  Type : StringType 5\n}";
    text.replace(text.find(anchor), anchor.size(), "  Type : StringType 5\n  Type : GroupType ZUD_ConditionOption\n}");
    Install(text);
  }
};

TEST_F(UnboundJobHeaderTest, NoJobHeaderIsWrittenAndThePageFails) {
  ASSERT_TRUE(StartJob());
  EXPECT_FALSE(Page());
  const auto decoded = EndJob();
  EXPECT_TRUE(decoded.blocks.empty());
}

}  // namespace
}  // namespace zunt::test
