// The package install in process, as the tests set up their machines: the package's
// files are copies, so a test that rewrites one leaves the source package alone; the
// built libraries are links to the build's; the driver record is the manifest's; and a
// second install of the same printer is refused with the first left as it was.
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "winspool.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zunt::test {
namespace {

std::string HostPathOf(const std::u16string& leaf) {
  win::MappedPath mapped;
  EXPECT_EQ(win::MapWindowsPath(std::u16string(kDriverDirectory) + leaf, mapped), static_cast<DWORD>(ERROR_SUCCESS));
  return mapped.host;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

class PackageInstallTest : public MachineTest {};

TEST_F(PackageInstallTest, TestMachinesCopyThePackageAndLinkTheLibraries) {
  const std::string packageDescription = SampleDescriptionText();
  ASSERT_FALSE(packageDescription.empty());
  HANDLE printer = nullptr;
  ASSERT_TRUE(InstallSamplePrinter("x", &printer));

  EXPECT_EQ(ReadTestFile(HostPathOf(u"zunt510.zpd")), "x");
  EXPECT_EQ(SampleDescriptionText(), packageDescription);
  // The model INI is the package's, with the mark the installation leaves once it took the
  // free sizes of the model's package default file.
  const std::string model = ReadTestFile(PackageDir() + "/zuntmodel.ini");
  const std::string installedModel = ReadTestFile(HostPathOf(u"zuntmodel.ini"));
  EXPECT_EQ(installedModel.substr(0, model.size()), model);
  EXPECT_EQ(installedModel.substr(std::min(model.size(), installedModel.size())),
            "[BatchInstallDone]\r\nBatchInstallDone=1\r\n");
  EXPECT_FALSE(SameFile(HostPathOf(u"zuntmodel.ini"), PackageDir() + "/zuntmodel.ini"));
  for (const char* module : {"zuntgr", "zuntui", "zuntexc", "zuntrus", "zuntrgm", "zunCrXX"}) {
    const std::string leaf = std::string(module) + ".dll";
    EXPECT_TRUE(SameFile(HostPathOf(std::u16string(leaf.begin(), leaf.end())), ModuleDir() + "/" + module + ".so"))
        << module;
  }

  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed));
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(std::u16string(driver->pName), kSampleDriverName);
  std::vector<std::u16string> dependents;
  for (const WCHAR* p = driver->pDependentFiles; p && *p; p += dependents.back().size() + 1) dependents.emplace_back(p);
  // The dependent files are the manifest's list, the language libraries among them.
  const std::vector<std::u16string> languages = {u"zuntrus.dll", u"zuntrgm.dll", u"zunCrXX.dll"};
  for (const std::u16string& library : languages)
    EXPECT_NE(std::find_if(dependents.begin(), dependents.end(),
                           [&](const std::u16string& d) { return d.ends_with(library); }),
              dependents.end())
        << std::string(library.begin(), library.end());
  ClosePrinter(printer);

  // The printer exists: the second install fails and the first one's files stay.
  HANDLE again = nullptr;
  EXPECT_FALSE(InstallSamplePrinter("y", &again));
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(ReadTestFile(HostPathOf(u"zunt510.zpd")), "x");
}

}  // namespace
}  // namespace zunt::test
