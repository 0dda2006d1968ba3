// The job's settings at the document start of the sample printer, as GDI drives the
// graphics library (the print-job harness): the collate request, the two temporary paper
// substitutions and the settings block that carries the application's own paper, and a
// reset DC's new PDEV taking over the old DEVMODE.
#include "context/feature_modules.h"
#include "entry/pdev.h"
#include "job_fixture.h"
#include "storage/printer_paths.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

// A feature module that asks for the small fit paper (A4 here): then A3 needs the fit.
std::int32_t SmallFitPaper(DriverContext*, std::uint32_t event, void*, void*) { return event == 54 ? 1 : 0; }

std::u16string Utf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <typename T>
T MemberOf(const std::uint8_t* record, std::uint16_t item) {
  T value;
  std::memcpy(&value, record + DmMemberOffset(item), sizeof value);
  return value;
}

class JobSettingsTest : public JobTest {
 protected:
  Pdev* ThePdev() const { return reinterpret_cast<Pdev*>(dc_->Pdev()); }
  DriverContext* Ctx() const { return ThePdev()->context; }
  std::uint64_t Item(std::uint16_t id) const { return ItmGetRawValue(Ctx(), id); }
  static DEVMODEW* Dm(std::vector<BYTE>& record) { return reinterpret_cast<DEVMODEW*>(record.data()); }
};

TEST_F(JobSettingsTest, TheCollateRequestSetsTheSortSwitch) {
  struct Case {
    bool collateField;
    short collate;
    std::uint64_t stored, expected;
  };
  for (const Case c : {Case{false, DMCOLLATE_TRUE, 1, 0}, Case{true, DMCOLLATE_FALSE, 1, 1},
                       Case{true, DMCOLLATE_FALSE, 0, 0}, Case{true, DMCOLLATE_TRUE, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "DM_COLLATE " << c.collateField << ", dmCollate " << c.collate
                                    << ", stored " << c.stored);
    std::vector<BYTE> record = DefaultRecordWith({{ITM_zdmFuncSelectSort, c.stored}});
    DEVMODEW* dm = Dm(record);
    dm->dmFields = c.collateField ? dm->dmFields | DM_COLLATE : dm->dmFields & ~DM_COLLATE;
    dm->dmCollate = c.collate;
    ASSERT_TRUE(StartJob(u"Test page", dm));
    EXPECT_EQ(Item(ITM_zdmFuncSelectSort), c.expected);
    EXPECT_EQ(Item(ITM_zdmFunc2SelectPreviewFlag), 1u);
    EndJobBytes();
  }
}

TEST_F(JobSettingsTest, APaperSubstitutionLastsTheJobButNotTheSettingsBlock) {
  struct Case {
    std::uint32_t front;  // item 348: 0x08 output fit, 0x20 source fit
    bool smallFit;
    std::int32_t outputFit, sourceFit;
    std::int16_t paper;  // item 46 while the job renders
    std::uint8_t scaleType;
  };
  const Case cases[] = {
      // The small fit paper is the country's: Letter for a printer installed on a US machine.
      {0x28, true, 1, 0, DMPAPER_LETTER, 2},  // both asked: the output fit takes the job
      {0x20, true, 0, 1, DMPAPER_LETTER, 1},
      {0x08, false, 0, 0, 1024, 0},       // A3 is the fit paper itself: nothing to fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "front " << c.front << (c.smallFit ? ", small fit paper" : ""));
    std::vector<BYTE> record = DefaultRecordWith({{ITM_zdmFrontFunc, c.front},
                                                  {ITM_zdmExtOutput2A4Fit, 1},
                                                  {ITM_zdmOutPaperSize, 1024},
                                                  {ITM_dmPaperSize, DMPAPER_A3},
                                                  {ITM_zdmFuncSelectScale, 0},
                                                  {ITM_zdmScaleType, 0}});
    ASSERT_TRUE(OpenDc(u"Test page", Dm(record)));
    // The front-panel functions are the printer's stored setting, read again at the
    // document's start.
    const std::u16string front = Utf16(std::to_string(c.front));
    const WCHAR* ini = CtxGetSettingsIniPath(Ctx());
    CreateDirectoryW(u"C:\\_zunt", nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(Ctx()->work->printerName, u"FrontFunc", front.c_str(), ini));
    if (c.smallFit) Ctx()->work->modules->entries[0].event = SmallFitPaper;
    // The print-method module asks for the small fit paper in every job: without it, A3.
    else Ctx()->work->modules->entries[9].event = nullptr;
    ASSERT_TRUE(dc_->StartDoc(u"Test page", jobId_));
    EXPECT_EQ(Ctx()->work->outputFit.inForce, c.outputFit);
    EXPECT_EQ(Ctx()->work->sourceFit.inForce, c.sourceFit);
    EXPECT_EQ(static_cast<std::int16_t>(Item(ITM_zdmOutPaperSize)), c.paper);
    EXPECT_EQ(Item(ITM_zdmScaleType), c.scaleType);
    EXPECT_EQ(Item(ITM_zdmFuncSelectScale), c.scaleType ? 1u : 0u);

    // The settings block never comes with this build's settings: asked for by hand here.
    ThePdev()->settingsBlock = 1;
    ASSERT_TRUE(Page());
    EXPECT_EQ(static_cast<std::int16_t>(Item(ITM_zdmOutPaperSize)), c.paper);  // in force again
    EXPECT_EQ(Ctx()->work->outputFit.inForce, 0);
    EXPECT_EQ(Ctx()->work->sourceFit.inForce, 0);
    const std::vector<std::uint8_t> job = EndJobBytes();
    const auto decoded = zuntdecode::Decode(job);
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    const zuntdecode::Block* block = nullptr;
    for (const auto& b : decoded.blocks)
      if (b.opcode == 0xF7) block = &b;
    ASSERT_NE(block, nullptr);
    ASSERT_GE(block->length, DmGetDevmodeSize());
    const std::uint8_t* body = job.data() + block->offset + 8;
    EXPECT_EQ(MemberOf<std::int16_t>(body, ITM_zdmOutPaperSize), 1024);
    EXPECT_EQ(MemberOf<std::uint8_t>(body, ITM_zdmScaleType), 0);
    EXPECT_EQ(MemberOf<std::uint32_t>(body, ITM_zdmFuncSelectScale) & 1u, 0u);
  }
}

TEST_F(JobSettingsTest, ARasterResetKeepsTheJobValues) {
  // A user code set by escape before the document: a raster job's new PDEV copies it from
  // the old context, a vector job's does not.
  for (const bool raster : {true, false}) {
    SCOPED_TRACE(raster ? "raster" : "vector");
    // A4 at 300 dpi: raster pages of larger papers take long to band.
    std::vector<BYTE> record = DefaultRecordWith(
        {{ITM_zdmImagePrint, raster ? 1u : 0u}, {ITM_dmPaperSize, DMPAPER_A4}, {ITM_dmPrintQuality, 300}});
    ASSERT_TRUE(OpenDc(u"Test page", Dm(record)));
    ASSERT_EQ(ThePdev()->rasterMode, raster ? 1 : 0);
    const std::string code = "4711";
    ASSERT_EQ(dc_->Escape(111, std::vector<std::uint8_t>(code.begin(), code.end())), 1u);
    ASSERT_TRUE(dc_->StartDoc(u"Test page", jobId_));
    ASSERT_TRUE(Page());
    dc_ = harness::Dc::Reset(std::move(dc_), printer_, Dm(record), u"Test page", jobId_);
    ASSERT_TRUE(dc_);
    ASSERT_TRUE(Page());
    const std::vector<std::uint8_t> job = EndJobBytes();
    const std::string text(job.begin(), job.end());
    const std::string line = "@PJL SET USERCODE = 4711 \r\n";
    const std::size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(line, first + 1) != std::string::npos, raster);
  }
}

class TakeOverTest : public JobSettingsTest {
 protected:
  void SetUp() override {
    JobSettingsTest::SetUp();
    const DWORD on = 1;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"TakeOver"), REG_DWORD,
                              reinterpret_cast<BYTE*>(const_cast<DWORD*>(&on)), sizeof on),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // A document begun with `before`, one page, then the DC reset with `after`.
  void ResetFrom(std::vector<BYTE>& before, std::vector<BYTE>& after) {
    ASSERT_TRUE(StartJob(u"Test page", Dm(before)));
    ASSERT_EQ(ThePdev()->takeOver, 1u);
    ASSERT_TRUE(Page());
    dc_ = harness::Dc::Reset(std::move(dc_), printer_, Dm(after), u"Test page", jobId_);
    ASSERT_TRUE(dc_);
  }
  std::vector<BYTE> NewCopy() const {
    const DEVMODEW* dm = ThePdev()->devmodeCopy;
    const auto* bytes = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
  }
};

TEST_F(TakeOverTest, AnotherResolutionLeavesTheNewDevmodeAsItCame) {
  std::vector<BYTE> before = DefaultRecordWith({{ITM_dmPrintQuality, 600}, {ITM_zdmFuncSelectSort, 1}});
  std::vector<BYTE> after = DefaultRecordWith({{ITM_dmPrintQuality, 300}, {ITM_dmOrientation, 2}});
  ResetFrom(before, after);
  EXPECT_EQ(NewCopy(), after);
  ASSERT_TRUE(Page());
  EndJobBytes();
}

TEST_F(TakeOverTest, AnAgreeingDevmodeKeepsTheDocumentAndTakesTheNewPage) {
  std::vector<BYTE> before =
      DefaultRecordWith({{ITM_zdmFuncSelectSort, 1}, {ITM_dmOrientation, 1}, {ITM_dmCopies, 1}, {ITM_zdmTonerSave, 0}});
  std::vector<BYTE> after =
      DefaultRecordWith({{ITM_zdmFuncSelectSort, 0}, {ITM_dmOrientation, 2}, {ITM_dmCopies, 4}, {ITM_zdmTonerSave, 1}});
  ResetFrom(before, after);
  const std::vector<BYTE> merged = NewCopy();
  ASSERT_EQ(merged.size(), before.size());
  EXPECT_EQ(MemberOf<std::uint32_t>(merged.data(), ITM_zdmFuncSelectSort) >> 6 & 1u, 1u);  // the old finishing
  EXPECT_EQ(Dm(const_cast<std::vector<BYTE>&>(merged))->dmOrientation, 2);                 // the new page
  EXPECT_EQ(Dm(const_cast<std::vector<BYTE>&>(merged))->dmCopies, 4);
  EXPECT_EQ(MemberOf<std::uint8_t>(merged.data(), ITM_zdmTonerSave), 1);
  ASSERT_TRUE(Page());
  const auto decoded = zuntdecode::Decode(EndJobBytes());
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_EQ(decoded.jobHeaders, 2u);
}

TEST_F(TakeOverTest, ALargerOldDevmodeIsTakenWhole) {
  // The application's DEVMODE carries more driver bytes than the printer's own.
  std::vector<BYTE> before = DefaultRecordWith({{ITM_dmOrientation, 1}});
  const std::size_t extra = 400;
  before.resize(before.size() + extra, 0x5A);
  Dm(before)->dmDriverExtra = static_cast<WORD>(Dm(before)->dmDriverExtra + extra);
  std::vector<BYTE> after = DefaultRecordWith({{ITM_dmOrientation, 2}});
  ResetFrom(before, after);
  const std::vector<BYTE> merged = NewCopy();
  ASSERT_EQ(merged.size(), before.size());
  EXPECT_EQ(std::vector<BYTE>(merged.end() - extra, merged.end()), std::vector<BYTE>(extra, 0x5A));
  EXPECT_EQ(Dm(const_cast<std::vector<BYTE>&>(merged))->dmOrientation, 2);
  ASSERT_TRUE(Page());
  EndJobBytes();
}

}  // namespace
}  // namespace zunt::test
