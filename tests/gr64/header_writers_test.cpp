// The job header's values that no setting holds, printed through the harness on the
// sample printer and read back from the job file: the clock, the driver and printer
// names, the driver's paths, printer data "LogFileName", lengths in dots and the
// localised page-number forms.
#include "job_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

class HeaderWritersTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2026-03-07 09:05:02.250"));
  }
  // The job header (the first 0xF3 block) of a one-page job with these items changed in
  // the printer's default record.
  std::string JobHeader(const std::vector<std::pair<std::uint16_t, std::uint64_t>>& items = {}) {
    std::vector<BYTE> record = DefaultRecordWith(items);
    EXPECT_TRUE(StartJob(u"Test page", reinterpret_cast<DEVMODEW*>(record.data())));
    EXPECT_TRUE(Page());
    EXPECT_TRUE(dc_->EndDoc(false));
    dc_.reset();
    driver_.reset();
    EndDocPrinter(printer_);
    const std::vector<std::uint8_t> bytes = ReadMachineFile(kJobFile);
    DeleteFileW(kJobFile.c_str());
    const zuntdecode::Decoded decoded = zuntdecode::Decode(bytes);
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    for (const auto& block : decoded.blocks)
      if (block.opcode == 0xF3 && block.offset + 8 + block.length <= bytes.size())
        return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(block.offset + 8),
                           bytes.begin() + static_cast<std::ptrdiff_t>(block.offset + 8 + block.length));
    ADD_FAILURE() << "no job header";
    return {};
  }
  void SetLogFileName(const std::u16string& name) {
    WCHAR value[] = u"LogFileName";
    ASSERT_EQ(SetPrinterDataW(printer_, value, REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(name.c_str())),
                              static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR))),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
};

void ExpectLine(const std::string& header, const std::string& line) {
  EXPECT_NE(header.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << header;
}

TEST_F(HeaderWritersTest, TheDriverWritesTheClockNamesAndPaths) {
  SetLogFileName(u"C:\\logs\\plot.log");
  const std::string header = JobHeader();
  const std::string date = "@PJL SET DATE = \"2026/03/07\" \r\n";
  ASSERT_EQ(date.size(), 31u);
  // The date line comes right before the time, which is 10 bytes between its strings.
  ExpectLine(header, date + "@PJL SET TIME = \"09:05:02\" \r\n");
  ExpectLine(header, "@PJL SET ZUNTDRIVERNAME = \"TAVIK Vornel TX 510 ZUNT\" \r\n"
                     "@PJL SET ZUNTPRINTERNAME = \"ZUNT Sample\" \r\n");
  ExpectLine(header, "@PJL COMMENT SETTINGSINI = \"C:\\_zunt\\zuntuser.ini\" \r\n");
  ExpectLine(header, "@PJL COMMENT LOGFILE = \"C:\\logs\\plot.log\" \r\n");
  ExpectLine(header, "@PJL COMMENT LOGMODULE = \"C:\\logs\\plot.DLL\" \r\n");
  ExpectLine(header, "@PJL COMMENT DRIVERDIR = \"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\\" \r\n");
}

TEST_F(HeaderWritersTest, LogFileNamesAreWrittenAsStoredOrNotAtAll) {
  const struct {
    std::u16string stored;
    const char* file;
    const char* module;
  } cases[] = {
      {u"job", "\"job\"", "\"job\""},  // three characters: nothing to replace
      {u"jobs", "\"jobs\"", "\"jDLL\""},
      {std::u16string(259, u'x') + u".log", nullptr, nullptr},  // beyond 260 characters: unread
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored.begin(), c.stored.begin() + std::min<std::size_t>(c.stored.size(), 8)));
    SetLogFileName(c.stored);
    const std::string header = JobHeader();
    if (c.file) {
      ExpectLine(header, std::string("@PJL COMMENT LOGFILE = ") + c.file + " \r\n");
      ExpectLine(header, std::string("@PJL COMMENT LOGMODULE = ") + c.module + " \r\n");
    } else {
      EXPECT_EQ(header.find("LOGFILE"), std::string::npos) << header;
      EXPECT_EQ(header.find("LOGMODULE"), std::string::npos) << header;
    }
  }
}

TEST_F(HeaderWritersTest, LengthsGoInDotsSignedByTheShiftDirection) {
  // 1200 in 1/1200 inch at 600 dpi is 600 dots; the shift direction makes the shifts
  // negative: 2 the horizontal, 3 the vertical, 4 both.
  const struct {
    std::uint64_t direction;
    const char* x;
    const char* y;
  } cases[] = {{0, "600", "600"}, {2, "-600", "600"}, {3, "600", "-600"}, {4, "-600", "-600"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    const std::string header = JobHeader({{ITM_zdmMarginOdd, 1200},
                                          {ITM_zdmMarginEven, 2400},
                                          {ITM_zdmShiftMarginX, 1200},
                                          {ITM_zdmShiftMarginY, 1200},
                                          {ITM_zdmShiftDir, c.direction}});
    ASSERT_NE(header.find("@PJL SET RESOLUTION=600\r\n"), std::string::npos) << header;
    ExpectLine(header, "@PJL SET MARGINODD = 600 \r\n@PJL SET MARGINEVEN = 1200 \r\n");
    ExpectLine(header, std::string("@PJL SET IMAGESHIFTX = ") + c.x + " \r\n@PJL SET IMAGESHIFTY = " + c.y + " \r\n");
  }
}

TEST_F(HeaderWritersTest, TheJobControlLibrarysUserCodeReachesTheJobHeader) {
  // The job-control library keeps the printer's values in the machine's registry; the
  // graphics library fetches them at DrvStartDoc.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVIK\\JobControl\\ZUNT Sample", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string code = u"4711";
  RegSetValueExW(key, u"Kind1", 0, REG_SZ, reinterpret_cast<const BYTE*>(code.c_str()),
                 static_cast<DWORD>((code.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  ExpectLine(JobHeader(), "@PJL SET USERCODE = 4711 \r\n");
}

// The sample description with the page forms' own texts changed, so that a text the
// job header takes from the language library shows where it came from.
class PageFormTest : public HeaderWritersTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::string description = SampleDescriptionText();
    for (const char* text : {"\"Page &p\"", "\"Page &p of &P\"", "\"&p / &P\""}) {
      const std::size_t at = description.find(text);
      ASSERT_NE(at, std::string::npos) << text;
      description.replace(at, std::strlen(text), "\"entry\"");
    }
    Install(description);
    ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2026-03-07 09:05:02.250"));
  }
};

TEST_F(PageFormTest, FormsWithWordsComeFromTheLanguageLibrary) {
  // Stored 0-3 are the forms 730, 731, 733 and 735; the last three are the job strings
  // 15000-15002 of the display language's library, the first the description's own text.
  const struct {
    std::uint64_t stored;
    const char* text;
  } cases[] = {{0, "&p"}, {1, "Page &p"}, {2, "Page &p of &P"}, {3, "&p / &P"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectLine(JobHeader({{ITM_zdmHFPageForm, c.stored}}), std::string("@PJL SET HFPAGEFORM = \"") + c.text + "\" \r\n");
  }
}

TEST_F(HeaderWritersTest, AQuoteOrControlByteInThePrinterNameCannotBreakItsLine) {
  PRINTER_INFO_2W info{};
  std::u16string name = u"Plot \"A\"\x7f";
  info.pPrinterName = name.data();
  ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info), 0));
  ExpectLine(JobHeader(), "@PJL SET ZUNTPRINTERNAME = \"Plot 'A' \" \r\n");
}

}  // namespace
}  // namespace zunt::test
