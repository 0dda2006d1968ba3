// The host program on a fresh machine: install the sample printer from the package, show
// it, and refuse what cannot be done without leaving anything half-installed.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "winspool.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace zunt::test {
namespace {

using Result = HostResult;

size_t FilesIn(const std::string& hostDir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(hostDir)) ++n;
  return n;
}

std::string DriverDirHost() {
  win::MappedPath mapped;
  EXPECT_EQ(win::MapWindowsPath(win::DriverDirectory(), mapped), static_cast<DWORD>(ERROR_SUCCESS));
  return mapped.host;
}

class HostProgramTest : public MachineTest {};

TEST_F(HostProgramTest, InstallsTheSamplePrinterAndShowsIt) {
  Result install = RunHost("install");
  ASSERT_EQ(install.code, 0) << install.out;
  // The install compiled the description once and kept its image beside it: no user's
  // first open compiles.
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size(DriverDirHost() + "/zunt510.BCS", ec), 0u) << ec.message();

  Result show = RunHost("show 'ZUNT Sample'");
  ASSERT_EQ(show.code, 0) << show.out;
  for (const char* expected : {"Printer \"ZUNT Sample\"", "Driver \"TAVIK Vornel TX 510 ZUNT\"", "FILE:",
                               "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntgr.dll",
                               "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunthpus.hlp", "0xc0 LOCAL|ENABLE_DEVQ",
                               // the driver's default device mode, stored when the printer was added
                               "Device mode            220 + 1016 bytes", "- Paper  "})
    EXPECT_NE(show.out.find(expected), std::string::npos) << expected << "\n" << show.out;

  // What a print dialog asks, through DeviceCapabilitiesW and the printer's interface library.
  Result caps = RunHost("capabilities");
  ASSERT_EQ(caps.code, 0) << caps.out;
  for (const char* expected : {"Capabilities of \"ZUNT Sample\"", "      9  A4", "210.0 x 297.0 mm", "Bins (4)",
                               "    287  Roll 1", "Resolutions (dpi): 600 x 600, 300 x 300", "Copies: up to 999",
                               "Collate: yes", "Duplex: no", "Colour: yes",
                               "Pages per sheet: 1, 2, 4, 9, 16", "Media ready: ",
                               // the model's default free sizes, which the install put in the settings INI,
                               // named in the display unit the machine's locale (US) gave the printer
                               "    384  Banner 36 x 120 in(36.00 x 120.00inch)   914.4 x 3048.0 mm",
                               "    393  Sheet 18 x 30 in(18.00 x 30.00inch)      457.2 x 762.0 mm"})
    EXPECT_NE(caps.out.find(expected), std::string::npos) << expected << "\n" << caps.out;
  EXPECT_EQ(caps.out.find(" 0.0 x 0.0 mm"), std::string::npos) << caps.out;
  EXPECT_EQ(RunHost("capabilities 'No Such Printer'").code, 1);

  // The installed printer is the spooler's, for this process as for the host.
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"zunt sample"), &h, nullptr));
  ClosePrinter(h);

  Result again = RunHost("install");
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.out, "zunthost: printer \"ZUNT Sample\" already exists\n");
}

TEST_F(HostProgramTest, FailedInstallLeavesNothingBehind) {
  std::filesystem::path empty = std::filesystem::path(MachineRoot()) / "no-modules";
  std::filesystem::create_directories(empty);
  Result r = RunHost("install --modules '" + empty.string() + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("missing file"), std::string::npos) << r.out;
  EXPECT_EQ(FilesIn(DriverDirHost()), 0u);

  // A bad printer name fails at the last step: the copied files and the driver go again.
  r = RunHost("install --name 'Bad\\Name'");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("invalid printer name"), std::string::npos) << r.out;
  EXPECT_EQ(FilesIn(DriverDirHost()), 0u);
  DWORD needed = 0, count = 0;
  EnumPrinterDriversW(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  EXPECT_EQ(needed, 0u);

  EXPECT_EQ(RunHost("frobnicate").code, 1);
  EXPECT_EQ(RunHost("show 'No Such Printer'").code, 1);
}

TEST_F(HostProgramTest, ShowsAResourceDialogAsAPicture) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string png = MachineRoot() + "/progress.png";
  Result r = RunHost("dialog 4006 '" + png + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  // A PNG whose header gives the size of the progress dialog's frame (220 x 56 dialog units).
  const std::string bytes = ReadTestFile(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  auto bigEndian = [&](size_t at) {
    return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) | (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | static_cast<uint8_t>(bytes[at + 3]);
  };
  EXPECT_GT(bigEndian(16), 300u);
  EXPECT_GT(bigEndian(20), 80u);
  EXPECT_LT(bigEndian(20), bigEndian(16));
  EXPECT_EQ(RunHost("dialog 4999 '" + png + "'").code, 1);  // no such template
}

TEST_F(HostProgramTest, DeveloperViewsOfTheCoreTables) {
  ASSERT_EQ(RunHost("install").code, 0);
  Result desc = RunHost("description 'C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd'");
  EXPECT_EQ(desc.code, 0) << desc.out;
  EXPECT_EQ(desc.out.rfind("file-version \"8.61\"\n", 0), 0u) << desc.out.substr(0, 200);
  EXPECT_EQ(desc.out.find("refused"), std::string::npos);
  // Compiled with the driver's page table: an alert's answer names the page and control
  // it opens (the print-quality page and its resolution list), as the driver holds them.
  EXPECT_NE(desc.out.find("alert-action 1\n  answer 1 transact=1 page=0 control=0\n"
                          "  answer 2 transact=0 page=1006 control=2120\n"),
            std::string::npos);

  Result missing = RunHost("description 'C:\\nowhere.zpd'");
  EXPECT_EQ(missing.code, 1);

  // A description that declares nothing is refused, and the program says so by its exit code.
  { std::ofstream(DriverDirHost() + "/empty.zpd") << "*FileVersion: 8.61\n"; }
  Result empty = RunHost("description 'C:\\Windows\\System32\\spool\\drivers\\x64\\3\\empty.zpd'");
  EXPECT_EQ(empty.code, 1) << empty.out;
  EXPECT_NE(empty.out.find("refused description"), std::string::npos) << empty.out;

  Result items = RunHost("items");
  EXPECT_EQ(items.code, 0);
  EXPECT_EQ(items.out.rfind("id\tmember_key\tsection\toffset\tsize\tvalue_type\tstorage_kind\tstorage_section\t"
                            "storage_name\tgroups\twriter_kind\tmap_rows\n1\tdmDeviceName\t", 0),
            0u);
}

}  // namespace
}  // namespace zunt::test
